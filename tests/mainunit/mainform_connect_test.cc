// The Connect command from the main window, offscreen: the version gate, what the window does
// with the file that the command hands back, an Open refused, Escape and the window closed while
// the client runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "mainunit/qt/mainform.h"
#include "platform/qt/eventloopwaiter.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/qttestutil.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

// The window starts in a fresh folder, which is then both the current directory and StartDir.
class WindowConnectTest : public testing::Test {
protected:
    void StartWindow() {
        form = std::make_unique<TCVR30Conv>(desktop);
        desktop.boxes.clear();  // the help box
    }

    std::string StatusCaption() const {
        return Child<QGroupBox>(form.get(), "InfoStatGroupBox")->title().toLatin1().toStdString();
    }

    TempDir startDir;
    CurrentDirectoryGuard inStartDir{startDir.path()};
    FakeDesktop desktop;
    std::unique_ptr<TCVR30Conv> form;
};

TEST_F(WindowConnectTest, SystemAboveVersionFiveOnlyExplains) {
    desktop.version = 6;
    WriteFile(startDir / "cfgtxtfile", ExampleConfig());
    StartWindow();
    Child<QAction>(form.get(), "Connect1")->trigger();

    const std::vector<FakeDesktop::Box> onlyTheExplanation = {
        {"information",
         "This function needs the TFTP Client of Windows (Turn Windows features on or off).\r"
         "You will need to use the Quennaris Device Manager\r"
         "or TFTP to extract the CFGTXTFILE to this directory."}};
    EXPECT_EQ(desktop.boxes, onlyTheExplanation);
    // The log says it too, a line for each of its lines.
    EXPECT_EQ(form->Commands().Log().Text(),
              "Data\nThis function needs the TFTP Client of Windows (Turn Windows features on or "
              "off).\nYou will need to use the Quennaris Device Manager\nor TFTP to extract the "
              "CFGTXTFILE to this directory.\n");
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(form->Commands().State().InputFileName, "");
    EXPECT_FALSE(form->Commands().ConversionRequested());
}

// With the system's client: one box for each failure, which the log's last line says as well when
// the box opens. No client installed: how to install it. A mistyped address (a number out of
// range, a name that does not resolve): that it is none, and no client runs.
TEST_F(WindowConnectTest, EachFailureIsOneBoxAndTheLogSaysItToo) {
    struct Case {
        const char* what;
        std::string answer;
        bool clientInstalled;
        std::string said;
    };
    const Case cases[] = {
        {"a number out of range", "192.168.1.300", true,
         "Not an IP address or a known host name: \"192.168.1.300\""},
        {"a name that does not resolve", " corvfax01.invalid ", true,
         "Not an IP address or a known host name: \"corvfax01.invalid\""},
        {"no client", "192.0.2.40", false, InstallTftpClientText},  // last: it empties PATH
    };
    FakeTftpOnPath tftp;
    StartWindow();
    const LogModel& log = form->Commands().Log();
    for (const Case& c : cases) {
        if (!c.clientInstalled) {
            tftp.EmptyPath();
        }
        desktop.boxes.clear();
        desktop.inputAnswers = {c.answer};
        // The log is never cleared: the case's own lines are those it adds.
        const std::size_t before = log.LineCount();
        std::string logAtTheBox;
        desktop.onBox = [&](const FakeDesktop::Box& box) {
            if (box.kind == "message") {
                logAtTheBox = log.Text({before, log.LineCount()});
            }
        };
        Child<QAction>(form.get(), "Connect1")->trigger();
        EXPECT_EQ(desktop.boxes,
                  (std::vector<FakeDesktop::Box>{AskedForAddress, {"message", c.said}}))
            << c.what;
        // A client that is to start is announced first, also one that then cannot.
        EXPECT_EQ(
            logAtTheBox,
            (c.clientInstalled ? "" : "Fetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n") +
                c.said + "\n")
            << c.what;
        EXPECT_FALSE(tftp.HasRun()) << c.what;
    }
    EXPECT_TRUE(FileNames(startDir.path()).empty());
    EXPECT_FALSE(form->Commands().ConversionRequested());
}

// Nothing of the fetch outlives the window: the client is ended, and its folder removed.
TEST_F(WindowConnectTest, ClosingTheWindowDuringTheWaitEndsTheProgramAndTheClient) {
    FakeTftpOnPath tftp;
    tftp.HangFor(30);
    desktop.inputAnswers = {"192.0.2.40"};
    StartWindow();
    form->show();
    QTimer::singleShot(0, Child<QAction>(form.get(), "Connect1"), &QAction::trigger);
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

    const auto client = static_cast<pid_t>(tftp.RecordedPid());
    EXPECT_NE(::kill(client, 0), 0) << "the client still runs";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
    EXPECT_TRUE(FileNames(startDir.path()).empty());
    EXPECT_FALSE(form->Commands().ConversionRequested());
}

