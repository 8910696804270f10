// The Win32 branch of starting a child process and waiting for it. The child's handle is the
// ChildProcess id; it is closed once the child's exit code has been collected.
#include "platform/win32.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/win32text.h"

namespace cvr30 {

namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsAbsoluteFolder(const std::wstring& dir) {
    const bool driveRoot = dir.size() >= 3 && dir[1] == L':' && (dir[2] == L'\\' || dir[2] == L'/');
    const bool unc = dir.size() >= 2 && dir[0] == L'\\' && dir[1] == L'\\';
    return driveRoot || unc;
}

/// The full path of the program file, looked for in the folders of PATH, then in the system's
/// own folder (System32, where Windows installs its optional programs such as tftp.exe, also
/// when PATH does not name it). Unlike the system's own search, neither the current folder nor
/// the folder of this program is looked in: the fetch runs in the folder where the
/// configuration file goes, which may be shared, and a "tftp.exe" planted there must not run
/// with the user's rights. A name with a folder in it is taken as it stands.
std::optional<std::wstring> FindProgram(const std::wstring& file) {
    if (file.find_first_of(L"\\/:") != std::wstring::npos) {
        return IsFile(file) ? std::optional<std::wstring>(file) : std::nullopt;
    }
    std::vector<std::wstring> names = {file};
    if (file.find(L'.') == std::wstring::npos) {
        names.push_back(file + L".exe");
    }
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
    wchar_t system[MAX_PATH] = {};
    const UINT systemLength = ::GetSystemDirectoryW(system, MAX_PATH);
    if (systemLength > 0 && systemLength < MAX_PATH) {
        path += L';' + std::wstring(system, systemLength);
    }
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) {
            end = path.size();
        }
        std::wstring dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') {
            dir = dir.substr(1, dir.size() - 2);
        }
        if (!IsAbsoluteFolder(dir)) {
            continue;
        }
        if (dir.back() != L'\\' && dir.back() != L'/') {
            dir += L'\\';
        }
        for (const std::wstring& name : names) {
            if (IsFile(dir + name)) {
                return dir + name;
            }
        }
    }
    return std::nullopt;
}

int ErrnoOfStart(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        default:
            return ENOEXEC;
    }
}

/// The handles a child inherits: standard input from NUL, standard output and standard error
/// onto this process's standard error (NUL where there is none, as in a program with a window).
/// Only these are handed over; every other handle of this process stays its own.
class ChildHandles {
public:
    /// messagesPath: a new file that takes the child's output and errors; empty for ours.
    explicit ChildHandles(const std::wstring& messagesPath) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        nul_ =
            ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherit, OPEN_EXISTING, 0, nullptr);
        const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
        if (!messagesPath.empty()) {
            // A new file: nothing that stood at the name is written through.
            error_ = ::CreateFileW(messagesPath.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            messagesFailed_ = error_ == INVALID_HANDLE_VALUE;
            if (!messagesFailed_) {
                list_.push_back(error_);
            }
        } else if (error != nullptr && error != INVALID_HANDLE_VALUE &&
                   ::DuplicateHandle(::GetCurrentProcess(), error, ::GetCurrentProcess(), &error_,
                                     0, TRUE, DUPLICATE_SAME_ACCESS)) {
            list_.push_back(error_);
        } else {
            error_ = nul_;
        }
        if (nul_ != INVALID_HANDLE_VALUE) {
            list_.push_back(nul_);
        }
    }
    ~ChildHandles() {
        if (error_ != nul_ && error_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(error_);
        }
        if (nul_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(nul_);
        }
    }
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;

    bool Ready() const { return nul_ != INVALID_HANDLE_VALUE && !messagesFailed_; }
    HANDLE Input() const { return nul_; }
    HANDLE Output() const { return error_; }
    std::vector<HANDLE>& List() { return list_; }

private:
    HANDLE nul_ = INVALID_HANDLE_VALUE;
    HANDLE error_ = INVALID_HANDLE_VALUE;
    bool messagesFailed_ = false;
    std::vector<HANDLE> list_;
};

/// A process attribute list that names the handles to inherit.
class InheritList {
public:
    explicit InheritList(std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                         nullptr)) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritList() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

