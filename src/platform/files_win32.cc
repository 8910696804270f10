// The Win32 branch of the file module. Paths are UTF-8 and go to the wide ("W") calls; files
// are opened in binary, through handles, never through the C run-time's text mode. "Opened
// without sharing" and "other writers refused" are the share modes of the open handles: the
// input may be read by others but not written, and so may the run's new output files.
#include "platform/win32.h"

#include <io.h>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ioerror.h"
#include "platform/signals.h"
#include "platform/win32text.h"

namespace cvr30 {

namespace {

HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t Stored(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

/// What the system knows of the file at path, a link followed.
struct FileFacts {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;
    DWORD volume = 0;
    std::uint64_t index = 0;
};

FileFacts Examine(const std::string& path) {
    FileFacts facts;
    if (path.empty()) {
        return facts;
    }
    // No access asked for: only the file's facts are read, so that neither a file held open by
    // another program nor a device is disturbed. Backup semantics let folders open as well.
    const HANDLE file = ::CreateFileW(win32::Widen(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        facts.kind = FileKind::Other;
    } else if (::GetFileInformationByHandle(file, &info)) {
        facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                                                                             : FileKind::Regular;
        facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        facts.volume = info.dwVolumeSerialNumber;
        facts.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    }
    ::CloseHandle(file);
    return facts;
}

/// count letters and digits, for names that nobody can guess.
std::string RandomText(int count) {
    static std::mt19937_64 random{std::random_device{}() ^
                                  (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32)};
    static constexpr char Characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += Characters[random() % (sizeof Characters - 1)];
    }
    return text;
}

}  // namespace

IoError IoError::FromSystemError(int systemError) {
    switch (systemError) {
        case ERROR_FILE_NOT_FOUND:
            return IoError(2);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_FILENAME_EXCED_RANGE:
            return IoError(3);
        case ERROR_TOO_MANY_OPEN_FILES:
            return IoError(4);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return IoError(5);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            return IoError(101);
        default:
            // No code of the table fits: say what the system said, so that its own code
            // cannot be mistaken for one of the table's.
            return IoError(systemError, "I/O error " + std::to_string(systemError) + " (" +
                                            win32::ErrorText(static_cast<DWORD>(systemError)) +
                                            ")");
    }
}

FileKind KindOf(const std::string& path) {
    return Examine(path).kind;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    // The C run-time's st_ino is always 0 here; the volume and the file's index say it.
    const FileFacts factsA = Examine(a);
    const FileFacts factsB = Examine(b);
    return factsA.kind != FileKind::Missing && factsA.kind != FileKind::Other &&
           factsA.kind == factsB.kind && factsA.volume == factsB.volume &&
           factsA.index == factsB.index;
}

std::string CurrentDirectory() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring dir(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, dir.data());
    if (length == 0 || length >= size) {
        return {};
    }
    dir.resize(length);
    return win32::Narrow(dir);
}

bool SetCurrentDirectory(const std::string& dir) {
    return !dir.empty() && ::SetCurrentDirectoryW(win32::Widen(dir).c_str()) != 0;
}

std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    return length == 0 || length > MAX_PATH ? std::string(".") : win32::Narrow(folder);
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
        path += '\\';
    }
    path += name;
    return path;
}

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return {};
    }
    const bool root = separator == 0 || (separator == 2 && path[1] == ':');  // "\\", "C:\\"
    return path.substr(0, root ? separator + 1 : separator);
}

