// The Connect command end to end with real parts: tftpd-hpa serving a folder on 127.0.0.1 and
// the system's tftp client, driven once at command level (the client waited for without a
// window, as cvr30convert does) and once from the main window offscreen (the event-loop wait).
#include <gtest/gtest.h>

#include <QGroupBox>
#include <memory>
#include <string>
#include <vector>

#include "mainunit/connectcommand.h"
#include "mainunit/qt/mainform.h"
#include "platform/qt/eventloopwaiter.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/qttestutil.h"
#include "support/testutil.h"
#include "support/tftpserver.h"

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

enum class FrontEnd { Command, Window };

struct Scenario {
    const char* name;
    FrontEnd front;
    bool served;  // the server has "cfgtxtfile"; otherwise the older local copy must stay

    friend void PrintTo(const Scenario& value, std::ostream* out) { *out << value.name; }
};

class RealServerTest : public testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
            GTEST_SKIP() << "no TFTP server for this test: " << why;
        }
        server = std::make_unique<LocalTftpServer>(served.path());
        desktop.inputAnswers = {"127.0.0.1"};
    }

    /// Runs the Connect command from the current directory work: the fetch and the outputs go
    /// to startDir, the window's start-up folder. True when the fetched file was converted.
    bool Connect() {
        if (GetParam().front == FrontEnd::Command) {
            BlockingWaiter waiter;
            SystemTftpClient client(waiter, server->ClientPort());
            const auto fetched =
                RunConnectCommand(true, startDir.path(), desktop, client,
                                  [this](const std::string& reason) { said += reason + "\n"; });
            if (fetched) {
                RecordingView view;
                EXPECT_TRUE(test::Convert(fetched->path, startDir.path(), view, fetched->file.get())
                                .converted);
                EXPECT_EQ(view.log,
                          ExpectOutputsOfConverting(served / "cfgtxtfile", startDir.path()));
            }
            return fetched.has_value();
        }
        desktop.currentDir = startDir.path();  // the window's start-up folder
        TCVR30Conv form(desktop);
        desktop.currentDir.reset();
        desktop.boxes.clear();  // the help box
        EventLoopWaiter waiter;
        SystemTftpClient client(waiter, server->ClientPort());
        form.Commands().SetTftpClient(client);
        Child<QAction>(&form, "Connect1")->trigger();
        said = form.Commands().Log().Text();
        if (form.Commands().ConversionRequested()) {
            EXPECT_EQ(form.Commands().State().InputFileName, startDir / "cfgtxtfile");
            EXPECT_EQ(Child<QGroupBox>(&form, "InfoStatGroupBox")->title().toStdString(), "CV740");
            ExpectOutputsOfConverting(served / "cfgtxtfile", startDir.path());
        } else {
            EXPECT_EQ(Child<QGroupBox>(&form, "InfoStatGroupBox")->title().toStdString(),
                      "Information");
        }
        return form.Commands().ConversionRequested();
    }

    TempDir served;
    TempDir work;
    TempDir startDir;
    CurrentDirectoryGuard inWork{work.path()};
    std::unique_ptr<LocalTftpServer> server;
    FakeDesktop desktop;
    std::string said;  ///< what the command said why, as the window's log shows it
};

TEST_P(RealServerTest, FetchedFileIsConvertedAndAMissingOneLeavesTheOlderFileAlone) {
    if (GetParam().served) {
        WriteFile(served / "cfgtxtfile", DeviceFile());
        WriteFile(startDir / "cfgtxtfile", "an older file\n");
    } else {
        WriteFile(startDir / "cfgtxtfile", DeviceFile());
    }
    const bool converted = Connect();

    EXPECT_EQ(converted, GetParam().served);
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), DeviceFile());
    EXPECT_TRUE(FileNames(work.path()).empty());  // the current directory is left alone
    std::vector<std::string> inStartDir = {"cfgtxtfile"};
    // The server's own words reach the user: the client's message is told.
    EXPECT_EQ(said.find("The TFTP client said: Error code 1") != std::string::npos,
              !GetParam().served)
        << said;
    if (GetParam().served) {
        EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
        inStartDir.insert(inStartDir.end(), OutputNames.begin(), OutputNames.end());
    } else {
        EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, NotCopied}));
    }
    EXPECT_EQ(FileNames(startDir.path()), inStartDir);
}

INSTANTIATE_TEST_SUITE_P(
    CommandAndWindow, RealServerTest,
    testing::Values(Scenario{"command_fetched", FrontEnd::Command, true},
                    Scenario{"command_missing_on_server", FrontEnd::Command, false},
                    Scenario{"window_fetched", FrontEnd::Window, true},
                    Scenario{"window_missing_on_server", FrontEnd::Window, false}),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace cvr30::test
