// The real window on a real X server: an Xvfb started for this test, the window shown after
// its help box, and a screenshot of it whose size and colours are checked. The picture is left
// in the working directory as window-screenshot.png.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <optional>
#include <string>

#include "mainunit/qt/mainform.h"
#include "platform/qt/qtdesktop.h"
#include "support/qttestutil.h"
#include "support/testutil.h"

extern char** environ;

// On the X platform Qt asks the session bus about accessibility; libdbus keeps a buffer of
// that attempt until the process ends, which LeakSanitizer would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace cvr30::test {
namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

/// An Xvfb of its own, on the first free display (it reports the number through a pipe).
class XServer {
public:
    XServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            return;
        }
        installed_ = true;
        int report[2];
        if (pipe(report) != 0) {
            return;
        }
        const std::string path = program.toStdString();
        const std::string fd = std::to_string(report[1]);
        const std::string screen =
            std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
        const char* const argv[] = {path.c_str(),   "-displayfd", fd.c_str(), "-screen", "0",
                                    screen.c_str(), "-nolisten",  "tcp",      nullptr};
        const int failed = posix_spawn(&pid_, path.c_str(), nullptr, nullptr,
                                       const_cast<char* const*>(argv), environ);
        close(report[1]);
        if (failed != 0) {
            pid_ = -1;
            close(report[0]);
            return;
        }
        std::string number;
        char c;
        while (read(report[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(report[0]);
        if (!number.empty()) {
            display_ = ":" + number;
        }
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool installed() const { return installed_; }
    const std::optional<std::string>& display() const { return display_; }

private:
    bool installed_ = false;
    pid_t pid_ = -1;
    std::optional<std::string> display_;
};

XServer* server = nullptr;

TEST(ScreenshotTest, TheWindowOnARealXServer) {
    if (!server->installed()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no screenshot taken";
    }
    ASSERT_TRUE(server->display().has_value()) << "Xvfb did not start";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    TempDir settings;  // of this test's own, not the user's
    QtDesktop desktop("cvr30conv", QString::fromStdString(settings / "cvr30conv.conf"));
    bool helpBoxShown = false;
    OnNextModal([&](QWidget* modal) {
        helpBoxShown = qobject_cast<QMessageBox*>(modal) != nullptr;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    TCVR30Conv form(desktop);
    desktop.SetMainWindow(&form);
    EXPECT_TRUE(helpBoxShown);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);  // let the server draw what the window sent

    QScreen* screen = form.screen();
    const QPixmap whole = screen->grabWindow(0);
    EXPECT_EQ(whole.size(), QSize(ScreenWidth, ScreenHeight));

    const QImage shot = screen->grabWindow(form.winId()).toImage();
    shot.save(QStringLiteral("window-screenshot.png"));
    const int menuHeight = Child<QMenuBar>(&form, "MainMenu1")->height();
    ASSERT_EQ(shot.size(), QSize(736, 541 + menuHeight));
    // Centred, the client area white, the logo drawn at its place.
    EXPECT_NEAR(form.geometry().center().x(), screen->geometry().center().x(), 2);
    EXPECT_EQ(shot.pixelColor(4, menuHeight + 4), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(730, menuHeight + 535), QColor(Qt::white));
    int logoPixels = 0;
    for (int y = 480; y < 536; ++y) {
        for (int x = 24; x < 241; ++x) {
            logoPixels += shot.pixelColor(x, menuHeight + y) != QColor(Qt::white);
        }
    }
    EXPECT_GT(logoPixels, 500);
}

}  // namespace
}  // namespace cvr30::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    cvr30::test::XServer xserver;
    cvr30::test::server = &xserver;
    if (xserver.display()) {
        qputenv("DISPLAY", QByteArray::fromStdString(*xserver.display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // only for the skip or the failure
    }
    int result;
    {
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
