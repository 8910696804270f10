// The process module's Windows branch with real child processes: the tests' own tftp.exe
// stands in for a program that records its command line and ends as it is told.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32text.h"
#include "support/fakeclients.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

class SpawnProgramTest : public testing::Test {
protected:
    FakeTftpOnPath program;  // "tftp.exe", first on PATH
    TempDir work;
    CurrentDirectoryGuard inWork{work.path()};
};

TEST_F(SpawnProgramTest, ExitCodeOfAFinishedChildAndNothingWhileItRuns) {
    program.SetExitCode(7);
    const SpawnResult seven = SpawnProgram({"tftp.exe", "local"});
    ASSERT_TRUE(seven.Started()) << seven.error;
    EXPECT_EQ(WaitForExit(seven.child), 7);

    program.HangFor(30);
    const SpawnResult sleeper = SpawnProgram({"tftp", "local"});  // ".exe" is added
    ASSERT_TRUE(sleeper.Started()) << sleeper.error;
    EXPECT_EQ(PollExit(sleeper.child), std::nullopt);
    ASSERT_TRUE(::TerminateProcess(reinterpret_cast<HANDLE>(sleeper.child.id), 9));
    EXPECT_EQ(WaitForExit(sleeper.child), 9);
}

TEST_F(SpawnProgramTest, EveryArgumentReachesTheProgramWhole) {
    const std::vector<std::string> arguments = {
        "plain",         "two words",     "",
        "quote\"inside", "trailing\\",    "\\\\server\\share\\",
        "tab\there",     "a & b | c > d", "non-ASCII \xc3\xa9\xe2\x82\xac",
        "local"};
    std::vector<std::string> command = {"tftp.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const SpawnResult started = SpawnProgram(command);
    ASSERT_TRUE(started.Started()) << started.error;
    EXPECT_EQ(WaitForExit(started.child), 0);
    EXPECT_EQ(program.RecordedArguments(), arguments);
}

TEST_F(SpawnProgramTest, AParameterTextIsPutOnTheCommandLineAsItStands) {
    const std::string parameters = " -i \"192.0.2.40 x\" get cfgtxtfile local";
    const SpawnResult started = SpawnProgramWithParameters("tftp.exe", parameters);
    ASSERT_TRUE(started.Started()) << started.error;
    EXPECT_EQ(WaitForExit(started.child), 0);
    const std::string commandLine = program.RecordedCommandLine();
    ASSERT_GE(commandLine.size(), parameters.size());
    EXPECT_EQ(commandLine.substr(commandLine.size() - parameters.size()), parameters);
    EXPECT_EQ(program.RecordedArguments(),
              (std::vector<std::string>{"-i", "192.0.2.40 x", "get", "cfgtxtfile", "local"}));
}

// The system's own search would look in the current folder first; a program placed there (a
// shared folder, say) must not run in place of the one on PATH.
TEST_F(SpawnProgramTest, OnlyTheFoldersOfPathAreSearched) {
    program.EmptyPath();
    ASSERT_TRUE(::CopyFileW(win32::Widen(CVR30_STANDIN_TFTP).c_str(),
                            win32::Widen(work / "tftp.exe").c_str(), TRUE));
    for (const char* name : {"tftp.exe", "tftp", "cvr30-no-such-program", ""}) {
        const SpawnResult missing = SpawnProgram({name, "local"});
        EXPECT_FALSE(missing.Started()) << name;
        EXPECT_EQ(missing.error, ENOENT) << name;
    }
    EXPECT_FALSE(program.HasRun());
    EXPECT_FALSE(SpawnProgram({}).Started());
}

TEST(ChildProcessTest, StatusOfAHandleThatIsNoChildIsUnknown) {
    const ChildProcess none{0x7ffffff0};  // no handle of this process
    EXPECT_EQ(WaitForExit(none), ExitUnknown);
    EXPECT_EQ(PollExit(none), ExitUnknown);
}

}  // namespace
}  // namespace cvr30::test
