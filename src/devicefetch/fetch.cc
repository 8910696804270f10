#include "devicefetch/fetch.h"

#include <optional>

#include "conversion/conversion.h"
#include "platform/files.h"

namespace cvr30 {

namespace {

void Discard(const std::optional<std::string>& path) {
    if (path) {
        RemoveFile(*path);
    }
}

}  // namespace

FetchOutcome FetchFromDevice(const std::string& address, TftpClient& client,
                             const std::function<void(const std::string&)>& showMessage) {
    std::optional<std::string> download;
    ClientRun run;  // not started
    if (address.empty() || address[0] != '-') {
        download = CreateUniqueFile(std::string(ConfigFileName) + ".");
        if (download) {
            run = client.Run({address, ConfigFileName, *download});
        }
    }
    switch (run.end) {
        case ClientRun::End::Abandoned:
            Discard(download);
            return FetchOutcome::Abandoned;
        case ClientRun::End::Exited:
            if (run.exitCode == 0 && RegularFileSize(*download).value_or(0) > 0 &&
                // In one step; refused when "cfgtxtfile" is a folder.
                RenameFile(*download, ConfigFileName)) {
                return FetchOutcome::Fetched;
            }
            Discard(download);
            break;
        case ClientRun::End::NotStarted:
            Discard(download);
            showMessage(ProblemAbortedText);
            break;
    }
    showMessage(NotCopiedText);
    return FetchOutcome::Failed;
}

}  // namespace cvr30