// An Open or a second Connect while the client runs is refused with a box that says so; the
// fetch goes on in the folder it started in and its file is converted, and the cursor is busy
// while the client runs.
TEST_F(WindowConnectTest, OpenDuringTheWaitIsRefusedAndTheFetchGoesOn) {
    WriteFile(startDir / "cfgtxtfile", "an older file\n");
    FakeTftpOnPath tftp;
    tftp.SetDownload(ExampleConfig());
    tftp.HoldUntilReleased();
    desktop.inputAnswers = {"192.0.2.40"};
    TempDir opened;
    desktop.openAnswers = {opened / "cfgtxtfile"};
    StartWindow();

    bool busyDuringTheWait = false;
    std::string logDuringTheWait;
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (tftp.HasRun()) {
            opener.stop();
            busyDuringTheWait = form->cursor().shape() == Qt::BusyCursor;
            logDuringTheWait = form->Commands().Log().Text();
            Child<QAction>(form.get(), "Open1")->trigger();
            Child<QAction>(form.get(), "Connect1")->trigger();
            tftp.Release();
        }
    });
    opener.start(10);
    // Should the client never start, the command must still end for the test to fail.
    QTimer::singleShot(20000, [&] { tftp.Release(); });
    Child<QAction>(form.get(), "Connect1")->trigger();

    const FakeDesktop::Box refused = {
        "message",
        "cfgtxtfile is being fetched from the device. Wait until it is done, or stop it with "
        "File, Stop (Esc), then try again."};
    EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, refused, refused}));
    EXPECT_TRUE(busyDuringTheWait);
    EXPECT_EQ(logDuringTheWait, "Data\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n");
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(desktop.openFileNames.empty());
    EXPECT_EQ(form->Commands().State().InputFileName, startDir / "cfgtxtfile");
    EXPECT_EQ(StatusCaption(), "CV740");
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    ExpectExampleOutputs(startDir.path());
    EXPECT_TRUE(FileNames(opened.path()).empty());
}

// Escape (File, Stop) during the wait ends the client at once and leaves the folder as it
// was: the earlier "cfgtxtfile" is neither replaced nor converted, and the window goes on.
TEST_F(WindowConnectTest, EscapeDuringTheWaitEndsTheClientAndLeavesTheFolder) {
    WriteFile(startDir / "cfgtxtfile", ExampleConfig());
    FakeTftpOnPath tftp;
    tftp.HangFor(30);
    desktop.inputAnswers = {"192.0.2.40"};
    StartWindow();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (tftp.HasRun()) {
            stopper.stop();
            QTest::keyClick(form.get(), Qt::Key_Escape);
        }
    });
    stopper.start(10);
    Child<QAction>(form.get(), "Connect1")->trigger();

    EXPECT_TRUE(form->isVisible());
    const auto client = static_cast<pid_t>(tftp.RecordedPid());
    EXPECT_NE(::kill(client, 0), 0) << "the client still runs";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(form->Commands().Log().Text(),
              "Data\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n"
              "Fetch stopped; nothing was changed in " +
                  startDir.path() + "\n");
    EXPECT_FALSE(form->Commands().Busy());
}

// The window hands the fetched file to the conversion: the log says where it is, and an error
// of the conversion ends the command after InputFileName was set and a conversion requested, and
// the error box shows it.
TEST_F(WindowConnectTest, ConversionErrorEndsTheCommandAfterTheFileWasHandedOver) {
    desktop.inputAnswers = {"192.0.2.40"};
    StartWindow();
    MakeFolder(startDir / "cvr50users.csv");  // an output that cannot be made
    ScriptedClient client;
    client.download = ExampleConfig();
    form->Commands().SetTftpClient(client);
    Child<QAction>(form.get(), "Connect1")->trigger();
    EXPECT_EQ(form->Commands().State().InputFileName, startDir / "cfgtxtfile");
    EXPECT_TRUE(form->Commands().ConversionRequested());
    ASSERT_FALSE(desktop.boxes.empty());
    EXPECT_EQ(desktop.boxes.back(), (FakeDesktop::Box{"error", "I/O error 103."}));
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    const std::string log = form->Commands().Log().Text();
    EXPECT_EQ(log.rfind("Data\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n"
                        "Fetched cfgtxtfile into " +
                            startDir.path() + "\nConverting " + startDir / "cfgtxtfile" + "\n",
                        0),
              0u)
        << log;
}

}  // namespace
}  // namespace cvr30::test
