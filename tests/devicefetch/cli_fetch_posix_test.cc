// cvr30convert --fetch with tftpd-hpa and the system's client, with a served file that does not
// fit the disk, and stopped by a signal during the wait: POSIX's own.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/fakeclients.h"
#include "support/testutil.h"
#include "support/tftpserver.h"

namespace cvr30::test {
namespace {

using Outcome = ProgramOutcome;

const std::string Problem = "cvr30convert: error: Problem. Aborted.\n";
const std::string Failed =
    "cvr30convert: error: The connection to your Corvindex failed. The file was not copied.\n";

class CliPosixFetchTest : public testing::Test {
protected:
    /// Runs cvr30convert with the arguments in work.
    Outcome Run(const std::vector<std::string>& arguments) {
        return RunConverter(arguments, work.path());
    }

    FakeTftpOnPath tftp;
    TempDir work;
    TempDir output;
};

TEST_F(CliPosixFetchTest, FetchesFromARealServer) {
    if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
        GTEST_SKIP() << "no TFTP server for this test: " << why;
    }
    TempDir served;
    WriteFile(served / "cfgtxtfile", ExampleConfig());
    const LocalTftpServer server(served.path());
    if (server.ClientPort()) {
        GTEST_SKIP() << "the TFTP port is taken here, and cvr30convert takes no port";
    }
    ::setenv("PATH", "/usr/bin:/bin", 1);  // the system's client, not the stand-in
    const Outcome outcome = Run({"-o", output.path(), "--fetch", "127.0.0.1"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(output.path()), OutputNames);
}

// A device's file larger than the file system that the client writes into: tftp-hpa writes
// until the disk is full and still exits 0. The cut-off copy must neither replace the older
// file nor be converted. The test mounts a small tmpfs in a mount namespace of its own.
TEST_F(CliPosixFetchTest, ServedFileLargerThanTheFileSystemLeavesTheOlderFileWhole) {
    if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
        GTEST_SKIP() << "no TFTP server for this test: " << why;
    }
    TempDir small;
    std::string whyNot;
    const auto mounted = PrivateMount::Make("tmpfs", small.path(), "size=256k,mode=0755", whyNot);
    if (!mounted) {
        GTEST_SKIP() << "no small file system of its own: " << whyNot;
    }

    // The example with a megabyte of lines before its phonebook's end.
    const std::string example = ExampleConfig();
    const std::size_t end = example.find("@End=\"phonebook\"");
    std::string big = example.substr(0, end);
    while (big.size() < 1024 * 1024) {
        big += "# a line that holds none of the keys, only to make the file long\r\n";
    }
    big += example.substr(end);
    TempDir served;
    WriteFile(served / "cfgtxtfile", big);
    WriteFile(small / "cfgtxtfile", example);
    const LocalTftpServer server(served.path());
    if (server.ClientPort()) {
        GTEST_SKIP() << "the TFTP port is taken here, and cvr30convert takes no port";
    }
    ::setenv("PATH", "/usr/bin:/bin", 1);  // the system's client, not the stand-in
    const Outcome outcome =
        RunProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "127.0.0.1"}, small.path());

    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(Failed), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(small / "cfgtxtfile"), example);
    EXPECT_EQ(FileNames(small.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(FileNames(output.path()).empty());
}

// A stop signal while cvr30convert waits for its client: the client is ended and collected,
// the temporary file is removed, the older file stays, and cvr30convert ends by that signal.
struct StopSignal {
    const char* name;
    int signal;

    friend void PrintTo(const StopSignal& value, std::ostream* out) { *out << value.name; }
};

class CliStopSignalTest : public CliPosixFetchTest,
                          public testing::WithParamInterface<StopSignal> {};

/// The wait status of the child pid once it has ended, or nothing when it still runs after
/// half a minute; it is then killed.
std::optional<int> EndOf(pid_t pid) {
    int status = 0;
    for (int tries = 0; tries < 3000; ++tries) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

TEST_P(CliStopSignalTest, EndsTheClientAndLeavesNoTemporaryFile) {
    tftp.HangFor(3600);  // a client that would outlast the test
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    const SpawnResult run =
        SpawnProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "192.0.2.40"}, work.path());
    ASSERT_TRUE(run.Started()) << std::strerror(run.error);
    const auto pid = static_cast<pid_t>(run.child.id);
    const long client = tftp.AwaitStart();
    EXPECT_NE(client, 0) << "the client did not start";
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    const std::optional<int> ended = EndOf(pid);
    if (!ended && client != 0) {
        ::kill(static_cast<pid_t>(client), SIGKILL);
    }
    ASSERT_TRUE(ended) << "cvr30convert went on waiting for its client";
    const int status = *ended;

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    if (client != 0) {
        EXPECT_NE(::kill(static_cast<pid_t>(client), 0), 0) << "the client still runs";
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(FileNames(output.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignalTest,
                         testing::Values(StopSignal{"SIGINT", SIGINT},
                                         StopSignal{"SIGTERM", SIGTERM},
                                         StopSignal{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<StopSignal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cvr30::test
