// The signals of a program without a window: writes that fail instead of ending the program,
// and the stop signals (interrupt, terminate, hang-up), which a run notices and ends by.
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

}  // namespace cvr30
