#include "conversion/logline.h"

#include <algorithm>

#include "conversion/configfile.h"

namespace cvr30 {

const std::string& LogText(std::string_view stored, bool hasPassword, std::string& logged) {
    std::string_view line = stored.substr(0, stored.find('\0'));
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
    }
    logged.assign(line);
    if (!hasPassword) {
        return logged;
    }
    for (std::size_t from = logged.find(PasswordKey); from != std::string::npos;
         from = logged.find(PasswordKey, from)) {
        const std::size_t valueStart = from + PasswordKey.size();
        const std::size_t valueEnd = std::min(logged.find('"', valueStart), logged.size());
        logged.replace(valueStart, valueEnd - valueStart, PasswordMask);
        from = valueStart + PasswordMask.size();
    }
    return logged;
}

}  // namespace cvr30
