// Running the TFTP client, behind a small interface so that the fetch can be driven by a
// scripted client in tests.
#pragma once

#include <optional>
#include <string>

#include "devicefetch/tftprequest.h"
#include "platform/process.h"

namespace cvr30 {

/// How one run of the client went.
struct ClientRun {
    enum class End {
        NotStarted,  ///< the client could not be started (missing, not found or refused)
        Exited,      ///< the client ended by itself; exitCode says how
        Abandoned,   ///< the wait was given up first (ProcessWaiter::Wait)
    };
    End end = End::NotStarted;
    int exitCode = 0;  ///< as ProcessWaiter reports it; 0 is the client's success
    /// For a client that could not be started: what the user can do about it, or nothing.
    std::string advice;
};

/// The advice of a failed start on Windows, where the client is an optional feature that is
/// off until it is turned on.
inline constexpr const char* TurnOnTftpClientText =
    "tftp.exe was not found: the TFTP client is an optional feature of Windows. Turn it on in "
    "Control Panel, Programs, \"Turn Windows features on or off\", \"TFTP Client\", or run "
    "as an administrator: dism /online /Enable-Feature /FeatureName:TFTP";

/// The advice of a failed start on Linux, where the client is a package of its own.
inline constexpr const char* InstallTftpClientText =
    "The TFTP client tftp was not found. Install it (on Debian and Ubuntu: sudo apt install "
    "tftp-hpa) and try again.";

/// Starts the TFTP client in the request's folder for one request and waits for it.
class TftpClient {
public:
    virtual ~TftpClient() = default;
    virtual ClientRun Run(const TftpRequest& request) = 0;
};

/// The system's client, found on PATH and started without a shell: tftp-hpa's "tftp" with its
/// argument list, and on Windows "tftp.exe" with the parameter text of RenderForWindows. The
/// waiter decides how the front end waits (blocking, or handling window events).
class SystemTftpClient final : public TftpClient {
public:
    /// port: the service's port when it is not the TFTP port (test servers); see
    /// RenderForTftpHpa. Windows' client takes no port, so it does not apply there.
    explicit SystemTftpClient(ProcessWaiter& waiter, std::optional<int> port = std::nullopt)
        : waiter_(waiter), port_(port) {}

    ClientRun Run(const TftpRequest& request) override;

private:
    ProcessWaiter& waiter_;
    std::optional<int> port_;
};

}  // namespace cvr30
