// The Win32 branch of the signal module. Windows has no signals for a closed pipe or a size
// limit: such writes fail by themselves. The stop signals are the console's Ctrl+C and
// Ctrl+Break and the closing of the console window, seen by a handler that only takes a note;
// the run notices it between two lines, as on POSIX.
#include "platform/win32.h"
// after windows.h
#include <csignal>

#include <atomic>

#include "platform/signals.h"

namespace cvr30 {

namespace {

std::atomic<int> stopSignal{0};

BOOL WINAPI NoteConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            stopSignal = SIGINT;
            return TRUE;
        case CTRL_BREAK_EVENT:
            stopSignal = SIGBREAK;
            return TRUE;
        default:
            // The window is closing or the user logs off: Windows ends the program shortly
            // after, so this only notes it; the earlier outputs stay whole in any case.
            stopSignal = SIGTERM;
            return TRUE;
    }
}

}  // namespace

void IgnoreWriteSignals() {
    // Nothing to ignore: see above.
}

void InstallStopSignals() {
    ::SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

int StopSignalReceived() {
    return stopSignal;
}

void EndBySignal(int) {
    // As Windows ends a program that does not handle Ctrl+C, so that its parent sees how.
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace cvr30
