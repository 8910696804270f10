/*
 * Checks the exact bytes that ConsoleView and WriteFindings put out, without a real terminal. The
 * view tests hand the view captured streams, drive it by setting the maximum, stepping and
 * logging, and read the capture only after an inner scope has destroyed the view, so that held
 * lines and the bar's line end are in it. VisibleText is checked by tables of input and shown
 * text. WriteFindings gets a callback that collects its blocks, so both the joined text and the
 * way it is divided can be compared.
 */
#include "cli/consoleview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/testutil.h"

using namespace std::string_literals;

namespace cvr30 {
namespace {

TEST(ConsoleViewTest, DrawsItsProgressBarOnlyWhenAskedTo) {
    const test::CapturedStream captured;
    std::FILE* err = captured.stream();
    {
        ConsoleView view(false, stdout, err, true);
        view.SetStatusCaption("CV310");
        view.SetProgressMax(4);
        for (int i = 0; i < 4; ++i) {
            view.StepProgress();
        }
        view.Finish(false);
        // A silent view on the same stream as the finished one: its single step of two would draw
        // 50%, which the last check looks for after the first view's 100%.
        ConsoleView quiet(false, stdout, err, false);
        quiet.SetProgressMax(2);
        quiet.StepProgress();
    }
    const std::string drawn = captured.Text();
    // One step of four is 25%.
    EXPECT_NE(drawn.find(" 25%"), std::string::npos);
    EXPECT_NE(drawn.find("\rCV310 [" + std::string(40, '#') + "] 100%"), std::string::npos);
    EXPECT_EQ(drawn.back(), '\n');
    EXPECT_EQ(drawn.find(" 50%", drawn.find("100%")), std::string::npos);
}

TEST(ConsoleViewTest, ALogLineOnTheBarsTerminalClearsTheBarAndRedrawsIt) {
    const test::CapturedStream capturedOut;
    const test::CapturedStream capturedErr;
    std::FILE* out = capturedOut.stream();
    std::FILE* err = capturedErr.stream();
    {
        ConsoleView view(true, out, err, true, true);
        view.SetStatusCaption("CV310");
        view.SetProgressMax(2);
        view.AddLogLine("before the bar");  // no bar yet: nothing to clear
        view.StepProgress();
        view.AddLogLine("line");
    }
    const std::string outShown = capturedOut.Text();
    const std::string errShown = capturedErr.Text();
    EXPECT_EQ(outShown, "before the bar\nline\n");
    // One step of two fills 20 of the bar's 40 cells, and the figure is padded to the width of
    // 100%, hence two spaces before 50%.
    const std::string bar = "\rCV310 [" + std::string(20, '#') + std::string(20, ' ') + "]  50%";
    // The second log line clears the row with a carriage return and an erase to the line's end,
    // then the same bar is drawn again. Finish is not called here, so the closing line feed comes
    // from the view's destruction.
    EXPECT_EQ(errShown, bar + "\r\033[K" + bar + "\n");
}

// The log's lines wait in their block; a warning on the same stream (stdout and stderr into one
// file) comes after the lines logged before it.
TEST(ConsoleViewTest, HeldLinesGoBeforeAWarningOnTheSameStream) {
    const test::CapturedStream captured;
    {
        ConsoleView view(true, captured.stream(), captured.stream(), false);
        view.AddLogLine("first");
        view.AddLogLine("second");
        view.ShowWarning("File access error", "out/cvr50users.csv: Is a directory");
        view.AddLogLine("third");
    }
    EXPECT_EQ(captured.Text(),
              "first\nsecond\ncvr30convert: warning: File access error: out/cvr50users.csv: Is a "
              "directory\nthird\n");
}

TEST(ConsoleViewTest, RefusesANegativeMaximum) {
    ConsoleView view(false, stdout, stderr, false);
    EXPECT_THROW(view.SetProgressMax(-1), ConversionError);
}

TEST(ConsoleViewTest, VisibleTextWritesControlBytesAsCatDashVDoes) {
    // A control byte becomes ^ and the character 64 above it, so 0x1b gives ^[, and 0x7f gives ^?.
    // Bytes from 0x80 get M- before the form of the byte less 128. Tab and line feed stay as they
    // are, but 0x8a is still written M-^J.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text ~", "plain text ~"},          {"tab\tand\nline feed", "tab\tand\nline feed"},
        {"\0\x01\x1b[2J\r\x1f"s, "^@^A^[[2J^M^_"}, {"\x7f", "^?"},
        {"\x80\x89\x8a\x9b", "M-^@M-^IM-^JM-^["},  {"\xa0\xe9\xfe\xff", "M- M-iM-~M-^?"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(ConsoleView::VisibleText(text), shown) << testing::PrintToString(text);
    }
}

// On a UTF-8 terminal the bytes above 127 are the device's characters; only those that stand
// for none (controls in UTF-8 as well) keep the cat -v form, as every control byte does.
TEST(ConsoleViewTest, VisibleTextForAUtf8TerminalShowsTheDevicesCharacters) {
    // The high bytes are read as Windows-1252: 0x80 is the euro sign, while the five bytes in the
    // third case have no character there.
    const std::pair<std::string, std::string> cases[] = {
        {"M\xfcller", "M\u00fcller"},
        {"\x80\x9b\xa0\xff", "\u20ac\u203a\u00a0\u00ff"},
        {"\x81\x8d\x8f\x90\x9d", "M-^AM-^MM-^OM-^PM-^]"},
        {"\x1b[2J\x7f\t", "^[[2J^?\t"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(ConsoleView::VisibleText(text, true), shown) << testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace cvr30

namespace cvr30 {
namespace {

TEST(WriteFindingsTest, ManyFindingsTakeAFewBlocks) {
    Findings findings;
    std::string expected;
    for (int i = 1; i <= 20000; ++i) {
        findings.Add(FindingKind::EmailWithoutAt, i, "user" + std::to_string(i),
                     Attribute::Emailaddress, "user" + std::to_string(i) + "-example.com");
        expected += "p: check: entry " + std::to_string(i) + " (userid user" + std::to_string(i) +
                    "): emailaddress \"user" + std::to_string(i) + "-example.com\" has no \"@\"\n";
    }
    // The name's two bytes come out as M-CM-< because 0xc3 less 128 is C and 0xbc less 128 is <.
    findings.Add(FindingKind::ValueCut, 20000, "\xc3\xbc");
    expected +=
        "p: check: entry 20000 (userid M-CM-<): name cut at 50 characters\n"
        "p: check: 1 cut, 20000 e-mail without @\n";
    std::vector<std::size_t> blocks;
    std::string written;
    WriteFindings(findings, "p: check: ", true, false, [&](std::string_view block) {
        blocks.push_back(block.size());
        written += block;
    });
    EXPECT_EQ(written, expected);
    // Full blocks but for the last, each ending at a line's end.
    EXPECT_EQ(blocks.size(), expected.size() / FindingsBlockSize + 1);
    // The longest line here has 90 bytes, so a block that closes because the next line does not
    // fit lacks fewer than 100. The last block may be any size and is left out.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_GT(blocks[i], FindingsBlockSize - 100) << i;
        EXPECT_LE(blocks[i], FindingsBlockSize) << i;
    }
}

TEST(WriteFindingsTest, NoFindingsWriteNothing) {
    std::size_t writes = 0;
    // Counts calls rather than bytes, so even an empty block or a summary of zeros would fail.
    WriteFindings(Findings(), "p: check: ", false, false, [&](std::string_view) { ++writes; });
    EXPECT_EQ(writes, 0u);
}

}  // namespace
}  // namespace cvr30
