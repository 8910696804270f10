// The POSIX branch of the file module. The output folder is held by an advisory lock (flock),
// and so are the private folders of downloads; inputs are never locked.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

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

FileKind KindOf(const std::string& path, int* systemError) {
    struct stat info {};
    const int error = path.empty() ? ENOENT : ::stat(path.c_str(), &info) != 0 ? errno : 0;
    if (systemError != nullptr) {
        *systemError = error;
    }
    if (error != 0) {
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

std::string FileNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);  // all of it without a slash (npos + 1 is 0)
}

FileInput::FileInput(const std::string& path) : path_(path) {
    // Never waits on a FIFO that was put at the name: the kind is checked on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw IoError::FromSystemError(errno).WithDetail("opening " + path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw IoError::FromSystemError(error).WithDetail("opening " + path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw IoError(5, "The file to convert is not a regular file").WithDetail(path);
    }
    handle_ = fd;
}

FileInput::~FileInput() {
    if (handle_ >= 0) {
        ::close(Descriptor(handle_));
    }
}

std::size_t FileInput::Read(char* buffer, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(Descriptor(handle_), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw IoError::FromSystemError(errno).WithDetail("reading " + path_);
    }
    return static_cast<std::size_t>(got);
}

void FileInput::Rewind() {
    if (::lseek(Descriptor(handle_), 0, SEEK_SET) != 0) {
        throw IoError::FromSystemError(errno).WithDetail("reading " + path_);
    }
}

std::size_t StandardInput::Read(char* buffer, std::size_t size) {
    // A pipe or a terminal may keep a read waiting for ever. The wait happens in ppoll, which
    // lets the stop signals in only while it sleeps: one that arrived before is seen by the
    // look at the note, one that arrives during the sleep ends it, and none slips in between.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stops, signal);
    }
    for (;;) {
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &stops, &before);
        sigset_t sleeping = before;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigdelset(&sleeping, signal);
        }
        int error = 0;
        while (error == 0) {
            if (StopSignalReceived() != 0) {
                error = EINTR;
                break;
            }
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::ppoll(&input, 1, nullptr, &sleeping) >= 0) {
                break;
            }
            error = errno == EINTR ? 0 : errno;
        }
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (error != 0) {
            throw IoError::FromSystemError(error).WithDetail("reading standard input");
        }
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // Another reader of the same pipe may have taken the bytes that woke the wait.
        if (errno != EINTR && errno != EAGAIN) {
            throw IoError::FromSystemError(errno).WithDetail("reading standard input");
        }
    }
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

// ---- Which names may be replaced.

namespace {

// The names in the open folder dir that match, read through a descriptor of their own.
std::vector<std::string> NamesIn(int dir, const std::function<bool(const std::string&)>& match) {
    std::vector<std::string> names;
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    DIR* const listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && match(name)) {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

// Whether a run may replace what stands at name in the folder: never a folder, and in a folder
// that only lets owners replace their files (the sticky bit), only a file of its own. Root is
// no exception, as the kernel's rule for creating files in such folders makes none: another
// user's name in a shared folder may be a trap laid for root.
int ReplaceRefusal(int folder, const std::string& name) {
    struct stat there {};
    if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(there.st_mode)) {
        return EISDIR;
    }
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) {
        return errno;
    }
    if ((folderInfo.st_mode & S_ISVTX) != 0 && there.st_uid != ::geteuid()) {
        return EPERM;
    }
    return 0;
}

/// renameat2 with flags; EINVAL or ENOSYS where the file system or the kernel lacks them.
int RenameWithFlags(int dir, const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(dir, from.c_str(), dir, to.c_str(), flags) == 0 ? 0 : errno;
}

bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

/// Whether linkat's error says that the file system (or its rules for other users' files) gives
/// this file no second name, as FAT and some network file systems do.
bool LinkUnsupported(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
           error == EMLINK || error == EXDEV;
}

/// Whether others than this user may make, rename or remove names in the open folder dir: its
/// group or everyone may write, or another user owns it.
bool OthersMayWrite(int dir) {
    struct stat info {};
    if (::fstat(dir, &info) != 0) {
        return true;
    }
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || info.st_uid != ::geteuid();
}

