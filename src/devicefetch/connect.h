// The Connect command: fetch "cfgtxtfile" from a CVR30 device with the TFTP client and convert
// it at once.
#pragma once

#include "conversion/conversion.h"
#include "fetch.h"
#include "mainunit/appstate.h"
#include "platform/desktop.h"

namespace cvr30 {

/// Shown instead of the fetch where the operating system is too new for it; a carriage return
/// stands between the lines.
inline constexpr const char* ConnectNotAvailableText =
    "This function only available in Windows XP or earlier.\r"
    "You will need to use the Quennaris Device Manager\r"
    "or TFTP to extract the CFGTXTFILE to this directory.";

inline constexpr const char* AddressCaption = "IP Address";
inline constexpr const char* AddressPrompt = "Enter the IP Address of your Corvindex CVR30 product";
/// The input box's default; an answer equal to it, byte for byte, asks for no fetch.
inline constexpr const char* SkipAddress = "0.0.0.0";

/// Asks for the device's address and fetches "cfgtxtfile" from it (FetchFromDevice), with the
/// messages in the desktop's plain message box. Cancel gives the skip address.
FetchOutcome FetchConfigFile(Desktop& desktop, TftpClient& client);

/// Everything the Connect command works with.
struct ConnectCommandParts {
    ApplicationState& state;
    bool& processRequested;  ///< the main form's flag, set when a file goes to the conversion
    Desktop& desktop;
    TftpClient& client;
    ConversionView& view;
};

/// The Connect command. Where the fetch is not allowed it only explains how to get the file.
/// Otherwise it runs FetchConfigFile; after a fetch that failed or was abandoned it ends there.
/// After a good fetch, or a skipped one (so that a file placed by hand can be converted), it
/// sets InputFileName to "cfgtxtfile" and converts that file of the current directory into
/// StartDir; the conversion does nothing when there is no such file. An error of the
/// conversion ends the command as an exception.
void RunConnectCommand(const ConnectCommandParts& parts);

}  // namespace cvr30
