// The Windows branch of the window's wait: the child's process handle is signalled when the
// child ends, so the loop needs no timer.
#include <QEventLoop>
#include <QWinEventNotifier>

#include "platform/qt/eventloopwaiter.h"

namespace cvr30 {

std::optional<int> EventLoopWaiter::Wait(ChildProcess child) {
    std::optional<int> exitCode = PollExit(child);
    if (exitCode) {
        return exitCode;
    }
    QEventLoop loop;
    // ChildProcess holds the process handle on Windows (process_win32.cc).
    QWinEventNotifier ended(reinterpret_cast<Qt::HANDLE>(child.id));
    QObject::connect(&ended, &QWinEventNotifier::activated, &loop, [&] {
        ended.setEnabled(false);  // before PollExit closes the handle
        exitCode = PollExit(child);
        loop.quit();
    });
    // As on POSIX: telling the application to quit ends this loop too, and the child is then
    // ended, so that nothing of the fetch outlives the window.
    loop.exec();
    if (!exitCode) {
        ended.setEnabled(false);
        EndProgram(child);
    }
    return exitCode;
}

}  // namespace cvr30
