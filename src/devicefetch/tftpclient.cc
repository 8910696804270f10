/*
 * Renders the request for the platform's client, starts it in the request's folder and turns the
 * start error or the waiter's answer into a ClientRun.
 */
#include "devicefetch/tftpclient.h"

#include <cerrno>

namespace cvr30 {

ClientRun SystemTftpClient::Run(const TftpRequest& request) {
#ifdef _WIN32
    const WindowsLaunch launch = RenderForWindows(request);
    const SpawnResult started = SpawnProgramWithParameters(launch.file, launch.parameters,
                                                           request.folder, request.messagesName);
    if (!started.Started()) {
        return {ClientRun::End::NotStarted, 0, started.error == ENOENT ? TurnOnTftpClientText : ""};
    }
#else
    const SpawnResult started =
        SpawnProgram(RenderForTftpHpa(request, port_), request.folder, request.messagesName);
    if (!started.Started()) {
        // Only ENOENT brings the advice to install the client; another start error leaves it
        // empty, and FetchFromDevice then shows no advice.
        return {ClientRun::End::NotStarted, 0,
                started.error == ENOENT ? InstallTftpClientText : ""};
    }
#endif
    const std::optional<int> exitCode = waiter_.Wait(started.child);
    // Tests whether there is a status, not its value: 0 is a status too and must reach Exited.
    if (!exitCode) {
        return {ClientRun::End::Abandoned, 0, ""};
    }
    return {ClientRun::End::Exited, *exitCode, ""};
}

}  // namespace cvr30
