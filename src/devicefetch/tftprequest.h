// One read request to the TFTP client, and the two ways of handing it to a client program: the
// parameter text of "tftp.exe" and the argument list of tftp-hpa's "tftp". Both are built from
// the same request by the code here, so that they always ask for the same transfer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace cvr30 {

/// Fetch remoteName from the device at address, in binary (octet) mode, into the file localName
/// of folder, where the client works.
struct TftpRequest {
    std::string address;  ///< exactly as the user typed it: neither trimmed nor checked
    std::string remoteName;
    std::string localName;  ///< a name in folder
    std::string folder;     ///< an absolute path; empty: the current directory
    /// A name in folder for a new file that takes what the client says (its output and its
    /// errors); empty: the client says it on standard error.
    std::string messagesName;
};

/// The Windows client and the text of its parameters.
struct WindowsLaunch {
    std::string file;        ///< "tftp.exe"
    std::string parameters;  ///< " -i ADDRESS get REMOTE LOCAL"
};

/// The Windows form of the request: " -i ", the address, " get ", the remote name, a blank and
/// the local name. An address that is empty or holds white space or double quotes is quoted by
/// the rules of the Windows C run-time, so that it stays one argument whatever it holds.
WindowsLaunch RenderForWindows(const TftpRequest& request);

/// The argument list of tftp-hpa, program name first:
///   tftp -m binary ADDRESS [PORT] -c get REMOTE LOCAL
/// The address is always one element of the list. The port is given only to reach a service
/// that does not listen on the TFTP port (a test server); it is a separate element built from
/// the number, never from typed text.
std::vector<std::string> RenderForTftpHpa(const TftpRequest& request,
                                          std::optional<int> port = std::nullopt);

}  // namespace cvr30
