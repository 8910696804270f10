#include "mainunit/connectcommand.h"

#include "conversion/conversion.h"
#include "platform/files.h"

namespace cvr30 {

FetchOutcome FetchConfigFile(Desktop& desktop, TftpClient& client, const std::string& folder,
                             const std::function<void(const std::string&)>& logReason) {
    const std::string address = desktop.InputBox(AddressCaption, AddressPrompt, SkipAddress);
    if (address == SkipAddress) {
        return FetchOutcome::Skipped;
    }
    return FetchFromDevice(
        address, folder, client, [&desktop](const std::string& text) { desktop.ShowMessage(text); },
        logReason);
}

std::optional<ConnectedFile> RunConnectCommand(
    bool connectAllowed, const std::string& folder, Desktop& desktop, TftpClient& client,
    const std::function<void(const std::string&)>& logReason) {
    if (!connectAllowed) {
        desktop.ShowInformation(ConnectNotAvailableText);
        return std::nullopt;
    }
    const FetchOutcome outcome = FetchConfigFile(desktop, client, folder, logReason);
    if (outcome == FetchOutcome::Failed || outcome == FetchOutcome::Abandoned) {
        return std::nullopt;
    }
    return ConnectedFile{JoinPath(folder, ConfigFileName), outcome == FetchOutcome::Fetched};
}

}  // namespace cvr30
