// The POSIX branch of the console module.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"

namespace cvr30 {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void WriteStandardStreamsAsBytes() {
    // Nothing to do: POSIX streams never translate line ends.
}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool TerminalDrawsProgress(std::FILE* stream) {
    const char* term = std::getenv("TERM");
    return IsTerminal(stream) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void ClearTerminalLine(std::FILE* stream) {
    std::fputs("\r\033[K", stream);
    std::fflush(stream);
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    return ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

namespace {

volatile std::sig_atomic_t resized = 0;

extern "C" void NoteResize(int) {
    resized = 1;
}

}  // namespace

void WatchTerminalSize() {
    struct sigaction action {};
    action.sa_handler = NoteResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a write to the terminal goes on
    ::sigaction(SIGWINCH, &action, nullptr);
}

bool TerminalResized() {
    if (resized == 0) {
        return false;
    }
    resized = 0;
    return true;
}

bool TerminalShowsUtf8() {
    // The first of these that is set names the locale of the character type, as setlocale reads
    // them; its character set follows the dot: "de_DE.UTF-8", "en_US.utf8".
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string charset(value);
        charset = charset.substr(charset.find('.') == std::string::npos ? charset.size()
                                                                        : charset.find('.') + 1);
        charset = charset.substr(0, charset.find('@'));
        for (char& c : charset) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return charset == "utf-8" || charset == "utf8";
    }
    return false;
}

}  // namespace cvr30
