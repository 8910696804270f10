// The POSIX branch of the tests' helpers.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "support/testutil.h"

// Starts, traces and collects child processes for the tests, and changes what those children
// inherit: environment variables, mounts and the core size limit. StartProgram sends a child's
// output to two files, and FinishProgram waits for the child before it reads them. The
// environment, PreloadedShim and PrivateMount act on the test process itself, so they have to be
// in place before the program that should see them starts. Failures surface as an exception, a
// recorded test failure or a whyNot text, depending on the helper.
extern char** environ;

namespace cvr30::test {

TempDir::TempDir() {
    // mkdtemp replaces the six X's inside this buffer, so it has to be a writable string, and
    // path_ can only be taken from it after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "cvr30test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

bool AwaitProcessEnd(long pid) {
    // 500 tries with 10 ms between them make a limit of about five seconds.
    for (int tries = 0; tries < 500; ++tries) {
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        if (!Exists(stat)) {
            return true;
        }
        const std::string line = ReadFile(stat);
        // The state letter follows the program's name, which stands in parentheses and may itself
        // hold spaces or a ')'. Searching from the end copes with that: in "42 (a) b) Z 1" the
        // last ')' is the one before " Z", and the letter stands two places after it.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

StartedProgram StartProgram(const std::vector<std::string>& arguments, const std::string& dir,
                            const std::string& streamsDir) {
    // argv points into these copies, because posix_spawn wants char* and not const char*; they
    // have to live until the call returns.
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    StartedProgram program;
    // The names are fixed and the files are truncated on opening, so programs that run at the same
    // time each need a streamsDir of their own.
    program.outPath = streamsDir + "/out";
    program.errPath = streamsDir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, program.outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, program.errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added. With the change of folder last, a relative
    // streamsDir still counts from the test's current directory, while a relative argv[0] is
    // looked up from dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. The pid then stays -1, which FinishProgram
    // answers with an exit code of -1 and empty texts.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return program;
    }
    program.pid = pid;
    return program;
}

ProgramOutcome FinishProgram(const StartedProgram& program) {
    ProgramOutcome outcome;
    // waitpid takes 0 and negative numbers as groups of children, so a pid of -1 would collect
    // some other child of the test.
    if (program.pid <= 0) {
        return outcome;
    }
    int status = 0;
    ::waitpid(static_cast<pid_t>(program.pid), &status, 0);
    // A program that returns 3 gives 3; one ended by SIGKILL (9) gives 128 + 9 = 137.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(program.outPath);
    outcome.err = ReadFile(program.errPath);
    return outcome;
}

void MakeFolder(const std::string& path) {
    // A folder that already exists is an error here too, and missing parents are not created.
    if (::mkdir(path.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot create the folder " + path);
    }
}

std::string GetEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // A variable that is unset and one that is set to nothing look the same to the caller.
    return value ? value : "";
}

void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) {
    ::unsetenv(name.c_str());
}

namespace {

// The limit belongs to the calling process and survives execve, so the forked children call this
// before they become the program under test and the test process keeps its own limit.
void AllowCoreFiles() {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &unlimited);
}

// Whether /proc/PID/limits says the process may write no core file.
bool CoreLimitIsZero(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/limits";
    if (!Exists(path)) {
        return false;
    }
    const std::string limits = ReadFile(path);
    const std::size_t line = limits.find("Max core file size");
    if (line == std::string::npos) {
        return false;
    }
    // The label is 18 characters long, and the first column after it is the soft limit. "0 " with
    // its blank matches a limit of exactly zero; "unlimited" does not.
    const std::size_t value = limits.find_first_not_of(' ', line + 18);
    return value != std::string::npos && limits.compare(value, 2, "0 ") == 0;
}

}  // namespace

// The child leaves through _exit when it cannot enter the folder, so it never runs the destructor
// of dir; the folder is removed by the parent alone, after the wait.
bool CoreFilesAreWritten() {
    TempDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
        AllowCoreFiles();
        if (::chdir(dir.path().c_str()) == 0) {
            ::signal(SIGQUIT, SIG_DFL);
            ::raise(SIGQUIT);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WCOREDUMP(status);
}

int QuitWhenRunning(const std::vector<std::string>& arguments, const std::string& dir,
                    const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The extra entries come first because getenv takes the first match, so they win over an entry
    // of the same name in the test's own environment.
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    int input[2];
    // The parent's read on this pipe ends when the last writing end closes. That is why the parent
    // closes its own copy first; the child's copy goes at execve, or at _exit when that fails.
    int started[2];  // closed by the child's execve: the program runs from then on
    if (::pipe(input) != 0 || ::pipe2(started, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        AllowCoreFiles();
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        ::close(started[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        if (::chdir(dir.c_str()) == 0) {
            ::execve(argv[0], argv.data(), envp.data());
        }
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(started[1]);
    char none;
    while (::read(started[0], &none, 1) < 0 && errno == EINTR) {
    }
    ::close(started[0]);
    // The limit is looked at only after the execve, since a child that has not yet called
    // AllowCoreFiles could show a zero inherited from the test. 1000 rounds of 10 ms give the ten
    // seconds. The child is not yet waited for, so its pid cannot have passed to another process.
    for (int i = 0; i < 1000 && !CoreLimitIsZero(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGQUIT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(input[1]);
    // This is the raw status for WIFSIGNALED and WCOREDUMP, not an exit code as in ProgramOutcome;
    // -1 means that the pipes could not be made.
    return status;
}

namespace {

// Moves the process into a mount namespace of its own whose mounts stay in it; empty when it
// did, otherwise why not. Where "/" is no mount point of its own (a chroot), dir is first
// bound onto itself and that mount made private.
std::string EnterMountNamespace(const std::string& dir) {
    if (::geteuid() != 0) {
        return "needs root";
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    }
    // A new namespace starts with copies of the mounts that may still share events with the old
    // one. Making them private first keeps later mounts from spreading out of the process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
        (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
         ::mount(nullptr, dir.c_str(), nullptr, MS_PRIVATE, nullptr) != 0)) {
        return std::string("no private mount: ") + std::strerror(errno);
    }
    return {};
}

}  // namespace

std::unique_ptr<PrivateMount> PrivateMount::Make(const std::string& type, const std::string& dir,
                                                 const std::string& options, std::string& whyNot) {
    whyNot = EnterMountNamespace(dir);
    if (!whyNot.empty()) {
        return nullptr;
    }
    if (::mount(type.c_str(), dir.c_str(), type.c_str(), MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        whyNot = "cannot mount " + type + ": " + std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. The object exists only once
    // the mount has succeeded, so its destructor has something to unmount.
    return std::unique_ptr<PrivateMount>(new PrivateMount(dir));
}

std::unique_ptr<PrivateMount> PrivateMount::Bindfs(const std::string& source,
                                                   const std::string& dir, std::string& whyNot) {
    // These checks come before the namespace is entered, so a machine without bindfs leaves the
    // test process where it was.
    if (!Exists("/usr/bin/bindfs") || !Exists("/dev/fuse")) {
        whyNot = "needs bindfs and /dev/fuse";
        return nullptr;
    }
    whyNot = EnterMountNamespace(dir);
    if (!whyNot.empty()) {
        return nullptr;
    }
    // bindfs inherits the namespace just entered, so its mount shows up here. It runs in "/", so
    // source and dir should be absolute paths.
    const ProgramOutcome mounted = RunProgram({"/usr/bin/bindfs", source, dir}, "/");
    if (mounted.exitCode != 0) {
        whyNot = "bindfs failed: " + mounted.err;
        return nullptr;
    }
    return std::unique_ptr<PrivateMount>(new PrivateMount(dir));
}

std::unique_ptr<PrivateMount> PrivateMount::BindFile(const std::string& source,
                                                     const std::string& target,
                                                     std::string& whyNot) {
    // A bind mount covers one file, but the fallback in EnterMountNamespace needs a folder to bind
    // onto itself, hence the folder of target.
    whyNot = EnterMountNamespace(FolderOf(target));
    if (!whyNot.empty()) {
        return nullptr;
    }
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        whyNot = "cannot bind " + source + " to " + target + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<PrivateMount>(new PrivateMount(target));
}

PrivateMount::~PrivateMount() {
    // The file system, and the bind mount under it where there is one.
    for (int i = 0; i < 2 && ::umount2(dir_.c_str(), MNT_DETACH) == 0; ++i) {
    }
}

namespace {

/// The entry into a system call as ptrace(PTRACE_GET_SYSCALL_INFO) reports it (the kernel's
/// struct ptrace_syscall_info, up to the call's number).
struct SyscallEntry {
    std::uint8_t op;
    std::uint8_t pad[3];
    std::uint32_t arch;
    std::uint64_t instructionPointer;
    std::uint64_t stackPointer;
    std::uint64_t number;
    std::uint64_t arguments[6];
};
constexpr std::uint8_t SyscallInfoEntry = 1;

}  // namespace

ProgramOutcome RunAndStopAtCall(const std::vector<std::string>& arguments, long call, int nth,
                                const std::function<void(long pid)>& atCall,
                                const std::string& streams) {
    const std::string outPath = streams + "/out";
    const std::string errPath = streams + "/err";
    std::vector<std::string> all = arguments;
    // The converter's path has to go in before argv is built, as inserting moves the strings that
    // argv points to.
    all.insert(all.begin(), CVR30CONVERT);
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execv(argv[0], argv.data());  // stops with SIGTRAP for the tracer
        ::_exit(127);
    }
    ProgramOutcome outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass = 0;  // the signal that stopped the tracee, to be delivered when it goes on
    int seen = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, pass) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
            ADD_FAILURE() << "the run ended before entry " << nth << " of system call " << call;
            break;
        }
        // With PTRACE_O_TRACESYSGOOD a stop at a system call reads as SIGTRAP with bit 0x80 set (5
        // | 128 = 133) and nothing is passed on. Any other signal, such as SIGTERM (15), is handed
        // to the program at the next PTRACE_SYSCALL.
        pass = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        SyscallEntry entry{};
        // Each call stops twice, on entry and on exit, and on exit the bytes of number hold the
        // return value. So op is tested first, and seen grows only for a matching entry: with nth
        // 2 the first match runs on and the second calls atCall, before the kernel has carried out
        // the call.
        if (pass == 0 && ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof entry, &entry) > 0 &&
            entry.op == SyscallInfoEntry && entry.number == static_cast<std::uint64_t>(call) &&
            ++seen == nth) {
            atCall(pid);
            ::ptrace(PTRACE_DETACH, pid, nullptr, 0);
            break;
        }
    }
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
}

// Only ASAN_OPTIONS is saved. LD_PRELOAD and CVR30_SHIM are overwritten here and removed at the
// end, so two of these objects should not overlap. An earlier "a=1" becomes
// "a=1:verify_asan_link_order=0".
PreloadedShim::PreloadedShim(const std::string& rules)
    : savedAsanOptions_(GetEnvironment("ASAN_OPTIONS")) {
    SetEnvironment("LD_PRELOAD", CVR30_SYSCALL_SHIM);
    SetEnvironment("CVR30_SHIM", rules);
    // The sanitizers' runtime wants to come first; the shim goes before it, and leaves it be.
    SetEnvironment("ASAN_OPTIONS", savedAsanOptions_ + (savedAsanOptions_.empty() ? "" : ":") +
                                       "verify_asan_link_order=0");
}

PreloadedShim::~PreloadedShim() {
    UnsetEnvironment("LD_PRELOAD");
    UnsetEnvironment("CVR30_SHIM");
    // An empty saved value may mean that the variable was not set, so it is removed and not set to
    // an empty text.
    if (savedAsanOptions_.empty()) {
        UnsetEnvironment("ASAN_OPTIONS");
    } else {
        SetEnvironment("ASAN_OPTIONS", savedAsanOptions_);
    }
}

}  // namespace cvr30::test
