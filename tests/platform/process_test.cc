// Starting programs without a shell and reading how they ended, with real child processes.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace cvr30::test {
namespace {

TEST(SpawnProgramTest, ExitCodeAndSignalAreReported) {
    // The program and its arguments go as separate strings, so only the sh named here reads the
    // text "exit 7".
    const SpawnResult seven = SpawnProgram({"sh", "-c", "exit 7"});
    ASSERT_TRUE(seven.Started()) << seven.error;
    EXPECT_EQ(WaitForExit(seven.child), 7);

    const SpawnResult sleeper = SpawnProgram({"sleep", "30"});
    ASSERT_TRUE(sleeper.Started()) << sleeper.error;
    // Polling must return at once with no value while the child runs; the 30 seconds of sleep
    // leave ample time for that.
    EXPECT_EQ(PollExit(sleeper.child), std::nullopt);
    ASSERT_EQ(::kill(static_cast<pid_t>(sleeper.child.id), SIGTERM), 0);
    // An end by signal is told apart from an ordinary exit code by adding 128: SIGTERM is 15 on
    // Linux, so 143.
    EXPECT_EQ(WaitForExit(sleeper.child), 128 + SIGTERM);
}

TEST(SpawnProgramTest, StatusOfAProcessThatIsNoChildIsUnknown) {
    // The test's own process exists but is not its own child, so there is no status to collect.
    EXPECT_EQ(WaitForExit({::getpid()}), ExitUnknown);
    EXPECT_EQ(PollExit({::getpid()}), ExitUnknown);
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
    EXPECT_EQ(WaitForExit(stdinTest.child), 0);

    TempDir dir;
    // Kept so that the test's own messages reach the real standard error again after the capture.
    const int savedStderr = ::dup(STDERR_FILENO);
    const int capture = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    const SpawnResult echo = SpawnProgram({"sh", "-c", "echo to-stdout; echo to-stderr >&2"});
    // No assertion stands between the two redirections, since a fatal one would return with
    // standard error still captured.
    const int exitCode = echo.Started() ? WaitForExit(echo.child) : ExitUnknown;
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "stderr"), "to-stdout\nto-stderr\n");
}

}  // namespace
}  // namespace cvr30::test
