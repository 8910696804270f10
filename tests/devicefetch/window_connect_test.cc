// The Connect command from the main window, offscreen: with tftpd-hpa and the system's client,
// with the version gate, and with the window closed while the client runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QGroupBox>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "mainform.h"
#include "platform/qt/eventloopwaiter.h"
#include "standins.h"
#include "testutil.h"
#include "tftpserver.h"

namespace cvr30::test {
namespace {

// The window starts in a fresh folder, which is then both the current directory and StartDir.
class WindowConnectTest : public testing::Test {
protected:
    void StartWindow() {
        form = std::make_unique<TCVR30Conv>(desktop);
        desktop.shown.clear();  // the help box
    }

    std::string StatusCaption() const {
        return form->InfoStatGroupBox->title().toLatin1().toStdString();
    }

    TempDir startDir;
    CurrentDirectoryGuard inStartDir{startDir.path()};
    ScriptedDesktop desktop;
    std::unique_ptr<TCVR30Conv> form;
};

// tftpd-hpa serving a folder, and the window's own client (with the server's port if it could
// not have the TFTP port).
class WindowTftpTest : public WindowConnectTest {
protected:
    void SetUp() override {
        if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
            GTEST_SKIP() << "no TFTP server for this test: " << why;
        }
        server = std::make_unique<LocalTftpServer>(served.path());
        desktop.answer = "127.0.0.1";
        StartWindow();
        if (server->ClientPort()) {
            client = std::make_unique<SystemTftpClient>(waiter, server->ClientPort());
            form->SetTftpClient(*client);
        }
    }

    TempDir served;
    std::unique_ptr<LocalTftpServer> server;
    EventLoopWaiter waiter;
    std::unique_ptr<SystemTftpClient> client;
};

TEST_F(WindowTftpTest, FetchedFileIsConvertedIntoTheStartupFolder) {
    WriteFile(served / "cfgtxtfile", ExampleConfig());
    form->Connect1->trigger();

    EXPECT_EQ(desktop.shown, std::vector<std::string>{AskedForAddress});
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    std::vector<std::string> expectedNames = OutputNames;
    expectedNames.insert(expectedNames.begin(), "cfgtxtfile");
    EXPECT_EQ(FileNames(startDir.path()), expectedNames);
    ExpectOutputsOfConverting(served / "cfgtxtfile", startDir.path());
    EXPECT_EQ(StatusCaption(), "CV740");
    EXPECT_EQ(form->State().InputFileName, "cfgtxtfile");
    EXPECT_TRUE(form->IsProcessRequested());
}

TEST_F(WindowTftpTest, FileMissingOnTheServerLeavesTheOlderFileAlone) {
    WriteFile(startDir / "cfgtxtfile", ExampleConfig());
    form->Connect1->trigger();

    EXPECT_EQ(desktop.shown, (std::vector<std::string>{AskedForAddress, NotCopied}));
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(StatusCaption(), "Information");
    EXPECT_FALSE(form->IsProcessRequested());
}

TEST_F(WindowConnectTest, SystemAboveVersionFiveOnlyExplains) {
    desktop.osMajorVersion = 6;
    WriteFile(startDir / "cfgtxtfile", ExampleConfig());
    StartWindow();
    form->Connect1->trigger();

    EXPECT_EQ(desktop.shown,
              std::vector<std::string>{
                  "Information: This function only available in Windows XP or earlier.\r"
                  "You will need to use the Quennaris Device Manager\r"
                  "or TFTP to extract the CFGTXTFILE to this directory."});
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(form->State().InputFileName, "");
    EXPECT_FALSE(form->IsProcessRequested());
}

TEST_F(WindowConnectTest, ClosingTheWindowDuringTheWaitEndsTheProgramAndLeavesTheClient) {
    FakeTftpOnPath tftp;
    tftp.HangFor(30);
    desktop.answer = "192.0.2.40";
    StartWindow();
    form->show();
    QTimer::singleShot(0, form->Connect1, &QAction::trigger);
    // Close the window once the client runs; the menu command is still in its wait then.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (tftp.HasRun()) {
            closer.stop();
            form->close();
        }
    });
    closer.start(10);
    // Should the command end by itself, the program must still end for the test to fail.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &QCoreApplication::quit);
    guard.start(20000);
    QApplication::exec();

    const pid_t client = tftp.RecordedPid();
    EXPECT_EQ(PollExit(client), std::nullopt) << "the client must still run";
    EXPECT_EQ(desktop.shown, std::vector<std::string>{AskedForAddress});
    EXPECT_TRUE(FileNames(startDir.path()).empty());
    EXPECT_FALSE(form->IsProcessRequested());
    ::kill(client, SIGKILL);
    EXPECT_EQ(WaitForExit(client), 128 + SIGKILL);
}

}  // namespace
}  // namespace cvr30::test
