// The two renderings of a TFTP request: the parameter text of "tftp.exe" and tftp-hpa's
// argument list.
#include "devicefetch/tftprequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvr30 {
namespace {

struct WindowsCase {
    const char* name;
    std::string address;
    std::string parameters;

    friend void PrintTo(const WindowsCase& value, std::ostream* out) { *out << value.name; }
};

class WindowsLaunchTest : public testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsLaunchTest, ParameterText) {
    const WindowsLaunch launch =
        RenderForWindows({GetParam().address, "cfgtxtfile", "cfgtxtfile", "", ""});
    EXPECT_EQ(launch.file, "tftp.exe");
    EXPECT_EQ(launch.parameters, GetParam().parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WindowsLaunchTest,
    testing::Values(
        WindowsCase{"plain", "192.0.2.40", " -i 192.0.2.40 get cfgtxtfile cfgtxtfile"},
        WindowsCase{"host_name", "corvfax01", " -i corvfax01 get cfgtxtfile cfgtxtfile"},
        // A backslash that is not in front of a quote is literal, so it needs no quoting.
        WindowsCase{"backslash", "a\\b", " -i a\\b get cfgtxtfile cfgtxtfile"},
        WindowsCase{"blank_inside", "192.0.2.40 put x",
                    " -i \"192.0.2.40 put x\" get cfgtxtfile cfgtxtfile"},
        WindowsCase{"leading_blank", " 0.0.0.0", " -i \" 0.0.0.0\" get cfgtxtfile cfgtxtfile"},
        WindowsCase{"tab", "a\tb", " -i \"a\tb\" get cfgtxtfile cfgtxtfile"},
        WindowsCase{"quote", "a\"b", " -i \"a\\\"b\" get cfgtxtfile cfgtxtfile"},
        WindowsCase{"backslash_before_quote", "a\\\"b",
                    " -i \"a\\\\\\\"b\" get cfgtxtfile cfgtxtfile"},
        // The closing quote would be escaped by a trailing backslash unless it is doubled.
        WindowsCase{"trailing_backslash", "a b\\", " -i \"a b\\\\\" get cfgtxtfile cfgtxtfile"},
        // Without quotes an empty address would vanish and "get" would become the host.
        WindowsCase{"empty", "", " -i \"\" get cfgtxtfile cfgtxtfile"}),
    [](const testing::TestParamInfo<WindowsCase>& info) { return std::string(info.param.name); });

TEST(TftpHpaArgumentsTest, AddressIsOneArgumentWhateverItHolds) {
    for (const std::string address : {"192.0.2.40", "a b -c put x", "\"q\"", "", " 0.0.0.0"}) {
        EXPECT_EQ(RenderForTftpHpa({address, "cfgtxtfile", "cfgtxtfile.Ab12Cd", "/srv/x", ""}),
                  (std::vector<std::string>{"tftp", "-m", "binary", address, "-c", "get",
                                            "cfgtxtfile", "cfgtxtfile.Ab12Cd"}))
            << address;
    }
}

TEST(TftpHpaArgumentsTest, PortFollowsTheAddressAsItsOwnArgument) {
    EXPECT_EQ(RenderForTftpHpa({"127.0.0.1", "cfgtxtfile", "local", "", ""}, 6969),
              (std::vector<std::string>{"tftp", "-m", "binary", "127.0.0.1", "6969", "-c", "get",
                                        "cfgtxtfile", "local"}));
}

}  // namespace
}  // namespace cvr30
