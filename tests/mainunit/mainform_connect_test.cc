// The Connect command from the main window, offscreen: the version gate, what the window does
// with the file that the command hands back, an Open refused, Escape and the window closed while
// the client runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainunit/qt/mainform.h"
#include "platform/qt/eventloopwaiter.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/qttestutil.h"
#include "support/standinresolver.h"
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

    /// Chooses Connect on the shown window and closes the window once waiting() says that the
    /// command waits; true when the program then ended by itself (within 20 s).
    bool ConnectAndCloseWhile(const std::function<bool()>& waiting) {
        form->show();
        QTimer::singleShot(0, Child<QAction>(form.get(), "Connect1"), &QAction::trigger);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (waiting()) {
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
        return guard.isActive();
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
        std::string announced;  // the log's lines before the reason
    };
    const Case cases[] = {
        {"a number out of range", "192.168.1.300", true,
         "Not an IP address or a known host name: \"192.168.1.300\"", ""},
        {"a name that does not resolve", " corvfax01.invalid ", true,
         "Not an IP address or a known host name: \"corvfax01.invalid\"",
         "Looking up corvfax01.invalid...\n"},
        // last: it empties PATH
        {"no client", "192.0.2.40", false, InstallTftpClientText,
         "Fetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n"},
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
        // A client that is to start is announced first, also one that then cannot; so is the
        // lookup of a host name.
        EXPECT_EQ(logAtTheBox, c.announced + c.said + "\n") << c.what;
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
    // Closed once the client runs; the menu command is still in its wait then.
    EXPECT_TRUE(ConnectAndCloseWhile([&] { return tftp.HasRun(); }));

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

// A name server that does not answer (a stand-in resolver that holds the lookup): the window
// handles its events with the busy cursor, the log says what it waits for, an Open is refused,
// and Escape ends the command at once with nothing fetched and nothing changed. The answer that
// comes after it is dropped.
TEST_F(WindowConnectTest, EscapeEndsTheWaitForALookupThatDoesNotAnswer) {
    WriteFile(startDir / "cfgtxtfile", ExampleConfig());
    FakeTftpOnPath tftp;
    desktop.inputAnswers = {" corvfax01 "};
    TempDir opened;
    desktop.openAnswers = {opened / "cfgtxtfile"};
    StartWindow();
    const auto resolver = std::make_shared<StandInResolver>();
    form->Commands().SetHostResolver(resolver);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    bool busyDuringTheWait = false;
    std::string logDuringTheWait;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!resolver->Asked().empty()) {
            stopper.stop();
            busyDuringTheWait = form->cursor().shape() == Qt::BusyCursor;
            logDuringTheWait = form->Commands().Log().Text();
            Child<QAction>(form.get(), "Open1")->trigger();
            QTest::keyClick(form.get(), Qt::Key_Escape);
        }
    });
    stopper.start(10);
    // Should the lookup never be asked for, the command must still end for the test to fail.
    QTimer::singleShot(20000, [&] { resolver->Release(); });
    Child<QAction>(form.get(), "Connect1")->trigger();

    EXPECT_TRUE(busyDuringTheWait);
    EXPECT_EQ(logDuringTheWait, "Data\nLooking up corvfax01...\n");
    const FakeDesktop::Box refused = {
        "message",
        "cfgtxtfile is being fetched from the device. Wait until it is done, or stop it with "
        "File, Stop (Esc), then try again."};
    EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, refused}));
    const std::string afterTheStop =
        "Data\nLooking up corvfax01...\n"
        "Fetch stopped; nothing was changed in " +
        startDir.path() + "\n";
    EXPECT_EQ(form->Commands().Log().Text(), afterTheStop);
    EXPECT_FALSE(form->Commands().Busy());
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(form->isVisible());

    // The lookup still waits; its answer, when it comes, changes nothing.
    resolver->Release();
    ASSERT_TRUE(AwaitLookupThreadEnd(resolver, 1));  // the window's share
    QCoreApplication::processEvents();
    EXPECT_FALSE(tftp.HasRun());
    EXPECT_EQ(form->Commands().Log().Text(), afterTheStop);
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    EXPECT_TRUE(desktop.openFileNames.empty());
    EXPECT_FALSE(form->Commands().ConversionRequested());
}

// A lookup that answers goes on to the fetch with the system's client as before.
TEST_F(WindowConnectTest, AnAnsweredLookupGoesOnToTheFetch) {
    FakeTftpOnPath tftp;
    tftp.SetDownload(ExampleConfig());
    desktop.inputAnswers = {"corvfax01"};
    StartWindow();
    const auto resolver = std::make_shared<StandInResolver>();
    form->Commands().SetHostResolver(resolver);
    std::string logDuringTheWait;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (!resolver->Asked().empty()) {
            answerer.stop();
            logDuringTheWait = form->Commands().Log().Text();
            resolver->Release();
        }
    });
    answerer.start(10);
    QTimer::singleShot(20000, [&] { resolver->Release(); });
    Child<QAction>(form.get(), "Connect1")->trigger();

    EXPECT_EQ(logDuringTheWait, "Data\nLooking up corvfax01...\n");
    ASSERT_TRUE(tftp.HasRun());
    const std::vector<std::string> arguments = tftp.RecordedArguments();
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "corvfax01"), arguments.end())
        << testing::PrintToString(arguments);
    EXPECT_EQ(
        form->Commands().Log().Text().rfind("Data\nLooking up corvfax01...\n"
                                            "Fetching cfgtxtfile from corvfax01 (up to 25 s)...\n"
                                            "Fetched cfgtxtfile into " +
                                                startDir.path() + "\n",
                                            0),
        0u);
    EXPECT_EQ(StatusCaption(), "CV740");
    ExpectExampleOutputs(startDir.path());
}

// Closing the window during the lookup ends the program at once; no client starts.
TEST_F(WindowConnectTest, ClosingTheWindowDuringALookupEndsTheProgram) {
    FakeTftpOnPath tftp;
    desktop.inputAnswers = {"corvfax01"};
    StartWindow();
    const auto resolver = std::make_shared<StandInResolver>();
    form->Commands().SetHostResolver(resolver);
    EXPECT_TRUE(ConnectAndCloseWhile([&] { return !resolver->Asked().empty(); }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(tftp.HasRun());
    EXPECT_TRUE(FileNames(startDir.path()).empty());
    resolver->Release();
    EXPECT_TRUE(AwaitLookupThreadEnd(resolver, 1));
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
