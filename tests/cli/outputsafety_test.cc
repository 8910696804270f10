// The real cvr30convert against hostile and unlucky conditions: whatever stands at an output
// name, another user's name in a shared folder, a run killed or interrupted at several points
// (also while its files are forced to disk), every other way a run can stop short (a reader
// that goes away, a full log, an input that cannot be read, no memory, a file size limit, a
// full disk), a file system without unnamed files, closed standard streams, and a folder deeper
// than the system's path limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conversion/addresssanitizer.h"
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
// As root too: another user's name in a shared folder may be a trap laid for root.
TEST(StickyFolderTest, AnotherUsersFileIsNotReplacedByRootEither) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string planted = shared / UsersFileName;
    WriteFile(planted, "the planter's file\n");
    ASSERT_EQ(::chown(planted.c_str(), 61001, 61001), 0);
    const ProgramOutcome outcome =
        RunProgram({CVR30CONVERT, "-o", shared.path(), ExamplePath()}, "/");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("File access error: " + planted + ": Operation not permitted"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadFile(planted), "the planter's file\n");
    EXPECT_EQ(FileNames(shared.path()), std::vector<std::string>{UsersFileName});
}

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
        EXPECT_NE(outcome.err.find("cvr30convert: Interrupted; the files in " + out +
                                   " were left as they were\n"),
                  std::string::npos)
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

// Every way a run can stop short of the phonebook's end but a signal, tried on a folder that
// holds an earlier run's files: not one of them changes, nothing else is left there, and the
// message says what stopped the run and that the files were left as they were.
struct Stop {
    const char* name;
    const char* script;  ///< for InShell, with the big configuration as $CFG
    const char* reason;  ///< what the error message says first
    friend void PrintTo(const Stop& value, std::ostream* os) { *os << value.name; }
};

class EveryStopTest : public StoppedRunTest, public testing::WithParamInterface<Stop> {};

