// What the system reads as this machine's own wildcard address.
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
        {"192.0.2.40", false},
        {"0.0.0.1", false},
        {"127.0.0.1", false},
        {"::1", false},
        {"1", false},
        {"device.example", false},
        {"", false},
        {"0.0.0.0.0", false},
        {"-0", false},
    };
    for (const auto& [address, wildcard] : cases) {
        // The quotes keep the empty address visible in a failure message.
        EXPECT_EQ(IsWildcardAddress(address), wildcard) << "'" << address << "'";
    }
}

}  // namespace
}  // namespace cvr30::test
