// The POSIX branch of the file module. "Opened without sharing" and "other writers refused" are
// advisory locks (flock): a run locks its input and its three output files while it holds them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/files.h"
#include "platform/ioerror.h"
#include "platform/signals.h"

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

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash == 0 ? 1 : slash);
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

std::optional<std::string> CopyStandardInputToUniqueFile(const std::string& prefix,
                                                         int& systemError) {
    std::string name = prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        systemError = errno;
        return std::nullopt;
    }
    const auto fail = [&](int error) -> std::optional<std::string> {
        ::close(fd);
        ::unlink(name.c_str());
        systemError = error;
        return std::nullopt;
    };
    char buffer[64 * 1024];
    for (;;) {
        if (StopSignalReceived() != 0) {  // noted between two reads: stop as a cut read would
            return fail(EINTR);
        }
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            return fail(errno);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                return fail(errno);
            }
            done += put;
        }
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        systemError = error;
        return std::nullopt;
    }
    return name;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& path) {
    ::unlink(path.c_str());
}

bool ReadRegularFile(const std::string& path,
                     const std::function<void(std::string_view block)>& consume) {
    // Opening a FIFO for reading waits for a writer unless O_NONBLOCK is given; the kind is
    // judged on what was opened, so that nothing swapped in after a look at the name counts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char block[64 * 1024];
    while (good) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            good = got == 0;
            break;
        }
        consume(std::string_view(block, static_cast<std::size_t>(got)));
    }
    ::close(fd);
    return good;
}

InputFile::InputFile(const std::string& path) {
    // Never waits on a FIFO that was put at the name: the kind is checked on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw IoError::FromSystemError(errno).WithDetail("opening " + path);
    }
    handle_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        throw IoError(5, "The file to convert is not a regular file").WithDetail(path);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        Close();
        throw IoError::FromSystemError(error).WithDetail("opening " + path);
    }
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

void EnsureStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free descriptor is this one, as the lower ones are open.
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                ::close(opened);
            }
        }
    }
}

std::string SystemErrorText(int systemError) {
    return std::strerror(systemError);
}

OutputFolder::~OutputFolder() {
    Close();
}

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Opens a folder whose path is longer than the system takes in one call, one step at a time.
int OpenFolderStepByStep(const std::string& path) {
    int fd = ::open(path[0] == '/' ? "/" : ".", FolderFlags);
    for (std::size_t start = 0; fd >= 0 && start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            const std::string step = path.substr(start, end - start);
            const int next = ::openat(fd, step.c_str(), FolderFlags);
            const int error = errno;
            ::close(fd);
            fd = next;
            errno = error;
        }
        start = end + 1;
    }
    return fd;
}

}  // namespace

bool OutputFolder::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        error_ = ENOENT;
        return false;
    }
    int fd = ::open(path.c_str(), FolderFlags);
    if (fd < 0 && errno == ENAMETOOLONG) {
        fd = OpenFolderStepByStep(path);
    }
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno == EWOULDBLOCK ? HeldByAnotherRun : errno;
        ::close(fd);
        return false;
    }
    handle_ = fd;
    error_ = 0;
    return true;
}

bool OutputFolder::Sync() {
    return handle_ >= 0 && ::fsync(Descriptor(handle_)) == 0;
}

void OutputFolder::Close() {
    if (handle_ >= 0) {
        ::close(Descriptor(handle_));  // releases the lock
        handle_ = -1;
    }
}

namespace {

// A name for a file of the run's own in the folder: hidden, the output's name, a random tail.
std::string OwnName(const std::string& name) {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                               << 32};
    static constexpr char Digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string own = "." + name + ".";
    for (int i = 0; i < 10; ++i) {
        own += Digits[random() % (sizeof Digits - 1)];
    }
    return own;
}

// Whether a run may replace what stands at name in the folder: never a folder, and in a folder
// that only lets owners replace their files (the sticky bit), only a file of its own.
int ReplaceRefusal(int folder, const std::string& name) {
    struct stat there {};
    if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(there.st_mode)) {
        return EISDIR;
    }
    struct stat folderInfo {};
    const uid_t self = ::geteuid();
    if (::fstat(folder, &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0 && self != 0 &&
        there.st_uid != self && folderInfo.st_uid != self) {
        return EPERM;
    }
    return 0;
}

}  // namespace

bool OutputFile::Create(OutputFolder& folder, const std::string& name) {
    Discard();
    failed_ = false;
    if (!folder.IsOpen()) {
        error_ = folder.Error() == 0 ? ENOENT : folder.Error();
        return false;
    }
    const int dir = Descriptor(folder.handle_);
    if ((error_ = ReplaceRefusal(dir, name)) != 0) {
        return false;
    }
    // An unnamed file where the system has them: a run that is killed leaves nothing behind.
    int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string own;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        do {
            own = OwnName(name);
            fd = ::openat(dir, own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        } while (fd < 0 && errno == EEXIST);
    }
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    // Exactly owner read and write, whatever the umask.
    if (::fchmod(fd, 0600) != 0) {
        error_ = errno;
        ::close(fd);
        if (!own.empty()) {
            ::unlinkat(dir, own.c_str(), 0);
        }
        return false;
    }
    TakeNewFile(fd, folder, name, own);
    return true;
}

void OutputFile::WriteBlock(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(Descriptor(handle_), data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            throw IoError::FromSystemError(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::Flush() {
    WritePending();
    if (::fsync(Descriptor(handle_)) != 0) {
        failed_ = true;
        throw IoError::FromSystemError(errno);
    }
}

void OutputFile::Commit() {
    Flush();
    const int dir = Descriptor(folder_->handle_);
    const int fd = Descriptor(handle_);
    if (madeName_.empty()) {
        // Give the unnamed file a name of its own first: a link cannot replace a name.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        int linked;
        do {
            madeName_ = OwnName(name_);
            linked = ::linkat(AT_FDCWD, self.c_str(), dir, madeName_.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) {  // no /proc: the privileged way
                linked = ::linkat(fd, "", dir, madeName_.c_str(), AT_EMPTY_PATH);
            }
        } while (linked != 0 && errno == EEXIST);
        if (linked != 0) {
            const int error = errno;
            madeName_.clear();
            failed_ = true;
            throw IoError::FromSystemError(error);
        }
    }
    if (::renameat(dir, madeName_.c_str(), dir, name_.c_str()) != 0) {
        failed_ = true;
        throw IoError::FromSystemError(errno);
    }
    madeName_.clear();
    handle_ = -1;
    if (::close(fd) != 0) {
        throw IoError::FromSystemError(errno);
    }
}

void OutputFile::Discard() {
    if (handle_ >= 0) {
        ::close(Descriptor(handle_));
        handle_ = -1;
    }
    if (!madeName_.empty() && folder_ != nullptr && folder_->IsOpen()) {
        ::unlinkat(Descriptor(folder_->handle_), madeName_.c_str(), 0);
    }
    madeName_.clear();
    used_ = 0;
}

}  // namespace cvr30
