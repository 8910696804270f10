#include "platform/qt/eventloopwaiter.h"

#include <QEventLoop>
#include <QTimer>

namespace cvr30 {

std::optional<int> EventLoopWaiter::Wait(ChildProcess child) {
    std::optional<int> exitCode = PollExit(child);
    if (exitCode) {
        return exitCode;
    }
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        exitCode = PollExit(child);
        if (exitCode || (stopRequested_ && stopRequested_())) {
            loop.quit();
        }
    });
    tick.start(PollIntervalMs);
    // Telling the application to quit ends every running event loop, this one included; exec()
    // also returns at once when that has already happened. The child is then ended, so that
    // nothing of the fetch outlives the window.
    loop.exec();
    if (!exitCode) {
        EndProgram(child);
    }
    return exitCode;
}

}  // namespace cvr30
