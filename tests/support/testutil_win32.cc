// The Win32 branch of the tests' helpers.
#include "platform/win32.h"

#include <random>
#include <stdexcept>

#include "platform/process.h"
#include "platform/win32text.h"
#include "support/testutil.h"

namespace cvr30::test {

namespace {

/// A handle that is closed when it goes.
class Handle {
public:
    // Takes over the handle, which must not be closed elsewhere; copying is ruled out so that it
    // is closed once.
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (Valid()) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Both values have to be tested: CreateFileW reports failure with INVALID_HANDLE_VALUE, other
    // calls with null.
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

/// A file that the child writes to, or NUL for its input; the child inherits it.
HANDLE OpenInherited(const std::string& path, bool write) {
    // The TRUE makes the handle inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(win32::Widen(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    // A length above MAX_PATH is the size that the call would have needed, and base then holds no
    // usable path.
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("cannot find the folder for temporary files");
    }
    static constexpr char Characters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // sizeof counts the closing zero too: 36 characters give 37, so the last valid index is 35.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Characters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = win32::Narrow(base) + "cvr30test.";
        for (int i = 0; i < 6; ++i) {
            path += Characters[pick(random)];
        }
        if (::CreateDirectoryW(win32::Widen(path).c_str(), nullptr)) {
            path_ = path;
            return;
        }
        // Only a name that is taken is worth another try; other errors would come back with each
        // new name.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

StartedProgram StartProgram(const std::vector<std::string>& arguments, const std::string& dir,
                            const std::string& streamsDir) {
    StartedProgram program;
    program.outPath = JoinPath(streamsDir, "out");
    program.errPath = JoinPath(streamsDir, "err");
    // A Windows process gets one command line instead of a list, so each argument is quoted and
    // they are joined with single spaces.
    std::string commandLine;
    for (const std::string& argument : arguments) {
        commandLine += (commandLine.empty() ? "" : " ") + QuoteWindowsArgument(argument);
    }
    // These close the test's own copies on every return; a child that was started keeps the ones
    // it inherited.
    const Handle input(OpenInherited("NUL", false));
    const Handle out(OpenInherited(program.outPath, true));
    const Handle err(OpenInherited(program.errPath, true));
    // On failure process stays -1, and FinishProgram then returns without waiting.
    if (arguments.empty() || !input.Valid() || !out.Valid() || !err.Valid()) {
        ADD_FAILURE() << "cannot prepare the run of " << commandLine;
        return program;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line, so it needs a buffer of its own. The program
    // is also passed separately, so that it is not worked out from the text of the line.
    std::wstring line = win32::Widen(commandLine);
    if (!::CreateProcessW(win32::Widen(arguments[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW, nullptr, win32::Widen(dir).c_str(), &startup,
                          &started)) {
        ADD_FAILURE() << "cannot start " << arguments[0] << ": "
                      << win32::ErrorText(::GetLastError());
        return program;
    }
    ::CloseHandle(started.hThread);
    // The process handle stays open on purpose: FinishProgram waits on it, reads the exit code
    // through it and closes it. A started program is therefore to be finished exactly once.
    program.pid = static_cast<long>(started.dwProcessId);
    program.process = reinterpret_cast<std::intptr_t>(started.hProcess);
    return program;
}

ProgramOutcome FinishProgram(const StartedProgram& program) {
    ProgramOutcome outcome;
    if (program.process < 0) {
        return outcome;
    }
    const Handle process(reinterpret_cast<HANDLE>(program.process));
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    // The code is unsigned, so large ones turn negative: 0xC0000005 becomes -1073741819.
    outcome.exitCode = static_cast<int>(code);
    outcome.out = ReadFile(program.outPath);
    outcome.err = ReadFile(program.errPath);
    return outcome;
}

void MakeFolder(const std::string& path) {
    if (!::CreateDirectoryW(win32::Widen(path).c_str(), nullptr)) {
        throw std::runtime_error("cannot create the folder " + path);
    }
}

std::string GetEnvironment(const std::string& name) {
    const std::wstring wideName = win32::Widen(name);
    // The size asked for here includes the closing zero, while the second call returns the length
    // without it. For "abc" that is 4 and then 3, and the resize drops the zero.
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(wideName.c_str(), value.data(), size));
    return win32::Narrow(value);
}

void SetEnvironment(const std::string& name, const std::string& value) {
    ::SetEnvironmentVariableW(win32::Widen(name).c_str(), win32::Widen(value).c_str());
}

// A null value is what removes the variable.
void UnsetEnvironment(const std::string& name) {
    ::SetEnvironmentVariableW(win32::Widen(name).c_str(), nullptr);
}

}  // namespace cvr30::test
