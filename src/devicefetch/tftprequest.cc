#include "devicefetch/tftprequest.h"

namespace cvr30 {

std::string QuoteWindowsArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    // Backslashes are literal except in front of a double quote, where each must be doubled
    // and the quote itself escaped; the closing quote counts as such a quote.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

WindowsLaunch RenderForWindows(const TftpRequest& request) {
    return {"tftp.exe", " -i " + QuoteWindowsArgument(request.address) + " get " +
                            request.remoteName + " " + request.localName};
}

std::vector<std::string> RenderForTftpHpa(const TftpRequest& request, std::optional<int> port) {
    std::vector<std::string> arguments = {"tftp", "-m", "binary", request.address};
    if (port) {
        arguments.push_back(std::to_string(*port));
    }
    arguments.insert(arguments.end(), {"-c", "get", request.remoteName, request.localName});
    return arguments;
}

}  // namespace cvr30
