// The Win32 branch of the file module. Paths are UTF-8 and go to the wide ("W") calls; files
// are opened in binary, through handles, never through the C run-time's text mode. "Other
// writers refused" is the share mode of the open handles: the input may be read by others but
// not written, and so may the run's new output files.
#include "platform/win32.h"
// after windows.h, which they need
#include <aclapi.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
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
    DWORD error = 0;  ///< why a missing one could not be looked at
};

FileFacts Examine(const std::string& path) {
    FileFacts facts;
    if (path.empty()) {
        facts.error = ERROR_FILE_NOT_FOUND;
        return facts;
    }
    // No access asked for: only the file's facts are read, so that neither a file held open by
    // another program nor a device is disturbed. Backup semantics let folders open as well.
    const HANDLE file = ::CreateFileW(win32::Widen(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        facts.error = ::GetLastError();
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

FileKind KindOf(const std::string& path, int* systemError) {
    const FileFacts facts = Examine(path);
    if (systemError != nullptr) {
        *systemError = static_cast<int>(facts.error);
    }
    return facts.kind;
}

FileKind FolderAt(const std::string& path, int& systemError) {
    systemError = 0;
    if (path.empty()) {
        return FileKind::Missing;
    }
    const HANDLE folder = ::CreateFileW(win32::Widen(path).c_str(), FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            systemError = static_cast<int>(error);
        }
        return FileKind::Missing;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    FileKind kind = FileKind::Other;
    if (::GetFileType(folder) == FILE_TYPE_DISK && ::GetFileInformationByHandle(folder, &info)) {
        kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                                                                       : FileKind::Regular;
    }
    ::CloseHandle(folder);
    return kind;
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

std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);  // all of it without one (npos + 1 is 0)
}

FileInput::FileInput(const std::string& path) : path_(path) {
    // Others may read along, nobody may write while the run reads.
    const HANDLE file =
        ::CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()))
            .WithDetail("opening " + path);
    }
    // The kind is checked on what was opened: a device at the name (NUL, COM1) is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        throw IoError(5, "The file to convert is not a regular file").WithDetail(path);
    }
    handle_ = Stored(file);
}

FileInput::~FileInput() {
    if (handle_ >= 0) {
        ::CloseHandle(HandleOf(handle_));
    }
}

std::size_t FileInput::Read(char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(HandleOf(handle_), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()))
            .WithDetail("reading " + path_);
    }
    return got;
}

void FileInput::Rewind() {
    LARGE_INTEGER start = {};
    if (!::SetFilePointerEx(HandleOf(handle_), start, nullptr, FILE_BEGIN)) {
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()))
            .WithDetail("reading " + path_);
    }
}

namespace {

/// Standard input, read on a thread of its own a block at a time as the run asks for one, while
/// the run's thread waits for the block and looks at the stop note between short waits. A read
/// of a console or a pipe waits until input comes, and no other thread can end it everywhere
/// (wine's CancelSynchronousIo leaves it waiting): so Ctrl+C ends the run's wait at once, not
/// when the next input arrives. A read that a stop leaves waiting goes on, and what it brings is
/// the next Read's. There is one standard input, so one reader for the program's life.
class InputReader {
public:
    /// Never destroyed: its thread may still wait for input when the program ends.
    static InputReader& Get() {
        static InputReader* const reader = new InputReader;
        return *reader;
    }

    /// As InputSource::Read; the IoError of ERROR_OPERATION_ABORTED once a stop signal arrived.
    std::size_t Read(char* buffer, std::size_t size) {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (StopSignalReceived() != 0) {
                throw IoError::FromSystemError(ERROR_OPERATION_ABORTED)
                    .WithDetail("reading standard input");
            }
            if (answered_) {
                return Take(buffer, size);
            }
            if (!asked_) {
                asked_ = true;
                block_.resize(size);
                if (!started_) {
                    std::thread([this] { ReadWhenAsked(); }).detach();
                    started_ = true;
                }
                changed_.notify_all();
            }
            // The console's stop events come on a thread of their own (signals_win32.cc).
            changed_.wait_for(hold, std::chrono::milliseconds(50));
        }
    }

private:
    /// The answered read's bytes, as many as fit; the next Read after the last of them asks for
    /// the next block.
    std::size_t Take(char* buffer, std::size_t size) {
        if (error_ != 0) {
            const DWORD error = error_;
            error_ = 0;
            answered_ = asked_ = false;
            throw IoError::FromSystemError(static_cast<int>(error))
                .WithDetail("reading standard input");
        }
        const std::size_t count = std::min(size, got_ - taken_);
        std::copy_n(block_.data() + taken_, count, buffer);
        taken_ += count;
        if (taken_ == got_) {
            answered_ = asked_ = false;
        }
        return count;
    }