/// What stands at name in the open folder dir, a link not followed.
std::optional<outputsets::FileId> IdAt(int dir, const std::string& name) {
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return outputsets::FileId{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

// ---- The private folder of a download.

namespace {

// Removes the entries of the open folder fd and then the folder name in parent.
void RemoveFolderAndEntries(int fd, const std::string& parent, const std::string& name) {
    for (const std::string& entry : NamesIn(fd, [](const std::string&) { return true; })) {
        if (::unlinkat(fd, entry.c_str(), 0) != 0 && errno == EISDIR) {
            ::unlinkat(fd, entry.c_str(), AT_REMOVEDIR);
        }
    }
    ::rmdir(JoinPath(parent, name).c_str());
}

// Removes the private folders of this user in parent whose name begins with prefix and that
// no living PrivateFolder holds: what a killed program left.
void RemoveLeftFolders(const std::string& parent, const std::string& prefix) {
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return;
    }
    const std::size_t length = prefix.size() + 6;  // mkdtemp's six characters
    for (const std::string& name : NamesIn(dir, [&](const std::string& entry) {
             return entry.size() == length && entry.compare(0, prefix.size(), prefix) == 0;
         })) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveFolderAndEntries(fd, parent, name);
        }
        ::close(fd);
    }
    ::close(dir);
}

}  // namespace

