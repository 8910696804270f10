// The Win32 branch of the console module.
#include "platform/win32.h"
// after windows.h, which they need
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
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

bool WriteText(std::FILE* stream, std::string_view text) {
    const auto console = Console(stream);
    if (!console) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    // The bytes would be read in the console's code page (the OEM one), which shows UTF-8 as
    // other characters. What the stream holds still goes first.
    std::fflush(stream);
    const std::wstring wide = win32::Widen(std::string(text));
    for (std::size_t done = 0; done < wide.size();) {
        std::size_t chunk = std::min<std::size_t>(wide.size() - done, 16384);
        if (done + chunk < wide.size() && IS_HIGH_SURROGATE(wide[done + chunk - 1])) {
            --chunk;  // a character of two UTF-16 units goes in one write
        }
        DWORD written = 0;
        if (!::WriteConsoleW(console->first, wide.data() + done, static_cast<DWORD>(chunk),
                             &written, nullptr) ||
            written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

bool TerminalDrawsProgress(std::FILE* stream) {
    // A console goes back to the start of the line at a carriage return, and ClearTerminalLine
    // blanks a line through its own calls: no escape sequence is needed.
    return Console(stream).has_value();
}

void ClearTerminalLine(std::FILE* stream) {
    const auto console = Console(stream);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!console || !::GetConsoleScreenBufferInfo(console->first, &info)) {
        WriteText(stream, "\r\033[K");
        std::fflush(stream);
        return;
    }
    std::fflush(stream);  // what the stream holds goes to the line before it is blanked
    const COORD start = {0, info.dwCursorPosition.Y};
    const auto width = static_cast<DWORD>(info.dwSize.X);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console->first, L' ', width, start, &done);
    ::FillConsoleOutputAttribute(console->first, info.wAttributes, width, start, &done);
    ::SetConsoleCursorPosition(console->first, start);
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