std::optional<std::string> CreateUniqueFile(const std::string& prefix) {
    for (;;) {
        const std::string name = prefix + RandomText(6);
        const HANDLE file = ::CreateFileW(win32::Widen(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return name;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> CopyStandardInputToUniqueFile(const std::string& prefix,
                                                         int& systemError) {
    std::string name;
    HANDLE file = INVALID_HANDLE_VALUE;
    do {
        name = prefix + RandomText(6);
        // Nobody else may open the copy while it is written: it holds passwords.
        file = ::CreateFileW(win32::Widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr);
    } while (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS);
    if (file == INVALID_HANDLE_VALUE) {
        systemError = static_cast<int>(::GetLastError());
        return std::nullopt;
    }
    const auto fail = [&](DWORD error) -> std::optional<std::string> {
        ::CloseHandle(file);
        ::DeleteFileW(win32::Widen(name).c_str());
        systemError = static_cast<int>(error);
        return std::nullopt;
    };
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (StopSignalReceived() != 0) {  // noted between two reads: stop as a cut read would
            return fail(ERROR_OPERATION_ABORTED);
        }
        DWORD got = 0;
        if (!::ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                break;  // the writer of the pipe has closed it: the end of the input
            }
            return fail(error);
        }
        if (got == 0) {
            break;
        }
        DWORD put = 0;
        if (!::WriteFile(file, buffer.data(), got, &put, nullptr) || put != got) {
            return fail(::GetLastError());
        }
    }
    if (!::CloseHandle(file)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(win32::Widen(name).c_str());
        systemError = static_cast<int>(error);
        return std::nullopt;
    }
    return name;
}

bool ReadRegularFile(const std::string& path,
                     const std::function<void(std::string_view block)>& consume) {
    // A link is not followed; a device is never read.
    const HANDLE file = ::CreateFileW(
        win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    bool read =
        ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    std::vector<char> buffer(64 * 1024);
    for (DWORD got = 0; read;) {
        read = ::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
        if (!read || got == 0) {
            break;
        }
        consume(std::string_view(buffer.data(), got));
    }
    ::CloseHandle(file);
    return read;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return ::MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const std::string& path) {
    ::DeleteFileW(win32::Widen(path).c_str());
}

InputFile::InputFile(const std::string& path) {
    // Others may read along, nobody may write while the run reads.
    const HANDLE file =
        ::CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()))
            .WithDetail("opening " + path);
    }
    handle_ = Stored(file);
    // The kind is checked on what was opened: a device at the name (NUL, COM1) is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        Close();
        throw IoError(5, "The file to convert is not a regular file").WithDetail(path);
    }
}

void InputFile::Close() {
    if (handle_ >= 0) {
        ::CloseHandle(HandleOf(handle_));
        handle_ = -1;
    }
    next_ = end_ = buffer_;
}

