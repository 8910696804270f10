#include "support/tftpserver.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/process.h"
#include "support/testutil.h"

namespace cvr30::test {

namespace {

constexpr const char* ServerProgram = "/usr/sbin/in.tftpd";
constexpr const char* ClientProgram = "/usr/bin/tftp";
constexpr int TftpPort = 69;

/// A UDP socket bound to 127.0.0.1:port (0: any free port), or -1 with errno set.
int BindLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool PortIsFree(int port) {
    const int fd = BindLoopback(port);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd >= 0;
}

int AnyFreePort() {
    const int fd = BindLoopback(0);
    if (fd < 0) {
        throw std::runtime_error(std::string("no free UDP port: ") + std::strerror(errno));
    }
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

/// Moves the process into a network namespace of its own with its loopback interface up, once;
/// false when the system does not allow it (the process then stays where it was).
bool EnterOwnNetwork() {
    static const bool entered = [] {
        if (::unshare(CLONE_NEWNET) != 0) {
            return false;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (up) {
            request.ifr_flags |= IFF_UP;
            up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (!up) {
            throw std::runtime_error("cannot bring up the loopback of the test's network");
        }
        return true;
    }();
    return entered;
}

}  // namespace

std::string LocalTftpServer::WhyUnavailable() {
    if (::geteuid() != 0) {
        return "the TFTP server needs root (in.tftpd binds the TFTP port and drops privileges)";
    }
    if (::access(ServerProgram, X_OK) != 0) {
        return std::string(ServerProgram) + " is missing (Debian package tftpd-hpa)";
    }
    if (::access(ClientProgram, X_OK) != 0) {
        return std::string(ClientProgram) + " is missing (Debian package tftp-hpa)";
    }
    return {};
}

LocalTftpServer::LocalTftpServer(const std::string& dir) {
    // The server serves as user "nobody", who must be able to read the folder.
    ::chmod(dir.c_str(), 0755);
    // In a network of its own 127.0.0.1 is the only IPv4 address, and the server must listen on
    // the wildcard address there: it resolves a given address only where a non-loopback
    // address exists.
    const bool ownNetwork = EnterOwnNetwork();
    port_ = PortIsFree(TftpPort) ? TftpPort : AnyFreePort();
    const std::string listen = (ownNetwork ? ":" : "127.0.0.1:") + std::to_string(port_);
    const SpawnResult started = SpawnProgram({ServerProgram, "-L", "-4", "-s", dir, "-a", listen});
    if (!started.Started()) {
        throw std::runtime_error(std::string("cannot start in.tftpd: ") +
                                 std::strerror(started.error));
    }
    pid_ = static_cast<pid_t>(started.child.id);
    // Listening once the port is taken, and by this server, which would have ended otherwise.
    for (int tries = 0; tries < 500; ++tries) {
        if (const std::optional<int> ended = PollExit({pid_})) {
            pid_ = -1;
            throw std::runtime_error("in.tftpd ended at once with status " +
                                     std::to_string(*ended));
        }
        if (!PortIsFree(port_)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    throw std::runtime_error("in.tftpd does not listen on port " + std::to_string(port_));
}

LocalTftpServer::~LocalTftpServer() {
    Stop();
}

void LocalTftpServer::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        WaitForExit({pid_});
        pid_ = -1;
    }
}

std::optional<int> LocalTftpServer::ClientPort() const {
    return port_ == TftpPort ? std::nullopt : std::optional<int>(port_);
}

}  // namespace cvr30::test
