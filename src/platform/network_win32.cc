// The Win32 branch of the network module: the readers of numeric addresses of Windows Sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/network.h"

namespace cvr30 {

bool IsWildcardAddress(const std::string& address) {
    if (address.empty()) {
        return false;
    }
    // inet_addr takes every spelling of IPv4 that the system's clients take, "0" and "0x0" too.
    if (::inet_addr(address.c_str()) == INADDR_ANY) {
        return true;
    }
    IN6_ADDR v6 = {};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        bool zero = true;
        for (int i = 0; i < 16; ++i) {
            // "::" itself, and "::ffff:0.0.0.0", the IPv4 wildcard written as IPv6
            const bool mappedMark = (i == 10 || i == 11) && v6.s6_addr[i] == 0xff;
            zero = zero && (v6.s6_addr[i] == 0 || mappedMark);
        }
        return zero;
    }
    return false;
}

}  // namespace cvr30
