// Fetching "cfgtxtfile" from the device: the client writes into a temporary file of the current
// directory, and only a transfer that the client reports as done and that brought data replaces
// the local "cfgtxtfile".
#pragma once

#include <functional>
#include <string>

#include "devicefetch/tftpclient.h"

namespace cvr30 {

/// Shown when the client cannot be started.
inline constexpr const char* ProblemAbortedText = "Problem. Aborted.";
/// Shown when no file arrived.
inline constexpr const char* NotCopiedText =
    "The connection to your Corvindex failed. The file was not copied.";

enum class FetchOutcome {
    Skipped,    ///< the user asked for no fetch
    Fetched,    ///< a fresh "cfgtxtfile" lies in the current directory
    Failed,     ///< nothing arrived; the messages have been shown and "cfgtxtfile" is as it was
    Abandoned,  ///< the application was told to quit while the client ran
};

/// Fetches "cfgtxtfile" from the device at address into the current directory.
///
/// The client gets the address as one argument; an address that it would read as an option
/// (one beginning with "-") is refused as a failed start. A failed start shows
/// ProblemAbortedText; a failed start or a failed transfer (the client exited with a status
/// other than 0, or left no data) shows NotCopiedText. The temporary file is removed in every
/// case but success, so that an existing "cfgtxtfile" is touched only by a good transfer.
FetchOutcome FetchFromDevice(const std::string& address, TftpClient& client,
                             const std::function<void(const std::string&)>& showMessage);

}  // namespace cvr30
