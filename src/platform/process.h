// Starting a program as a child process and learning how it ended. The interface is the same
// on every system; process_posix.cc holds the POSIX branch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvr30 {

/// A started child process: the system's id of it (the process id on POSIX).
struct ChildProcess {
    std::intptr_t id = -1;
};

/// The outcome of SpawnProgram: the child, or the system's error number.
struct SpawnResult {
    ChildProcess child;
    int error = 0;  ///< the system's error of the failed start (ENOENT: not found on PATH)

    bool Started() const { return child.id > 0; }
};

/// Starts arguments[0], found in the absolute folders of PATH (never in the current directory),
/// with the given arguments, without a shell: every element reaches the program as one
/// argument, whatever characters it holds. The child works in folder (the current directory
/// when it is empty; a folder it cannot enter is a failed start) and inherits the environment
/// and standard error; its standard input is /dev/null and its standard output goes to
/// standard error, so that it never waits on the terminal and never mixes with what a front
/// end writes to standard output. It starts with the default action of every signal that this
/// program ignores for itself (IgnoreWriteSignals). It runs in a process group of its own, so
/// that the terminal's Ctrl+C reaches this program only, which then ends the child itself; and
/// it is ended when this program ends in any way, also when it is killed (Linux: the parent's
/// death signal; Windows: a job that is closed with the program).
///
/// messages, when given, is a name in folder: the child's standard output and standard error
/// then go to a new file of that name, readable and writable by its owner only, instead of to
/// standard error; a name that exists already is a failed start.
SpawnResult SpawnProgram(const std::vector<std::string>& arguments, const std::string& folder = {},
                         const std::string& messages = {});

/// One argument of a Windows command line, quoted where the C run-time would otherwise split or
/// change it: an empty argument, or one that holds white space or double quotes.
std::string QuoteWindowsArgument(const std::string& argument);

#ifdef _WIN32
/// Starts the program file, found in the folders of PATH, with a parameter text that is put on
/// its command line after its name exactly as given (the program splits it by the rules of its
/// C run-time; QuoteWindowsArgument keeps an argument whole). Otherwise as SpawnProgram.
SpawnResult SpawnProgramWithParameters(const std::string& file, const std::string& parameters,
                                       const std::string& folder = {},
                                       const std::string& messages = {});
#endif

#ifdef _WIN32
/// True when SpawnProgramWithParameters finds the program file (in the folders of PATH, then in
/// the system's own folder).
bool ProgramInstalled(const std::string& file);
#endif

/// An ended child's exit code; 128 plus the signal number when a signal ended it, as a shell
/// reports it; ExitUnknown when its status cannot be read.
inline constexpr int ExitUnknown = -1;

/// Collects the child's status if it has ended; nothing while it still runs.
std::optional<int> PollExit(ChildProcess child);

/// Asks the child that has not been collected yet, and its process group, to end (SIGTERM;
/// SIGKILL when it has not ended after a short grace), and collects it.
void EndProgram(ChildProcess child);

/// Blocks until the child has ended and collects its status, unless a stop signal arrives first
/// (InstallStopSignals, also one that arrived before the call): the child is then asked to end
/// (SIGTERM; SIGKILL when it has not ended after a short grace), it is collected, and nothing is
/// returned. Without InstallStopSignals a stop signal ends the program as it always does.
std::optional<int> WaitForExitUnlessStopped(ChildProcess child);

/// Waiting for a started child, in the way that suits the front end.
class ProcessWaiter {
public:
    virtual ~ProcessWaiter() = default;

    /// The child's exit code once it has ended, or nothing when the wait was given up first:
    /// the application was told to quit or a stop signal arrived. The child has then been
    /// ended and collected (EndProgram).
    virtual std::optional<int> Wait(ChildProcess child) = 0;
};

/// Blocks until the child ends or a stop signal arrives (WaitForExitUnlessStopped): for a
/// program without a window.
class BlockingWaiter final : public ProcessWaiter {
public:
    std::optional<int> Wait(ChildProcess child) override { return WaitForExitUnlessStopped(child); }
};

}  // namespace cvr30
