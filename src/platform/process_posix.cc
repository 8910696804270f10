// The POSIX branch of the process module: posix_spawnp and waitpid; the wait that a stop signal
// ends sleeps in sigsuspend with the stop signals and SIGCHLD blocked outside it, so that no
// signal can slip in between looking at the child and going to sleep.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

/// The start-up settings of a child: its folder, standard input from /dev/null, standard
/// output onto standard error, no blocked signals, the default action of the signals that
/// IgnoreWriteSignals ignores.
class SpawnSettings {
public:
    explicit SpawnSettings(const std::string& folder) {
        ::posix_spawn_file_actions_init(&actions_);
        if (!folder.empty()) {
            ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
        }
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions_, STDERR_FILENO, STDOUT_FILENO);
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

/// How long a child asked to end by SIGTERM has before SIGKILL ends it.
constexpr int GraceSteps = 20;
constexpr long GraceStepNs = 100'000'000;  // 100 ms

extern "C" void WakeOnly(int) {}

/// Ends the child and collects it; SIGCHLD is blocked.
void EndChild(ChildProcess child) {
    const auto pid = static_cast<pid_t>(child.id);
    ::kill(pid, SIGTERM);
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
    ::kill(pid, SIGKILL);
    Reap(child, 0);
}

}  // namespace

SpawnResult SpawnProgram(const std::vector<std::string>& arguments, const std::string& folder) {
    if (arguments.empty() || arguments[0].empty()) {
        return {{}, ENOENT};
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const SpawnSettings settings(folder);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], settings.actions(), settings.attributes(),
                                     argv.data(), environ);
    if (error != 0) {
        return {{}, error};
    }
    return {{pid}, 0};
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
