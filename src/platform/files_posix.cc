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
#include <random>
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

FileInput::FileInput(const std::string& path) {
    // Never waits on a FIFO that was put at the name: the kind is checked on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw IoError::FromSystemError(errno).WithDetail("opening " + path);
    }
    handle_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        handle_ = -1;
        throw IoError(5, "The file to convert is not a regular file").WithDetail(path);
    }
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
        throw IoError::FromSystemError(errno);
    }
    return static_cast<std::size_t>(got);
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

// ---- Hidden names of the project's own, and which names may be replaced.

namespace {

constexpr int RandomLength = 10;
constexpr char RandomCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomText(int count) {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                               << 32};
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += RandomCharacters[random() % (sizeof RandomCharacters - 1)];
    }
    return text;
}

// A name for a file of the run's own in the folder: hidden, the output's name, a random tail.
std::string OwnName(const std::string& name) {
    return "." + name + "." + RandomText(RandomLength);
}

// Whether entry is one of the names that OwnName makes for name.
bool IsOwnName(const std::string& entry, const std::string& name) {
    const std::size_t head = name.size() + 2;
    return entry.size() == head + RandomLength && entry[0] == '.' &&
           entry.compare(1, name.size(), name) == 0 && entry[head - 1] == '.' &&
           entry.find_first_not_of(RandomCharacters, head) == std::string::npos;
}

// A name for the earlier file at name while the new one takes its place in two steps: hidden,
// and told apart from the run's own new files, so that a run killed between the two steps
// leaves it to be put back, not removed.
constexpr std::string_view AsideMark = "kept.";

std::string AsideName(const std::string& name) {
    return "." + name + "." + std::string(AsideMark) + RandomText(RandomLength);
}

bool IsAsideName(const std::string& entry, const std::string& name) {
    const std::size_t head = name.size() + 2 + AsideMark.size();
    return entry.size() == head + RandomLength && entry[0] == '.' &&
           entry.compare(1, name.size(), name) == 0 && entry[name.size() + 1] == '.' &&
           entry.compare(name.size() + 2, AsideMark.size(), AsideMark) == 0 &&
           entry.find_first_not_of(RandomCharacters, head) == std::string::npos;
}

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

namespace {

// Makes the regular file name of the folder dir (not a link) readable and writable by its owner
// only; the system's error, EINVAL for anything but a regular file, or 0.
int MakeOwnerOnly(int dir, const std::string& name) {
    const int file = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return errno;
    }
    struct stat info {};
    int error = 0;
    if (::fstat(file, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if (::fchmod(file, S_IRUSR | S_IWUSR) != 0) {
        error = errno;
    }
    ::close(file);
    return error;
}

}  // namespace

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

bool PrivateFolder::MoveOut(const std::string& name, const std::string& target) {
    if (handle_ < 0) {
        error_ = ENOENT;
        return false;
    }
    const int dir = Descriptor(handle_);
    // It holds passwords, and the client made it with a mode of its own.
    if ((error_ = MakeOwnerOnly(dir, name)) != 0) {
        return false;
    }
    const int parent = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        error_ = errno;
        return false;
    }
    error_ = ReplaceRefusal(parent, target);
    if (error_ == 0 && ::renameat(dir, name.c_str(), parent, target.c_str()) != 0) {
        error_ = errno;
    }
    ::close(parent);
    return error_ == 0;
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

/// A new output file in the folder dir. Its stages: being written (under its own hidden name
/// own_, or none for an unnamed file), in place under name_ (what stood there kept under
/// kept_), finished.
class PosixSinkFile final : public SinkFile {
public:
    PosixSinkFile(int dir, int fd, std::string name, std::string own)
        : dir_(dir), fd_(fd), name_(std::move(name)), own_(std::move(own)) {}

    ~PosixSinkFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!inPlace_ && !own_.empty()) {
            ::unlinkat(dir_, own_.c_str(), 0);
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
        if (own_.empty()) {
            // Give the unnamed file a name of its own first: a link cannot replace a name.
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            int linked;
            std::string own;
            do {
                own = OwnName(name_);
                linked = ::linkat(AT_FDCWD, self.c_str(), dir_, own.c_str(), AT_SYMLINK_FOLLOW);
                if (linked != 0 && errno == ENOENT) {  // no /proc: the privileged way
                    linked = ::linkat(fd_, "", dir_, own.c_str(), AT_EMPTY_PATH);
                }
            } while (linked != 0 && errno == EEXIST);
            if (linked != 0) {
                throw IoError::FromSystemError(errno);
            }
            own_ = own;
        }
        // What stands at the name may have changed since the file was made.
        if (const int refusal = ReplaceRefusal(dir_, name_)) {
            throw IoError::FromSystemError(refusal);
        }
    }

