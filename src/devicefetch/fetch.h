// Fetching "cfgtxtfile" from the device: the client writes into a private folder of its own
// inside the folder that the fetch starts in, and only a whole file that the client reports as
// done replaces the "cfgtxtfile" of that folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devicefetch/tftpclient.h"
#include "platform/files.h"

namespace cvr30 {

/// Shown when the client cannot be started and nothing says why.
inline constexpr const char* ProblemAbortedText = "Problem. Aborted.";
/// Shown when a transfer was tried and no file arrived.
inline constexpr const char* NotCopiedText =
    "The connection to your Corvindex failed. The file was not copied.";

enum class FetchOutcome {
    Skipped,    ///< the user asked for no fetch
    Fetched,    ///< a fresh "cfgtxtfile" lies in the fetch's folder
    Failed,     ///< nothing arrived; the messages have been shown and "cfgtxtfile" is as it was
    Abandoned,  ///< the wait for the client was given up (the window closed, a stop signal)
};

/// How a fetch ended, and the file it brought.
struct FetchResult {
    FetchOutcome outcome = FetchOutcome::Failed;
    /// After Fetched: the fetched file, open at its start, as it was checked. The conversion
    /// reads it through this object, so that whatever is put at the name "cfgtxtfile" after the
    /// check is not what is converted.
    std::unique_ptr<FileInput> file;
};

/// Fetches "cfgtxtfile" from the device at address into folder: the current directory when the
/// fetch starts, by its absolute path where the current directory may move during the wait (an
/// Open from the window), or "." where it never does. Everything happens in that folder.
///
/// The client gets the address as one argument; an address that it would read as an option
/// (one beginning with "-") is refused as a failed start, and so is an empty folder. The client
/// writes into a new private folder (PrivateFolder) inside folder, which nobody else can enter,
/// so that nobody can put a link at the name it writes or swap its file; a folder that cannot
/// take it is a failed start too.
/// Each failure shows one message, its reason first, and gives each reason to logReason first
/// (the window's log; where it is empty, showMessage says the reasons). A failed start shows
/// its reason alone: why the folder cannot take the download ("Cannot write into DIR:
/// Permission denied"), the client's advice ("The TFTP client tftp was not found. Install it
/// ..."), or ProblemAbortedText where nothing says why. A transfer that was tried and brought
/// no whole file gives what the client said, then shows NotCopiedText.
/// A transfer counts only when the client exited with status 0 and its file, opened once where
/// it was written without following a link (PrivateFolder::OpenFile), holds the phonebook's end
/// line (a line with @End="phonebook") with its line feed: a client may report success for a
/// copy that a full disk cut short. Only then is it moved out in one step to "cfgtxtfile" of
/// folder, so that an existing "cfgtxtfile" is touched only by a good transfer, and handed back
/// open. The private folder is removed in every case, also when the wait is given up (the waiter
/// then has ended the client).
FetchResult FetchFromDevice(const std::string& address, const std::string& folder,
                            TftpClient& client,
                            const std::function<void(const std::string&)>& showMessage,
                            const std::function<void(const std::string&)>& logReason = {});

}  // namespace cvr30
