// The window's wait for a child process: events are handled while it waits, it reports how the
// child ended, and closing the last window ends the wait and the child.
#include "platform/qt/eventloopwaiter.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "support/testutil.h"

namespace cvr30 {
namespace {

ChildProcess StartSleeper() {
    const SpawnResult sleeper = SpawnProgram({"sleep", "30"});
    EXPECT_TRUE(sleeper.Started()) << sleeper.error;
    return sleeper.child;
}

TEST(EventLoopWaiterTest, HandlesEventsWhileTheChildRunsAndReportsHowItEnded) {
    const ChildProcess child = StartSleeper();
    bool timerFired = false;
    // Only an event handled during the wait can end the child.
    QTimer::singleShot(20, [&] {
        timerFired = true;
        ::kill(static_cast<pid_t>(child.id), SIGTERM);
    });
    EventLoopWaiter waiter;
    EXPECT_EQ(waiter.Wait(child), 128 + SIGTERM);
    EXPECT_TRUE(timerFired);
}

TEST(EventLoopWaiterTest, ReportsTheExitCodeOfAChildThatEndsByItself) {
    const SpawnResult child = SpawnProgram({"sh", "-c", "exit 5"});
    ASSERT_TRUE(child.Started());
    EventLoopWaiter waiter;
    EXPECT_EQ(waiter.Wait(child.child), 5);
}

// Nothing of the wait outlives the window: the child is ended and collected.
TEST(EventLoopWaiterTest, ClosingTheLastWindowEndsTheWaitAndTheChild) {
    const ChildProcess child = StartSleeper();
    QWidget window;
    window.show();
    std::optional<int> result = 0;
    bool waited = false;
    QTimer::singleShot(0, [&] {
        EventLoopWaiter waiter;
        result = waiter.Wait(child);
        waited = true;
    });
    QTimer::singleShot(100, &window, &QWidget::close);
    QApplication::exec();

    EXPECT_TRUE(waited);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_NE(::kill(static_cast<pid_t>(child.id), 0), 0) << "the child still runs";
    EXPECT_EQ(errno, ESRCH) << "the child was not collected";
}

}  // namespace
}  // namespace cvr30

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
