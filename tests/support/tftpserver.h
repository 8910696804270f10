// tftpd-hpa's in.tftpd serving a folder on 127.0.0.1, started and stopped by a test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace cvr30::test {

class LocalTftpServer {
public:
    /// Why no server can be run here (not root, in.tftpd or tftp missing); empty when one can.
    static std::string WhyUnavailable();

    /// Serves dir (made readable for the server's unprivileged user) and returns once the
    /// server listens. The process first moves into a network namespace of its own when the
    /// system allows it, so that the TFTP port is free there whatever else runs on the machine;
    /// otherwise the server takes the TFTP port when it is free, and a free port when not.
    /// Throws std::runtime_error when the server cannot be started.
    explicit LocalTftpServer(const std::string& dir);
    ~LocalTftpServer();
    LocalTftpServer(const LocalTftpServer&) = delete;
    LocalTftpServer& operator=(const LocalTftpServer&) = delete;

    /// The port to give the client: nothing when the server listens on the TFTP port.
    std::optional<int> ClientPort() const;

private:
    void Stop();

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace cvr30::test
