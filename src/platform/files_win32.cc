// The Win32 branch of the file module. Paths are UTF-8 and go to the wide ("W") calls; files
// are opened in binary, through handles, never through the C run-time's text mode. "Opened
// without sharing" and "other writers refused" are the share modes of the open handles.
#include "platform/win32.h"

#include <random>

#include "platform/files.h"
#include "platform/ioerror.h"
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

bool IsRegularFile(const std::string& path) {
    return KindOf(path) == FileKind::Regular;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    const FileFacts facts = Examine(path);
    if (facts.kind != FileKind::Regular) {
        return std::nullopt;
    }
    return facts.size;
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

std::optional<std::string> CreateUniqueFile(const std::string& prefix) {
    static constexpr char Characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Characters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += Characters[pick(random)];
        }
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
    return std::nullopt;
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
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
    handle_ = Stored(file);
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        Close();
        throw IoError(5);
    }
}

InputFile::~InputFile() {
    Close();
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

OutputFile::~OutputFile() {
    if (handle_ >= 0) {
        try {
            WriteBlock(buffer_, used_);
        } catch (const IoError&) {
            // Closing after an earlier error: the first error is the one reported.
        }
        ::CloseHandle(HandleOf(handle_));
    }
}

bool OutputFile::Create(const std::string& path) {
    // Others may read, none may write: a file that another program holds open for writing
    // refuses the open before anything is emptied.
    const HANDLE file = ::CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return false;
    }
    handle_ = Stored(file);
    used_ = 0;
    return true;
}

void OutputFile::WriteBlock(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(HandleOf(handle_), data, chunk, &written, nullptr)) {
            throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
        }
        data += written;
        size -= written;
    }
}

void OutputFile::Close() {
    if (handle_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    const HANDLE file = HandleOf(handle_);
    const std::size_t pending = used_;
    used_ = 0;
    try {
        WriteBlock(buffer_, pending);
    } catch (const IoError&) {
        handle_ = -1;
        ::CloseHandle(file);
        throw;
    }
    handle_ = -1;
    if (!::CloseHandle(file)) {
        throw IoError::FromSystemError(static_cast<int>(::GetLastError()));
    }
}

}  // namespace cvr30
