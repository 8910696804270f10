#include "conversion/logline.h"

#include <algorithm>

#include "conversion/configfile.h"

namespace cvr30 {

const std::string& LogLine(std::string_view stored, std::string& logged) {
    logged.clear();
    std::size_t copied = 0;  // stored is in logged up to here, masked
    for (std::size_t key = stored.find(PasswordKey); key != std::string_view::npos;
         key = stored.find(PasswordKey, copied)) {
        const std::size_t valueStart = key + PasswordKey.size();
        const std::size_t quote = stored.find('"', valueStart);
        logged.append(stored.substr(copied, valueStart - copied));
        logged.append(PasswordMask);
        copied = quote == std::string_view::npos ? stored.size() : quote;
    }
    logged.append(stored.substr(copied));
    // Shown up to the first NUL byte, without the line end.
    logged.resize(std::min(logged.size(), logged.find('\0')));
    if (!logged.empty() && logged.back() == '\n') {
        logged.pop_back();
        if (!logged.empty() && logged.back() == '\r') {
            logged.pop_back();
        }
    }
    return logged;
}

}  // namespace cvr30
