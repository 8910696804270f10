// The signals of a program: writes that fail instead of ending the program, the stop signals
// (interrupt, terminate, hang-up), which a run notices and ends by, and core dumps, which are off.
#pragma once

namespace cvr30 {

/// Ignores the signals of a write to a closed pipe and of a file grown past its limit, so that
/// such a write fails with an error that the run reports like any other.
void IgnoreWriteSignals();

/// Catches the stop signals: from now on they only set a note, which StopSignalReceived reads.
/// A system call that is waiting when one arrives returns early, and so does the blocking wait
/// for a child (WaitForExitUnlessStopped). A stop signal that was ignored when the program
/// started (nohup, a background job) stays ignored.
void InstallStopSignals();

/// The stop signal that arrived since InstallStopSignals, or 0.
int StopSignalReceived();

/// Ends the program by the signal, with the signal's default action, so that its parent sees
/// how it ended.
[[noreturn]] void EndBySignal(int signal);

/// Holds the stop signals back while it lives, for the moments in which a run puts its files in
/// place, which no stop may cut in two: one that arrives meanwhile is noted when the object
/// goes. On Windows, where closing the console ends the program soon after its handler returns,
/// the handler waits for the object to go (a few seconds at most).
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

/// Turns core dumps off for the rest of the program's life: the memory of a run holds every
/// password it read, and a signal such as SIGQUIT would otherwise write it into a file. Call it
/// first.
void TurnOffCoreDumps();

}  // namespace cvr30
