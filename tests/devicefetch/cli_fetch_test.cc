// cvr30convert --fetch: the real binary with a stand-in "tftp" on PATH (a program of the tests'
// own on Windows). cli_fetch_posix_test.cc has the tests with tftpd-hpa and signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fakeclients.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

using Outcome = ProgramOutcome;

const std::string Failed =
    "cvr30convert: error: The connection to your Corvindex failed. The file was not copied.\n";
// A missing client is one message, the way to get it; no transfer was tried.
#ifdef _WIN32
// The client is an optional feature of Windows: the way to turn it on.
const std::string Missing = "cvr30convert: error: " + std::string(TurnOnTftpClientText) + "\n";
#else
// A package of its own on Linux: the way to install it.
const std::string Missing = "cvr30convert: error: " + std::string(InstallTftpClientText) + "\n";
#endif
// What the client said comes first.
const std::string Said =
    std::string("cvr30convert: error: The TFTP client said: ") + FakeTftpOnPath::Chatter + "\n";

class CliFetchTest : public testing::Test {
protected:
    /// Runs cvr30convert with the arguments in work.
    Outcome Run(const std::vector<std::string>& arguments) {
        return RunConverter(arguments, work.path());
    }

    FakeTftpOnPath tftp;
    TempDir work;
    TempDir output;
};

// What the client says is kept and shown only when the fetch fails.
TEST_F(CliFetchTest, FetchedFileIsConvertedAndTheClientSaysNothingToTheUser) {
    tftp.SetDownload(ExampleConfig());
    WriteFile(work / "cfgtxtfile", "an older file\n");
    const Outcome outcome = Run({"-o", output.path(), "--fetch", "192.0.2.40"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("Model CV740:", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.out.find(FakeTftpOnPath::Chatter), std::string::npos);
    EXPECT_EQ(outcome.err.find(FakeTftpOnPath::Chatter), std::string::npos) << outcome.err;
    const std::vector<std::string> arguments = tftp.RecordedArguments();
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "192.0.2.40"), arguments.end());
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(FileNames(output.path()), OutputNames);
}

struct FailedFetch {
    const char* name;
    int exitCode;  // of the client; -1: no client on PATH
    const char* download;
    std::string err;  // what cvr30convert writes besides the client

    friend void PrintTo(const FailedFetch& value, std::ostream* out) { *out << value.name; }
};

class CliFailedFetchTest : public CliFetchTest, public testing::WithParamInterface<FailedFetch> {};

