// The Connect command end to end with real parts: tftpd-hpa serving a folder on 127.0.0.1, the
// system's tftp client started by the fetch, and the conversion of what arrived.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devicefetch/connect.h"
#include "standins.h"
#include "testutil.h"
#include "tftpserver.h"

namespace cvr30::test {
namespace {

/// The example configuration with the CR LF line ends of a device, which a transfer in text
/// mode would turn into bare line feeds.
std::string DeviceFile() {
    std::string text;
    for (const char c : ExampleConfig()) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    return text;
}

class TftpEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
            GTEST_SKIP() << "no TFTP server for this test: " << why;
        }
        server = std::make_unique<LocalTftpServer>(served.path());
        client = std::make_unique<SystemTftpClient>(waiter, server->ClientPort());
        desktop.answer = "127.0.0.1";
    }

    void Run() { RunConnectCommand({state, processRequested, desktop, *client, view}); }

    TempDir served;
    TempDir work;
    TempDir startDir;
    CurrentDirectoryGuard inWork{work.path()};
    std::unique_ptr<LocalTftpServer> server;
    BlockingWaiter waiter;
    std::unique_ptr<SystemTftpClient> client;
    ApplicationState state{"", startDir.path(), true};
    bool processRequested = false;
    ScriptedDesktop desktop;
    RecordingView view;
};

TEST_F(TftpEndToEndTest, FetchedFileIsConvertedIntoTheStartDirectory) {
    WriteFile(served / "cfgtxtfile", DeviceFile());
    WriteFile(work / "cfgtxtfile", "an older file\n");
    Run();
    EXPECT_EQ(desktop.shown, std::vector<std::string>{AskedForAddress});
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), DeviceFile());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(FileNames(startDir.path()), OutputNames);

    EXPECT_EQ(view.log, ExpectOutputsOfConverting(served / "cfgtxtfile", startDir.path()));
}

TEST_F(TftpEndToEndTest, FileMissingOnTheServerLeavesTheOlderFileAlone) {
    WriteFile(work / "cfgtxtfile", DeviceFile());
    Run();
    EXPECT_EQ(desktop.shown, (std::vector<std::string>{AskedForAddress, NotCopied}));
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), DeviceFile());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(FileNames(startDir.path()).empty());
    EXPECT_FALSE(processRequested);
}

}  // namespace
}  // namespace cvr30::test
