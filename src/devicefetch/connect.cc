#include "devicefetch/connect.h"

#include "conversion/conversion.h"

namespace cvr30 {

FetchOutcome FetchConfigFile(Desktop& desktop, TftpClient& client) {
    const std::string address = desktop.InputBox(AddressCaption, AddressPrompt, SkipAddress);
    if (address == SkipAddress) {
        return FetchOutcome::Skipped;
    }
    return FetchFromDevice(address, client,
                           [&desktop](const std::string& text) { desktop.ShowMessage(text); });
}

std::optional<std::string> RunConnectCommand(bool connectAllowed, Desktop& desktop,
                                             TftpClient& client) {
    if (!connectAllowed) {
        desktop.ShowInformation(ConnectNotAvailableText);
        return std::nullopt;
    }
    const FetchOutcome outcome = FetchConfigFile(desktop, client);
    if (outcome == FetchOutcome::Failed || outcome == FetchOutcome::Abandoned) {
        return std::nullopt;
    }
    return std::string(ConfigFileName);
}

}  // namespace cvr30
