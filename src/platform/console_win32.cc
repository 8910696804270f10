// The Win32 branch of the console module.
#include "platform/win32.h"
// after windows.h, which they need
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <optional>
#include <utility>

#include "platform/console.h"
#include "platform/win32text.h"

namespace cvr30 {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(win32::Narrow(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

void WriteStandardStreamsAsBytes() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

namespace {

/// The console behind stream and its mode; nothing when stream is no console. _isatty would be
/// true for any character device, NUL included.
std::optional<std::pair<HANDLE, DWORD>> Console(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return std::nullopt;
    }
    return std::make_pair(handle, mode);
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
    return Console(stream).has_value();
}

bool TerminalDrawsProgress(std::FILE* stream) {
    const auto console = Console(stream);
    if (!console) {
        return false;
    }
    const auto [handle, mode] = *console;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int TerminalColumns(std::FILE* stream) {
    const auto console = Console(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!console || !::GetConsoleScreenBufferInfo(console->first, &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void WatchTerminalSize() {
    // Nothing to install: the bar asks the console for its width at each redraw.
}

bool TerminalResized() {
    return false;
}

bool TerminalShowsUtf8() {
    return true;  // a console is written in UTF-16 and shows every character
}

}  // namespace cvr30
