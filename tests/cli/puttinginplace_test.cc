// The real cvr30convert while it puts its set in place, tried as a hostile co-user and a failing
// disk would: on file systems that can neither exchange names nor give a file a second name
// (tests/support/syscallshim.cc, preloaded), against another user who waits for a name to stand
// empty, killed at every step and followed by a run that fails, with a disk that cannot remove
// the earlier files, and with a name replaced behind its back once the set stands; and the
// report of --report, a set of one file, with a disk that cannot remove the earlier report and
// killed at every step, followed by the next report into its folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/outputfiles.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

const std::vector<std::string> Names = {AdminsFileName, RoutesFileName, UsersFileName};
const std::string WithoutExchangeOrLinks = "no-exchange;no-link";

/// What the program said on standard error but the check's findings (the generated phonebooks
/// have two administrator entries of the type User).
std::string ErrorsOf(const ProgramOutcome& outcome) {
    std::string said;
    for (std::size_t start = 0; start < outcome.err.size();) {
        std::size_t end = outcome.err.find('\n', start);
        end = end == std::string::npos ? outcome.err.size() : end + 1;
        const std::string line = outcome.err.substr(start, end - start);
        if (line.rfind("cvr30convert: check: ", 0) != 0) {
            said += line;
        }
        start = end;
    }
    return said;
}

/// cvr30convert with the arguments, with the shim's rules preloaded unless they are empty,
/// killed outright at its nth call of the system call.
ProgramOutcome RunKilledAt(const std::vector<std::string>& arguments, const std::string& shimRules,
                           long call, int nth) {
    const std::unique_ptr<PreloadedShim> shim =
        shimRules.empty() ? nullptr : std::make_unique<PreloadedShim>(shimRules);
    const TempDir streams;
    return RunAndStopAtCall(
        arguments, call, nth, [](long pid) { ::kill(static_cast<pid_t>(pid), SIGKILL); },
        streams.path());
}

/// A folder that holds an earlier run's set, and a phonebook for a new one.
class PuttingInPlaceTest : public testing::Test {
protected:
    PuttingInPlaceTest() {
        ::mkdir(out.c_str(), 0700);
        EXPECT_EQ(RunConverter({"-o", out, ExamplePath()}, "/").exitCode, 0);
        earlier = OutputFilesIn(out);
        WriteFile(config, GeneratedConfig(20, "new"));
        ::mkdir(fresh.c_str(), 0700);
        EXPECT_EQ(RunConverter({"-o", fresh, config}, "/").exitCode, 0);
        newSet = OutputFilesIn(fresh);
        WriteFile(empty, "");
    }

    TempDir work;
    const std::string out = work / "out";
    const std::string fresh = work / "fresh";
    const std::string config = work / "new.cfg";
    const std::string empty = work / "empty.cfg";
    std::map<std::string, std::string> earlier;
    std::map<std::string, std::string> newSet;
};

// Without exchanges or second names the earlier file must move aside before the new one takes
// its name, and the name stands empty for a moment: that is done only where nobody else may
// write into the folder; elsewhere the run stops before any name changes and says why.
struct FolderMode {
    const char* name;
    mode_t mode;
    bool converts;
    friend void PrintTo(const FolderMode& value, std::ostream* os) { *os << value.name; }
};

class WithoutExchangeOrLinksTest : public PuttingInPlaceTest,
                                   public testing::WithParamInterface<FolderMode> {};

TEST_P(WithoutExchangeOrLinksTest, AFolderThatOthersMayWriteIsRefused) {
    ASSERT_EQ(::chmod(out.c_str(), GetParam().mode), 0);
    const PreloadedShim shim(WithoutExchangeOrLinks);
    const ProgramOutcome outcome = RunConverter({"-o", out, config}, "/");
    if (GetParam().converts) {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(OutputFilesIn(out), newSet);
    } else {
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(ErrorsOf(outcome), std::string("cvr30convert: error: ") + UnsafeReplaceText +
                                         " (replacing " + out + "/" + UsersFileName +
                                         "); the files in " + out + " were left as they were\n");
        EXPECT_EQ(OutputFilesIn(out), earlier);
    }
    EXPECT_EQ(FileNames(out), Names);
}

