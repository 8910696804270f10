// The system client (tftp-hpa's argument list) on a stand-in "tftp" found on PATH that records
// the arguments it was given.
#include "devicefetch/tftpclient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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

TEST_F(SystemClientTest, AddressReachesTheClientAsOneArgumentWithoutAShell) {
    SystemTftpClient client(waiter);
    const std::string address = "192.0.2.40 -c put x; touch injected \"$HOME\" `id` '";
    const ClientRun run = client.Run({address, "cfgtxtfile", "cfgtxtfile.Ab12Cd", "", ""});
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
    SystemTftpClient client(waiter, 6969);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", "", ""});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(run.exitCode, 69);
    EXPECT_EQ(tftp.RecordedArguments(),
              (std::vector<std::string>{"-m", "binary", "127.0.0.1", "6969", "-c", "get",
                                        "cfgtxtfile", "local"}));
}

TEST_F(SystemClientTest, ClientWorksInTheRequestsFolder) {
    TempDir folder;
    SystemTftpClient client(waiter);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", folder.path(), ""});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(ReadFile(folder / "local"), "fetched\n");
    EXPECT_FALSE(Exists(work / "local"));

    // A folder that is gone is a failed start, not a client in the wrong place.
    EXPECT_EQ(client.Run({"127.0.0.1", "cfgtxtfile", "local", folder / "gone", ""}).end,
              ClientRun::End::NotStarted);
}

TEST_F(SystemClientTest, ClientMissingFromPathIsNotStarted) {
    tftp.EmptyPath();
    SystemTftpClient client(waiter);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", "", ""});
    EXPECT_EQ(run.end, ClientRun::End::NotStarted);
    EXPECT_EQ(run.advice, InstallTftpClientText);  // how to install it
    EXPECT_FALSE(Exists(work / "local"));
}

// What the client says goes to a new file of its folder; a name that exists is not written
// through, and the client does not start.
TEST_F(SystemClientTest, WhatTheClientSaysGoesToItsMessagesFile) {
    SystemTftpClient client(waiter);
    const ClientRun run = client.Run({"127.0.0.1", "cfgtxtfile", "local", work.path(), "said"});
    EXPECT_EQ(run.end, ClientRun::End::Exited);
    EXPECT_EQ(ReadFile(work / "said"), std::string(FakeTftpOnPath::Chatter) + "\n");
    struct stat info {};
    ASSERT_EQ(::lstat((work / "said").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    WriteFile(work / "elsewhere", "keep\n");
    ASSERT_EQ(::symlink((work / "elsewhere").c_str(), (work / "linked").c_str()), 0);
    EXPECT_EQ(client.Run({"127.0.0.1", "cfgtxtfile", "local", work.path(), "linked"}).end,
              ClientRun::End::NotStarted);
    EXPECT_EQ(ReadFile(work / "elsewhere"), "keep\n");
}

}  // namespace
}  // namespace cvr30::test
