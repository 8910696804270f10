#include "devicefetch/tftpclient.h"

namespace cvr30 {

ClientRun SystemTftpClient::Run(const TftpRequest& request) {
    const SpawnResult started = SpawnProgram(RenderForTftpHpa(request, port_), request.folder);
    if (!started.Started()) {
        return {ClientRun::End::NotStarted, 0};
    }
    const std::optional<int> exitCode = waiter_.Wait(started.child);
    if (!exitCode) {
        return {ClientRun::End::Abandoned, 0};
    }
    return {ClientRun::End::Exited, *exitCode};
}

}  // namespace cvr30