INSTANTIATE_TEST_SUITE_P(Table, WithoutExchangeOrLinksTest,
                         testing::Values(FolderMode{"private", 0700, true},
                                         FolderMode{"others_may_read", 0755, true},
                                         FolderMode{"group_may_write", 0770, false},
                                         FolderMode{"everyone_may_write", 0777, false},
                                         FolderMode{"shared_and_sticky", 01777, false}),
                         [](const testing::TestParamInfo<FolderMode>& info) {
                             return info.param.name;
                         });

// Both renames of a name fail (the new file's, and the earlier file's way back): the name holds
// neither file, and the message says so and where the earlier one is. The next run cannot tell
// that set whole, so it keeps the earlier file where it is, names it, and ends with 4.
TEST_F(PuttingInPlaceTest, ANameLeftEmptyIsToldAndItsEarlierFileKept) {
    ProgramOutcome outcome;
    {
        // The renames: three files to their names of the set, then the users file's two steps.
        const PreloadedShim shim(WithoutExchangeOrLinks + ";fail-rename=5+6");
        outcome = RunConverter({"-o", out, config}, "/");
    }
    const std::vector<std::string> kept =
        NamesBeginningWith(out, std::string(".") + UsersFileName + ".kept.");
    ASSERT_EQ(kept.size(), 1u) << outcome.err;
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(ErrorsOf(outcome),
              "cvr30convert: error: I/O error 5 (Input/output error) (replacing " + out + "/" +
                  UsersFileName + "); in " + out + ", " + UsersFileName +
                  " holds neither file, the earlier one is kept as " + kept[0] + "; " +
                  RoutesFileName + " and " + AdminsFileName + " were left as they were\n");
    EXPECT_FALSE(Exists(out + "/" + UsersFileName));
    EXPECT_EQ(ReadFile(out + "/" + kept[0]), earlier.at(UsersFileName));

    const ProgramOutcome next = RunConverter({"-o", out, config}, "/");
    EXPECT_EQ(next.exitCode, 4) << next.err;
    EXPECT_NE(next.err.find(std::string("cvr30convert: warning: ") + FilesLeftText +
                            ": nothing tells whether they are a whole set, so they stay as they "
                            "are: " +
                            out + "/" + kept[0] + " (the earlier " + UsersFileName + ")"),
              std::string::npos)
        << next.err;
    EXPECT_EQ(OutputFilesIn(out), newSet);
    EXPECT_EQ(ReadFile(out + "/" + kept[0]), earlier.at(UsersFileName));
}

// A run killed at each step of putting its set in place (with second names, and in two steps
// where there are none), followed by a run that fails at once on an empty input: the folder
// then holds the earlier set, whole and alone, wherever a name had changed; once every name
// had changed, the new set stays and the earlier files are kept and named, never removed.
struct KillPoint {
    const char* name;
    std::string shim;  ///< the preloaded rules of the killed run; empty for none
    long call;
    int nth;
    bool putBack;   ///< the failing run puts earlier files back
    bool newStays;  ///< every name had changed
    friend void PrintTo(const KillPoint& value, std::ostream* os) { *os << value.name; }
};

class KilledWhilePuttingInPlaceTest : public PuttingInPlaceTest,
                                      public testing::WithParamInterface<KillPoint> {};

TEST_P(KilledWhilePuttingInPlaceTest, TheNextRunPutsBackAWholeSetOrKeepsEveryFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to trace a program that keeps others from tracing it";
    }
    const ProgramOutcome killed =
        RunKilledAt({"-o", out, config}, GetParam().shim, GetParam().call, GetParam().nth);
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;

    const ProgramOutcome next = RunConverter({"-o", out, empty}, "/");
    EXPECT_EQ(next.exitCode, 1) << next.err;
    EXPECT_NE(next.err.find("The configuration file is empty"), std::string::npos) << next.err;
    EXPECT_EQ(
        next.err.find(std::string("warning: ") + EarlierFilesPutBackText) != std::string::npos,
        GetParam().putBack)
        << next.err;
    if (!GetParam().newStays) {
        EXPECT_EQ(OutputFilesIn(out), earlier);
        EXPECT_EQ(FileNames(out), Names);
        return;
    }
    EXPECT_EQ(OutputFilesIn(out), newSet);
    EXPECT_NE(next.err.find(std::string("warning: ") + FilesLeftText), std::string::npos)
        << next.err;
    for (const std::string& name : Names) {
        const std::vector<std::string> kept = NamesBeginningWith(out, "." + name + ".kept.");
        ASSERT_EQ(kept.size(), 1u) << name;
        EXPECT_EQ(ReadFile(out + "/" + kept[0]), earlier.at(name)) << name;
        EXPECT_NE(next.err.find(out + "/" + kept[0] + " (the earlier " + name + ")"),
                  std::string::npos)
            << next.err;
    }
}

