/*
 * Builds the command for either client from one TftpRequest, keeping the address a single
 * argument.
 */
#include "devicefetch/tftprequest.h"

namespace cvr30 {

WindowsLaunch RenderForWindows(const TftpRequest& request) {
    // Only the address is quoted, so the two names must hold no blanks.
    return {"tftp.exe", " -i " + QuoteWindowsArgument(request.address) + " get " +
                            request.remoteName + " " + request.localName};
}

std::vector<std::string> RenderForTftpHpa(const TftpRequest& request, std::optional<int> port) {
    std::vector<std::string> arguments = {"tftp", "-m", "binary", request.address};
    if (port) {
        arguments.push_back(std::to_string(*port));
    }
    // The client takes what follows -c as its command, so the port must stand before it.
    arguments.insert(arguments.end(), {"-c", "get", request.remoteName, request.localName});
    return arguments;
}

}  // namespace cvr30
