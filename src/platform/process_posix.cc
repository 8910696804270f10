// The POSIX branch of the process module: fork, execve and waitpid; the wait that a stop signal
// ends sleeps in sigsuspend with the stop signals and SIGCHLD blocked outside it, so that no
// signal can slip in between looking at the child and going to sleep. A child runs in a process
// group of its own, which is ended with it, and on Linux it is ended when this program dies.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <ctime>
#include <initializer_list>

#include "platform/process.h"
#include "platform/signals.h"

extern char** environ;

namespace cvr30 {

namespace {

int DecodeStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return ExitUnknown;
}

/// Collects the status of the child, retrying on interruption; flags as for waitpid.
std::optional<int> Reap(ChildProcess child, int flags) {
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(static_cast<pid_t>(child.id), &status, flags);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {
        return std::nullopt;  // still running
    }
    return reaped < 0 ? ExitUnknown : DecodeStatus(status);
}

/// The program file for name: name itself when it holds a slash, otherwise the first
/// executable regular file of that name in the folders of PATH. Only absolute folders count:
/// an empty or relative entry would name the current directory, which for the fetch is a folder
/// that others may write into, and a program planted there must not run with the user's
/// rights.
std::optional<std::string> FindProgram(const std::string& name) {
    const auto runnable = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) {
        return runnable(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (!folder.empty() && folder[0] == '/' && runnable(folder + "/" + name)) {
            return folder + "/" + name;
        }
    }
    return std::nullopt;
}

/// Ends a child that could not start, after writing errno to report.
[[noreturn]] void FailStart(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

/// What the child does between fork and execve: only calls that are safe there, as the parent
/// may have other threads. An error is written to report as the error number.
[[noreturn]] void StartChild(const char* program, char* const* argv, const char* folder,
                             const char* messages, pid_t parent, int report) {
    ::setpgid(0, 0);
#ifdef __linux__
    // Ended with this program, also when this program is killed; a parent that is gone already
    // has handed the child over to another one.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != parent) {
        ::_exit(127);
    }
#else
    static_cast<void>(parent);
#endif
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {  // those that IgnoreWriteSignals ignores
        ::sigaction(signal, &defaults, nullptr);
    }
    if (folder != nullptr && ::chdir(folder) != 0) {
        FailStart(report);
    }
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0) {
        FailStart(report);
    }
    if (input != STDIN_FILENO) {
        ::close(input);
    }
    if (messages != nullptr) {
        // A new file of the child's folder: nothing that stood at the name is written through.
        const int file = ::open(messages, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (file < 0 || ::dup2(file, STDERR_FILENO) < 0) {
            FailStart(report);
        }
        if (file != STDERR_FILENO) {
            ::close(file);
        }
    }
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        FailStart(report);
    }
    ::execve(program, argv, environ);
    FailStart(report);
}

/// How long a child asked to end by SIGTERM has before SIGKILL ends it.
constexpr int GraceSteps = 20;
constexpr long GraceStepNs = 100'000'000;  // 100 ms

extern "C" void WakeOnly(int) {}

/// Sends signal to the child's process group, and to the child where it has none of its own.
void SignalChild(pid_t pid, int signal) {
    if (::kill(-pid, signal) != 0) {
        ::kill(pid, signal);
    }
}

/// Ends the child and its process group and collects the child; SIGCHLD is blocked.
void EndChild(ChildProcess child) {
    const auto pid = static_cast<pid_t>(child.id);
    SignalChild(pid, SIGTERM);
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    const timespec step{0, GraceStepNs};
    for (int i = 0; i < GraceSteps; ++i) {
        if (Reap(child, WNOHANG)) {
            return;
        }
        ::sigtimedwait(&childEnded, nullptr, &step);
    }
    SignalChild(pid, SIGKILL);
    Reap(child, 0);
}

}  // namespace

SpawnResult SpawnProgram(const std::vector<std::string>& arguments, const std::string& folder,
                         const std::string& messages) {
    if (arguments.empty() || arguments[0].empty()) {
        return {{}, ENOENT};
    }
    const std::optional<std::string> program = FindProgram(arguments[0]);
    if (!program) {
        return {{}, ENOENT};
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // The child reports a failed start through a pipe that its execve closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {{}, errno};
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        StartChild(program->c_str(), argv.data(), folder.empty() ? nullptr : folder.c_str(),
                   messages.empty() ? nullptr : messages.c_str(), parent, report[1]);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return {{}, forkError};
    }
    ::setpgid(pid, pid);  // as the child does, so that the group exists whichever runs first
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        Reap({pid}, 0);
        return {{}, childError};
    }
    return {{pid}, 0};
}

void EndProgram(ChildProcess child) {
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &childEnded, &before);
    EndChild(child);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

std::optional<int> PollExit(ChildProcess child) {
    return Reap(child, WNOHANG);
}

std::optional<int> WaitForExitUnlessStopped(ChildProcess child) {
    sigset_t wake;
    sigemptyset(&wake);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
        sigaddset(&wake, signal);
    }
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &wake, &before);
    // SIGCHLD is discarded by default, and would not wake the sleep.
    struct sigaction onChild {};
    onChild.sa_handler = WakeOnly;
    sigemptyset(&onChild.sa_mask);
    onChild.sa_flags = SA_NOCLDSTOP;
    struct sigaction childBefore {};
    ::sigaction(SIGCHLD, &onChild, &childBefore);
    sigset_t sleeping = before;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
        sigdelset(&sleeping, signal);
    }

    std::optional<int> exitCode;
    for (;;) {
        if (StopSignalReceived() != 0) {
            EndChild(child);
            break;
        }
        exitCode = Reap(child, WNOHANG);
        if (exitCode) {
            break;
        }
        ::sigsuspend(&sleeping);
    }
    ::sigaction(SIGCHLD, &childBefore, nullptr);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return exitCode;
}

}  // namespace cvr30
