// Starting programs without a shell and reading how they ended, with real child processes; the
// wait that a stop signal ends, and the signals that a program ignores for itself.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/signals.h"

#include "support/testutil.h"

namespace cvr30::test {
namespace {

TEST(SpawnProgramTest, ExitCodeAndSignalAreReported) {
    const SpawnResult seven = SpawnProgram({"sh", "-c", "exit 7"});
    ASSERT_TRUE(seven.Started()) << seven.error;
    EXPECT_EQ(WaitForExit(seven.child), 7);

    const SpawnResult sleeper = SpawnProgram({"sleep", "30"});
    ASSERT_TRUE(sleeper.Started()) << sleeper.error;
    EXPECT_EQ(PollExit(sleeper.child), std::nullopt);
    ASSERT_EQ(::kill(static_cast<pid_t>(sleeper.child.id), SIGTERM), 0);
    EXPECT_EQ(WaitForExit(sleeper.child), 128 + SIGTERM);
}

TEST(SpawnProgramTest, StatusOfAProcessThatIsNoChildIsUnknown) {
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
    const int savedStderr = ::dup(STDERR_FILENO);
    const int capture = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    const SpawnResult echo = SpawnProgram({"sh", "-c", "echo to-stdout; echo to-stderr >&2"});
    const int exitCode = echo.Started() ? WaitForExit(echo.child) : ExitUnknown;
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "stderr"), "to-stdout\nto-stderr\n");
}

TEST(SpawnProgramTest, ChildWorksInTheFolderItIsGiven) {
    TempDir dir;
    const SpawnResult touch = SpawnProgram({"touch", "here"}, dir.path());
    ASSERT_TRUE(touch.Started()) << touch.error;
    EXPECT_EQ(WaitForExit(touch.child), 0);
    EXPECT_TRUE(Exists(dir / "here"));

    const SpawnResult gone = SpawnProgram({"touch", "here"}, dir / "gone");
    EXPECT_FALSE(gone.Started());
    EXPECT_EQ(gone.error, ENOENT);
}

