// The system client on Windows: the tests' own tftp.exe found on PATH records the command line
// that it was given, whole and as its C run-time splits it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicefetch/tftpclient.h"
#include "support/fakeclients.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

class SystemClientTest : public testing::Test {
protected:
    FakeTftpOnPath tftp;
    TempDir work;
    CurrentDirectoryGuard inWork{work.path()};
    BlockingWaiter waiter;
};

TEST_F(SystemClientTest, TheParameterTextReachesTftpExeAsRenderedAndTheAddressStaysWhole) {
    const std::string addresses[] = {
        "192.0.2.40",
        "192.0.2.40 get other x",  // would add a transfer if it were split
        "a\"b\" c",
        "",
        "\\\\host\\share\\",                    // backslashes before the closing quote
        "192.0.2.40 & del /q * | echo %PATH%",  // no shell: nothing here is a command
    };
    for (const std::string& address : addresses) {
        SystemTftpClient client(waiter);
        const TftpRequest request = {address, "cfgtxtfile", "cfgtxtfile.Ab12Cd", "", ""};
        const ClientRun run = client.Run(request);
        EXPECT_EQ(run.end, ClientRun::End::Exited) << address;
        EXPECT_EQ(run.exitCode, 0) << address;
        const std::string parameters = RenderForWindows(request).parameters;
        const std::string commandLine = tftp.RecordedCommandLine();
        ASSERT_GE(commandLine.size(), parameters.size()) << address;
        EXPECT_EQ(commandLine.substr(commandLine.size() - parameters.size()), parameters);
        EXPECT_NE(commandLine.find("tftp.exe"), std::string::npos) << commandLine;
        EXPECT_EQ(
            tftp.RecordedArguments(),
            (std::vector<std::string>{"-i", address, "get", "cfgtxtfile", "cfgtxtfile.Ab12Cd"}));
        EXPECT_EQ(ReadFile(work / "cfgtxtfile.Ab12Cd"), "fetched\n");
    }
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile.Ab12Cd"});
}

TEST_F(SystemClientTest, ExitStatusOfTheClientIsReported) {
    for (const int code : {0, 1, 69, 255}) {
        tftp.SetExitCode(code);
        SystemTftpClient client(waiter);
        const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", "", ""});
        EXPECT_EQ(run.end, ClientRun::End::Exited);
        EXPECT_EQ(run.exitCode, code);
    }
}

TEST_F(SystemClientTest, ClientWorksInTheRequestsFolder) {
    TempDir folder;
    SystemTftpClient client(waiter);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", folder.path(), ""});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(ReadFile(folder / "local"), "fetched\n");
    EXPECT_FALSE(Exists(work / "local"));

    // A folder that is gone is a failed start, not a client in the wrong place.
    const ClientRun gone = client.Run({"127.0.0.1", "cfgtxtfile", "local", folder / "gone", ""});
    EXPECT_EQ(gone.end, ClientRun::End::NotStarted);
    EXPECT_EQ(gone.advice, "");  // the client is there; the folder is not
}

TEST_F(SystemClientTest, AMissingClientIsNotStartedAndTheAdviceSaysHowToTurnItOn) {
    tftp.EmptyPath();
    SystemTftpClient client(waiter);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", "", ""});
    EXPECT_EQ(run.end, ClientRun::End::NotStarted);
    EXPECT_EQ(run.advice, TurnOnTftpClientText);
    EXPECT_NE(run.advice.find("\"Turn Windows features on or off\""), std::string::npos);
    EXPECT_NE(run.advice.find("dism /online /Enable-Feature /FeatureName:TFTP"), std::string::npos);
    EXPECT_FALSE(tftp.HasRun());
    EXPECT_FALSE(Exists(work / "local"));
}

}  // namespace
}  // namespace cvr30::test