bool PrivateFolder::Make(const std::string& parent, const std::string& prefix) {
    Remove();
    RemoveLeftFolders(parent, prefix);
    for (int tries = 0; tries < 10; ++tries) {
        std::string path = JoinPath(parent, prefix + "XXXXXX");
        if (::mkdtemp(path.data()) == nullptr) {  // mode 0700
            error_ = errno;
            return false;
        }
        // Held from now on, so that another program's look for left folders passes it by; a
        // look that came first may have taken it away, and then another is made.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {};
        struct stat named {};
        if (fd >= 0 && ::flock(fd, LOCK_SH) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            parent_ = parent;
            path_ = path;
            handle_ = fd;
            error_ = 0;
            return true;
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    error_ = EEXIST;
    return false;
}

std::string PrivateFolder::WorkPath() const {
    // The descriptor stays open in a child until it starts its program, so the child enters
    // the folder through it.
    const std::string held = "/proc/self/fd/" + std::to_string(handle_);
    return handle_ >= 0 && ::access(held.c_str(), X_OK) == 0 ? held : path_;
}

bool PrivateFolder::Read(const std::string& name,
                         const std::function<void(std::string_view block)>& consume,
                         bool /*writersAllowed: no share modes here*/) const {
    // Opening a FIFO for reading waits for a writer unless O_NONBLOCK is given; the kind is
    // judged on what was opened, so that nothing swapped in after a look at the name counts.
    const int fd = handle_ < 0 ? -1
                               : ::openat(Descriptor(handle_), name.c_str(),
                                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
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

std::unique_ptr<FileInput> PrivateFolder::OpenFile(const std::string& name) const {
    // Opening a FIFO for reading waits for a writer unless O_NONBLOCK is given; the kind is
    // judged on what was opened.
    const int fd = handle_ < 0
                       ? -1
                       : ::openat(Descriptor(handle_), name.c_str(),
                                  O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileInput>(new FileInput(fd, JoinPath(path_, name)));
}

bool PrivateFolder::MoveOut(FileInput& file, const std::string& name, const std::string& target) {
    if (handle_ < 0) {
        error_ = ENOENT;
        return false;
    }
    const int parent = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        error_ = errno;
        return false;
    }
    // The name in this folder, which nobody else may enter, is the opened file's.
    error_ = ReplaceRefusal(parent, target);
    if (error_ == 0 && ::renameat(Descriptor(handle_), name.c_str(), parent, target.c_str()) != 0) {
        error_ = errno;
    }
    ::close(parent);
    if (error_ != 0) {
        return false;
    }
    file.path_ = parent_ == "." ? target : JoinPath(parent_, target);
    if (::lseek(Descriptor(file.handle_), 0, SEEK_SET) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

void PrivateFolder::Remove() {
    if (handle_ < 0) {
        return;
    }
    const std::string name = path_.substr(path_.find_last_of('/') + 1);
    RemoveFolderAndEntries(Descriptor(handle_), parent_, name);
    ::close(Descriptor(handle_));
    handle_ = -1;
    path_.clear();
}

// ---- The output folder and its new files.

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

// Opens path as a folder, step by step where the path is beyond the system's limit; -1 with
// errno set when it cannot be.
int OpenFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), FolderFlags);
    return fd < 0 && errno == ENAMETOOLONG ? OpenFolderStepByStep(path) : fd;
}

/// A new output file in the folder dir. Its stages: being written (unnamed, or under a hidden
/// name of its own where the system has no unnamed files), linked (under the set's new-file
/// name, what stands at the name kept under the set's kept name), in place under name_, the
/// earlier file removed, finished.
class PosixSinkFile final : public SinkFile {
public:
    PosixSinkFile(int dir, int fd, std::string name, std::string token, std::string hidden,
                  outputsets::HiddenKind kind)
        : dir_(dir),
          fd_(fd),
          name_(std::move(name)),
          token_(std::move(token)),
          hidden_(std::move(hidden)),
          kind_(kind) {}

    ~PosixSinkFile() override {
        if (!inPlace_) {
            // What the run made goes: the new file's name, and a second name of the earlier file
            // while that still stands at its name. An earlier file away from its name stays.
            if (!hidden_.empty()) {
                ::unlinkat(dir_, hidden_.c_str(), 0);
            }
            const std::optional<outputsets::FileId> kept =
                kept_.empty() ? std::nullopt : IdAt(dir_, kept_);
            if (kept && kept == IdAt(dir_, name_)) {
                ::unlinkat(dir_, kept_.c_str(), 0);
            }
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    void Write(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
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

    void Sync() override {
        if (::fsync(fd_) != 0) {
            throw IoError::FromSystemError(errno);
        }
    }

    void Link() override {
        const std::string fresh = Hidden(outputsets::NewMark);
        if (hidden_.empty()) {
            // The unnamed file gets its name of the set: only a link can name it.
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            int linked = ::linkat(AT_FDCWD, self.c_str(), dir_, fresh.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT) {  // no /proc: the privileged way
                linked = ::linkat(fd_, "", dir_, fresh.c_str(), AT_EMPTY_PATH);
            }
            if (linked != 0) {
                throw IoError::FromSystemError(errno);
            }
        } else if (::renameat(dir_, hidden_.c_str(), dir_, fresh.c_str()) != 0) {
            throw IoError::FromSystemError(errno);
        }
        hidden_ = fresh;
        // What stands at the name may have changed since the file was made.
        if (const int refusal = ReplaceRefusal(dir_, name_)) {
            throw IoError::FromSystemError(refusal);
        }
        // The earlier file gets a second name first, so that the rename that replaces it
        // leaves the name never empty and the earlier file kept until the set stands.
        const std::string kept = Hidden(outputsets::KeptMark);
        if (::linkat(dir_, name_.c_str(), dir_, kept.c_str(), 0) == 0) {
            kept_ = kept;
            return;
        }
        if (errno == ENOENT) {
            return;  // nothing stands at the name
        }
        if (!LinkUnsupported(errno)) {
            throw IoError::FromSystemError(errno);
        }
        // No second name here: the names are exchanged instead, where the file system can.
        const int exchange = ExchangeError();
        if (exchange == 0) {
            mode_ = Mode::Exchange;
        } else if (!Unsupported(exchange)) {
            throw IoError::FromSystemError(exchange);
        } else if (OthersMayWrite(dir_)) {
            // Neither: the earlier file would have to move aside first, and the name would
            // stand empty for a moment in which anyone who may write here could take it.
            throw IoError(5, UnsafeReplaceText);
        } else {
            mode_ = Mode::TwoSteps;
        }
    }

    void Rename() override {
        switch (mode_) {
            case Mode::Link:
                // One step: the name holds the earlier file (kept under its second name too)
                // until it holds the new one.
                PutHiddenAtName();
                return;
            case Mode::Exchange: {
                // The new file exchanges names with the earlier one, under a name that tells a
                // run that finds it after a kill that it may hold either.
                const std::string swap = Hidden(outputsets::SwapMark);
                if (::renameat(dir_, hidden_.c_str(), dir_, swap.c_str()) != 0) {
                    throw IoError::FromSystemError(errno);
                }
                hidden_ = swap;
                const int error = RenameWithFlags(dir_, swap, name_, RENAME_EXCHANGE);
                if (error == ENOENT) {  // nothing stands at the name any more
                    PutHiddenAtName();
                    return;
                }
                if (error != 0) {
                    throw IoError::FromSystemError(error);
                }
                kept_ = swap;
                hidden_.clear();
                exchanged_ = true;
                inPlace_ = true;
                return;
            }
            case Mode::TwoSteps:
                RenameInTwoSteps();
                return;
        }
    }

    void Undo() override {
        if (!inPlace_) {
            return;
        }
        if (exchanged_) {
            // The same exchange once more: the earlier file back at the name.
            if (const int error = RenameWithFlags(dir_, kept_, name_, RENAME_EXCHANGE)) {
                throw IoError::FromSystemError(error);
            }
            hidden_ = kept_;
            kept_.clear();
            exchanged_ = false;
        } else if (!kept_.empty()) {
            // The earlier file back at its name in one step; the new file loses its name and
            // goes with its descriptor.
            if (::renameat(dir_, kept_.c_str(), dir_, name_.c_str()) != 0) {
                throw IoError::FromSystemError(errno);
            }
            kept_.clear();
        } else if (StandsAtName()) {
            // Nothing stood at the name: it stands empty again.
            const std::string fresh = Hidden(outputsets::NewMark);
            if (::renameat(dir_, name_.c_str(), dir_, fresh.c_str()) != 0) {
                throw IoError::FromSystemError(errno);
            }
            hidden_ = fresh;
        }
        inPlace_ = false;
    }

    void RemoveEarlier() override {
        if (!kept_.empty()) {
            if (::unlinkat(dir_, kept_.c_str(), 0) != 0) {
                // Told as a warning: the system's own words say more than a code's.
                const int error = errno;
                throw IoError(IoError::FromSystemError(error).code(), SystemErrorText(error));
            }
            kept_.clear();
        }
    }

    bool StandsAtName() const override {
        struct stat own {};
        const std::optional<outputsets::FileId> there = IdAt(dir_, name_);
        return ::fstat(fd_, &own) == 0 && there &&
               *there == outputsets::FileId{static_cast<std::uint64_t>(own.st_dev),
                                            static_cast<std::uint64_t>(own.st_ino)};
    }

    void Finish() override {
        ::close(fd_);
        fd_ = -1;
    }

    std::string KeptName() const override {
        // Before the rename the second name is a precaution: the earlier file is at its name.
        return inPlace_ || nameEmpty_ ? kept_ : std::string();
    }
    bool InPlace() const override { return inPlace_; }

private:
    // The file's hidden name of the set with that mark.
    std::string Hidden(std::string_view mark) const {
        return outputsets::HiddenName(name_, mark, token_, kind_);
    }

    enum class Mode {
        Link,      // the earlier file has a second name (or there is none): one rename
        Exchange,  // the two names are exchanged
        TwoSteps,  // the earlier file moves aside, then the new one takes the name
    };

    // The new file from its hidden name to the name, in one step.
    void PutHiddenAtName() {
        if (::renameat(dir_, hidden_.c_str(), dir_, name_.c_str()) != 0) {
            throw IoError::FromSystemError(errno);
        }
        hidden_.clear();
        inPlace_ = true;
    }

    // Whether the file system exchanges two names: tried on the new file and an empty file of
    // the run's own, both under hidden names that no output name depends on, and taken back.
    // 0 when it does, otherwise renameat2's error.
    int ExchangeError() {
        std::string probe;
        int fd;
        do {
            probe = outputsets::HiddenName(name_, outputsets::PartMark, outputsets::RandomToken(),
                                           kind_);
            fd = ::openat(dir_, probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        } while (fd < 0 && errno == EEXIST);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        int error = RenameWithFlags(dir_, hidden_, probe, RENAME_EXCHANGE);
        if (error == 0) {
            error = RenameWithFlags(dir_, probe, hidden_, RENAME_EXCHANGE);
            if (error != 0) {
                hidden_ = probe;  // the new file stays under the probe's name, and goes with it
                return error;
            }
        }
        ::unlinkat(dir_, probe.c_str(), 0);
        return error;
    }

    // In a folder that nobody else may write into: the earlier file moves aside, then the new
    // one takes the name.
    void RenameInTwoSteps() {
        const std::string aside = Hidden(outputsets::KeptMark);
        if (::renameat(dir_, name_.c_str(), dir_, aside.c_str()) != 0) {
            if (errno != ENOENT) {
                throw IoError::FromSystemError(errno);
            }
            PutHiddenAtName();  // nothing stands at the name any more
            return;
        }
        kept_ = aside;
        if (::renameat(dir_, hidden_.c_str(), dir_, name_.c_str()) != 0) {
            const int failed = errno;
            if (::renameat(dir_, aside.c_str(), dir_, name_.c_str()) == 0) {
                kept_.clear();
            } else {
                nameEmpty_ = true;  // the name holds neither file; kept_ is the earlier one
            }
            throw IoError::FromSystemError(failed);
        }
        hidden_.clear();
        inPlace_ = true;
    }

    int dir_;
    int fd_;
    std::string name_;
    std::string token_;
    std::string hidden_;  // the new file's hidden name while it has one and is not in place
    outputsets::HiddenKind kind_;
    std::string kept_;  // what stood at the name before, under a hidden name
    Mode mode_ = Mode::Link;
    bool exchanged_ = false;  // the names were exchanged: kept_ is the new file's former name
    bool inPlace_ = false;
    bool nameEmpty_ = false;  // a step of two failed, and the earlier file could not go back
};

/// The output folder's calls for the tidying of what earlier runs left.
class PosixFolderAccess final : public outputsets::FolderAccess {
public:
    explicit PosixFolderAccess(int dir) : dir_(dir) {}

    std::vector<std::string> OwnEntries() override {
        const uid_t self = ::geteuid();
        return NamesIn(dir_, [&](const std::string& entry) {
            struct stat info {};
            return ::fstatat(dir_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                   info.st_uid == self && !S_ISDIR(info.st_mode);
        });
    }
    std::optional<outputsets::FileId> IdOf(const std::string& name) override {
        return IdAt(dir_, name);
    }
    bool Replace(const std::string& from, const std::string& to) override {
        return ::renameat(dir_, from.c_str(), dir_, to.c_str()) == 0;
    }
    bool Remove(const std::string& name) override { return ::unlinkat(dir_, name.c_str(), 0) == 0; }

private:
    int dir_;
};

}  // namespace

FileKind FolderAt(const std::string& path, int& systemError) {
    systemError = 0;
    if (path.empty()) {
        return FileKind::Missing;
    }
    const int fd = OpenFolder(path);
    if (fd >= 0) {
        ::close(fd);
        return FileKind::Folder;
    }
    const int error = errno;
    struct stat info {};
    if (error == ENOTDIR && ::stat(path.c_str(), &info) == 0) {
        return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
    }
    systemError = error == ENOENT ? 0 : error;
    return FileKind::Missing;
}

bool OutputFolder::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        error_ = ENOENT;
        return false;
    }
    const int fd = OpenFolder(path);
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
    token_ = outputsets::RandomToken();
    return true;
}

outputsets::Leftovers OutputFolder::Tidy(const std::vector<std::string>& names) {
    if (!IsOpen()) {
        return {};
    }
    // The folder's lock keeps every other run out: what the hidden names of this user's own
    // hold is what earlier runs left.
    PosixFolderAccess folder(Descriptor(handle_));
    return outputsets::TidyLeftovers(folder, names);
}

void OutputFolder::TidyReports() {
    if (IsOpen()) {
        PosixFolderAccess folder(Descriptor(handle_));
        outputsets::TidyReportLeftovers(folder);
    }
}

void OutputFolder::Sync() {
    if (handle_ < 0 || ::fsync(Descriptor(handle_)) != 0) {
        throw IoError::FromSystemError(handle_ < 0 ? EBADF : errno);
    }
}

void OutputFolder::Close() {
    if (handle_ >= 0) {
        ::close(Descriptor(handle_));  // releases the lock
        handle_ = -1;
    }
}

std::unique_ptr<SinkFile> OutputFolder::Create(const std::string& name, int& systemError) {
    if (!IsOpen()) {
        systemError = error_ == 0 ? ENOENT : error_;
        return nullptr;
    }
    const int dir = Descriptor(handle_);
    if ((systemError = ReplaceRefusal(dir, name)) != 0) {
        return nullptr;
    }
    // An unnamed file where the system has them: a run that is killed leaves nothing behind.
    int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string part;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        do {
            part = outputsets::HiddenName(name, outputsets::PartMark, outputsets::RandomToken(),
                                          kind_);
            fd = ::openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        } while (fd < 0 && errno == EEXIST);
    }
    if (fd < 0) {
        systemError = errno;
        return nullptr;
    }
    // Exactly owner read and write, whatever the umask.
    if (::fchmod(fd, 0600) != 0) {
        systemError = errno;
        ::close(fd);
        if (!part.empty()) {
            ::unlinkat(dir, part.c_str(), 0);
        }
        return nullptr;
    }
    systemError = 0;
    return std::make_unique<PosixSinkFile>(dir, fd, name, token_, part, kind_);
}

}  // namespace cvr30
