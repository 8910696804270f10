// The device's address as the user gives it (the window's address box, the converter's
// --fetch), checked before any client starts: a mistyped one gets one clear message instead of
// the client's own usage text. Both front ends check it here.
#pragma once

#include <string>

#include "devicefetch/hostlookup.h"

namespace cvr30 {

/// What stands in the way of fetching from an address typed for the device.
enum class AddressProblem {
    None,
    ThisMachine,  ///< the wildcard address: a client given it talks to this machine
    Unknown,      ///< neither an IPv4 or IPv6 address nor a host name that resolves
    Abandoned,    ///< the wait for the host name's lookup was given up: nothing is known
};

struct DeviceAddress {
    /// What the client is given: the typed text without the blanks around it, and an IPv6
    /// address without the brackets it may be typed in ("[fe80::1]").
    std::string address;
    AddressProblem problem = AddressProblem::None;
};

/// Trims the blanks around typed and checks what is left: the wildcard address in any of its
/// spellings is this machine; an IPv4 or IPv6 address, or a host name that the system resolves
/// (lookUp; an empty one asks IsKnownHostName on this thread), is a device's. Only a host name is
/// looked up: a numeric address is read without a name server, and digits and dots alone that
/// are no IPv4 address ("192.168.1.300") are a mistyped address, not a name to look up: no host
/// name is all digits. A lookup given up is Abandoned.
DeviceAddress CheckDeviceAddress(const std::string& typed, const HostLookup& lookUp = {});

/// The text that begins the message of an address that is neither; the address follows in
/// double quotes.
inline constexpr const char* UnknownAddressText = "Not an IP address or a known host name: ";

/// The message for an address with a problem, for the window's box and log: for Unknown,
/// UnknownAddressText and the address; for ThisMachine, that it means this machine; nothing for
/// an address without a problem or a lookup given up.
std::string AddressProblemText(const DeviceAddress& device);

}  // namespace cvr30
