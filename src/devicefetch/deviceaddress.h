// The device's address as the user gives it (the window's address box, the converter's
// --fetch), checked before any client starts: a mistyped one gets one clear message instead of
// the client's own usage text. Both front ends check it here.
#pragma once

#include <string>

namespace cvr30 {

/// What stands in the way of fetching from an address typed for the device.
enum class AddressProblem {
    None,
    ThisMachine,  ///< the wildcard address: a client given it talks to this machine
    Unknown,      ///< neither an IPv4 or IPv6 address nor a host name that resolves
};

struct DeviceAddress {
    /// What the client is given: the typed text without the blanks around it, and an IPv6
    /// address without the brackets it may be typed in ("[fe80::1]").
    std::string address;
    AddressProblem problem = AddressProblem::None;
};

/// Trims the blanks around typed and checks what is left: the wildcard address in any of its
/// spellings is this machine; an IPv4 or IPv6 address, or a host name that the system resolves
/// (LookUpHost), is a device's. Digits and dots alone that are no IPv4 address
/// ("192.168.1.300") are a mistyped address, not a name to look up: no host name is all digits.
DeviceAddress CheckDeviceAddress(const std::string& typed);

/// The text that begins the message of an address that is neither; the address follows in
/// double quotes.
inline constexpr const char* UnknownAddressText = "Not an IP address or a known host name: ";

/// The message for an address with a problem, for the window's box and log: for Unknown,
/// UnknownAddressText and the address; for ThisMachine, that it means this machine.
std::string AddressProblemText(const DeviceAddress& device);

}  // namespace cvr30
