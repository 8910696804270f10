// A library that the tests preload into cvr30convert (LD_PRELOAD) to make the file system act as
// ones that this machine's do not: no renames that exchange names, no second names, and calls
// that fail with an I/O error where a failing disk would fail them. What it does is set by the
// variable CVR30_SHIM, rules separated by ';':
//
//   no-exchange           renameat2 with any flag fails with EINVAL (some network and FUSE
//                         file systems);
//   no-link               link and linkat fail with EPERM, and O_TMPFILE with EOPNOTSUPP (FAT:
//                         no second names, no unnamed files);
//   fail-rename=N+M...    the renames (rename, renameat, renameat2) number N, M, ... fail with
//                         EIO, counted from 1;
//   fail-unlink=TEXT:E    unlinkat of a name that holds TEXT fails with EIO or EROFS (E);
//   eio-stat=PATH         stat and lstat of PATH fail with EIO;
//   eio-fstat=PATH        fstat of a descriptor opened from PATH fails with EIO;
//   eio-open=PATH         open and openat of PATH fail with EIO.
//
// Without the variable every call goes through unchanged.
#undef _FORTIFY_SOURCE  // the library's own open and stat stand in for the C library's
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Rules {
    bool noExchange = false;
    bool noLink = false;
    std::set<int> failingRenames;
    std::string unlinkText;
    int unlinkError = 0;
    std::string eioStat;
    std::string eioFstat;
    std::string eioOpen;
};

const Rules& TheRules() {
    static const Rules rules = [] {
        Rules parsed;
        const char* text = std::getenv("CVR30_SHIM");
        std::string all = text != nullptr ? text : "";
        for (std::size_t start = 0; start < all.size();) {
            std::size_t end = all.find(';', start);
            if (end == std::string::npos) {
                end = all.size();
            }
            const std::string rule = all.substr(start, end - start);
            start = end + 1;
            const std::size_t equals = rule.find('=');
            const std::string name = rule.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : rule.substr(equals + 1);
            if (name == "no-exchange") {
                parsed.noExchange = true;
            } else if (name == "no-link") {
                parsed.noLink = true;
            } else if (name == "fail-rename") {
                for (std::size_t at = 0; at < value.size();) {
                    std::size_t plus = value.find('+', at);
                    if (plus == std::string::npos) {
                        plus = value.size();
                    }
                    parsed.failingRenames.insert(std::atoi(value.substr(at, plus - at).c_str()));
                    at = plus + 1;
                }
            } else if (name == "fail-unlink") {
                const std::size_t colon = value.rfind(':');
                parsed.unlinkText = value.substr(0, colon);
                parsed.unlinkError = value.substr(colon + 1) == "EROFS" ? EROFS : EIO;
            } else if (name == "eio-stat") {
                parsed.eioStat = value;
            } else if (name == "eio-fstat") {
                parsed.eioFstat = value;
            } else if (name == "eio-open") {
                parsed.eioOpen = value;
            }
        }
        return parsed;
    }();
    return rules;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::mutex guard;
std::set<int> eioDescriptors;  // opened from Rules::eioFstat
int renames = 0;

/// True when this rename is one that is to fail.
bool RenameFails() {
    const std::lock_guard<std::mutex> lock(guard);
    return TheRules().failingRenames.count(++renames) != 0;
}

int Failing(int error) {
    errno = error;
    return -1;
}

/// The descriptor that an open gave for path, noted when its fstat is to fail.
int Opened(const char* path, int fd) {
    if (fd >= 0 && !TheRules().eioFstat.empty() && TheRules().eioFstat == path) {
        const std::lock_guard<std::mutex> lock(guard);
        eioDescriptors.insert(fd);
    }
    return fd;
}

bool OpenFails(const char* path, int flags, int& error) {
    if (!TheRules().eioOpen.empty() && TheRules().eioOpen == path) {
        error = EIO;
        return true;
    }
    if (TheRules().noLink && (flags & O_TMPFILE) == O_TMPFILE) {
        error = EOPNOTSUPP;
        return true;
    }
    return false;
}

/// The C library's open or open64 (dir AT_FDCWD), openat or openat64, unless the rules make
/// it fail.
int OpenAt(const char* call, int dir, const char* path, int flags, mode_t mode) {
    int error = 0;
    if (OpenFails(path, flags, error)) {
        return Failing(error);
    }
    if (std::strncmp(call, "openat", 6) != 0) {
        return Opened(path, Next<int (*)(const char*, int, ...)>(call)(path, flags, mode));
    }
    return Opened(path, Next<int (*)(int, const char*, int, ...)>(call)(dir, path, flags, mode));
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

}  // namespace

extern "C" {

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
    if (flags != 0 && TheRules().noExchange) {
        return Failing(EINVAL);
    }
    if (RenameFails()) {
        return Failing(EIO);
    }
    return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        olddir, from, newdir, to, flags);
}

int renameat(int olddir, const char* from, int newdir, const char* to) {
    if (RenameFails()) {
        return Failing(EIO);
    }
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(olddir, from, newdir, to);
}

int rename(const char* from, const char* to) {
    if (RenameFails()) {
        return Failing(EIO);
    }
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
    if (TheRules().noLink) {
        return Failing(EPERM);
    }
    return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(olddir, from, newdir,
                                                                            to, flags);
}

int link(const char* from, const char* to) {
    if (TheRules().noLink) {
        return Failing(EPERM);
    }
    return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int unlinkat(int dir, const char* name, int flags) {
    if (TheRules().unlinkError != 0 &&
        std::strstr(name, TheRules().unlinkText.c_str()) != nullptr) {
        return Failing(TheRules().unlinkError);
    }
    return Next<int (*)(int, const char*, int)>("unlinkat")(dir, name, flags);
}

int stat(const char* path, struct stat* info) {
    if (!TheRules().eioStat.empty() && TheRules().eioStat == path) {
        return Failing(EIO);
    }
    return Next<int (*)(const char*, struct stat*)>("stat")(path, info);
}

int lstat(const char* path, struct stat* info) {
    if (!TheRules().eioStat.empty() && TheRules().eioStat == path) {
        return Failing(EIO);
    }
    return Next<int (*)(const char*, struct stat*)>("lstat")(path, info);
}

int fstat(int fd, struct stat* info) {
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (eioDescriptors.count(fd) != 0) {
            return Failing(EIO);
        }
    }
    return Next<int (*)(int, struct stat*)>("fstat")(fd, info);
}

int close(int fd) {
    {
        const std::lock_guard<std::mutex> lock(guard);
        eioDescriptors.erase(fd);
    }
    return Next<int (*)(int)>("close")(fd);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt("open64", AT_FDCWD, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt("openat64", dir, path, flags, mode);
}

}  // extern "C"