    void ReadWhenAsked() {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return asked_ && !answered_; });
            // Only this thread touches the block until the read is answered.
            char* const block = block_.data();
            const auto size = static_cast<DWORD>(block_.size());
            hold.unlock();
            DWORD got = 0;
            DWORD error = 0;
            if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), block, size, &got, nullptr)) {
                got = 0;
                error = ::GetLastError();
                // The writer of the pipe has closed it: the end of the input.
                error = error == ERROR_BROKEN_PIPE ? 0 : error;
            }
            hold.lock();
            got_ = got;
            taken_ = 0;
            error_ = error;
            answered_ = true;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    bool started_ = false;
    bool asked_ = false;     ///< a block is asked for, or its bytes are still being taken
    bool answered_ = false;  ///< the read of the block has ended
    std::vector<char> block_;
    std::size_t got_ = 0;
    std::size_t taken_ = 0;
    DWORD error_ = 0;  ///< why the read failed
};

}  // namespace

std::size_t StandardInput::Read(char* buffer, std::size_t size) {
    return InputReader::Get().Read(buffer, size);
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
    token_ = outputsets::RandomToken();
    return true;
}

void OutputFolder::Sync() {
    // The renames are the file system's own journalled steps; Windows gives a program no way to
    // force one folder's entries to disk short of flushing the whole volume, which takes an
    // administrator.
    if (handle_ < 0) {
        throw IoError::FromSystemError(ERROR_INVALID_HANDLE);
    }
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

namespace {

/// Marks the open file to be deleted when its last handle closes, or takes the mark back. A file
/// so marked goes with the process, however the process ends.
bool MarkForDeletion(HANDLE file, bool mark) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = mark ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

/// Gives the open file the name path, a full path in the same folder, replacing what stands
/// there only when replace says so (and never a file that is open).
bool RenameOpenFile(HANDLE file, const std::string& path, bool replace = false) {
    const std::wstring name = win32::Widen(path);
    std::vector<char> storage(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
    auto* const info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    info->FileName[name.size()] = L'\0';
    return ::SetFileInformationByHandle(file, FileRenameInfo, info,
                                        static_cast<DWORD>(storage.size())) != 0;
}

/// Why a run may not replace what stands at the path: a folder (or a link to one), and a
/// read-only file, which Windows refuses to let a rename replace. 0 when it may.
DWORD ReplaceRefusal(const std::string& path) {
    const DWORD there = ::GetFileAttributesW(win32::Widen(path).c_str());
    if (there == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    return (there & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ? ERROR_ACCESS_DENIED
                                                                               : 0;
}

[[noreturn]] void ThrowLastError() {
    throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
}

/// Which file the open handle is.
std::optional<outputsets::FileId> IdOfHandle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (file == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file, &info)) {
        return std::nullopt;
    }
    return outputsets::FileId{info.dwVolumeSerialNumber,
                              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

/// Which file stands at path, a link not followed; nothing when none does.
std::optional<outputsets::FileId> IdAt(const std::string& path) {
    const HANDLE file = ::CreateFileW(
        win32::Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<outputsets::FileId> id = IdOfHandle(file);
    ::CloseHandle(file);
    return id;
}

/// Whether CreateHardLinkW's error says that the volume gives this file no second name (FAT,
/// exFAT, some network shares).
bool LinkUnsupported(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_TOO_MANY_LINKS || error == ERROR_NOT_SAME_DEVICE;
}

/// Whether the volume of the folder keeps access rights: on one that does not (FAT, exFAT),
/// anyone may write into every folder.
bool VolumeKeepsRights(const std::string& folder) {
    const HANDLE held = ::CreateFileW(win32::Widen(folder).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD flags = 0;
    const bool known =
        held != INVALID_HANDLE_VALUE &&
        ::GetVolumeInformationByHandleW(held, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
    if (held != INVALID_HANDLE_VALUE) {
        ::CloseHandle(held);
    }
    return known && (flags & FILE_PERSISTENT_ACLS) != 0;
}

/// A new output file of a run, under the hidden name of its set (own_) in the folder, marked
/// for deletion until it is put in place: a run that is killed, or a console that is closed,
/// leaves nothing of it behind. Link opens what stands at the name without any sharing and
/// holds it (earlier_), so that no other program can take it up until the set's names change,
/// and gives it a second name (kept_) where the volume can; Rename then lets it go and puts the
/// new file at the name in one step, which replaces it. Where no second name can be made the
/// earlier file moves to its hidden name first and the new file follows (both through their
/// handles, so that nothing put at a name meanwhile is moved instead): the name then stands
/// empty for a moment, which is refused on a volume that keeps no access rights.
class Win32SinkFile final : public SinkFile {
public:
    Win32SinkFile(const std::string& folder, HANDLE file, std::string name, std::string token,
                  std::string own, outputsets::HiddenKind kind)
        : folder_(folder),
          file_(file),
          name_(std::move(name)),
          token_(std::move(token)),
          own_(std::move(own)),
          kind_(kind) {}

    ~Win32SinkFile() override {
        // A file not in place is still marked, and goes with its handle; a second name of the
        // earlier file while that still stands at its name goes too.
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);
        }
        if (earlier_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(earlier_);
        }
        if (!inPlace_ && linked_) {
            const std::string kept = JoinPath(folder_, kept_);
            const std::optional<outputsets::FileId> id = IdAt(kept);
            if (id && id == IdAt(Target())) {
                ::DeleteFileW(win32::Widen(kept).c_str());
            }
        }
    }

    void Write(const char* data, std::size_t size) override {
        while (size > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file_, data, chunk, &written, nullptr)) {
                ThrowLastError();
            }
            data += written;
            size -= written;
        }
    }

    void Sync() override {
        if (!::FlushFileBuffers(file_)) {
            ThrowLastError();
        }
    }

    void Link() override {
        if (const DWORD refusal = ReplaceRefusal(Target())) {
            throw IoError::FromSystemError(static_cast<int>(refusal));
        }
        // Hidden while it is written; under its name it is a file like any other.
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic)) {
            ThrowLastError();
        }
        if (earlier_ == INVALID_HANDLE_VALUE) {
            // A name that another program holds open cannot be replaced: the file system keeps
            // an open file's name until its last handle goes. That is found out here, before
            // the first of the three names changes, so that a refused replace never leaves a
            // mix of two runs' files; other programs open files for a moment too (an indexer,
            // a virus scanner), so the run waits a little for them.
            const std::wstring path = win32::Widen(Target());
            HANDLE earlier = INVALID_HANDLE_VALUE;
            const bool free = WhileOthersLetGo([&] {
                earlier = ::CreateFileW(
                    path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
                return earlier != INVALID_HANDLE_VALUE || ::GetLastError() == ERROR_FILE_NOT_FOUND;
            });
            if (!free) {
                ThrowLastError();
            }
            earlier_ = earlier;
        }
        if (earlier_ != INVALID_HANDLE_VALUE && !linked_) {
            // The earlier file gets a second name first, so that the rename that replaces it
            // leaves the name never empty and the earlier file kept until the set stands.
            const std::string kept =
                outputsets::HiddenName(name_, outputsets::KeptMark, token_, kind_);
            if (::CreateHardLinkW(win32::Widen(JoinPath(folder_, kept)).c_str(),
                                  win32::Widen(Target()).c_str(), nullptr)) {
                kept_ = kept;
                linked_ = true;
            } else if (!LinkUnsupported(::GetLastError())) {
                ThrowLastError();
            }
        }
    }

    void Rename() override {
        if (earlier_ != INVALID_HANDLE_VALUE && !linked_) {
            RenameInTwoSteps();
            return;
        }
        // In one step. A rename may not replace a file that is open, so the earlier file's
        // handle goes first; a program that opens it in the moment between is waited for.
        if (earlier_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(earlier_);
            earlier_ = INVALID_HANDLE_VALUE;
        }
        // The mark goes just before the file takes its name, and comes back if it cannot.
        if (!MarkForDeletion(file_, false) ||
            !WhileOthersLetGo([&] { return RenameOpenFile(file_, Target(), linked_); })) {
            const DWORD error = ::GetLastError();
            MarkForDeletion(file_, true);
            throw IoError::FromSystemError(static_cast<int>(error));
        }
        inPlace_ = true;
    }

    void Undo() override {
        if (!inPlace_) {
            return;
        }
        if (linked_) {
            // The earlier file back at its name in one step; the new file's handle goes first,
            // as a rename may not replace an open file, and the new file goes with its name.
            ::CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
            const std::wstring from = win32::Widen(JoinPath(folder_, kept_));
            const std::wstring to = win32::Widen(Target());
            if (!WhileOthersLetGo([&] {
                    return ::MoveFileExW(from.c_str(), to.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
                })) {
                ThrowLastError();
            }
            kept_.clear();
            linked_ = false;
            inPlace_ = false;
            return;
        }
        if (!RenameOpenFile(file_, JoinPath(folder_, own_))) {
            ThrowLastError();
        }
        MarkForDeletion(file_, true);
        if (!kept_.empty() && !RenameOpenFile(earlier_, Target())) {
            // The earlier file stays under its hidden name, and the new one goes back in place.
            const DWORD error = ::GetLastError();
            MarkForDeletion(file_, false);
            RenameOpenFile(file_, Target());
            throw IoError::FromSystemError(static_cast<int>(error));
        }
        kept_.clear();
        inPlace_ = false;
    }

    void RemoveEarlier() override {
        // Told as a warning: the system's own words say more than a code's.
        const auto fail = [] {
            const DWORD error = ::GetLastError();
            throw IoError(IoError::FromSystemError(static_cast<int>(error)).code(),
                          win32::ErrorText(error));
        };
        if (linked_) {
            if (!::DeleteFileW(win32::Widen(JoinPath(folder_, kept_)).c_str())) {
                fail();
            }
        } else if (earlier_ != INVALID_HANDLE_VALUE) {
            if (!MarkForDeletion(earlier_, true)) {  // the earlier file goes with its handle
                fail();
            }
            ::CloseHandle(earlier_);
            earlier_ = INVALID_HANDLE_VALUE;
        }
        kept_.clear();
        linked_ = false;
    }

    bool StandsAtName() const override {
        const std::optional<outputsets::FileId> own = IdOfHandle(file_);
        return own && own == IdAt(Target());
    }

    void Finish() override {
        if (earlier_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(earlier_);
            earlier_ = INVALID_HANDLE_VALUE;
        }
        ::CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

    std::string KeptName() const override {
        // Before the rename a second name is a precaution: the earlier file is at its name.
        return inPlace_ || nameEmpty_ ? kept_ : std::string();
    }
    bool InPlace() const override { return inPlace_; }

private:
    std::string Target() const { return JoinPath(folder_, name_); }

    void RenameInTwoSteps() {
        // No second name here: on a volume that keeps no access rights anyone could put a
        // file at the name in the moment it stands empty.
        if (!VolumeKeepsRights(folder_)) {
            throw IoError(5, UnsafeReplaceText);
        }
        // Told apart from the run's own new files, so that a run killed before the new file
        // takes the name leaves the earlier file to be put back, not removed.
        const std::string kept = outputsets::HiddenName(name_, outputsets::KeptMark, token_, kind_);
        if (!RenameOpenFile(earlier_, JoinPath(folder_, kept))) {
            ThrowLastError();
        }
        kept_ = kept;
        // The mark goes just before the file takes its name, and comes back if it cannot.
        if (!MarkForDeletion(file_, false) || !RenameOpenFile(file_, Target())) {
            const DWORD error = ::GetLastError();
            MarkForDeletion(file_, true);
            if (RenameOpenFile(earlier_, Target())) {
                kept_.clear();
            } else {
                nameEmpty_ = true;  // the name holds neither file; kept_ is the earlier one
            }
            throw IoError::FromSystemError(static_cast<int>(error));
        }
        inPlace_ = true;
    }

    std::string folder_;
    HANDLE file_;
    std::string name_;
    std::string token_;
    std::string own_;
    outputsets::HiddenKind kind_;
    HANDLE earlier_ = INVALID_HANDLE_VALUE;  // what stood at the name, held from Link on
    std::string kept_;     // the earlier file's hidden name: a second one, or the one it moved to
    bool linked_ = false;  // kept_ is a second name of the earlier file
    bool inPlace_ = false;
    bool nameEmpty_ = false;  // a step of two failed, and the earlier file could not go back
};

/// The owners that the files this process makes get: its user, and the default owner of its new
/// objects (for an elevated administrator's process the Administrators group).
class OwnOwners {
public:
    OwnOwners() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return;
        }
        for (const TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            ::GetTokenInformation(token, which, nullptr, 0, &size);
            std::vector<BYTE> info(size);
            if (size > 0 && ::GetTokenInformation(token, which, info.data(), size, &size)) {
                PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                              : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
                sids_.emplace_back(static_cast<const BYTE*>(sid),
                                   static_cast<const BYTE*>(sid) + ::GetLengthSid(sid));
            }
        }
        ::CloseHandle(token);
    }

    /// Whether one of them owns what stands at path (a link not followed).
    bool Own(const std::string& path) const {
        const HANDLE file = ::CreateFileW(
            win32::Widen(path).c_str(), READ_CONTROL,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const bool read =
            ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
        ::CloseHandle(file);
        bool own = false;
        for (const std::vector<BYTE>& sid : sids_) {
            own = own || (read && owner != nullptr &&
                          ::EqualSid(owner, const_cast<BYTE*>(sid.data())) != 0);
        }
        ::LocalFree(descriptor);
        return own;
    }

private:
    std::vector<std::vector<BYTE>> sids_;
};

/// The output folder's calls for the tidying of what earlier runs left.
class Win32FolderAccess final : public outputsets::FolderAccess {
public:
    explicit Win32FolderAccess(const std::string& folder) : folder_(folder) {}

    std::vector<std::string> OwnEntries() override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        const HANDLE search =
            ::FindFirstFileW(win32::Widen(JoinPath(folder_, "*")).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        // Another user's files are theirs to tidy, in a folder that both may write into.
        const OwnOwners owners;
        do {
            const std::string name = win32::Narrow(found.cFileName);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                owners.Own(JoinPath(folder_, name))) {
                names.push_back(name);
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }
    std::optional<outputsets::FileId> IdOf(const std::string& name) override {
        return IdAt(JoinPath(folder_, name));
    }
    bool Replace(const std::string& from, const std::string& to) override {
        return ::MoveFileExW(win32::Widen(JoinPath(folder_, from)).c_str(),
                             win32::Widen(JoinPath(folder_, to)).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    bool Remove(const std::string& name) override {
        return ::DeleteFileW(win32::Widen(JoinPath(folder_, name)).c_str()) != 0;
    }

private:
    std::string folder_;
};

}  // namespace

outputsets::Leftovers OutputFolder::Tidy(const std::vector<std::string>& names) {
    if (!IsOpen()) {
        return {};
    }
    // The lock file keeps every other run out: the hidden files of the outputs' names are what
    // earlier runs left.
    Win32FolderAccess folder(path_);
    return outputsets::TidyLeftovers(folder, names);
}

void OutputFolder::TidyReports() {
    if (IsOpen()) {
        Win32FolderAccess folder(path_);
        outputsets::TidyReportLeftovers(folder);
    }
}

std::unique_ptr<SinkFile> OutputFolder::Create(const std::string& name, int& systemError) {
    if (!IsOpen()) {
        systemError = error_ == 0 ? ERROR_PATH_NOT_FOUND : error_;
        return nullptr;
    }
    if (const DWORD refusal = ReplaceRefusal(JoinPath(path_, name))) {
        systemError = static_cast<int>(refusal);
        return nullptr;
    }
    // A new file of the run's own, under the hidden name of its set, which nothing that stood
    // before can redirect. Others may read it, none may write it.
    const std::string own = outputsets::HiddenName(name, outputsets::NewMark, token_, kind_);
    const HANDLE file = ::CreateFileW(win32::Widen(JoinPath(path_, own)).c_str(),
                                      GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE || !MarkForDeletion(file, true)) {
        systemError = static_cast<int>(::GetLastError());
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            ::DeleteFileW(win32::Widen(JoinPath(path_, own)).c_str());
        }
        return nullptr;
    }
    systemError = 0;
    return std::make_unique<Win32SinkFile>(path_, file, name, token_, own, kind_);
}

// ---- The private folder of a download.

namespace {

// Removes the folder at path with the files in it. A program that worked in it (the client)
// may hold it for a moment after it has ended, as others hold files for a moment.
void RemoveFolderAndFiles(const std::string& path) {
    WIN32_FIND_DATAW found;
    if (const HANDLE search = ::FindFirstFileW(win32::Widen(JoinPath(path, "*")).c_str(), &found);
        search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                const std::wstring file =
                    win32::Widen(JoinPath(path, win32::Narrow(found.cFileName)));
                ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                WhileOthersLetGo([&] { return ::DeleteFileW(file.c_str()) != 0; });
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    const std::wstring folder = win32::Widen(path);
    WhileOthersLetGo([&] { return ::RemoveDirectoryW(folder.c_str()) != 0; });
}

// Opens the folder at path so that nobody can remove or rename it while the handle lives.
HANDLE HoldFolder(const std::string& path) {
    return ::CreateFileW(win32::Widen(path).c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

bool PrivateFolder::Make(const std::string& parent, const std::string& prefix) {
    Remove();
    // Folders of this prefix that nobody holds are what a killed program left.
    WIN32_FIND_DATAW found;
    if (const HANDLE search =
            ::FindFirstFileW(win32::Widen(JoinPath(parent, prefix + "*")).c_str(), &found);
        search != INVALID_HANDLE_VALUE) {
        do {
            const std::string entry = win32::Narrow(found.cFileName);
            if (entry.size() == prefix.size() + 6 &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                const std::string left = JoinPath(parent, entry);
                const HANDLE probe = ::CreateFileW(
                    win32::Widen(left).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
                if (probe != INVALID_HANDLE_VALUE) {
                    ::CloseHandle(probe);
                    RemoveFolderAndFiles(left);
                }
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    for (;;) {
        const std::string path = JoinPath(parent, prefix + RandomText(6));
        if (!::CreateDirectoryW(win32::Widen(path).c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            error_ = static_cast<int>(error);
            return false;
        }
        ::SetFileAttributesW(win32::Widen(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
        const HANDLE held = HoldFolder(path);
        if (held == INVALID_HANDLE_VALUE) {
            error_ = static_cast<int>(::GetLastError());
            ::RemoveDirectoryW(win32::Widen(path).c_str());
            return false;
        }
        parent_ = parent;
        path_ = path;
        handle_ = Stored(held);
        error_ = 0;
        return true;
    }
}

std::string PrivateFolder::WorkPath() const {
    return path_;
}

bool PrivateFolder::Read(const std::string& name,
                         const std::function<void(std::string_view block)>& consume,
                         bool writersAllowed) const {
    const std::string path = JoinPath(path_, name);
    // A link is not followed; a device is never read.
    const HANDLE file = ::CreateFileW(
        win32::Widen(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | (writersAllowed ? FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0), nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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

std::unique_ptr<FileInput> PrivateFolder::OpenFile(const std::string& name) const {
    if (handle_ < 0) {
        return nullptr;
    }
    // Nobody else may write, rename or remove it while it is open; a link is not followed, and
    // a device is not kept. The client that wrote it may hold it for a moment after it ended.
    const std::wstring path = win32::Widen(JoinPath(path_, name));
    HANDLE file = INVALID_HANDLE_VALUE;
    WhileOthersLetGo([&] {
        file = ::CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<FileInput>(new FileInput(Stored(file), JoinPath(path_, name)));
}

bool PrivateFolder::MoveOut(FileInput& file, const std::string& /*name: moved by its handle*/,
                            const std::string& target) {
    const std::string to = JoinPath(parent_, target);
    if (handle_ < 0) {
        error_ = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (const DWORD there = ::GetFileAttributesW(win32::Widen(to).c_str());
        there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = ERROR_ACCESS_DENIED;
        return false;
    }
    // Through the open file itself, so that it is the very file that was checked; under the
    // target's full path, which the system takes whatever the current directory.
    const std::wstring wide = win32::Widen(to);
    std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = full.empty()
                             ? 0
                             : ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()),
                                                  full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        error_ = static_cast<int>(::GetLastError());
        return false;
    }
    full.resize(length);
    const HANDLE opened = HandleOf(file.handle_);
    if (!WhileOthersLetGo([&] { return RenameOpenFile(opened, win32::Narrow(full), true); })) {
        error_ = static_cast<int>(::GetLastError());
        return false;
    }
    file.path_ = parent_ == "." ? target : to;
    // Moved, it needs no right to move any more: without it, other programs may read along, as
    // they may with any input. Writers stay refused; a rename or a removal of the name no longer
    // matters, as the run reads the file through its handle.
    const HANDLE reading =
        ::ReOpenFile(opened, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (reading != INVALID_HANDLE_VALUE) {
        ::CloseHandle(opened);
        file.handle_ = Stored(reading);
    }
    LARGE_INTEGER start = {};
    if (!::SetFilePointerEx(HandleOf(file.handle_), start, nullptr, FILE_BEGIN)) {
        error_ = static_cast<int>(::GetLastError());
        return false;
    }
    return true;
}

void PrivateFolder::Remove() {
    if (handle_ < 0) {
        return;
    }
    ::CloseHandle(HandleOf(handle_));
    handle_ = -1;
    RemoveFolderAndFiles(path_);
    path_.clear();
}

}  // namespace cvr30
