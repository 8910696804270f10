// The console module on Windows: text reaches a console as the characters it holds, whatever
// the console's code page, and a file as the bytes it holds; a line of the console is blanked
// through the console's own calls.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/win32text.h"
#include "support/console_win32.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using test::ConsoleBuffer;

const std::string MixedText =
    "M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac";  // Müller 日本 €
const std::wstring MixedCharacters = L"M\u00fcller \u65e5\u672c \u20ac";

TEST(ConsoleTest, ConsoleShowsTheCharactersWhateverItsCodePage) {
    ConsoleBuffer console;
    if (!console.Made()) {
        GTEST_SKIP() << "no console could be made here";
    }
    // The OEM code page of a Western system, which would show the bytes as "M├╝ller".
    const UINT codePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(850);
    std::fputs("Bytes ", console.Stream());  // what the stream held before goes first
    const bool written = WriteText(console.Stream(), MixedText + "\n");
    ::SetConsoleOutputCP(codePage);
    EXPECT_TRUE(written);
    EXPECT_EQ(console.Row(0), L"Bytes " + MixedCharacters);
}

// A line written over a longer one leaves nothing of it, and no escape sequence shows.
TEST(ConsoleTest, AClearedLineTakesNewTextFromItsStart) {
    ConsoleBuffer console;
    if (!console.Made()) {
        GTEST_SKIP() << "no console could be made here";
    }
    EXPECT_TRUE(TerminalDrawsProgress(console.Stream()));
    WriteText(console.Stream(), "first line\n");
    WriteText(console.Stream(), "a long line that is cleared [#####     ]  50%");
    std::fputs("held in the stream", console.Stream());  // reaches the line before it is cleared
    ClearTerminalLine(console.Stream());
    WriteText(console.Stream(), "short\n");
    ClearTerminalLine(console.Stream());  // an empty line stays empty
    WriteText(console.Stream(), "last");
    EXPECT_EQ(console.Screen(), L"first line\nshort\nlast\n");
}

/// Expects the console's screen to show the rows, and names the first character that differs
/// rather than the long texts.
void ExpectScreen(const ConsoleBuffer& console, const std::wstring& rows, const std::string& what) {
    const std::wstring screen = console.Screen();
    const auto differs = std::mismatch(screen.begin(), screen.end(), rows.begin(), rows.end());
    EXPECT_TRUE(screen == rows) << what << ": the screen differs from character "
                                << differs.first - screen.begin() << " of " << rows.size();
}

// Blocks of text on a console, each written as UTF-16: a character of two, three or four bytes
// at a block's edge, and a line longer than a block, show whole.
TEST(ConsoleTest, TextBlocksShowEveryCharacterWholeAtTheBlocksEdges) {
    const std::string edgeCharacters[] = {"\xc3\xbc", "\xe6\x97\xa5", "\xf0\x9f\x98\x80"};
    for (const std::string& character : edgeCharacters) {
        ConsoleBuffer console;
        if (!console.Made()) {
            GTEST_SKIP() << "no console could be made here";
        }
        // Lines of 64 bytes up to the edge, the character's first byte its last before it.
        std::string text;
        for (int i = 0; text.size() + 64 < TextBlocks::BlockSize; ++i) {
            text += "line " + std::to_string(i) + std::string(58 - std::to_string(i).size(), '.') +
                    "\n";
        }
        text += std::string(TextBlocks::BlockSize - 1 - text.size(), '-') + character + "\n";
        const std::string last = "after the edge " + MixedText + "\n";
        TextBlocks blocks(console.Stream());
        ASSERT_TRUE(blocks.Add(text));
        ASSERT_TRUE(blocks.Add(last));
        ASSERT_TRUE(blocks.Flush());
        ExpectScreen(console, console.RowsOf(text + last) + L"\n",
                     "a character of " + std::to_string(character.size()) + " bytes at the edge");
    }
    ConsoleBuffer console;
    // A line longer than a block, of characters of one to three bytes and no blank, which a
    // row read back would lose at its end.
    std::string line;
    while (line.size() < TextBlocks::BlockSize + 1000) {
        line += "0123456789-M\xc3\xbcller-\xe6\x97\xa5\xe6\x9c\xac-\xe2\x82\xac-";
    }
    line += "\n";
    TextBlocks blocks(console.Stream());
    ASSERT_TRUE(blocks.Add(line));
    ASSERT_TRUE(blocks.Flush());
    ExpectScreen(console, console.RowsOf(line) + L"\n", "a line longer than a block");
}

TEST(ConsoleTest, FileGetsTheBytes) {
    test::TempDir dir;
    const std::string path = dir / "out.txt";
    std::FILE* file = ::_wfopen(win32::Widen(path).c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(IsTerminal(file));
    EXPECT_FALSE(TerminalDrawsProgress(file));
    EXPECT_TRUE(WriteText(file, MixedText + "\n"));
    ClearTerminalLine(file);  // a stream that is no console gets a terminal's bytes
    std::fclose(file);
    EXPECT_EQ(test::ReadFile(path), MixedText + "\n\r\033[K");
}

}  // namespace
}  // namespace cvr30
