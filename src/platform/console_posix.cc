// The POSIX branch of the console module.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

bool TerminalDrawsProgress(std::FILE* stream) {
    const char* term = std::getenv("TERM");
    return IsTerminal(stream) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace cvr30
