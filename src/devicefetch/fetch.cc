#include "fetch.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "conversion/conversion.h"
#include "platform/posix/process.h"

namespace cvr30 {

namespace {

bool HoldsData(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) &&
           std::filesystem::file_size(path, error) > 0 && !error;
}

/// Moves the fetched file into place in one step; false when the system refuses (for example
/// when "cfgtxtfile" is a folder).
bool ReplaceConfigFile(const std::string& fetched) {
    std::error_code error;
    std::filesystem::rename(fetched, ConfigFileName, error);
    return !error;
}

void Discard(const std::optional<std::string>& path) {
    if (path) {
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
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
            if (run.exitCode == 0 && HoldsData(*download) && ReplaceConfigFile(*download)) {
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
