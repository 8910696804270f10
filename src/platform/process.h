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

/// Starts arguments[0], found by the usual PATH search, with the given arguments, without a
/// shell: every element reaches the program as one argument, whatever characters it holds. The
/// child works in the current directory and inherits the environment and standard error; its
/// standard input is /dev/null and its standard output goes to standard error, so that it never
/// waits on the terminal and never mixes with what a front end writes to standard output.
SpawnResult SpawnProgram(const std::vector<std::string>& arguments);

/// An ended child's exit code; 128 plus the signal number when a signal ended it, as a shell
/// reports it; ExitUnknown when its status cannot be read.
inline constexpr int ExitUnknown = -1;

/// Collects the child's status if it has ended; nothing while it still runs.
std::optional<int> PollExit(ChildProcess child);

/// Blocks until the child has ended and collects its status.
int WaitForExit(ChildProcess child);

/// Waiting for a started child, in the way that suits the front end.
class ProcessWaiter {
public:
    virtual ~ProcessWaiter() = default;

    /// The child's exit code once it has ended, or nothing when the application is told to quit
    /// first; the child is then left running.
    virtual std::optional<int> Wait(ChildProcess child) = 0;
};

/// Blocks until the child ends: for a program without a window.
class BlockingWaiter final : public ProcessWaiter {
public:
    std::optional<int> Wait(ChildProcess child) override { return WaitForExit(child); }
};

}  // namespace cvr30
