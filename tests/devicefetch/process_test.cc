// Starting programs without a shell and reading how they ended, with real child processes; and
// the system client on a stand-in "tftp" found on PATH that records the arguments it was given.
#include "platform/posix/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "devicefetch/tftpclient.h"
#include "standins.h"
#include "testutil.h"

namespace cvr30::test {
namespace {

TEST(SpawnProgramTest, ExitCodeAndSignalAreReported) {
    const SpawnResult seven = SpawnProgram({"sh", "-c", "exit 7"});
    ASSERT_TRUE(seven.Started()) << seven.error;
    EXPECT_EQ(WaitForExit(seven.pid), 7);

    const SpawnResult sleeper = SpawnProgram({"sleep", "30"});
    ASSERT_TRUE(sleeper.Started()) << sleeper.error;
    EXPECT_EQ(PollExit(sleeper.pid), std::nullopt);
    ASSERT_EQ(::kill(sleeper.pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(sleeper.pid), 128 + SIGTERM);
}

TEST(SpawnProgramTest, StatusOfAProcessThatIsNoChildIsUnknown) {
    EXPECT_EQ(WaitForExit(::getpid()), ExitUnknown);
    EXPECT_EQ(PollExit(::getpid()), ExitUnknown);
}

TEST(SpawnProgramTest, MissingProgramIsNotStarted) {
    const SpawnResult missing = SpawnProgram({"cvr30-no-such-program"});
    EXPECT_FALSE(missing.Started());
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(SpawnProgram({}).Started());
}

TEST(SpawnProgramTest, InputIsDevNullAndOutputGoesToStandardError) {
    const SpawnResult stdinTest =
        SpawnProgram({"sh", "-c", "[ \"$(readlink /proc/self/fd/0)\" = /dev/null ]"});
    ASSERT_TRUE(stdinTest.Started());
    EXPECT_EQ(WaitForExit(stdinTest.pid), 0);

    TempDir dir;
    const int savedStderr = ::dup(STDERR_FILENO);
    const int capture = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    const SpawnResult echo = SpawnProgram({"sh", "-c", "echo to-stdout; echo to-stderr >&2"});
    const int exitCode = echo.Started() ? WaitForExit(echo.pid) : ExitUnknown;
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "stderr"), "to-stdout\nto-stderr\n");
}

TEST(CreateUniqueFileTest, NewEmptyPrivateFileEachTime) {
    TempDir dir;
    const std::optional<std::string> first = CreateUniqueFile(dir / "cfgtxtfile.");
    const std::optional<std::string> second = CreateUniqueFile(dir / "cfgtxtfile.");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->size(), (dir / "cfgtxtfile.").size() + 6);
    struct stat info {};
    ASSERT_EQ(::stat(first->c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(CreateUniqueFile(dir / "missing/cfgtxtfile."), std::nullopt);
}

// A folder on PATH with a "tftp" that records its arguments, NUL-separated, writes a line into
// its last argument (the local file) and exits with FAKE_TFTP_EXIT.
class SystemClientTest : public testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        WriteFile(bin / "tftp",
                  "#!/bin/sh\n"
                  "printf '%s\\0' \"$@\" > \"$FAKE_TFTP_RECORD\"\n"
                  "for last; do :; done\n"
                  "echo fetched > \"$last\"\n"
                  "exit \"${FAKE_TFTP_EXIT:-0}\"\n");
        ASSERT_EQ(::chmod((bin / "tftp").c_str(), 0755), 0);
        ::setenv("PATH", (bin.path() + ":" + savedPath_).c_str(), 1);
        ::setenv("FAKE_TFTP_RECORD", (bin / "arguments").c_str(), 1);
        ::unsetenv("FAKE_TFTP_EXIT");
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        ::unsetenv("FAKE_TFTP_RECORD");
        ::unsetenv("FAKE_TFTP_EXIT");
    }

    /// The arguments the stand-in client received, without its name.
    std::vector<std::string> RecordedArguments() const {
        const std::string record = ReadFile(bin / "arguments");
        std::vector<std::string> arguments;
        for (std::size_t start = 0, end; (end = record.find('\0', start)) != std::string::npos;
             start = end + 1) {
            arguments.push_back(record.substr(start, end - start));
        }
        return arguments;
    }

    TempDir bin;
    TempDir work;
    CurrentDirectoryGuard inWork{work.path()};
    BlockingWaiter waiter;

private:
    std::string savedPath_;
};

TEST_F(SystemClientTest, AddressReachesTheClientAsOneArgumentWithoutAShell) {
    SystemTftpClient client(waiter);
    const std::string address = "192.0.2.40 -c put x; touch injected \"$HOME\" `id` '";
    const ClientRun run = client.Run({address, "cfgtxtfile", "cfgtxtfile.Ab12Cd"});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"-m", "binary", address, "-c", "get",
                                                             "cfgtxtfile", "cfgtxtfile.Ab12Cd"}));
    EXPECT_EQ(ReadFile(work / "cfgtxtfile.Ab12Cd"), "fetched\n");
    EXPECT_FALSE(Exists(work / "injected"));
}

TEST_F(SystemClientTest, ExitStatusOfTheClientIsReported) {
    ::setenv("FAKE_TFTP_EXIT", "69", 1);
    SystemTftpClient client(waiter, 6969);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local"});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(run.exitCode, 69);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"-m", "binary", "127.0.0.1", "6969",
                                                             "-c", "get", "cfgtxtfile", "local"}));
}

TEST_F(SystemClientTest, ClientMissingFromPathIsNotStarted) {
    ::setenv("PATH", work.path().c_str(), 1);
    SystemTftpClient client(waiter);
    EXPECT_EQ(client.Run({"127.0.0.1", "cfgtxtfile", "local"}).end, ClientRun::End::NotStarted);
    EXPECT_FALSE(Exists(work / "local"));
}

}  // namespace
}  // namespace cvr30::test
