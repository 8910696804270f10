// The window's wait for a child process, or for work on another thread: events are handled while
// it waits, it reports how the child ended (that the work is done), and closing the last window
// or a stop asked for ends the wait, and the child.
#include "platform/qt/eventloopwaiter.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <thread>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/donesignal.h"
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

// The work's thread sets the signal only once an event of the wait's thread has been handled.
TEST(EventLoopWaiterTest, HandlesEventsUntilAnotherThreadSetsTheSignal) {
    DoneSignal handled;
    DoneSignal done;
    QTimer::singleShot(20, [&] { handled.Set(); });
    std::thread worker([&] {
        while (!handled.WaitFor(std::chrono::milliseconds(1000))) {
        }
        done.Set();
    });
    EventLoopWaiter waiter;
    EXPECT_TRUE(waiter.Wait(done));
    worker.join();
    EXPECT_TRUE(handled.IsSet());
}

TEST(EventLoopWaiterTest, AStopOrClosingTheLastWindowEndsTheWaitForASignal) {
    const DoneSignal never;
    bool stop = false;
    QTimer::singleShot(20, [&] { stop = true; });
    EventLoopWaiter stopped;
    stopped.SetStopCheck([&] { return stop; });
    EXPECT_FALSE(stopped.Wait(never));
    EXPECT_TRUE(stop);

    QWidget window;
    window.show();
    bool result = true;
    bool waited = false;
    QTimer::singleShot(0, [&] {
        EventLoopWaiter waiter;
        result = waiter.Wait(never);
        waited = true;
    });
    QTimer::singleShot(100, &window, &QWidget::close);
    QApplication::exec();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(result);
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
