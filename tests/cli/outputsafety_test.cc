// The real cvr30convert against hostile and unlucky conditions: whatever stands at an output
// name, two runs into one folder at once, a run killed or interrupted at several points, closed
// standard streams, a reader that goes away, a file size limit, and a folder deeper than the
// system's path limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "conversion/outputfiles.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

const std::vector<std::string> Names = {AdminsFileName, RoutesFileName, UsersFileName};

/// The bytes and the mode of a file, or nothing for a missing one.
struct FileState {
    bool exists = false;
    std::string bytes;
    unsigned mode = 0;
    bool operator==(const FileState& other) const {
        return exists == other.exists && bytes == other.bytes && mode == other.mode;
    }
    friend void PrintTo(const FileState& state, std::ostream* out) {
        *out << (state.exists ? "mode " + std::to_string(state.mode) + ", " +
                                    std::to_string(state.bytes.size()) + " bytes"
                              : std::string("missing"));
    }
};

FileState StateOf(const std::string& path) {
    FileState state;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return state;
    }
    state.exists = true;
    state.mode = info.st_mode & 07777;
    if (S_ISREG(info.st_mode)) {
        state.bytes = ReadFile(path);
    }
    return state;
}

/// Expects each output name to be a regular file of this user, mode 0600, one link.
void ExpectPrivateRegularFiles(const std::string& dir) {
    for (const std::string& name : Names) {
        struct stat info {};
        ASSERT_EQ(::lstat((dir + "/" + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
        EXPECT_EQ(info.st_nlink, 1u) << name;
        EXPECT_EQ(info.st_uid, ::geteuid()) << name;
    }
}

class OutputSafetyTest : public testing::Test {
protected:
    OutputSafetyTest() {
        WriteFile(config, ExampleConfig());
        ::mkdir(out.c_str(), 0700);
        // The outputs of a run of the example, as the run under test must write them.
        ProgramOutcome alone = RunProgram({CVR30CONVERT, "-o", expected.path(), config}, "/");
        EXPECT_EQ(alone.exitCode, 0) << alone.err;
    }

    ProgramOutcome Convert() { return RunProgram({CVR30CONVERT, "-o", out, config}, "/"); }

    TempDir work;
    TempDir outside;
    TempDir expected;
    const std::string config = work / "cfgtxtfile";
    const std::string out = work / "out";
};

struct AtTheName {
    const char* name;
    /// Puts something at the users file's name in out; outside is a folder of other files.
    std::function<void(const std::string& out, const std::string& outside)> place;
    bool converts;  ///< false: the run warns and stops without touching anything
    friend void PrintTo(const AtTheName& value, std::ostream* os) { *os << value.name; }
};

class WhatStandsAtAnOutputName : public OutputSafetyTest,
                                 public testing::WithParamInterface<AtTheName> {};

TEST_P(WhatStandsAtAnOutputName, IsReplacedAsANameAndNothingOutsideChanges) {
    WriteFile(outside / "victim", "a file outside the output folder\n");
    ::chmod((outside / "victim").c_str(), 0644);
    GetParam().place(out, outside.path());
    const std::vector<std::string> outsideNames = FileNames(outside.path());
    std::map<std::string, FileState> before;
    for (const std::string& name : outsideNames) {
        before[name] = StateOf(outside / name);
    }

    const ProgramOutcome outcome = Convert();

    if (GetParam().converts) {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(OutputFilesIn(out), OutputFilesIn(expected.path()));
        ExpectPrivateRegularFiles(out);
        EXPECT_EQ(FileNames(out), Names);
    } else {
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find("warning: File access error: " + out + "/" + UsersFileName),
                  std::string::npos)
            << outcome.err;
        EXPECT_NE(outcome.err.find("error: I/O error 103 (" + out + "/" + UsersFileName +
                                   " could not be created)"),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(FileNames(out), std::vector<std::string>{UsersFileName});
    }
    EXPECT_EQ(FileNames(outside.path()), outsideNames);
    for (const std::string& name : outsideNames) {
        EXPECT_EQ(StateOf(outside / name), before[name]) << name;
    }
}

const auto Users = [](const std::string& out) { return out + "/" + UsersFileName; };

INSTANTIATE_TEST_SUITE_P(
    Table, WhatStandsAtAnOutputName,
    testing::Values(AtTheName{"nothing", [](const std::string&, const std::string&) {}, true},
                    AtTheName{"own_file_of_mode_0644",
                              [](const std::string& out, const std::string&) {
                                  WriteFile(Users(out), "an earlier run\n");
                                  ::chmod(Users(out).c_str(), 0644);
                              },
                              true},
                    AtTheName{"symlink_to_a_file_outside",
                              [](const std::string& out, const std::string& outside) {
                                  ::symlink((outside + "/victim").c_str(), Users(out).c_str());
                              },
                              true},
                    AtTheName{"dangling_symlink",
                              [](const std::string& out, const std::string& outside) {
                                  ::symlink((outside + "/planted").c_str(), Users(out).c_str());
                              },
                              true},
                    AtTheName{"hard_link_to_a_file_outside",
                              [](const std::string& out, const std::string& outside) {
                                  ::link((outside + "/victim").c_str(), Users(out).c_str());
                              },
                              true},
                    AtTheName{"fifo",
                              [](const std::string& out, const std::string&) {
                                  ::mkfifo(Users(out).c_str(), 0600);
                              },
                              true},
                    AtTheName{"folder",
                              [](const std::string& out, const std::string&) {
                                  ::mkdir(Users(out).c_str(), 0700);
                              },
                              false}),
    [](const testing::TestParamInfo<AtTheName>& info) { return info.param.name; });

// A user who plants a file in a shared sticky folder cannot have it replaced by another user's
// run; the run warns and stops, and the planted file stays the planter's.
TEST(StickyFolderTest, AnotherUsersFileIsNotReplaced) {
    if (::geteuid() != 0 || !Exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to act as two ordinary users";
    }
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string config = shared / "cfgtxtfile";
    WriteFile(config, ExampleConfig());
    ::chmod(config.c_str(), 0644);
    const std::string planted = shared / UsersFileName;
    WriteFile(planted, "the planter's file\n");
    ASSERT_EQ(::chown(planted.c_str(), 61001, 61001), 0);
    ::chmod(planted.c_str(), 0644);

    const ProgramOutcome outcome =
        RunProgram({"/usr/bin/setpriv", "--reuid=61002", "--regid=61002", "--clear-groups",
                    CVR30CONVERT, "-o", shared.path(), config},
                   "/");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("File access error: " + planted + ": Operation not permitted"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadFile(planted), "the planter's file\n");
    struct stat info {};
    ASSERT_EQ(::stat(planted.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 61001u);
    EXPECT_EQ(FileNames(shared.path()), (std::vector<std::string>{"cfgtxtfile", UsersFileName}));
}

// A large phonebook, so that a run can be stopped while it writes.
class StoppedRunTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        big_ = new TempDir;
        WriteFile(*big_ / "big.cfg", GeneratedConfig(1000000));
    }
    static void TearDownTestSuite() {
        delete big_;
        big_ = nullptr;
    }

    StoppedRunTest() {
        ::mkdir(out.c_str(), 0700);
        // An earlier run's outputs, which a stopped run must leave whole.
        EXPECT_EQ(RunProgram({CVR30CONVERT, "-o", out, ExamplePath()}, "/").exitCode, 0);
        earlier = OutputFilesIn(out);
    }

    static std::string BigConfig() { return *big_ / "big.cfg"; }

    static TempDir* big_;
    TempDir work;
    const std::string out = work / "out";
    std::map<std::string, std::string> earlier;
};

TempDir* StoppedRunTest::big_ = nullptr;

struct StopPoint {
    const char* name;
    int signal;
    long logBytes;  ///< the signal is sent once the run has logged this much
    friend void PrintTo(const StopPoint& value, std::ostream* os) { *os << value.name; }
};

class KilledRunTest : public StoppedRunTest, public testing::WithParamInterface<StopPoint> {};

TEST_P(KilledRunTest, LeavesTheEarlierOutputsWhole) {
    TempDir streams;
    const StartedProgram run =
        StartProgram({CVR30CONVERT, "-v", "-o", out, BigConfig()}, "/", streams.path());
    ASSERT_GT(run.pid, 0);
    // Wait (a bounded number of times) until the run is where the signal should meet it.
    for (int i = 0; i < 3000; ++i) {
        struct stat info {};
        if (::stat(run.outPath.c_str(), &info) == 0 && info.st_size >= GetParam().logBytes) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(run.pid), GetParam().signal), 0);
    const ProgramOutcome outcome = FinishProgram(run);

    EXPECT_EQ(outcome.exitCode, 128 + GetParam().signal) << outcome.err;
    EXPECT_EQ(OutputFilesIn(out), earlier);
    if (GetParam().signal == SIGKILL) {
        // Whatever a killed run leaves is its owner's alone.
        for (const std::string& name : FileNames(out)) {
            EXPECT_EQ(StateOf(out + "/" + name).mode, 0600u) << name;
        }
    } else {
        EXPECT_EQ(FileNames(out), Names);
        EXPECT_NE(outcome.err.find("cvr30convert: Interrupted\n"), std::string::npos)
            << outcome.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KilledRunTest,
                         testing::Values(StopPoint{"kill_early", SIGKILL, 1},
                                         StopPoint{"kill_late", SIGKILL, 30 << 20},
                                         StopPoint{"interrupt_early", SIGINT, 1},
                                         StopPoint{"interrupt_late", SIGINT, 30 << 20},
                                         StopPoint{"terminate_early", SIGTERM, 1},
                                         StopPoint{"terminate_late", SIGTERM, 30 << 20},
                                         StopPoint{"hang_up", SIGHUP, 1 << 20}),
                         [](const testing::TestParamInfo<StopPoint>& info) {
                             return info.param.name;
                         });

// The shell runs cvr30convert with its streams or limits changed; $CVR and $OUT and $CFG name
// the program, the output folder and the configuration file.
ProgramOutcome InShell(const std::string& script, const std::string& out,
                       const std::string& config) {
    return RunProgram({"/bin/bash", "-c",
                       "CVR='" + std::string(CVR30CONVERT) + "' OUT='" + out + "' CFG='" + config +
                           "'; " + script},
                      "/");
}

TEST_F(StoppedRunTest, ClosedStandardStreamsNeverReceiveTheOutputs) {
    for (const char* closing : {">&-", "2>&-", ">&- 2>&-"}) {
        const ProgramOutcome outcome =
            InShell(std::string("\"$CVR\" -v -o \"$OUT\" \"$CFG\" ") + closing, out, ExamplePath());
        EXPECT_EQ(outcome.exitCode, 0) << closing << ": " << outcome.err;
        ExpectExampleOutputs(out);
        ExpectPrivateRegularFiles(out);
    }
}

TEST_F(StoppedRunTest, AReaderThatGoesAwayStopsTheRunOnTheErrorPath) {
    const ProgramOutcome outcome = InShell(
        "\"$CVR\" -v -o \"$OUT\" \"$CFG\" 2>\"$OUT.err\" | head -c 10 >/dev/null; "
        "status=${PIPESTATUS[0]}; cat \"$OUT.err\" >&2; exit $status",
        out, BigConfig());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("cvr30convert: error: I/O error 32 (Broken pipe) (writing the log "
                               "to standard output)"),
              std::string::npos)
        << outcome.err;
    // The stopped run's files hold whole lines only, the heads first.
    const auto now = OutputFilesIn(out);
    EXPECT_EQ(now.at(UsersFileName).rfind(std::string(UsersHeader) + "\n", 0), 0u);
    EXPECT_EQ(now.at(UsersFileName).back(), '\n');
    ExpectPrivateRegularFiles(out);
}

TEST_F(StoppedRunTest, AFileSizeLimitIsADiskFullAndTheEarlierOutputsStay) {
    const ProgramOutcome outcome =
        InShell("ulimit -f 200; exec \"$CVR\" -o \"$OUT\" \"$CFG\"", out, BigConfig());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("cvr30convert: error: Disk full (writing " + out + "/"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(OutputFilesIn(out), earlier);
    EXPECT_EQ(FileNames(out), Names);
}

// A start-up folder whose path is longer than the system takes in one call: the run opens it
// step by step and makes its files relative to it.
TEST(LongPathTest, AStartUpFolderBeyondThePathLimitIsWrittenInto) {
    TempDir work;
    const std::string step(200, 'd');
    std::string into;
    for (int i = 0; i < 25; ++i) {  // 25 * 201 characters: beyond 4096
        into += "mkdir " + step + " && cd -P " + step + " && ";
    }
    const ProgramOutcome outcome = RunProgram(
        {"/bin/bash", "-c",
         into + "'" + CVR30CONVERT + "' '" + ExamplePath() + "' && cmp cvr50users.csv '" +
             CVR30_EXAMPLES_DIR + "/expected/cvr50users.csv' && cmp cvr50Administrators.txt '" +
             CVR30_EXAMPLES_DIR + "/expected/cvr50Administrators.txt'"},
        work.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The folder cannot be removed by its whole name either.
    RunProgram({"/bin/rm", "-rf", work / step}, "/");
}

}  // namespace
}  // namespace cvr30::test