    void Rename() override {
        // In one step where the file system can: the new file takes the name and what stood
        // there takes the new file's hidden name. Where it cannot, what stood there first moves
        // to a hidden name of its own; the name is then missing for the moment between.
        for (int tries = 0; tries < 10; ++tries) {
            int error = RenameWithFlags(dir_, own_, name_, RENAME_EXCHANGE);
            if (error == 0) {
                kept_ = own_;
                own_.clear();
                inPlace_ = true;
                return;
            }
            if (error == ENOENT) {  // nothing stands at the name
                error = RenameWithFlags(dir_, own_, name_, RENAME_NOREPLACE);
                if (Unsupported(error)) {
                    error = ::renameat(dir_, own_.c_str(), dir_, name_.c_str()) == 0 ? 0 : errno;
                }
                if (error == 0) {
                    own_.clear();
                    inPlace_ = true;
                    return;
                }
                if (error == EEXIST) {
                    continue;  // something came to the name meanwhile
                }
            }
            if (Unsupported(error)) {
                RenameInTwoSteps();
                return;
            }
            throw IoError::FromSystemError(error);
        }
        throw IoError::FromSystemError(EEXIST);
    }

    void Undo() override {
        if (!inPlace_) {
            return;
        }
        if (!kept_.empty() && !keptInTwoSteps_) {
            // The same exchange once more: the earlier file back at the name.
            if (const int error = RenameWithFlags(dir_, kept_, name_, RENAME_EXCHANGE)) {
                throw IoError::FromSystemError(error);
            }
            own_ = kept_;
            kept_.clear();
            inPlace_ = false;
            return;
        }
        const std::string own = OwnName(name_);
        if (::renameat(dir_, name_.c_str(), dir_, own.c_str()) != 0) {
            throw IoError::FromSystemError(errno);
        }
        if (!kept_.empty() && ::renameat(dir_, kept_.c_str(), dir_, name_.c_str()) != 0) {
            // The earlier file stays under its hidden name, and the new one goes back in place.
            const int error = errno;
            ::renameat(dir_, own.c_str(), dir_, name_.c_str());
            throw IoError::FromSystemError(error);
        }
        own_ = own;
        kept_.clear();
        inPlace_ = false;
    }

    void Finish() override {
        if (!kept_.empty()) {
            ::unlinkat(dir_, kept_.c_str(), 0);
            kept_.clear();
        }
        ::close(fd_);
        fd_ = -1;
    }

    std::string KeptName() const override { return kept_; }

private:
    void RenameInTwoSteps() {
        const std::string aside = AsideName(name_);
        const bool earlier = ::renameat(dir_, name_.c_str(), dir_, aside.c_str()) == 0;
        if (!earlier && errno != ENOENT) {
            throw IoError::FromSystemError(errno);
        }
        if (::renameat(dir_, own_.c_str(), dir_, name_.c_str()) != 0) {
            const int error = errno;
            if (earlier) {
                ::renameat(dir_, aside.c_str(), dir_, name_.c_str());
            }
            throw IoError::FromSystemError(error);
        }
        own_.clear();
        kept_ = earlier ? aside : std::string();
        keptInTwoSteps_ = true;
        inPlace_ = true;
    }

    int dir_;
    int fd_;
    std::string name_;
    std::string own_;   // the new file's hidden name; empty while it has none or is in place
    std::string kept_;  // what stood at the name before, while the new file is in place
    bool keptInTwoSteps_ = false;
    bool inPlace_ = false;
};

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
    // The folder's lock keeps every other run out, so a hidden file of this user's own for
    // this name is what a killed run left. A new file holds passwords, and goes. An earlier
    // file that a run killed between its two renames moved aside goes back to the name it
    // left empty: nothing the user had is lost; with the name taken it is stale, and goes.
    const uid_t self = ::geteuid();
    const auto ownRegular = [&](const std::string& entry) {
        struct stat info {};
        return ::fstatat(dir, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(info.st_mode) && info.st_uid == self;
    };
    for (const std::string& aside :
         NamesIn(dir, [&](const std::string& entry) { return IsAsideName(entry, name); })) {
        if (!ownRegular(aside)) {
            continue;
        }
        int error = RenameWithFlags(dir, aside, name, RENAME_NOREPLACE);
        if (Unsupported(error)) {  // as the two renames were made: where nothing stands
            struct stat there {};
            error = ::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
                    : errno != ENOENT                                              ? errno
                    : ::renameat(dir, aside.c_str(), dir, name.c_str()) == 0       ? 0
                                                                                   : errno;
        }
        if (error == EEXIST) {
            ::unlinkat(dir, aside.c_str(), 0);
        }
    }
    for (const std::string& left :
         NamesIn(dir, [&](const std::string& entry) { return IsOwnName(entry, name); })) {
        if (ownRegular(left)) {
            ::unlinkat(dir, left.c_str(), 0);
        }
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
        systemError = errno;
        return nullptr;
    }
    // Exactly owner read and write, whatever the umask.
    if (::fchmod(fd, 0600) != 0) {
        systemError = errno;
        ::close(fd);
        if (!own.empty()) {
            ::unlinkat(dir, own.c_str(), 0);
        }
        return nullptr;
    }
    systemError = 0;
    return std::make_unique<PosixSinkFile>(dir, fd, name, own);
}

}  // namespace cvr30
