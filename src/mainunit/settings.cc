#include "settings.h"

#include <initializer_list>

namespace cvr30 {

namespace {

constexpr int LastVersionWithConnect = 5;

std::string JoinLines(std::initializer_list<const char*> lines) {
    std::string text;
    bool first = true;
    for (const char* line : lines) {
        if (!first) {
            text += '\r';
        }
        text += line;
        first = false;
    }
    return text;
}

}  // namespace

const std::string& HelpText() {
    static const std::string text = JoinLines({
        "  Corvindex CVr30 Configuration Converter Tool.",
        "",
        "        This time saving tool is designed to convert an existing configuration",
        "        file from a CVr30 product into a file that can be used for import into ",
        "        a CVr50 product ",
        "",
        "",
        "  Choose \"Open Local File\" ",
        "        - this will convert a configuration file already present on your computer",
        "",
        "  Choose \"Connect To Corvindex\" (XP only)",
        "        - this will connect to your CVr30 product to obtain a copy of the file.",
        "",
        "",
        "",
        "  NOTES:",
        "",
        "        1: The converted file will be created in the same directory as this program",
        "        2: \"Connect To Corvindex\" only works under Windows XP or earlier.",
        "        3: See app-notes doc for details on Vista or Windows 7",
        "        4: Questions? go to https://support.corvindex.example/login ",
        "        5: Upload your config file (cfgtxtfile) along with your output files to your "
        "case ",
    });
    return text;
}

void InitSettings(ApplicationState& state, Desktop& desktop) {
    state.ConnectAllowed = true;
    // The whole folder: a cut one would send the output files somewhere else.
    state.StartDir = desktop.CurrentDirectory();
    if (desktop.OsMajorVersion() > LastVersionWithConnect) {
        state.ConnectAllowed = false;
    }
    state.InputFileName.clear();
}

std::string ApplicationTitle(const std::string& executablePath) {
    std::string title = executablePath.substr(executablePath.rfind('/') + 1);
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
