#include "platform/qt/eventloopwaiter.h"

#include <QEventLoop>
#include <QTimer>

namespace cvr30 {

bool EventLoopWaiter::HandleEventsUntil(const std::function<bool()>& done) {
    if (done()) {
        return true;
    }
    bool over = false;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        over = done();
        if (over || (stopRequested_ && stopRequested_())) {
            loop.quit();
        }
    });
    tick.start(PollIntervalMs);
    // Telling the application to quit ends every running event loop, this one included; exec()
    // also returns at once when that has already happened.
    loop.exec();
    return over;
}

std::optional<int> EventLoopWaiter::Wait(ChildProcess child) {
    std::optional<int> exitCode;
    // The child is ended when the wait is given up, so that nothing of the fetch outlives the
    // window.
    if (!HandleEventsUntil([&] { return (exitCode = PollExit(child)).has_value(); })) {
        EndProgram(child);
    }
    return exitCode;
}

bool EventLoopWaiter::Wait(const DoneSignal& signal) {
    return HandleEventsUntil([&signal] { return signal.IsSet(); });
}

}  // namespace cvr30