// With second names (and unnamed files) the renames are the three names' own; without, each
// file first takes its name of the set (renames 1 to 3), then each name takes two steps.
INSTANTIATE_TEST_SUITE_P(
    Table, KilledWhilePuttingInPlaceTest,
    testing::Values(KillPoint{"before_the_first_name", "", SYS_renameat, 1, false, false},
                    KillPoint{"after_the_first_name", "", SYS_renameat, 2, true, false},
                    KillPoint{"after_the_second_name", "", SYS_renameat, 3, true, false},
                    KillPoint{"before_the_earlier_files_go", "", SYS_unlinkat, 1, false, true},
                    KillPoint{"two_steps_before_the_first_name", WithoutExchangeOrLinks,
                              SYS_renameat, 4, false, false},
                    KillPoint{"two_steps_with_the_first_name_empty", WithoutExchangeOrLinks,
                              SYS_renameat, 5, true, false},
                    KillPoint{"two_steps_after_the_first_name", WithoutExchangeOrLinks,
                              SYS_renameat, 6, true, false},
                    KillPoint{"two_steps_with_the_second_name_empty", WithoutExchangeOrLinks,
                              SYS_renameat, 7, true, false},
                    KillPoint{"two_steps_with_the_last_name_empty", WithoutExchangeOrLinks,
                              SYS_renameat, 9, true, false}),
    [](const testing::TestParamInfo<KillPoint>& info) { return info.param.name; });

// Once the set stands, an earlier file that the disk will not remove stays where it is kept: a
// warning names it, the run ends with 4, and the new set stands.
struct RemovalError {
    const char* name;
    const char* rule;
    const char* reason;
    friend void PrintTo(const RemovalError& value, std::ostream* os) { *os << value.name; }
};

class EarlierFileNotRemovedTest : public PuttingInPlaceTest,
                                  public testing::WithParamInterface<RemovalError> {};

TEST_P(EarlierFileNotRemovedTest, IsAWarningThatNamesTheFile) {
    ProgramOutcome outcome;
    {
        const PreloadedShim shim(GetParam().rule);
        outcome = RunConverter({"-o", out, config}, "/");
    }
    EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
    EXPECT_NE(outcome.out.find("files written to " + out), std::string::npos) << outcome.out;
    EXPECT_EQ(OutputFilesIn(out), newSet);
    std::string warnings;
    for (const std::string name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        const std::vector<std::string> kept = NamesBeginningWith(out, "." + name + ".kept.");
        ASSERT_EQ(kept.size(), 1u) << name;
        EXPECT_EQ(ReadFile(out + "/" + kept[0]), earlier.at(name)) << name;
        warnings += "cvr30convert: warning: the earlier " + name + " could not be removed (" +
                    GetParam().reason + "): it stays as " + out + "/" + kept[0] +
                    " and holds its passwords: remove it\n";
    }
    EXPECT_EQ(ErrorsOf(outcome), warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EarlierFileNotRemovedTest,
    testing::Values(
        RemovalError{"input_output_error", "fail-unlink=.kept.:EIO", "Input/output error"},
        RemovalError{"read_only_file_system", "fail-unlink=.kept.:EROFS", "Read-only file system"}),
    [](const testing::TestParamInfo<RemovalError>& info) { return info.param.name; });

// A name that something else takes once the set stands (here while the run is about to remove
// the earlier files) is found out: the run says that the name no longer holds its file.
TEST_F(PuttingInPlaceTest, ANameReplacedOnceTheSetStandsIsTold) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to trace a program that keeps others from tracing it";
    }
    TempDir streams;
    const std::string users = out + "/" + UsersFileName;
    const ProgramOutcome outcome = RunAndStopAtCall(
        {"-o", out, config}, SYS_unlinkat, 1,
        [&](long) {
            WriteFile(work / "planted", "someone else's\n");
            ASSERT_TRUE(MoveOverName(work / "planted", users));
        },
        streams.path());
    EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
    EXPECT_EQ(ErrorsOf(outcome),
              "cvr30convert: warning: " + users +
                  " is not the file that this run wrote: something replaced it once "
                  "the run had put it in place\n");
    EXPECT_EQ(ReadFile(users), "someone else's\n");
}

