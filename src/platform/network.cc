// What both systems' network modules share: the brackets and the zone that a client takes
// around and after a numeric address.
#include "platform/network.h"

namespace cvr30 {

bool IsWildcardAddress(const std::string& address) {
    std::string bare = address;
    // A client takes an IPv6 address in brackets, as in a URL, and reads it without them.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    // A zone names the interface of a link-local address; the address is the same without it.
    if (const std::size_t zone = bare.find('%');
        zone != std::string::npos && bare.find(':') != std::string::npos) {
        bare.erase(zone);
    }
    return IsWildcardNumericAddress(bare);
}

}  // namespace cvr30
