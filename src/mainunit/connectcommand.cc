#include "mainunit/connectcommand.h"

#include "conversion/conversion.h"
#include "devicefetch/deviceaddress.h"
#include "platform/files.h"

namespace cvr30 {

FetchResult FetchConfigFile(Desktop& desktop, TftpClient& client, const std::string& folder,
                            const std::function<void(const std::string&)>& logReason,
                            const HostLookup& lookUp) {
    const std::string typed = desktop.InputBox(AddressCaption, AddressPrompt, SkipAddress);
    if (typed == SkipAddress) {
        return {FetchOutcome::Skipped, nullptr};
    }
    // A mistyped address is told before any client starts, in one box, and in the log.
    const DeviceAddress device = CheckDeviceAddress(typed, lookUp);
    if (device.problem == AddressProblem::Abandoned) {
        return {FetchOutcome::Abandoned, nullptr};
    }
    if (device.problem != AddressProblem::None) {
        const std::string reason = AddressProblemText(device);
        if (logReason) {
            logReason(reason);
        }
        desktop.ShowMessage(reason);
        return {FetchOutcome::Failed, nullptr};
    }
    return FetchFromDevice(
        device.address, folder, client,
        [&desktop](const std::string& text) { desktop.ShowMessage(text); }, logReason);
}

std::optional<ConnectedFile> RunConnectCommand(
    bool connectAllowed, const std::string& folder, Desktop& desktop, TftpClient& client,
    const std::function<void(const std::string&)>& logReason, const HostLookup& lookUp) {
    if (!connectAllowed) {
        // Where the client is missing this is the one box, and the log says it as well.
        if (logReason) {
            logReason(ConnectNotAvailableText);
        }
        desktop.ShowInformation(ConnectNotAvailableText);
        return std::nullopt;
    }
    FetchResult fetch = FetchConfigFile(desktop, client, folder, logReason, lookUp);
    if (fetch.outcome == FetchOutcome::Failed || fetch.outcome == FetchOutcome::Abandoned) {
        return std::nullopt;
    }
    return ConnectedFile{JoinPath(folder, ConfigFileName), fetch.outcome == FetchOutcome::Fetched,
                         std::move(fetch.file)};
}

}  // namespace cvr30