bool InputFile::Refill() {
    if (handle_ < 0) {
        return false;
    }
    DWORD got = 0;
    if (!::ReadFile(HandleOf(handle_), buffer_, sizeof buffer_, &got, nullptr)) {
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
    next_ = buffer_;
    end_ = buffer_ + got;
    return got > 0;
}

void EnsureStandardStreams() {
    // The run's files are handles of their own, never descriptors of the C run-time, so they
    // can never become one of the standard streams; a missing stream only goes to NUL, so that
    // what is written to it goes nowhere instead of failing.
    const std::pair<std::FILE*, const char*> streams[] = {
        {stdin, "r"}, {stdout, "w"}, {stderr, "w"}};
    for (const auto& [stream, mode] : streams) {
        const int fd = ::_fileno(stream);
        if (fd < 0 || ::_get_osfhandle(fd) < 0) {
            std::freopen("NUL", mode, stream);
        }
    }
}

std::string SystemErrorText(int systemError) {
    return win32::ErrorText(static_cast<DWORD>(systemError));
}

// ---- The output folder and the output files.
//
// Windows makes files by path, not relative to an open folder. The folder is therefore held
// open for the whole run without sharing its deletion, so that it can be neither renamed nor
// removed while the run writes, and the files are made under the full path of what was opened
// (its "\\?\" form, which has no length limit). One run per folder: a lock file in the folder,
// open without any sharing and removed when it is closed, by the system if the run is killed.

namespace {

constexpr const char* LockFileName = ".cvr30conv-run.lock";

/// Runs attempt until it succeeds or fails for another reason than a file that someone else
/// has open, for about a second. On Windows a name cannot be replaced while any program has the
/// file open, and other programs do open files for a moment: a search indexer, a virus scanner,
/// another run that only looks whether its input is one of these outputs.
template <typename Attempt>
bool WhileOthersLetGo(Attempt attempt) {
    for (int tries = 1;; ++tries) {
        if (attempt()) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || tries == 40) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(25);
    }
}

std::string FolderPathOf(HANDLE folder) {
    const DWORD size = ::GetFinalPathNameByHandleW(folder, nullptr, 0, VOLUME_NAME_DOS);
    if (size == 0) {
        return {};
    }
    std::wstring path(size, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(folder, path.data(), size, VOLUME_NAME_DOS);
    if (length == 0 || length >= size) {
        return {};
    }
    path.resize(length);
    return win32::Narrow(path);
}

}  // namespace

OutputFolder::~OutputFolder() {
    Close();
}

bool OutputFolder::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        error_ = ERROR_PATH_NOT_FOUND;
        return false;
    }
    const HANDLE folder = ::CreateFileW(win32::Widen(path).c_str(), FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        error_ = static_cast<int>(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(folder, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(folder);
        error_ = ERROR_DIRECTORY;
        return false;
    }
    const std::string fullPath = FolderPathOf(folder);
    if (fullPath.empty()) {
        error_ = static_cast<int>(::GetLastError());
        ::CloseHandle(folder);
        return false;
    }
    const HANDLE lock = ::CreateFileW(
        win32::Widen(JoinPath(fullPath, LockFileName)).c_str(), GENERIC_READ | DELETE, 0, nullptr,
        OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        error_ = error == ERROR_SHARING_VIOLATION ? HeldByAnotherRun : static_cast<int>(error);
        ::CloseHandle(folder);
        return false;
    }
    handle_ = Stored(folder);
    lock_ = Stored(lock);
    path_ = fullPath;
    error_ = 0;
    return true;
}

bool OutputFolder::Sync() {
    // Each rename was written through already (MOVEFILE_WRITE_THROUGH).
    return handle_ >= 0;
}

void OutputFolder::Close() {
    if (lock_ >= 0) {
        ::CloseHandle(HandleOf(lock_));  // removes the lock file
        lock_ = -1;
    }
    if (handle_ >= 0) {
        ::CloseHandle(HandleOf(handle_));
        handle_ = -1;
    }
    path_.clear();
}

bool OutputFile::Create(OutputFolder& folder, const std::string& name) {
    Discard();
    failed_ = false;
    if (!folder.IsOpen()) {
        error_ = folder.Error() == 0 ? ERROR_PATH_NOT_FOUND : folder.Error();
        return false;
    }
    // A folder at the name (or a link to one) cannot be replaced by a file.
    const DWORD there = ::GetFileAttributesW(win32::Widen(JoinPath(folder.path_, name)).c_str());
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = ERROR_ACCESS_DENIED;
        return false;
    }
    // A new file of the run's own, which nothing that stood before can redirect. Others may
    // read it, none may write it.
    std::string own;
    HANDLE file = INVALID_HANDLE_VALUE;
    do {
        own = "." + name + "." + RandomText(10);
        file = ::CreateFileW(win32::Widen(JoinPath(folder.path_, own)).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    } while (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(::GetLastError());
        return false;
    }
    TakeNewFile(Stored(file), folder, name, own);
    return true;
}

void OutputFile::WriteBlock(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(HandleOf(handle_), data, chunk, &written, nullptr)) {
            failed_ = true;
            throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
        }
        data += written;
        size -= written;
    }
}

void OutputFile::Flush() {
    WritePending();
    if (!::FlushFileBuffers(HandleOf(handle_))) {
        failed_ = true;
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
    // A name that another program holds open cannot be replaced: the file system keeps an open
    // file's name until its last handle goes (newer Windows lets some go sooner). That is found
    // out here, before the first of the three names changes, so that a refused replace never
    // leaves a mix of two runs' files.
    const std::wstring target = win32::Widen(JoinPath(folder_->path_, name_));
    const bool free = WhileOthersLetGo([&] {
        const HANDLE there = ::CreateFileW(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (there == INVALID_HANDLE_VALUE) {
            return ::GetLastError() == ERROR_FILE_NOT_FOUND;
        }
        ::CloseHandle(there);
        return true;
    });
    if (!free) {
        failed_ = true;
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
}

void OutputFile::Commit() {
    Flush();
    const HANDLE file = HandleOf(handle_);
    handle_ = -1;
    if (!::CloseHandle(file)) {
        failed_ = true;
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
    const std::wstring own = win32::Widen(JoinPath(folder_->path_, madeName_));
    const std::wstring target = win32::Widen(JoinPath(folder_->path_, name_));
    if (!WhileOthersLetGo([&] {
            return ::MoveFileExW(own.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        })) {
        failed_ = true;
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
    madeName_.clear();
}

void OutputFile::Discard() {
    if (handle_ >= 0) {
        ::CloseHandle(HandleOf(handle_));
        handle_ = -1;
    }
    if (!madeName_.empty() && folder_ != nullptr && folder_->IsOpen()) {
        ::DeleteFileW(win32::Widen(JoinPath(folder_->path_, madeName_)).c_str());
    }
    madeName_.clear();
    used_ = 0;
}

}  // namespace cvr30
