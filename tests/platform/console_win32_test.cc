// The console module on Windows: text reaches a console as the characters it holds, whatever
// the console's code page, and a file as the bytes it holds.
#include <gtest/gtest.h>

#include "platform/win32.h"
// after windows.h, which they need
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/win32text.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

/// The screen of a console of this process's own, open as a stdio stream.
class ConsoleBuffer {
public:
    ConsoleBuffer() {
        // A console of the test's own, whatever this program was started with.
        ::FreeConsole();
        if (!::AllocConsole()) {
            return;
        }
        buffer_ =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const HANDLE output =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (buffer_ == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
            return;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(output), _O_WRONLY);
        stream_ = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    }
    ~ConsoleBuffer() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
        if (buffer_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(buffer_);
        }
        ::FreeConsole();
    }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

    std::FILE* Stream() const { return stream_; }

    /// The characters of the buffer's first row, without the blanks that fill it.
    std::wstring FirstRow() const {
        std::wstring row(80, L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(buffer_, row.data(), static_cast<DWORD>(row.size()), {0, 0},
                                      &read);
        row.resize(read);
        while (!row.empty() && row.back() == L' ') {
            row.pop_back();
        }
        return row;
    }

private:
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
};

const std::string MixedText =
    "M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac";  // Müller 日本 €
const std::wstring MixedCharacters = L"M\u00fcller \u65e5\u672c \u20ac";

TEST(ConsoleTest, ConsoleShowsTheCharactersWhateverItsCodePage) {
    ConsoleBuffer console;
    if (console.Stream() == nullptr || !IsTerminal(console.Stream())) {
        // wine makes a working console only on an X display (the test script gives it one).
        GTEST_SKIP() << "no console could be made here";
    }
    ASSERT_TRUE(IsTerminal(console.Stream()));
    // The OEM code page of a Western system, which would show the bytes as "M├╝ller".
    const UINT codePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(850);
    std::fputs("Bytes ", console.Stream());  // what the stream held before goes first
    const bool written = WriteText(console.Stream(), MixedText + "\n");
    ::SetConsoleOutputCP(codePage);
    EXPECT_TRUE(written);
    EXPECT_EQ(console.FirstRow(), L"Bytes " + MixedCharacters);
}

TEST(ConsoleTest, FileGetsTheBytes) {
    test::TempDir dir;
    const std::string path = dir / "out.txt";
    std::FILE* file = ::_wfopen(win32::Widen(path).c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(IsTerminal(file));
    EXPECT_TRUE(WriteText(file, MixedText + "\n"));
    std::fclose(file);
    EXPECT_EQ(test::ReadFile(path), MixedText + "\n");
}

}  // namespace
}  // namespace cvr30
