// What the system makes of a network address typed by the user. The interface is the same on
// every system; network_posix.cc and network_win32.cc hold the branches.
#pragma once

#include <string>

namespace cvr30 {

/// True when the system reads address as the wildcard address of this machine itself
/// (0.0.0.0 in any of its spellings, such as "0", "0.0" or "0x0", IPv6's "::", the IPv4 wildcard
/// mapped into IPv6, "::ffff:0.0.0.0", each also in brackets or with a zone, "[::]", "::%lo"):
/// a client given it talks to this machine, not to a device.
bool IsWildcardAddress(const std::string& address);

/// True when the system reads address as an IPv4 or IPv6 address (inet_aton's spellings of
/// IPv4 among them, "10.1" too), without asking a name server.
bool IsNumericAddress(const std::string& address);

/// True when the system's resolver finds an address for name, as a client given it would look
/// it up (getaddrinfo on POSIX, GetAddrInfoW on Windows). It waits for the resolver, which may
/// ask a name server.
bool IsKnownHostName(const std::string& name);

/// The system's own readers of numeric addresses, for an address without brackets or zone: the
/// branch of each system (network_posix.cc, network_win32.cc).
bool IsWildcardNumericAddress(const std::string& address);

}  // namespace cvr30
