// What the system reads as this machine's own wildcard address, as a numeric address and as a
// host name that resolves.
#include "platform/network.h"

#include <gtest/gtest.h>

#include <string>

namespace cvr30::test {
namespace {

TEST(WildcardAddressTest, EverySpellingOfTheWildcardAndNothingElse) {
    const std::pair<const char*, bool> cases[] = {
        {"0.0.0.0", true},
        {"0", true},
        {"0.0", true},
        {"0.0.0", true},
        {"0x0", true},
        {"00", true},
        {"000.000.000.000", true},
        {"::", true},
        {"0:0:0:0:0:0:0:0", true},
        {"::ffff:0.0.0.0", true},
        {"[::]", true},
        {"[0::0]", true},
        {"[::ffff:0.0.0.0]", true},
        {"[0:0:0:0:0:0:0:0]", true},
        {"[0.0.0.0]", true},
        {"[0]", true},
        {"::%lo", true},
        {"[::%1]", true},
        {"::ffff:0:0", true},
        {"192.0.2.40", false},
        {"0.0.0.1", false},
        {"127.0.0.1", false},
        {"::1", false},
        {"[::1]", false},
        {"[192.0.2.40]", false},
        {"[::ffff:192.0.2.40]", false},
        {"fe80::1%lo", false},
        {"[", false},
        {"[]", false},
        {"[::", false},
        {"::]", false},
        {"1", false},
        {"device.example", false},
        {"", false},
        {"0.0.0.0.0", false},
        {"-0", false},
    };
    for (const auto& [address, wildcard] : cases) {
        EXPECT_EQ(IsWildcardAddress(address), wildcard) << "'" << address << "'";
    }
}

// Numeric addresses are read without a name server; "localhost" comes from the hosts file; a name
// under .invalid never resolves (RFC 6761).
TEST(HostLookupTest, NumericAddressesAndNamesThatResolve) {
    struct Case {
        std::string host;
        bool numeric;
        bool known;
    };
    const Case cases[] = {
        {"192.0.2.40", true, true},
        {"10.1", true, true},  // inet_aton's short spelling of 10.0.0.1
        {"::1", true, true},
        {"2001:db8::7", true, true},
        {"::ffff:192.0.2.40", true, true},
        {"localhost", false, true},
        {"192.168.1.300", false, false},
        {"192.0.2.40 ", false, false},
        {"corvfax01.invalid", false, false},
        {"a b", false, false},
        {"", false, false},
        {std::string("192.0.2.40\0x", 12), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumericAddress(c.host), c.numeric) << "'" << c.host << "'";
        EXPECT_EQ(IsKnownHostName(c.host), c.known) << "'" << c.host << "'";
    }
}

}  // namespace
}  // namespace cvr30::test
