#include "mainunit/helptext.h"

#include <initializer_list>

namespace cvr30 {

namespace {

std::string JoinLines(std::initializer_list<std::string> lines) {
    std::string text;
    // A flag, not a test for empty text, decides on the separator: {"", "a"} gives "\ra", whereas
    // testing text for emptiness would drop the blank first line.
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) {
            text += '\r';
        }
        text += line;
        first = false;
    }
    return text;
}

// What the Connect command needs on the system the window runs on.
#ifdef _WIN32
constexpr const char* ConnectNote =
    "        2: \"Connect To Corvindex\" needs the TFTP Client of Windows "
    "(Turn Windows features on or off).";
#else
// Both branches define the same name, so the list in HelpText needs no condition of its own.
constexpr const char* ConnectNote =
    "        2: \"Connect To Corvindex\" needs the tftp client (package tftp-hpa) installed.";
#endif

}  // namespace

std::string HelpText(const std::string& startDir) {
    return JoinLines({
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
        "  Choose \"Connect To Corvindex\"",
        "        - this will connect to your CVr30 product to obtain a copy of the file.",
        "",
        "",
        "",
        "  NOTES:",
        "",
        "        1: The converted files will be created in the directory this tool was started "
        "from: " +
            startDir,
        ConnectNote,
        "        3: Entries that need a look before the import are listed in the Findings tab "
        "and at the end of the log",
        "        4: Questions? go to https://support.corvindex.example/login ",
        // The files hold every account's password: they are never to be sent as they are.
        "        5: Upload your config file (cfgtxtfile) along with your output files to your "
        "case, after removing the passwords from them ",
    });
}

}  // namespace cvr30