TEST_P(EveryStopTest, LeavesTheEarlierSetExactlyAsItWas) {
    const ProgramOutcome outcome = InShell(GetParam().script, out, BigConfig());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(std::string("cvr30convert: error: ") + GetParam().reason),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("; the files in " + out + " were left as they were\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(OutputFilesIn(out), earlier);
    EXPECT_EQ(FileNames(out), Names);
    ExpectPrivateRegularFiles(out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryStopTest,
    testing::Values(
        Stop{"a_reader_that_goes_away",
             "\"$CVR\" -v -o \"$OUT\" \"$CFG\" 2>\"$OUT.err\" | head -c 100 >/dev/null; "
             "status=${PIPESTATUS[0]}; cat \"$OUT.err\" >&2; exit $status",
             "I/O error 32 (Broken pipe) (writing the log to standard output)"},
        Stop{"a_full_log", "exec \"$CVR\" -v -o \"$OUT\" \"$CFG\" >/dev/full",
             "Disk full (writing the log to standard output)"},
        Stop{"an_input_that_cannot_be_read", "exec \"$CVR\" -o \"$OUT\" /proc/self/mem",
             "I/O error 5 (Input/output error) (reading /proc/self/mem)"},
        Stop{"an_empty_standard_input", "exec \"$CVR\" -o \"$OUT\" - </dev/null",
             "The configuration file is empty"},
        Stop{"a_file_cut_short_in_its_phonebook",
             "head -c 5000000 \"$CFG\" | \"$CVR\" -o \"$OUT\" -",
             "Range check error (the file ends before the phonebook's end line)"},
        Stop{"no_phonebook", "printf 'model=\"CV310\"\\nno phonebook\\n' | \"$CVR\" -o \"$OUT\" -",
             "The configuration file holds no phonebook"},
        Stop{"a_file_size_limit", "ulimit -f 200; exec \"$CVR\" -o \"$OUT\" \"$CFG\"",
             "Disk full (writing " /* the file that reached the limit */}),
    [](const testing::TestParamInfo<Stop>& info) { return info.param.name; });

// What a run says when the system refuses it something: the file or folder and the system's
// reason, and for a standard output that fails after the run, what became of the files.
struct Said {
    const char* name;
    const char* shim;    ///< the preloaded rules, with {OUT} and {CFG}; empty for none
    const char* script;  ///< for InShell
    const char* err;     ///< all of standard error, with {OUT} and {CFG}
    bool newSet;         ///< the run's set stands afterwards
    friend void PrintTo(const Said& value, std::ostream* os) { *os << value.name; }
};

class SaidTest : public testing::TestWithParam<Said> {};

TEST_P(SaidTest, NamesTheFileAndTheCause) {
    TempDir work;
    const std::string out = work / "out";
    ::mkdir(out.c_str(), 0700);
    WriteFile(out + "/" + UsersFileName, "an earlier run's\n");
    const auto filled = [&](std::string text) {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"{OUT}", out}, {"{CFG}", ExamplePath()}}) {
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
                text.replace(at, mark.size(), value);
            }
        }
        return text;
    };
    ProgramOutcome outcome;
    {
        const std::unique_ptr<PreloadedShim> shim =
            *GetParam().shim == '\0' ? nullptr
                                     : std::make_unique<PreloadedShim>(filled(GetParam().shim));
        outcome = InShell(GetParam().script, out, ExamplePath());
    }
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, filled(GetParam().err));
    if (GetParam().newSet) {
        ExpectExampleOutputs(out);
    } else {
        EXPECT_EQ(FileNames(out), std::vector<std::string>{UsersFileName});
        EXPECT_EQ(ReadFile(out + "/" + UsersFileName), "an earlier run's\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaidTest,
    testing::Values(
        Said{"an_output_folder_that_cannot_be_opened", "eio-open={OUT}",
             "exec \"$CVR\" -o \"$OUT\" \"$CFG\"",
             "cvr30convert: error: {OUT}: Input/output error\n", false},
        Said{"an_input_that_cannot_be_looked_at", "eio-stat={CFG}",
             "exec \"$CVR\" -o \"$OUT\" \"$CFG\"",
             "cvr30convert: error: {CFG}: Input/output error\n", false},
        Said{"an_opened_input_that_cannot_be_looked_at", "eio-fstat={CFG}",
             "exec \"$CVR\" -o \"$OUT\" \"$CFG\"",
             "cvr30convert: error: I/O error 5 (Input/output error) (opening {CFG}); the files in "
             "{OUT} were left as they were\n",
             false},
        Said{"a_full_standard_output", "", "exec \"$CVR\" -o \"$OUT\" \"$CFG\" >/dev/full",
             "cvr30convert: error: cannot write to standard output; the files in {OUT} were "
             "replaced by the new ones\n",
             true},
        Said{"a_full_standard_output_of_a_dry_run", "",
             "exec \"$CVR\" -n -o \"$OUT\" \"$CFG\" >/dev/full",
             "cvr30convert: error: cannot write to standard output; the dry run wrote no file\n",
             false}),
    [](const testing::TestParamInfo<Said>& info) { return info.param.name; });

// A run that runs out of memory (an address space limit, here) is a stop like any other. Where
// it runs out depends on the limit and on the build, so several limits are tried: each run
// either finishes, cannot start at all, or stops with "Out of memory" and the earlier set
// whole, and at least one of them stops so. A dry run made no file, and its stop says so
// instead of where files stand.
TEST_F(StoppedRunTest, NoMemoryLeavesTheEarlierSetExactlyAsItWas) {
#ifdef CVR30_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#endif
    int outOfMemory = 0;
    int dryRunOutOfMemory = 0;
    for (const int kilobytes : {8000, 12000, 16000, 24000, 32000}) {
        const std::string limit = "ulimit -v " + std::to_string(kilobytes) + "; ";
        const ProgramOutcome dryRun =
            InShell(limit + "exec \"$CVR\" -n -o \"$OUT\" \"$CFG\"", out, BigConfig());
        EXPECT_EQ(dryRun.err.find("the files in"), std::string::npos) << dryRun.err;
        if (dryRun.exitCode == 1) {
            EXPECT_NE(dryRun.err.find("cvr30convert: error: Out of memory; nothing was written "
                                      "(dry run)\n"),
                      std::string::npos)
                << kilobytes << ": " << dryRun.err;
            ++dryRunOutOfMemory;
        }
        const ProgramOutcome outcome =
            InShell(limit + "exec \"$CVR\" -o \"$OUT\" \"$CFG\"", out, BigConfig());
        if (outcome.exitCode == 0) {
            earlier = OutputFilesIn(out);  // finished: the new set stands
            continue;
        }
        EXPECT_EQ(OutputFilesIn(out), earlier) << kilobytes;
        EXPECT_EQ(FileNames(out), Names) << kilobytes;
        if (outcome.exitCode == 1) {
            EXPECT_NE(outcome.err.find("cvr30convert: error: Out of memory; the files in " + out +
                                       " were left as they were\n"),
                      std::string::npos)
                << kilobytes << ": " << outcome.err;
            ++outOfMemory;
        }
    }
    EXPECT_GT(outOfMemory, 0) << "no limit made the run run out of memory";
    EXPECT_GT(dryRunOutOfMemory, 0) << "no limit made the dry run run out of memory";
}

// A dry run that a stop signal ends says that it wrote nothing.
TEST_F(StoppedRunTest, AnInterruptedDryRunSpeaksOfNoFile) {
    TempDir streams;
    const StartedProgram run =
        StartProgram({CVR30CONVERT, "-n", "-v", "-o", out, BigConfig()}, "/", streams.path());
    ASSERT_GT(run.pid, 0);
    for (int i = 0; i < 3000; ++i) {
        struct stat info {};
        if (::stat(run.outPath.c_str(), &info) == 0 && info.st_size > 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(run.pid), SIGINT), 0);
    const ProgramOutcome interrupted = FinishProgram(run);
    EXPECT_EQ(interrupted.exitCode, 128 + SIGINT) << interrupted.err;
    EXPECT_EQ(interrupted.err, "cvr30convert: Interrupted; nothing was written (dry run)\n");
    EXPECT_EQ(OutputFilesIn(out), earlier);
    EXPECT_EQ(FileNames(out), Names);
}

// A signal that comes once the whole phonebook has been read, while the files are forced to
// disk (the first fsync) or while their names change (the first rename). Before the names
// change a stop signal stops the run with nothing replaced, and so does SIGKILL; once they
// change, a stop signal is held back until the set stands, so the run finishes, says so, and
// then ends by the signal.
struct FinalStep {
    const char* name;
    long call;
    int nth;  ///< the call's how-manieth entry, from 1
    int signal;
    bool newSet;  ///< the new set stands afterwards
    friend void PrintTo(const FinalStep& value, std::ostream* os) { *os << value.name; }
};

class FinalStepTest : public StoppedRunTest, public testing::WithParamInterface<FinalStep> {};

TEST_P(FinalStepTest, LeavesTheOldSetOrTheNewOneNeverAMix) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to trace a program that keeps others from tracing it";
    }
    const std::string config = work / "config";
    WriteFile(config, GeneratedConfig(20000));
    const std::string newOut = work / "new";
    ::mkdir(newOut.c_str(), 0700);
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", newOut, config}, "/").exitCode, 0);
    TempDir streams;
    const ProgramOutcome outcome = RunAndStopAtCall(
        {"-o", out, config}, GetParam().call, GetParam().nth,
        [signal = GetParam().signal](long pid) { ::kill(static_cast<pid_t>(pid), signal); },
        streams.path());

    EXPECT_EQ(outcome.exitCode, 128 + GetParam().signal) << outcome.err;
    EXPECT_EQ(OutputFilesIn(out), GetParam().newSet ? OutputFilesIn(newOut) : earlier);
    EXPECT_EQ(FileNames(out), Names);
    if (GetParam().signal == SIGKILL) {
        return;
    }
    if (GetParam().newSet) {
        EXPECT_NE(outcome.out.find("files written to " + out), std::string::npos) << outcome.err;
    } else {
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err,
                  "cvr30convert: Interrupted; the files in " + out + " were left as they were\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinalStepTest,
    testing::Values(FinalStep{"interrupt_at_the_first_fsync", SYS_fsync, 1, SIGINT, false},
                    FinalStep{"terminate_at_the_first_fsync", SYS_fsync, 1, SIGTERM, false},
                    FinalStep{"hang_up_at_the_first_fsync", SYS_fsync, 1, SIGHUP, false},
                    FinalStep{"kill_at_the_first_fsync", SYS_fsync, 1, SIGKILL, false},
                    // Two files forced to disk, the third not yet: none has a name (the test
                    // finds nothing but the three names), as none gets one before all are.
                    FinalStep{"kill_at_the_last_fsync", SYS_fsync, 3, SIGKILL, false},
                    FinalStep{"interrupt_at_the_first_rename", SYS_renameat, 1, SIGINT, true},
                    FinalStep{"terminate_at_the_first_rename", SYS_renameat, 1, SIGTERM, true}),
    [](const testing::TestParamInfo<FinalStep>& info) { return info.param.name; });

