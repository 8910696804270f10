// The POSIX branch of the network module: the C library's own readers of numeric addresses and
// its resolver, which a client's name lookup uses too.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/network.h"

namespace cvr30 {

bool IsWildcardNumericAddress(const std::string& address) {
    in_addr v4{};
    if (::inet_aton(address.c_str(), &v4) != 0) {  // every spelling of IPv4, "0" and "0x0" too
        return v4.s_addr == htonl(INADDR_ANY);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        return IN6_IS_ADDR_UNSPECIFIED(&v6) ||
               (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 0 && v6.s6_addr[13] == 0 &&
                v6.s6_addr[14] == 0 && v6.s6_addr[15] == 0);
    }
    return false;
}

namespace {

bool Resolves(const std::string& host, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // as a TFTP client asks
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    return result == 0;
}

}  // namespace

// A text with a NUL byte is no host: the system would read only its start.
bool IsNumericAddress(const std::string& address) {
    return address.find('\0') == std::string::npos && !address.empty() &&
           Resolves(address, AI_NUMERICHOST);
}

bool IsKnownHostName(const std::string& name) {
    return name.find('\0') == std::string::npos && !name.empty() && Resolves(name, 0);
}

}  // namespace cvr30
