#include "mainunit/settings.h"

namespace cvr30 {

namespace {

constexpr int LastVersionWithConnect = 5;

}  // namespace

void InitSettings(ApplicationState& state, Desktop& desktop) {
    state.ConnectAllowed = true;
    // The whole folder: a cut one would send the output files somewhere else.
    state.StartDir = desktop.CurrentDirectory();
    // Windows after XP ships the TFTP client as an optional feature: the command is offered
    // where it is installed.
    if (desktop.OsMajorVersion() > LastVersionWithConnect && !desktop.TftpClientInstalled()) {
        state.ConnectAllowed = false;
    }
    state.InputFileName.clear();
}

std::string ApplicationTitle(const std::string& executablePath) {
#ifdef _WIN32
    const char* const separators = "\\/";
#else
    const char* const separators = "/";
#endif
    std::string title = executablePath.substr(executablePath.find_last_of(separators) + 1);
    title = title.substr(0, title.find('.'));
    // ASCII letters only, whatever the locale says about other bytes.
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') {
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
        }
    }
    return title;
}

}  // namespace cvr30
