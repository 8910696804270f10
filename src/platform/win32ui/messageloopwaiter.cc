#include "platform/win32ui/messageloopwaiter.h"

#include "platform/win32.h"

namespace cvr30 {

std::optional<int> MessageLoopWaiter::Wait(ChildProcess child) {
    // ChildProcess holds the process handle on Windows (process_win32.cc).
    const HANDLE process = reinterpret_cast<HANDLE>(child.id);
    for (;;) {
        if (std::optional<int> exitCode = PollExit(child)) {
            return exitCode;  // PollExit has closed the handle
        }
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Nothing of the fetch outlives the window: the child is ended and collected.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                EndProgram(child);
                return std::nullopt;
            }
            if (shortcuts_ && shortcuts_(message)) {
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (stopRequested_ && stopRequested_()) {
            EndProgram(child);
            return std::nullopt;
        }
        // MWMO_INPUTAVAILABLE: also a message that came before this call and was only looked at.
        ::MsgWaitForMultipleObjectsEx(1, &process, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace cvr30
