#include "devicefetch/fetch.h"

#include <string_view>

#include "conversion/configfile.h"
#include "platform/files.h"

namespace cvr30 {

namespace {

/// The prefix of the private folders that downloads are made in: hidden, so that a file
/// dialog showing the fetch's folder does not show them.
constexpr const char* DownloadFolderPrefix = ".cfgtxtfile-download-";

/// True when the regular file name of folder holds a line with PhonebookEndKey that is ended by
/// a line feed: the phonebook arrived whole. The first line feed after the key ends the key's
/// line, so it is enough that any line feed follows the key's first occurrence.
bool HoldsPhonebookEnd(const PrivateFolder& folder, const std::string& name) {
    constexpr std::size_t Overlap = PhonebookEndKey.size() - 1;
    bool keySeen = false;
    bool found = false;
    std::string carry;  // the last bytes before this block, for a key that a block's edge cuts
    const bool read = folder.Read(name, [&](std::string_view block) {
        if (found) {
            return;
        }
        std::size_t after = 0;  // where in this block the line feed may stand
        if (!keySeen) {
            const std::string edge = carry + std::string(block.substr(0, Overlap));
            if (const std::size_t at = edge.find(PhonebookEndKey); at != std::string::npos) {
                keySeen = true;
                after = at + PhonebookEndKey.size() - carry.size();
            } else if (const std::size_t in = block.find(PhonebookEndKey); in != block.npos) {
                keySeen = true;
                after = in + PhonebookEndKey.size();
            }
            carry = block.size() >= Overlap ? std::string(block.substr(block.size() - Overlap))
                                            : (carry + std::string(block));
            if (carry.size() > Overlap) {
                carry.erase(0, carry.size() - Overlap);
            }
        }
        found = keySeen && block.find('\n', after) != block.npos;
    });
    return read && found;
}

}  // namespace

FetchOutcome FetchFromDevice(const std::string& address, const std::string& folder,
                             TftpClient& client,
                             const std::function<void(const std::string&)>& showMessage,
                             const std::function<void(const std::string&)>& logReason) {
    PrivateFolder download;  // where the client writes; removed on every way out
    ClientRun run;           // not started
    if (!folder.empty() && (address.empty() || address[0] != '-')) {
        if (download.Make(folder, DownloadFolderPrefix)) {
            run = client.Run({address, ConfigFileName, ConfigFileName, download.WorkPath()});
        } else {
            const std::string current = folder == "." ? CurrentDirectory() : folder;
            const std::string reason = "Cannot write into " +
                                       (current.empty() ? std::string(".") : current) + ": " +
                                       SystemErrorText(download.Error());
            (logReason ? logReason : showMessage)(reason);
        }
    }
    switch (run.end) {
        case ClientRun::End::Abandoned:
            return FetchOutcome::Abandoned;
        case ClientRun::End::Exited:
            // The result is judged through the folder that the client wrote it in, which nobody
            // else can reach, and moved out in one step; that is refused when "cfgtxtfile" is a
            // folder.
            if (run.exitCode == 0 && HoldsPhonebookEnd(download, ConfigFileName) &&
                download.MoveOut(ConfigFileName, ConfigFileName)) {
                return FetchOutcome::Fetched;
            }
            break;
        case ClientRun::End::NotStarted:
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