/// The number in the file at path once it holds a whole line, waiting a few seconds at most.
long AwaitNumber(const std::string& path) {
    for (int tries = 0; tries < 500; ++tries) {
        const std::string text = Exists(path) ? ReadFile(path) : "";
        if (!text.empty() && text.back() == '\n') {
            return std::stol(text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// A child runs in a process group of its own, so that the terminal's Ctrl+C reaches this
// program alone, which then ends the child; ending it ends what the child started too.
TEST(SpawnProgramTest, AChildRunsInAProcessGroupOfItsOwnThatEndsWithIt) {
    TempDir dir;
    const SpawnResult child =
        SpawnProgram({"sh", "-c", "sleep 3600 & echo $! > grandchild; wait"}, dir.path());
    ASSERT_TRUE(child.Started()) << child.error;
    const auto pid = static_cast<pid_t>(child.child.id);
    EXPECT_EQ(::getpgid(pid), pid);
    EXPECT_NE(::getpgid(pid), ::getpgrp());
    const long grandchild = AwaitNumber(dir / "grandchild");
    ASSERT_NE(grandchild, 0);
    EXPECT_EQ(::getpgid(static_cast<pid_t>(grandchild)), pid);
    EndProgram(child.child);
    EXPECT_NE(::kill(pid, 0), 0) << "the child was not collected";
    EXPECT_TRUE(AwaitProcessEnd(grandchild));
}

// A child ends with this program, also when this program is killed and cannot end it itself.
// The killed program is a death test's process of its own.
TEST(SpawnProgramTest, AChildEndsWhenTheProgramIsKilled) {
    TempDir dir;
    const std::string record = dir / "child";
    const auto run = [&record] {
        const SpawnResult child = SpawnProgram({"sleep", "3600"});
        if (!child.Started()) {
            ::_exit(1);
        }
        WriteFile(record, std::to_string(child.child.id) + "\n");
        ::raise(SIGKILL);
    };
    EXPECT_EXIT(run(), testing::KilledBySignal(SIGKILL), "");
    const long child = AwaitNumber(record);
    ASSERT_NE(child, 0);
    const bool ended = AwaitProcessEnd(child);
    if (!ended) {
        ::kill(static_cast<pid_t>(child), SIGKILL);
    }
    EXPECT_TRUE(ended) << "the child runs on";
}

// A program is looked for in the absolute folders of PATH only: an empty or relative entry
// would name the current directory, where the fetch runs, and which others may write into.
TEST(SpawnProgramTest, OnlyAbsoluteFoldersOfPathAreSearched) {
    TempDir dir;
    MakeFolder(dir / "bin");
    WriteFile(JoinPath(dir / "bin", "planted"), "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod((JoinPath(dir / "bin", "planted")).c_str(), 0755), 0);
    const std::string saved = GetEnvironment("PATH");
    const std::pair<std::string, bool> cases[] = {
        {dir / "bin", true},
        {"bin", false},
        {"./bin", false},
        {":" + std::string("/usr/bin"), false},
    };
    for (const auto& [path, found] : cases) {
        SetEnvironment("PATH", path);
        const SpawnResult planted = SpawnProgram({"planted"}, dir.path());
        const SpawnResult inBin = SpawnProgram({"planted"}, dir / "bin");
        SetEnvironment("PATH", saved);
        EXPECT_EQ(planted.Started(), found) << path;
        EXPECT_EQ(inBin.Started(), found) << path;
        for (const SpawnResult* started : {&planted, &inBin}) {
            if (started->Started()) {
                EXPECT_EQ(test::WaitForExit(started->child), 0);
            } else {
                EXPECT_EQ(started->error, ENOENT) << path;
            }
        }
    }
}

// The waits below run in a process of their own (a death test): the stop signals stay caught
// there, and the process ends by the signal it received, as cvr30convert does.
struct StopCase {
    const char* name;
    const char* child;          // a shell script; $PPID is the waiting process
    int ignoredAtStart;         // a signal ignored before InstallStopSignals (nohup), or 0
    int raisedBefore;           // a stop signal that arrives before the wait, or 0
    std::optional<int> waited;  // what the wait gives back
    int endedBy;                // the stop signal that ends the process, or 0

    friend void PrintTo(const StopCase& value, std::ostream* out) { *out << value.name; }
};

class StopSignalWaitTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignalWaitTest, StopSignalEndsTheWaitAndTheChild) {
    const StopCase& c = GetParam();
    const auto run = [&c] {
        if (c.ignoredAtStart != 0) {
            ::signal(c.ignoredAtStart, SIG_IGN);
        }
        InstallStopSignals();
        if (c.raisedBefore != 0) {
            ::raise(c.raisedBefore);
        }
        const SpawnResult child = SpawnProgram({"sh", "-c", c.child});
        const std::optional<int> waited = WaitForExitUnlessStopped(child.child);
        const bool gone = ::kill(static_cast<pid_t>(child.child.id), 0) != 0 && errno == ESRCH;
        if (!child.Started() || waited != c.waited || !gone) {
            std::fprintf(stderr, "waited %d, child %s\n", waited.value_or(-1),
                         gone ? "gone" : "still there");
            ::_exit(1);
        }
        if (const int signal = StopSignalReceived()) {
            EndBySignal(signal);
        }
        ::_exit(0);
    };
    const auto endedAsExpected = [&c](int status) {
        return c.endedBy != 0 ? WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy
                              : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_EXIT(run(), endedAsExpected, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignalWaitTest,
    testing::Values(
        StopCase{"signal_during_the_wait", "kill -HUP $PPID; exec sleep 3600", 0, 0, std::nullopt,
                 SIGHUP},
        StopCase{"signal_before_the_wait", "exec sleep 3600", 0, SIGTERM, std::nullopt, SIGTERM},
        // Ended by SIGKILL after the grace.
        StopCase{"child_that_ignores_sigterm", "trap '' TERM; kill -INT $PPID; exec sleep 3600", 0,
                 0, std::nullopt, SIGINT},
        StopCase{"child_ends_first", "exit 7", 0, 0, 7, 0},
        StopCase{"signal_ignored_at_start", "kill -HUP $PPID; exit 3", SIGHUP, 0, 3, 0}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The program goes on after a closed pipe or a size limit, and its children die of them as
// usual.
TEST(IgnoreWriteSignalsTest, ProgramGoesOnAndChildrenGetTheDefault) {
    const auto run = [] {
        IgnoreWriteSignals();
        ::raise(SIGPIPE);
        ::raise(SIGXFSZ);
        for (const auto& [script, exitCode] : {std::pair{"kill -PIPE $$", 128 + SIGPIPE},
                                               std::pair{"kill -XFSZ $$", 128 + SIGXFSZ}}) {
            const SpawnResult child = SpawnProgram({"sh", "-c", script});
            if (!child.Started() || WaitForExit(child.child) != exitCode) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cvr30::test
