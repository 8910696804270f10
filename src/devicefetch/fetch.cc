#include "devicefetch/fetch.h"

#include <optional>
#include <string_view>

#include "conversion/conversion.h"
#include "platform/files.h"

namespace cvr30 {

namespace {

constexpr std::string_view PhonebookEnd = "@End=\"phonebook\"";

void Discard(const std::optional<std::string>& path) {
    if (path) {
        RemoveFile(*path);
    }
}

/// True when the regular file at path holds a line with PhonebookEnd that is ended by a line
/// feed: the phonebook arrived whole.
bool HoldsPhonebookEnd(const std::string& path) {
    constexpr std::size_t Overlap = PhonebookEnd.size() - 1;
    bool found = false;
    bool inLine = false;  // the current line holds PhonebookEnd
    std::string tail;     // the last bytes of the current line from earlier blocks, if any
    const bool read = ReadRegularFile(path, [&](std::string_view block) {
        while (!found && !block.empty()) {
            const std::size_t lineFeed = block.find('\n');
            const std::string_view part = block.substr(0, lineFeed);
            if (!inLine) {
                inLine = part.find(PhonebookEnd) != std::string_view::npos;
                if (!inLine && !tail.empty()) {
                    // The end line's text may start in the block before.
                    const std::string joined = tail + std::string(part.substr(0, Overlap));
                    inLine = joined.find(PhonebookEnd) != std::string::npos;
                }
            }
            if (lineFeed == std::string_view::npos) {
                tail += part;
                if (tail.size() > Overlap) {
                    tail.erase(0, tail.size() - Overlap);
                }
                return;
            }
            found = inLine;
            inLine = false;
            tail.clear();
            block.remove_prefix(lineFeed + 1);
        }
    });
    return read && found;
}

}  // namespace

FetchOutcome FetchFromDevice(const std::string& address, const std::string& folder,
                             TftpClient& client,
                             const std::function<void(const std::string&)>& showMessage) {
    std::optional<std::string> download;  // the temporary file, by its path in folder
    ClientRun run;                        // not started
    if (!folder.empty() && (address.empty() || address[0] != '-')) {
        const std::string inFolder = JoinPath(folder, "");
        download = CreateUniqueFile(inFolder + ConfigFileName + ".");
        if (download) {
            run = client.Run({address, ConfigFileName, download->substr(inFolder.size()), folder});
        }
    }
    switch (run.end) {
        case ClientRun::End::Abandoned:
            Discard(download);
            return FetchOutcome::Abandoned;
        case ClientRun::End::Exited:
            if (run.exitCode == 0 && HoldsPhonebookEnd(*download) &&
                // In one step; refused when "cfgtxtfile" is a folder.
                RenameFile(*download, JoinPath(folder, ConfigFileName))) {
                return FetchOutcome::Fetched;
            }
            Discard(download);
            break;
        case ClientRun::End::NotStarted:
            Discard(download);
            showMessage(ProblemAbortedText);
            if (!run.advice.empty()) {
                showMessage(run.advice);
            }
            break;
    }
    showMessage(NotCopiedText);
    return FetchOutcome::Failed;
}

}  // namespace cvr30
