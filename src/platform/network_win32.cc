// The Win32 branch of the network module: the readers of numeric addresses and the resolver of
// Windows Sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/network.h"
#include "platform/win32text.h"

namespace cvr30 {

bool IsWildcardNumericAddress(const std::string& address) {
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

namespace {

bool Resolves(const std::wstring& host, int flags) {
    // The resolver answers only once Windows Sockets are started; they stay so for the program.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        return false;
    }
    ADDRINFOW hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // as a TFTP client asks
    hints.ai_flags = flags;
    ADDRINFOW* found = nullptr;
    const int result = ::GetAddrInfoW(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr) {
        ::FreeAddrInfoW(found);
    }
    return result == 0;
}

}  // namespace

// A text with a NUL byte is no host: the system would read only its start.
bool IsNumericAddress(const std::string& address) {
    return address.find('\0') == std::string::npos && !address.empty() &&
           Resolves(win32::Widen(address), AI_NUMERICHOST);
}

bool IsKnownHostName(const std::string& name) {
    return name.find('\0') == std::string::npos && !name.empty() && Resolves(win32::Widen(name), 0);
}

}  // namespace cvr30
