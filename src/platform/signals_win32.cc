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
// StopSignalsHeld objects alive.
std::atomic<int> holding{0};

// Waits while the files are put in place, and a few seconds at most: Windows ends a program
// whose console is closing when its handler returns, or soon after if it does not.
void AwaitRelease() {
    for (int waited = 0; holding > 0 && waited < 3000; waited += 10) {
        ::Sleep(10);
    }
}

BOOL WINAPI NoteConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            stopSignal = SIGINT;
            return TRUE;
        case CTRL_BREAK_EVENT:
            stopSignal = SIGBREAK;
            return TRUE;
        default:
            // The window is closing or the user logs off: Windows ends the program when this
            // returns. The run's new files are marked to be deleted then, so the earlier
            // outputs stay whole; only files being put in place are waited for.
            stopSignal = SIGTERM;
            AwaitRelease();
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

StopSignalsHeld::StopSignalsHeld() {
    ++holding;
}

StopSignalsHeld::~StopSignalsHeld() {
    --holding;
}

void TurnOffCoreDumps() {
    // Windows writes no core file of its own; a crash dump happens only where the machine's
    // administrator has set one up.
}

}  // namespace cvr30