// A real full disk: a small file system of its own in a mount namespace of the test's own. The
// run stops with "Disk full", the earlier set stays, and its new files take no room.
TEST_F(StoppedRunTest, AFullDiskLeavesTheEarlierSetAndNothingElse) {
    TempDir small;
    std::string whyNot;
    const auto mounted = PrivateMount::Make("tmpfs", small.path(), "size=1m,mode=0700", whyNot);
    if (!mounted) {
        GTEST_SKIP() << whyNot;
    }
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", small.path(), ExamplePath()}, "/").exitCode, 0);
    const ProgramOutcome outcome = RunProgram({CVR30CONVERT, "-o", small.path(), BigConfig()}, "/");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("cvr30convert: error: Disk full (writing " + small.path() + "/"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("; the files in " + small.path() + " were left as they were\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(OutputFilesIn(small.path()), earlier);
    EXPECT_EQ(FileNames(small.path()), Names);
    // The room is there again: the same run of the example fits.
    EXPECT_EQ(RunProgram({CVR30CONVERT, "-o", small.path(), ExamplePath()}, "/").exitCode, 0);
}

// A file system without unnamed files and without renames that exchange two names (bindfs,
// over FUSE): the new files have hidden names while the run writes, and the earlier file at
// a name moves aside before the new one takes it. A run still replaces the set; the hidden
// files that killed runs leave go with the next run.
TEST_F(StoppedRunTest, WithoutUnnamedFilesKilledRunsLeaveNothingForLong) {
    TempDir backing;
    TempDir shown;
    std::string whyNot;
    const auto mounted = PrivateMount::Bindfs(backing.path(), shown.path(), whyNot);
    if (!mounted) {
        GTEST_SKIP() << whyNot;
    }
    const std::string folder = shown.path();
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", folder, ExamplePath()}, "/").exitCode, 0);
    EXPECT_EQ(OutputFilesIn(folder), earlier);
    for (int run = 0; run < 3; ++run) {
        TempDir streams;
        const StartedProgram killed =
            StartProgram({CVR30CONVERT, "-v", "-o", folder, BigConfig()}, "/", streams.path());
        ASSERT_GT(killed.pid, 0);
        for (int i = 0; i < 3000; ++i) {
            struct stat info {};
            if (::stat(killed.outPath.c_str(), &info) == 0 && info.st_size > (1 << 20)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(static_cast<pid_t>(killed.pid), SIGKILL);
        FinishProgram(killed);
        EXPECT_EQ(OutputFilesIn(folder), earlier);
    }
    EXPECT_GT(FileNames(folder).size(), Names.size()) << "the killed runs left no hidden file";
    for (const std::string& name : FileNames(folder)) {
        EXPECT_EQ(StateOf(folder + "/" + name).mode, 0600u) << name;
    }
    const std::string other = work / "other.cfg";
    WriteFile(other, GeneratedConfig(20));
    const std::string alone = work / "alone";
    ::mkdir(alone.c_str(), 0700);
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", alone, other}, "/").exitCode, 0);
    const ProgramOutcome outcome = RunProgram({CVR30CONVERT, "-o", folder, other}, "/");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(FileNames(folder), Names);
    EXPECT_EQ(OutputFilesIn(folder), OutputFilesIn(alone));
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

// An output folder given with -o whose path is longer than the system takes in one call is
// there: it is opened step by step, as the run opens it, and written into.
TEST(LongPathTest, AnOutputFolderBeyondThePathLimitIsWrittenInto) {
    TempDir work;
    const std::string step(200, 'd');
    std::string deep = work.path();
    std::string into;
    for (int i = 0; i < 25; ++i) {  // 25 * 201 characters: beyond 4096
        into += "mkdir " + step + " && cd " + step + " && ";
        deep += "/" + step;
    }
    const ProgramOutcome outcome =
        RunProgram({"/bin/bash", "-c",
                    into + "cd / && '" + CVR30CONVERT + "' -o '" + deep + "' '" + ExamplePath() +
                        "' && cd '" + work.path() + "' && for i in $(seq 25); do cd " + step +
                        " || exit 9; done && cmp cvr50users.csv '" + CVR30_EXAMPLES_DIR +
                        "/expected/cvr50users.csv'"},
                   work.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("files written to " + deep), std::string::npos) << outcome.out;
    RunProgram({"/bin/rm", "-rf", work / step}, "/");
}

// An output folder whose parent its user may not search is there, but cannot be opened: the
// system's reason, not "no such folder".
TEST(OutputFolderMessageTest, AFolderThatCannotBeReachedSaysWhy) {
    if (::geteuid() != 0 || !Exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to act as an ordinary user";
    }
    TempDir locked;  // mode 0700, root's
    const std::string out = locked / "out";
    ::mkdir(out.c_str(), 0777);
    const ProgramOutcome outcome =
        RunProgram({"/usr/bin/setpriv", "--reuid=61002", "--regid=61002", "--clear-groups",
                    CVR30CONVERT, "-o", out, ExamplePath()},
                   "/");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "cvr30convert: error: " + out + ": Permission denied\n");
}

}  // namespace
}  // namespace cvr30::test
