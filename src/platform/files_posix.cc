// The POSIX branch of the file module. "Opened without sharing" and "other writers refused" are
// advisory locks (flock): a run locks its input and its three output files while it holds them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/ioerror.h"

namespace cvr30 {

namespace {

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

IoError IoError::FromSystemError(int systemError) {
    switch (systemError) {
        case ENOENT:
            return IoError(2);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return IoError(3);
        case EMFILE:
        case ENFILE:
            return IoError(4);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EWOULDBLOCK:
        case ETXTBSY:
            return IoError(5);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoError(101);
        default:
            // No code of the table fits: say what the system said, so that its own code
            // cannot be mistaken for one of the table's.
            return IoError(systemError, "I/O error " + std::to_string(systemError) + " (" +
                                            std::strerror(systemError) + ")");
    }
}

FileKind KindOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return FileKind::Missing;
    }
    if (S_ISREG(info.st_mode)) {
        return FileKind::Regular;
    }
    return S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
}

bool IsRegularFile(const std::string& path) {
    return KindOf(path) == FileKind::Regular;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat infoA {};
    struct stat infoB {};
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

std::string CurrentDirectory() {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return {};
    }
    std::string dir(cwd);
    std::free(cwd);
    return dir;
}

bool SetCurrentDirectory(const std::string& dir) {
    return ::chdir(dir.c_str()) == 0;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

std::optional<std::string> CreateUniqueFile(const std::string& prefix) {
    std::string name = prefix + "XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    return name;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

InputFile::InputFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw IoError::FromSystemError(errno);
    }
    handle_ = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        Close();
        throw IoError::FromSystemError(error);
    }
}

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    if (handle_ >= 0) {
        ::close(Descriptor(handle_));
        handle_ = -1;
    }
    next_ = end_ = buffer_;
}

bool InputFile::Refill() {
    if (handle_ < 0) {
        return false;
    }
    ssize_t got;
    do {
        got = ::read(Descriptor(handle_), buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw IoError::FromSystemError(errno);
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
        ::close(Descriptor(handle_));
    }
}

bool OutputFile::Create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Lock before emptying, so that a file another writer holds is left as it is. The files
    // hold passwords: an existing file that is replaced is made private too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    used_ = 0;
    return true;
}

void OutputFile::Write(std::string_view text) {
    if (handle_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    while (!text.empty()) {
        const std::size_t n = std::min(BufferSize - used_, text.size());
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
        if (used_ == BufferSize) {
            used_ = 0;
            WriteBlock(buffer_, BufferSize);
        }
    }
}

void OutputFile::WriteBlock(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(Descriptor(handle_), data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError::FromSystemError(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::Close() {
    if (handle_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    const int fd = Descriptor(handle_);
    const std::size_t pending = used_;
    used_ = 0;
    try {
        WriteBlock(buffer_, pending);
    } catch (const IoError&) {
        handle_ = -1;
        ::close(fd);
        throw;
    }
    handle_ = -1;
    if (::close(fd) != 0) {
        throw IoError::FromSystemError(errno);
    }
}

}  // namespace cvr30
