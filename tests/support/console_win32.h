// A console of the test's own, as a person sees it: text written to it through a stdio stream
// or by a program started on it, read back row by row from its screen buffer. wine makes a
// working console only on an X display (the display tests give it one). Windows only.
#pragma once

#include "platform/win32.h"

#include <cstdio>
#include <string>

namespace cvr30::test {

class ConsoleBuffer {
public:
    /// Makes the console, in place of any that the program was started with.
    ConsoleBuffer();
    ~ConsoleBuffer();
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

    /// True when the console could be made (wine makes one only on an X display).
    bool Made() const { return stream_ != nullptr; }
    /// A stdio stream that writes to the console; nullptr when none could be made.
    std::FILE* Stream() const { return stream_; }
    /// The console's screen buffer, inheritable, for a program's standard streams.
    HANDLE Output() const { return buffer_; }

    /// The characters of a row of the buffer, without the blanks that fill it.
    std::wstring Row(int row) const;
    /// The rows from the first to the cursor's, each followed by a line feed.
    std::wstring Screen() const;
    /// The console's width in columns.
    int Width() const;
    /// The rows that UTF-8 text fills on the screen, as Screen() gives them: each of its lines
    /// split at the console's width.
    std::wstring RowsOf(const std::string& text) const;

private:
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
};

}  // namespace cvr30::test