// Another user of a shared sticky folder who keeps trying to put a link of theirs at each output
// name finds no moment in which a name stands empty, also where names cannot be exchanged: the
// earlier file keeps its second name while the new one replaces it in one step. Where no second
// name can be made either, the run refuses, and the names stay the user's.
struct SharedFolder {
    const char* name;
    std::string shim;
    bool converts;
    friend void PrintTo(const SharedFolder& value, std::ostream* os) { *os << value.name; }
};

class CoUserTest : public testing::TestWithParam<SharedFolder> {};

TEST_P(CoUserTest, FindsNoMomentInWhichANameIsFree) {
    if (::geteuid() != 0 || !Exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to act as two ordinary users";
    }
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string config = shared / "cfgtxtfile";
    WriteFile(config, GeneratedConfig(50, "mine"));
    ASSERT_EQ(::chmod(config.c_str(), 0644), 0);
    const std::vector<std::string> asVictim = {"/usr/bin/setpriv", "--reuid=61002", "--regid=61002",
                                               "--clear-groups",   CVR30CONVERT,    "-o",
                                               shared.path(),      config};
    ASSERT_EQ(RunProgram(asVictim, "/").exitCode, 0);  // the victim's earlier set

    // The co-user: a tight loop that tries to take each name with a link of their own.
    const pid_t attacker = ::fork();
    if (attacker == 0) {
        if (::setgid(61001) != 0 || ::setuid(61001) != 0) {
            ::_exit(2);
        }
        for (;;) {
            for (const std::string& name : Names) {
                if (::symlink("/etc/passwd", (shared.path() + "/" + name).c_str()) == 0) {
                    ::_exit(0);  // a name stood empty
                }
            }
        }
    }
    ASSERT_GT(attacker, 0);
    std::vector<ProgramOutcome> runs;
    {
        const std::unique_ptr<PreloadedShim> shim =
            GetParam().shim.empty() ? nullptr : std::make_unique<PreloadedShim>(GetParam().shim);
        for (int round = 0; round < 5; ++round) {
            runs.push_back(RunProgram(asVictim, "/"));
        }
    }
    ::kill(attacker, SIGKILL);
    int status = 0;
    ::waitpid(attacker, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the co-user took a name (status " << status << ")";
    for (const ProgramOutcome& run : runs) {
        EXPECT_EQ(run.exitCode, GetParam().converts ? 0 : 1) << run.err;
    }
    for (const std::string& name : Names) {
        struct stat info {};
        ASSERT_EQ(::lstat((shared.path() + "/" + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
        EXPECT_EQ(info.st_uid, 61002u) << name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CoUserTest,
                         testing::Values(SharedFolder{"names_exchanged", "", true},
                                         SharedFolder{"without_exchange", "no-exchange", true},
                                         SharedFolder{"without_exchange_or_second_names",
                                                      WithoutExchangeOrLinks, false}),
                         [](const testing::TestParamInfo<SharedFolder>& info) {
                             return info.param.name;
                         });

// The report of --report (here after a dry run, which writes nothing else) is put in place as a
// set of one file: an earlier report at its name that the disk will not remove stays under its
// hidden name, which a warning names, and the run ends with 4; the next report into the folder
// removes it.
class ReportInPlaceTest : public testing::Test {
protected:
    ReportInPlaceTest() {
        ::mkdir(reports.c_str(), 0700);
        WriteFile(report, "an earlier report\n");
    }

    /// The report's hidden files in the folder.
    std::vector<std::string> Hidden() const { return NamesBeginningWith(reports, ".r.csv."); }

    TempDir work;
    const std::string reports = work / "reports";
    const std::string report = reports + "/r.csv";
};

TEST_F(ReportInPlaceTest, AnEarlierReportNotRemovedIsAWarningThatNamesIt) {
    ProgramOutcome outcome;
    {
        const PreloadedShim shim("fail-unlink=.report-kept.:EIO");
        outcome = RunConverter({"-n", "--report", report, ExamplePath()}, "/");
    }
    EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
    EXPECT_EQ(ReadFile(report).rfind("Model,CV740,", 0), 0u);
    const std::vector<std::string> kept = Hidden();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind(".r.csv.report-kept.", 0), 0u) << kept[0];
    EXPECT_EQ(ReadFile(reports + "/" + kept[0]), "an earlier report\n");
    EXPECT_EQ(ErrorsOf(outcome),
              "cvr30convert: warning: the earlier r.csv could not be removed (Input/output "
              "error): it stays as " +
                  reports + "/" + kept[0] + ": remove it\n");

    const ProgramOutcome next =
        RunConverter({"-n", "--report", reports + "/s.csv", ExamplePath()}, "/");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(FileNames(reports), (std::vector<std::string>{"r.csv", "s.csv"}));
}

// A run killed while it puts its report in place leaves the report's hidden files (on a file
// system without unnamed files, also while it writes); the next report into the folder, of
// another name, removes them, but for the earlier report where it alone holds it: between the
// two steps of a file system without second names, the name holds nothing.
struct ReportKillPoint {
    const char* name;
    std::string shim;  ///< the preloaded rules of the killed run; empty for none
    long call;
    int nth;
    bool leftover;       ///< the killed run left a hidden file
    const char* atName;  ///< what the name holds then: "earlier", "new" or "" for nothing
    friend void PrintTo(const ReportKillPoint& value, std::ostream* os) { *os << value.name; }
};

class KilledWhileWritingAReportTest : public ReportInPlaceTest,
                                      public testing::WithParamInterface<ReportKillPoint> {};

TEST_P(KilledWhileWritingAReportTest, TheNextReportRemovesWhatItLeft) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to trace a program that keeps others from tracing it";
    }
    const ProgramOutcome killed = RunKilledAt({"-n", "--report", report, ExamplePath()},
                                              GetParam().shim, GetParam().call, GetParam().nth);
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    EXPECT_EQ(!Hidden().empty(), GetParam().leftover);
    const std::string atName = GetParam().atName;
    if (atName.empty()) {
        EXPECT_FALSE(Exists(report));
    } else {
        EXPECT_EQ(ReadFile(report) == "an earlier report\n", atName == "earlier");
    }

    const ProgramOutcome next =
        RunConverter({"-n", "--report", reports + "/s.csv", ExamplePath()}, "/");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(Exists(reports + "/s.csv"));
    const std::vector<std::string> left = Hidden();
    if (atName.empty()) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind(".r.csv.report-kept.", 0), 0u) << left[0];
        EXPECT_EQ(ReadFile(reports + "/" + left[0]), "an earlier report\n");
    } else {
        EXPECT_TRUE(left.empty()) << left[0];
    }
}

// With unnamed files the report has a name only from its link on; without second names it
// takes its hidden name first (rename 1), then the earlier report moves aside (2) and it takes
// the name (3).
INSTANTIATE_TEST_SUITE_P(
    Table, KilledWhileWritingAReportTest,
    testing::Values(
        ReportKillPoint{"while_it_is_written_unnamed", "", SYS_fsync, 1, false, "earlier"},
        ReportKillPoint{"while_it_is_written", WithoutExchangeOrLinks, SYS_fsync, 1, true,
                        "earlier"},
        ReportKillPoint{"before_it_takes_its_name", "", SYS_renameat, 1, true, "earlier"},
        ReportKillPoint{"before_the_earlier_one_goes", "", SYS_unlinkat, 1, true, "new"},
        ReportKillPoint{"two_steps_with_the_name_empty", WithoutExchangeOrLinks, SYS_renameat, 3,
                        true, ""}),
    [](const testing::TestParamInfo<ReportKillPoint>& info) { return info.param.name; });

}  // namespace
}  // namespace cvr30::test
