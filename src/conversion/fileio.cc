// POSIX file calls. "Opened without sharing" and "other writers refused" are advisory locks
// (flock): a run locks its input and its three output files while it holds them.
#include "fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "errors.h"

namespace cvr30 {

bool IsExistingFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is refused and a dangling link counts as
    // missing.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat infoA {};
    struct stat infoB {};
    // Device and inode together identify a file, so hard links and differently spelled paths
    // match; if either stat fails, the answer is false.
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

std::string CurrentDirectory() {
    // With a null buffer getcwd allocates the result itself, which is why it is freed after the
    // copy.
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return {};
    }
    std::string dir(cwd);
    std::free(cwd);
    return dir;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    // A folder already ending in the separator gets no second one: "/" and "a" give "/a".
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

InputFile::InputFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw IoError::FromErrno(errno);
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Close may change errno, so it is saved first. Close is called here because the
        // destructor does not run for an object whose constructor throws.
        const int error = errno;
        Close();
        throw IoError::FromErrno(error);
    }
}

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Dropping the unread bytes makes Pending call Refill, which returns false without a
    // descriptor, so a closed file reads as ended.
    next_ = end_ = buffer_;
}

// Overwrites the whole buffer, so views from an earlier Pending become invalid. At the end of
// input got is 0 and next_ equals end_, which Pending returns as empty.
bool InputFile::Refill() {
    if (fd_ < 0) {
        return false;
    }
    ssize_t got;
    do {
        got = ::read(fd_, buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw IoError::FromErrno(errno);
    }
    next_ = buffer_;
    end_ = buffer_ + got;
    return got > 0;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        try {
            WriteBlock(buffer_, used_);
        } catch (const IoError&) {
            // Closing after an earlier error: the first error is the one reported.
        }
        ::close(fd_);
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
    // Set only after every step succeeded, so a failed Create leaves IsOpen as it was.
    fd_ = fd;
    used_ = 0;
    return true;
}

void OutputFile::Write(std::string_view text) {
    if (fd_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    while (!text.empty()) {
        // Fills the buffer piecewise: 300 bytes into an empty buffer write two blocks of 128 and
        // leave 44 pending.
        const std::size_t n = std::min(BufferSize - used_, text.size());
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
        if (used_ == BufferSize) {
            // Reset before the write, so that if it throws, the destructor does not write this
            // block again.
            used_ = 0;
            WriteBlock(buffer_, BufferSize);
        }
    }
}

// write may accept fewer bytes than asked, so the loop continues from where it stopped; an
// interrupted call is repeated.
void OutputFile::WriteBlock(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError::FromErrno(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::Close() {
    if (fd_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    const int fd = fd_;
    const std::size_t pending = used_;
    used_ = 0;
    try {
        WriteBlock(buffer_, pending);
    } catch (const IoError&) {
        // Cleared on both paths before the descriptor is closed, so the destructor cannot close it
        // a second time.
        fd_ = -1;
        ::close(fd);
        throw;
    }
    fd_ = -1;
    // Some file systems report a failed write only at close, so its result counts as an error too.
    if (::close(fd) != 0) {
        throw IoError::FromErrno(errno);
    }
}

}  // namespace cvr30
