#include "connect.h"

namespace cvr30 {

FetchOutcome FetchConfigFile(Desktop& desktop, TftpClient& client) {
    const std::string address = desktop.InputBox(AddressCaption, AddressPrompt, SkipAddress);
    if (address == SkipAddress) {
        return FetchOutcome::Skipped;
    }
    return FetchFromDevice(address, client,
                           [&desktop](const std::string& text) { desktop.ShowMessage(text); });
}

void RunConnectCommand(const ConnectCommandParts& parts) {
    if (!parts.state.ConnectAllowed) {
        parts.desktop.ShowInformation(ConnectNotAvailableText);
        return;
    }
    const FetchOutcome outcome = FetchConfigFile(parts.desktop, parts.client);
    if (outcome == FetchOutcome::Failed || outcome == FetchOutcome::Abandoned) {
        return;
    }
    parts.state.InputFileName = ConfigFileName;
    parts.processRequested = true;
    ConvertConfigFile(parts.state.InputFileName, parts.state.StartDir, parts.view);
}

}  // namespace cvr30