TEST_P(CliFailedFetchTest, ExitsOneWithTheMessagesAndConvertsNothing) {
    if (GetParam().exitCode < 0) {
        tftp.EmptyPath();
    } else {
        tftp.SetExitCode(GetParam().exitCode);
        tftp.SetDownload(GetParam().download);
    }
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    const Outcome outcome = Run({"-o", output.path(), "--fetch", "192.0.2.40"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    const std::size_t ours = outcome.err.find("cvr30convert: ");
    ASSERT_NE(ours, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.substr(ours), GetParam().err);
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(FileNames(output.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CliFailedFetchTest,
                         testing::Values(FailedFetch{"client_missing", -1, "", Missing},
                                         FailedFetch{"client_failed", 69, "partial", Said + Failed},
                                         FailedFetch{"nothing_arrived", 0, "", Said + Failed}),
                         [](const testing::TestParamInfo<FailedFetch>& info) {
                             return std::string(info.param.name);
                         });

// A device that does not answer: the client's words, then the address, the port and what to look
// at; a client that says nothing gets its exit status told, or what the file lacks.
TEST_F(CliFetchTest, AFailedTransferSaysWhy) {
    struct Case {
        const char* what;
        std::string said;  // empty: the stand-in says its usual line
        int exitCode;
        std::string reasons;
    };
    const std::string error = "cvr30convert: error: ";
    const Case cases[] = {
        {"a time-out", "Transfer timed out.", 0,
         error + "The TFTP client said: Transfer timed out.\n" + error +
             "No answer from 192.0.2.40 on UDP port 69 (TFTP): check the address, that the device "
             "is on and its TFTP service is enabled, and that no firewall blocks UDP port 69.\n"},
        {"the server's error", "Error code 1: File not found", 0,
         error + "The TFTP client said: Error code 1: File not found\n"},
        {"control bytes of a device's message", "Error code 0: \x1b]0;owned\x07", 0,
         error + "The TFTP client said: Error code 0: ?]0;owned?\n"},
    };
    for (const Case& c : cases) {
        tftp.Say(c.said);
        tftp.SetExitCode(c.exitCode);
        tftp.SetDownload("");
        const Outcome outcome = Run({"-o", output.path(), "--fetch", "192.0.2.40"});
        EXPECT_EQ(outcome.exitCode, 1) << c.what;
        EXPECT_EQ(outcome.err, c.reasons + Failed) << c.what;
    }
}

// An address that the system reads as this machine's own wildcard, in any spelling, would
// fetch from this machine instead of a device: a usage error, and no client runs. (The window
// keeps "0.0.0.0" as its answer for no fetch.)
TEST_F(CliFetchTest, TheWildcardAddressOfThisMachineIsAUsageError) {
    // As typed, and as the message shows it: without the blanks around it, an IPv6 address
    // without its brackets.
    const std::pair<const char*, const char*> addresses[] = {
        {"0", "0"},
        {"0.0.0.0", "0.0.0.0"},
        {"0.0", "0.0"},
        {"0x0", "0x0"},
        {"000.000.000.000", "000.000.000.000"},
        {"::", "::"},
        {"0:0::0", "0:0::0"},
        {"::ffff:0.0.0.0", "::ffff:0.0.0.0"},
        {"[::]", "::"},
        {"[0::0]", "0::0"},
        {"[::ffff:0.0.0.0]", "::ffff:0.0.0.0"},
        {"::%1", "::%1"},  // with a zone: the interface that the address is meant on
        {" 0.0.0.0\t", "0.0.0.0"},
    };
    for (const auto& [typed, shown] : addresses) {
        const Outcome outcome = Run({"--fetch", typed});
        EXPECT_EQ(outcome.exitCode, 2) << typed;
        EXPECT_EQ(outcome.err.rfind(std::string("cvr30convert: --fetch needs the device's "
                                                "address, not ") +
                                        shown + ", which means this machine\n",
                                    0),
                  0u)
            << outcome.err;
        EXPECT_FALSE(tftp.HasRun()) << typed;
    }
    EXPECT_TRUE(FileNames(work.path()).empty());
}

// The address is checked before any client starts: the blanks around it go, an IPv6 address
// may stand in brackets, and anything that is no IP address and no host name that resolves is
// one message (a mistyped address is never handed to the client, whose usage text says
// nothing of the address).
TEST_F(CliFetchTest, TheAddressIsCheckedBeforeTheClientStarts) {
    struct Case {
        std::string typed;
        std::string given;  // what the client gets; empty: it does not run
    };
    const Case cases[] = {
        {"192.0.2.40", "192.0.2.40"},
        {"127.0.0.1 ", "127.0.0.1"},
        {" \t192.0.2.40\t ", "192.0.2.40"},
        {"localhost", "localhost"},
        {"::1", "::1"},
        {"[::1]", "::1"},
        {"192.168.1.300", ""},
        {"192.168.1.", ""},
        {"[192.0.2.40]", ""},
        {"192.0.2.40 -c put x", ""},
        {"-v", ""},
        {"", ""},
        {"corvfax01.invalid", ""},  // a name that never resolves (RFC 6761)
    };
    tftp.SetExitCode(1);  // a transfer that fails, where the client runs
    for (const Case& c : cases) {
        const long runsBefore = tftp.HasRun() ? tftp.RecordedPid() : 0;
        const Outcome outcome = Run({"--fetch", c.typed});
        EXPECT_EQ(outcome.exitCode, 1) << "'" << c.typed << "'";
        if (c.given.empty()) {
            EXPECT_EQ(outcome.err,
                      "cvr30convert: error: Not an IP address or a known host name: \"" + c.typed +
                          "\"\n")
                << "'" << c.typed << "'";
            EXPECT_EQ(tftp.HasRun() ? tftp.RecordedPid() : 0, runsBefore) << "'" << c.typed << "'";
        } else {
            ASSERT_TRUE(tftp.HasRun()) << "'" << c.typed << "'";
            EXPECT_NE(tftp.RecordedPid(), runsBefore) << "'" << c.typed << "'";
            const std::vector<std::string> arguments = tftp.RecordedArguments();
            EXPECT_NE(std::find(arguments.begin(), arguments.end(), c.given), arguments.end())
                << "'" << c.typed << "': " << testing::PrintToString(arguments);
            EXPECT_EQ(outcome.err.substr(outcome.err.size() -
                                         std::min(outcome.err.size(), Failed.size())),
                      Failed)
                << outcome.err;
        }
    }
    EXPECT_TRUE(FileNames(work.path()).empty());
}

TEST_F(CliFetchTest, FileAndFetchTogetherAreAUsageError) {
    const Outcome outcome = Run({"--fetch", "192.0.2.40", "cfgtxtfile"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("FILE and --fetch exclude each other"), std::string::npos);
    EXPECT_THROW(tftp.RecordedArguments(), std::runtime_error) << "the client must not run";
}

}  // namespace
}  // namespace cvr30::test
