// Starting a program as a child process and learning how it ended, with POSIX calls only (the
// command-line converter links this, so no Qt here).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace cvr30 {

/// The outcome of SpawnProgram: the child's process id, or the system's error number.
struct SpawnResult {
    pid_t pid = -1;
    int error = 0;  ///< errno of the failed start (ENOENT when the program is not on PATH)

    bool Started() const { return pid > 0; }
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
std::optional<int> PollExit(pid_t pid);

/// Blocks until the child has ended and collects its status.
int WaitForExit(pid_t pid);

/// Waiting for a started child, in the way that suits the front end.
class ProcessWaiter {
public:
    virtual ~ProcessWaiter() = default;

    /// The child's exit code once it has ended, or nothing when the application is told to quit
    /// first; the child is then left running.
    virtual std::optional<int> Wait(pid_t pid) = 0;
};

/// Blocks until the child ends: for a program without a window.
class BlockingWaiter final : public ProcessWaiter {
public:
    std::optional<int> Wait(pid_t pid) override { return WaitForExit(pid); }
};

/// Creates a new empty file, readable and writable by its owner only, whose name is prefix
/// followed by six characters of letters and digits; returns the name, or nothing (with errno
/// set) when the system refuses. A relative prefix names a file of the current directory.
std::optional<std::string> CreateUniqueFile(const std::string& prefix);

}  // namespace cvr30
