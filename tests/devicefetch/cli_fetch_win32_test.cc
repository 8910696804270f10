// cvr30convert.exe --fetch ended outright while its client runs (End task; Windows ends a program
// so when its console is closed): the client goes with it, through the job that the converter
// puts it in, and the private folder that the ended run could not remove goes with the next
// fetch into that folder. Windows' own: POSIX has its signals and a killed converter in
// cli_fetch_posix_test.cc.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakeclients.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

TEST(CliWin32FetchTest, EndedOutrightWhileTheClientRunsTheClientEndsTooAndNothingStaysForLong) {
    FakeTftpOnPath tftp;
    tftp.HangFor(3600);  // a client that would outlast the test
    TempDir work;
    TempDir output;
    TempDir streams;
    WriteFile(work / "cfgtxtfile", "an older file\n");
    const StartedProgram run = StartProgram(
        {CVR30CONVERT, "-o", output.path(), "--fetch", "192.0.2.40"}, work.path(), streams.path());
    ASSERT_GE(run.process, 0);
    const long client = tftp.AwaitStart();
    const HANDLE clientProcess = client == 0 ? nullptr
                                             : ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                                             static_cast<DWORD>(client));
    ASSERT_TRUE(::TerminateProcess(reinterpret_cast<HANDLE>(run.process), 1));
    FinishProgram(run);
    ASSERT_NE(client, 0) << "the client did not start";
    // The id of a client that has ended already may name no process at all.
    if (clientProcess != nullptr) {
        const bool ended = ::WaitForSingleObject(clientProcess, 20000) == WAIT_OBJECT_0;
        if (!ended) {
            ::TerminateProcess(clientProcess, 1);
        }
        ::CloseHandle(clientProcess);
        EXPECT_TRUE(ended) << "the client runs on after cvr30convert was ended";
    }
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), "an older file\n");

    tftp.HangFor(0);
    tftp.SetDownload(ExampleConfig());
    const ProgramOutcome again =
        RunConverter({"-o", output.path(), "--fetch", "192.0.2.40"}, work.path());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(output.path()), OutputNames);
}

}  // namespace
}  // namespace cvr30::test
