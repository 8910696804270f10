// The window's Connect command: asks for the device's address and fetches "cfgtxtfile" from it
// with the TFTP client (devicefetch/fetch.h). The window's commands then convert what it hands
// back, as they do for a file opened from disk.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devicefetch/fetch.h"
#include "devicefetch/hostlookup.h"
#include "platform/desktop.h"

namespace cvr30 {

/// Shown instead of the fetch where the system's TFTP client is missing (Windows after XP, where
/// it is an optional feature that is off); a carriage return stands between the lines.
inline constexpr const char* ConnectNotAvailableText =
    "This function needs the TFTP Client of Windows (Turn Windows features on or off).\r"
    "You will need to use the Quennaris Device Manager\r"
    "or TFTP to extract the CFGTXTFILE to this directory.";

inline constexpr const char* AddressCaption = "IP Address";
inline constexpr const char* AddressPrompt = "Enter the IP Address of your Corvindex CVR30 product";
/// The input box's default; an answer equal to it, byte for byte, asks for no fetch.
inline constexpr const char* SkipAddress = "0.0.0.0";

/// Asks for the device's address and fetches "cfgtxtfile" from it into folder
/// (FetchFromDevice), with the messages in the desktop's plain message box and the reason of
/// each failure also given to logReason (the window's log), before its box. Cancel gives the
/// skip address. Any other answer is checked first (CheckDeviceAddress, which trims the blanks
/// around it): one that is no device's address starts no client and fails with its one box. A
/// host name is looked up with lookUp (empty: on this thread); a lookup given up starts no client
/// either, shows nothing and is Abandoned.
FetchResult FetchConfigFile(Desktop& desktop, TftpClient& client, const std::string& folder,
                            const std::function<void(const std::string&)>& logReason = {},
                            const HostLookup& lookUp = {});

/// What the Connect command hands to the conversion.
struct ConnectedFile {
    std::string path;      ///< the "cfgtxtfile" of the fetch's folder
    bool fetched = false;  ///< this fetch brought it (false: the fetch was skipped)
    /// When fetched: the file as the fetch checked it, open; the conversion reads it through
    /// this object, not by its name.
    std::unique_ptr<FileInput> file;
};

/// The Connect command. Where the fetch is not allowed it only explains how to get the file (in
/// its box, and to logReason first) and hands back nothing. Otherwise it runs FetchConfigFile into
/// folder (the window's start-up folder, beside the outputs, wherever an Open has left the current
/// directory), the reason of each failure going to logReason and a host name looked up with
/// lookUp; after a fetch that failed or was abandoned it hands back nothing. After a good fetch, or
/// a skipped one (so that a file placed there by hand can be converted), it hands back that
/// folder's "cfgtxtfile"; the conversion does nothing when there is no such file.
std::optional<ConnectedFile> RunConnectCommand(
    bool connectAllowed, const std::string& folder, Desktop& desktop, TftpClient& client,
    const std::function<void(const std::string&)>& logReason = {}, const HostLookup& lookUp = {});

}  // namespace cvr30
