#include "devicefetch/deviceaddress.h"

#include "platform/network.h"

namespace cvr30 {

namespace {

constexpr const char* Blanks = " \t\r\n\v\f";

bool DigitsAndDotsOnly(const std::string& text) {
    return text.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

DeviceAddress CheckDeviceAddress(const std::string& typed, const HostLookup& lookUp) {
    DeviceAddress device;
    const std::size_t first = typed.find_first_not_of(Blanks);
    if (first != std::string::npos) {
        device.address = typed.substr(first, typed.find_last_not_of(Blanks) + 1 - first);
    }
    std::string host = device.address;
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
    }
    // Brackets hold an IPv6 address only, as in a URL.
    if (IsNumericAddress(host) && (!bracketed || host.find(':') != std::string::npos)) {
        device.address = host;
        if (IsWildcardAddress(host)) {
            device.problem = AddressProblem::ThisMachine;
        }
    } else if (bracketed || DigitsAndDotsOnly(host) || host.find('\0') != std::string::npos) {
        device.problem = AddressProblem::Unknown;  // nothing to look up
    } else {
        switch (lookUp ? lookUp(host)
                       : (IsKnownHostName(host) ? LookupAnswer::Known : LookupAnswer::Unknown)) {
            case LookupAnswer::Known:
                break;
            case LookupAnswer::Unknown:
                device.problem = AddressProblem::Unknown;
                break;
            case LookupAnswer::Abandoned:
                device.problem = AddressProblem::Abandoned;
                break;
        }
    }
    return device;
}

std::string AddressProblemText(const DeviceAddress& device) {
    switch (device.problem) {
        case AddressProblem::None:
        case AddressProblem::Abandoned:
            break;
        case AddressProblem::ThisMachine:
            return "\"" + device.address +
                   "\" is this machine's own address, not the device's: enter the IP address "
                   "of your Corvindex.";
        case AddressProblem::Unknown:
            return UnknownAddressText + ("\"" + device.address + "\"");
    }
    return "";
}

}  // namespace cvr30
