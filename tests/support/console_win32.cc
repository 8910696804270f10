#include "support/console_win32.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include "platform/win32text.h"

namespace cvr30::test {

ConsoleBuffer::ConsoleBuffer() {
    ::FreeConsole();
    if (!::AllocConsole()) {
        return;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    buffer_ =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE output =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        return;
    }
    // Rows enough that nothing a test writes scrolls out of the buffer.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(buffer_, &info)) {
        ::SetConsoleScreenBufferSize(buffer_, {info.dwSize.X, 2000});
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(output), _O_WRONLY);
    stream_ = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
}

ConsoleBuffer::~ConsoleBuffer() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (buffer_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(buffer_);
    }
    ::FreeConsole();
}

std::wstring ConsoleBuffer::Row(int row) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer_, &info)) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(buffer_, text.data(), static_cast<DWORD>(text.size()),
                                  {0, static_cast<SHORT>(row)}, &read);
    text.resize(read);
    while (!text.empty() && text.back() == L' ') {
        text.pop_back();
    }
    return text;
}

std::wstring ConsoleBuffer::Screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer_, &info)) {
        return {};
    }
    std::wstring screen;
    for (int row = 0; row <= info.dwCursorPosition.Y; ++row) {
        screen += Row(row) + L"\n";
    }
    return screen;
}

int ConsoleBuffer::Width() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return ::GetConsoleScreenBufferInfo(buffer_, &info) ? info.dwSize.X : 0;
}

std::wstring ConsoleBuffer::RowsOf(const std::string& text) const {
    const auto width = static_cast<std::size_t>(Width());
    if (width == 0) {  // no console: no rows, rather than rows of nothing without end
        ADD_FAILURE() << "the console has no width";
        return {};
    }
    std::wstring rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::wstring line = win32::Widen(text.substr(start, end - start));
        for (std::size_t at = 0; at < line.size() || at == 0; at += width) {
            rows += line.substr(at, width) + L"\n";
        }
        start = end + 1;
    }
    return rows;
}

}  // namespace cvr30::test
