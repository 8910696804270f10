// The POSIX branch of the process module: posix_spawnp and waitpid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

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

/// The start-up settings of a child: standard input from /dev/null, standard output onto
/// standard error, no blocked signals.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions_, STDERR_FILENO, STDOUT_FILENO);
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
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

}  // namespace

SpawnResult SpawnProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) {
        return {{}, ENOENT};
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const SpawnSettings settings;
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

int WaitForExit(ChildProcess child) {
    return *Reap(child, 0);
}

}  // namespace cvr30
