#include "platform/win32ui/messageloopwaiter.h"

#include "platform/win32.h"

namespace cvr30 {

bool MessageLoopWaiter::HandleMessagesUntil(void* wake, const std::function<bool()>& done) {
    HANDLE handle = wake;
    for (;;) {
        if (done()) {
            return true;
        }
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            if (shortcuts_ && shortcuts_(message)) {
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (stopRequested_ && stopRequested_()) {
            return false;
        }
        // MWMO_INPUTAVAILABLE: also a message that came before this call and was only looked at.
        ::MsgWaitForMultipleObjectsEx(handle != nullptr ? 1 : 0, &handle,
                                      handle != nullptr ? INFINITE : 50, QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    }
}

std::optional<int> MessageLoopWaiter::Wait(ChildProcess child) {
    // ChildProcess holds the process handle on Windows (process_win32.cc).
    std::optional<int> exitCode;
    if (!HandleMessagesUntil(reinterpret_cast<HANDLE>(child.id),
                             [&] { return (exitCode = PollExit(child)).has_value(); })) {
        // Nothing of the fetch outlives the window: the child is ended and collected.
        EndProgram(child);
    }
    return exitCode;  // PollExit has closed the handle of a child that ended
}

bool MessageLoopWaiter::Wait(const DoneSignal& signal) {
    return HandleMessagesUntil(signal.Event(), [&signal] { return signal.IsSet(); });
}

}  // namespace cvr30