private:
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

HANDLE HandleOf(ChildProcess child) {
    return reinterpret_cast<HANDLE>(child.id);
}

/// The job that every child is put into: closed with this program, however it ends, and the
/// system then ends every process in it. Null where the system refuses one.
HANDLE ChildrenJob() {
    static const HANDLE job = [] {
        const HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
        if (made == nullptr) {
            return made;
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
            ::CloseHandle(made);
            return HANDLE{nullptr};
        }
        return made;
    }();
    return job;
}

/// Waits up to milliseconds for the child; its exit code once it has ended (the handle is then
/// closed), nothing while it runs.
std::optional<int> Collect(ChildProcess child, DWORD milliseconds) {
    const HANDLE process = HandleOf(child);
    switch (::WaitForSingleObject(process, milliseconds)) {
        case WAIT_TIMEOUT:
            return std::nullopt;
        case WAIT_OBJECT_0: {
            DWORD code = 0;
            const bool read = ::GetExitCodeProcess(process, &code) != 0;
            ::CloseHandle(process);
            return read ? static_cast<int>(code) : ExitUnknown;
        }
        default:
            return ExitUnknown;
    }
}

}  // namespace

bool ProgramInstalled(const std::string& file) {
    return !file.empty() && FindProgram(win32::Widen(file)).has_value();
}

SpawnResult SpawnProgramWithParameters(const std::string& file, const std::string& parameters,
                                       const std::string& folder, const std::string& messages) {
    const std::optional<std::wstring> program =
        file.empty() ? std::nullopt : FindProgram(win32::Widen(file));
    if (!program) {
        return {{}, ENOENT};
    }
    ChildHandles handles(
        messages.empty() ? std::wstring()
                         : win32::Widen(folder.empty() ? messages : JoinPath(folder, messages)));
    if (!handles.Ready()) {
        return {{}, ErrnoOfStart(::GetLastError())};
    }
    InheritList inherit(handles.List());

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles.Input();
    startup.StartupInfo.hStdOutput = handles.Output();
    startup.StartupInfo.hStdError = handles.Output();
    startup.lpAttributeList = inherit.Get();

    // The program's own name first, as the C run-time of the child expects it, then the
    // parameters exactly as given.
    std::wstring commandLine =
        win32::Widen(QuoteWindowsArgument(win32::Narrow(*program)) + parameters);
    PROCESS_INFORMATION started = {};
    // Started suspended, so that it runs only once it is in the job.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED |
                        (inherit.Get() != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const std::wstring workFolder = win32::Widen(folder);
    if (!::CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                          nullptr, folder.empty() ? nullptr : workFolder.c_str(),
                          &startup.StartupInfo, &started)) {
        return {{}, ErrnoOfStart(::GetLastError())};
    }
    if (const HANDLE job = ChildrenJob()) {
        ::AssignProcessToJobObject(job, started.hProcess);  // refused inside some jobs: runs on
    }
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    return {{reinterpret_cast<std::intptr_t>(started.hProcess)}, 0};
}

SpawnResult SpawnProgram(const std::vector<std::string>& arguments, const std::string& folder,
                         const std::string& messages) {
    if (arguments.empty()) {
        return {{}, ENOENT};
    }
    std::string parameters;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        parameters += ' ' + QuoteWindowsArgument(arguments[i]);
    }
    return SpawnProgramWithParameters(arguments[0], parameters, folder, messages);
}

std::optional<int> PollExit(ChildProcess child) {
    return Collect(child, 0);
}

void EndProgram(ChildProcess child) {
    ::TerminateProcess(HandleOf(child), 1);
    Collect(child, INFINITE);
}

std::optional<int> WaitForExitUnlessStopped(ChildProcess child) {
    // The console's stop events are noted on a thread of their own (signals_win32.cc), so the
    // wait looks at the note between short waits on the child.
    for (;;) {
        if (StopSignalReceived() != 0) {
            // The child has no console of its own to be asked on: it is ended, then collected.
            EndProgram(child);
            return std::nullopt;
        }
        if (std::optional<int> exitCode = Collect(child, 50)) {
            return exitCode;
        }
    }
}

}  // namespace cvr30
