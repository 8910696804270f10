#include "devicefetch/fetch.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "conversion/configfile.h"
#include "platform/files.h"
#include "platform/ioerror.h"

namespace cvr30 {

namespace {

/// The prefix of the private folders that downloads are made in: hidden, so that a file
/// dialog showing the fetch's folder does not show them.
constexpr const char* DownloadFolderPrefix = ".cfgtxtfile-download-";
/// The file of the private folder that takes what the client says.
constexpr const char* MessagesName = "tftp-messages";
/// How much of what the client says is shown, and in how many lines at most.
constexpr std::size_t MostMessageBytes = 2048;
constexpr std::size_t MostMessageLines = 5;

/// The lines that the client wrote into the messages file of folder, each with its control
/// bytes turned into "?": a device's error message must not reach a terminal as a command.
std::vector<std::string> ClientMessages(const PrivateFolder& folder) {
    std::string said;
    // An ended client's last handle may still hold the file open for writing (Windows).
    folder.Read(
        MessagesName,
        [&said](std::string_view block) {
            said.append(
                block.substr(0, MostMessageBytes - std::min(said.size(), MostMessageBytes)));
        },
        true);
    std::vector<std::string> lines;
    std::string line;
    for (const char c : said + "\n") {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && lines.size() < MostMessageLines) {
                lines.push_back(line);
            }
            line.clear();
        } else {
            const auto code = static_cast<unsigned char>(c);
            line += code < 32 || code == 127 ? '?' : c;
        }
    }
    return lines;
}

bool SaysTimedOut(const std::vector<std::string>& said) {
    for (std::string line : said) {
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (line.find("timed out") != std::string::npos ||
            line.find("timeout") != std::string::npos) {
            return true;
        }
    }
    return false;
}

/// Why a transfer that ended did not bring a whole file, for the log: what the client said,
/// and for a time-out what to look at.
std::vector<std::string> TransferFailure(const std::string& address, int exitCode,
                                         const std::vector<std::string>& said) {
    std::vector<std::string> reasons;
    for (const std::string& line : said) {
        reasons.push_back("The TFTP client said: " + line);
    }
    if (SaysTimedOut(said)) {
        reasons.push_back("No answer from " + address +
                          " on UDP port 69 (TFTP): check the address, that the device is on and "
                          "its TFTP service is enabled, and that no firewall blocks UDP port 69.");
    } else if (said.empty() && exitCode != 0) {
        reasons.push_back("The TFTP client ended with status " + std::to_string(exitCode) + ".");
    } else if (said.empty()) {
        reasons.push_back("What arrived from " + address +
                          " is not a whole configuration file: it has no line with " +
                          std::string(PhonebookEndKey) + ".");
    }
    return reasons;
}

/// True when file holds a line with PhonebookEndKey that is ended by a line feed: the phonebook
/// arrived whole. The first line feed after the key ends the key's line, so it is enough that
/// any line feed follows the key's first occurrence. The file is read from its start again
/// afterwards.
bool HoldsPhonebookEnd(FileInput& file) {
    constexpr std::size_t Overlap = PhonebookEndKey.size() - 1;
    std::vector<char> buffer(64 * 1024);
    bool keySeen = false;
    std::string carry;  // the last bytes before this block, for a key that a block's edge cuts
    try {
        for (std::size_t got; (got = file.Read(buffer.data(), buffer.size())) > 0;) {
            const std::string_view block(buffer.data(), got);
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
            if (keySeen && block.find('\n', after) != block.npos) {
                file.Rewind();
                return true;
            }
        }
    } catch (const IoError&) {
        // A file that cannot be read whole did not arrive whole.
    }
    return false;
}

}  // namespace

FetchResult FetchFromDevice(const std::string& address, const std::string& folder,
                            TftpClient& client,
                            const std::function<void(const std::string&)>& showMessage,
                            const std::function<void(const std::string&)>& logReason) {
    const auto say = logReason ? logReason : showMessage;  // why, where the user reads it
    const std::string current = folder == "." ? CurrentDirectory() : folder;
    const std::string shownFolder = current.empty() ? std::string(".") : current;
    PrivateFolder download;  // where the client writes; removed on every way out
    ClientRun run;           // not started
    std::string notStarted;  // why not, where the client was not even tried
    if (!folder.empty() && (address.empty() || address[0] != '-')) {
        if (download.Make(folder, DownloadFolderPrefix)) {
            run = client.Run(
                {address, ConfigFileName, ConfigFileName, download.WorkPath(), MessagesName});
        } else {
            notStarted =
                "Cannot write into " + shownFolder + ": " + SystemErrorText(download.Error());
        }
    }
    switch (run.end) {
        case ClientRun::End::Abandoned:
            return {FetchOutcome::Abandoned, nullptr};
        case ClientRun::End::Exited: {
            // The result is opened once, through the folder that the client wrote it in, which
            // nobody else can reach; it is judged, moved out in one step (refused when
            // "cfgtxtfile" is a folder) and converted through what was opened.
            std::unique_ptr<FileInput> file =
                run.exitCode == 0 ? download.OpenFile(ConfigFileName) : nullptr;
            if (!file || !HoldsPhonebookEnd(*file)) {
                file.reset();
                const std::vector<std::string> reasons =
                    TransferFailure(address, run.exitCode, ClientMessages(download));
                download.Remove();  // before any box: a program ended meanwhile leaves nothing
                for (const std::string& reason : reasons) {
                    say(reason);
                }
            } else if (download.MoveOut(*file, ConfigFileName, ConfigFileName)) {
                return {FetchOutcome::Fetched, std::move(file)};
            } else {
                const int error = download.Error();
                file.reset();
                download.Remove();
                say("Cannot put the fetched file in place as " +
                    JoinPath(shownFolder, ConfigFileName) + ": " + SystemErrorText(error));
            }
            break;
        }
        case ClientRun::End::NotStarted: {
            download.Remove();
            // One message, the reason first; no transfer was tried, so none about the
            // connection.
            const std::string& reason = !notStarted.empty()   ? notStarted
                                        : !run.advice.empty() ? run.advice
                                                              : std::string(ProblemAbortedText);
            if (logReason) {
                logReason(reason);
            }
            showMessage(reason);
            return {FetchOutcome::Failed, nullptr};
        }
    }
    showMessage(NotCopiedText);
    return {FetchOutcome::Failed, nullptr};
}

}  // namespace cvr30
