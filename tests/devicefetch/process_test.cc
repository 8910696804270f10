// Starting programs without a shell and reading how they ended, with real child processes; and
// the system client on a stand-in "tftp" found on PATH that records the arguments it was given.
#include "platform/posix/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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

    // The sleep far outlasts the test, so PollExit must find the child still running and answer
    // nullopt instead of blocking.
    const SpawnResult sleeper = SpawnProgram({"sleep", "30"});
    ASSERT_TRUE(sleeper.Started()) << sleeper.error;
    EXPECT_EQ(PollExit(sleeper.pid), std::nullopt);
    ASSERT_EQ(::kill(sleeper.pid, SIGTERM), 0);
    // A child ended by a signal has no exit code of its own, so it is reported as a shell would:
    // 128 plus the signal number, 143 for SIGTERM (15).
    EXPECT_EQ(WaitForExit(sleeper.pid), 128 + SIGTERM);
}

TEST(SpawnProgramTest, StatusOfAProcessThatIsNoChildIsUnknown) {
    // A process is never its own child, so the system has no status to hand over, whether the call
    // blocks or polls.
    EXPECT_EQ(WaitForExit(::getpid()), ExitUnknown);
    EXPECT_EQ(PollExit(::getpid()), ExitUnknown);
}

TEST(SpawnProgramTest, MissingProgramIsNotStarted) {
    const SpawnResult missing = SpawnProgram({"cvr30-no-such-program"});
    EXPECT_FALSE(missing.Started());
    EXPECT_EQ(missing.error, ENOENT);
    // An empty list names no program at all, and must come back as a failed start too.
    EXPECT_FALSE(SpawnProgram({}).Started());
}

TEST(SpawnProgramTest, InputIsDevNullAndOutputGoesToStandardError) {
    // The child checks itself: it compares the target of its descriptor 0 with /dev/null, and
    // exits with 0 only when they match.
    const SpawnResult stdinTest =
        SpawnProgram({"sh", "-c", "[ \"$(readlink /proc/self/fd/0)\" = /dev/null ]"});
    ASSERT_TRUE(stdinTest.Started());
    EXPECT_EQ(WaitForExit(stdinTest.pid), 0);

    TempDir dir;
    // The child inherits descriptor 2, so the test points its own standard error at a file for the
    // spawn and keeps a duplicate to restore it from.
    const int savedStderr = ::dup(STDERR_FILENO);
    const int capture = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    const SpawnResult echo = SpawnProgram({"sh", "-c", "echo to-stdout; echo to-stderr >&2"});
    // No ASSERT here: it would return from the test at once and leave standard error redirected
    // for the tests that follow.
    const int exitCode = echo.Started() ? WaitForExit(echo.pid) : ExitUnknown;
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    EXPECT_EQ(exitCode, 0);
    // Both streams share one file offset, so the second line lands after the first instead of
    // overwriting it.
    EXPECT_EQ(ReadFile(dir / "stderr"), "to-stdout\nto-stderr\n");
}

TEST(CreateUniqueFileTest, NewEmptyPrivateFileEachTime) {
    TempDir dir;
    const std::optional<std::string> first = CreateUniqueFile(dir / "cfgtxtfile.");
    const std::optional<std::string> second = CreateUniqueFile(dir / "cfgtxtfile.");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // The unique part is six characters put after the given prefix, as in "cfgtxtfile.Ab12Cd".
    EXPECT_EQ(first->size(), (dir / "cfgtxtfile.").size() + 6);
    struct stat info {};
    ASSERT_EQ(::stat(first->c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(CreateUniqueFile(dir / "missing/cfgtxtfile."), std::nullopt);
}

// Member order matters: inWork needs work's path, and being destroyed before work, it leaves that
// folder before the TempDir goes.
class SystemClientTest : public testing::Test {
protected:
    FakeTftpOnPath tftp;
    TempDir work;
    CurrentDirectoryGuard inWork{work.path()};
    BlockingWaiter waiter;
};

TEST_F(SystemClientTest, AddressReachesTheClientAsOneArgumentWithoutAShell) {
    SystemTftpClient client(waiter);
    // Blanks, an option, a semicolon, a variable, backquotes and an unpaired quote: a shell would
    // split or run parts of this, and "touch injected" would leave a file in work.
    const std::string address = "192.0.2.40 -c put x; touch injected \"$HOME\" `id` '";
    const ClientRun run = client.Run({address, "cfgtxtfile", "cfgtxtfile.Ab12Cd"});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(tftp.RecordedArguments(),
              (std::vector<std::string>{"-m", "binary", address, "-c", "get", "cfgtxtfile",
                                        "cfgtxtfile.Ab12Cd"}));
    EXPECT_EQ(ReadFile(work / "cfgtxtfile.Ab12Cd"), "fetched\n");
    EXPECT_FALSE(Exists(work / "injected"));
}

TEST_F(SystemClientTest, ExitStatusOfTheClientIsReported) {
    tftp.SetExitCode(69);
    // The port given here must show up as an argument of its own, right behind the address.
    SystemTftpClient client(waiter, 6969);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local"});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(run.exitCode, 69);
    EXPECT_EQ(tftp.RecordedArguments(),
              (std::vector<std::string>{"-m", "binary", "127.0.0.1", "6969", "-c", "get",
                                        "cfgtxtfile", "local"}));
}

TEST_F(SystemClientTest, ClientMissingFromPathIsNotStarted) {
    tftp.EmptyPath();
    SystemTftpClient client(waiter);
    EXPECT_EQ(client.Run({"127.0.0.1", "cfgtxtfile", "local"}).end, ClientRun::End::NotStarted);
    EXPECT_FALSE(Exists(work / "local"));
}

}  // namespace
}  // namespace cvr30::test
