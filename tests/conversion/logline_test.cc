// The log's copy of a phonebook line, against the rule stated on the whole 255-character line
// text, over many generated phonebooks.
#include "conversion/logline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/linescan.h"
#include "support/faultyfiles.h"
#include "support/testutil.h"

using namespace std::string_literals;

namespace cvr30 {
namespace {

// The rule, step by step on the line text of 255 characters (the line's bytes, its line end
// included, then NUL bytes): after each password key, the value up to the next double quote
// (over any NUL byte; to the end of the line's bytes where no quote follows) becomes the mask;
// the copy is then shown up to its first NUL byte, and its line end is not shown.
std::string ByTheRule(const std::string& line) {
    std::string text = line + std::string(LineBufferSize - line.size(), '\0');
    std::size_t lineBytes = line.size();
    for (std::size_t from = 0, key; (key = text.find(PasswordKey, from)) != std::string::npos;) {
        const std::size_t start = key + PasswordKey.size();
        const std::size_t quote = text.find('"', start);
        const std::size_t end = quote < lineBytes ? quote : lineBytes;
        text.replace(start, end - start, PasswordMask);
        lineBytes += PasswordMask.size() - (end - start);
        from = start + PasswordMask.size();
    }
    std::string shown = text.substr(0, text.find('\0'));
    if (!shown.empty() && shown.back() == '\n') {
        shown.pop_back();
        if (!shown.empty() && shown.back() == '\r') {
            shown.pop_back();
        }
    }
    return shown;
}

// A generated body line: pieces of values, keys and the bytes that the rule turns on (NUL, the
// double quote, the carriage return), then a line end. Never the phonebook's end key.
std::string GeneratedLine(unsigned& seed) {
    static const std::string pieces[] = {
        "password=\"", "password=\"", "\"",   "\0"s,        "ab",         " ",
        "name=\"x\"",  "\r",          "cd\"", "userid=\"u", "#$A",        "\xfc",
        "\t",          "=",           "pass", "word=\"",    "\0\0\"x\""s, "phoneextension=\"12\""};
    static const std::string lineEnds[] = {"\n", "\r\n", "\r\r\n", "\0\r\n"s};
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::string line;
    for (unsigned count = next() % 14; count > 0; --count) {
        line += pieces[next() % std::size(pieces)];
    }
    return line + lineEnds[next() % std::size(lineEnds)];
}

TEST(LogLineTest, EveryLineOfGeneratedPhonebooksIsLoggedByTheRule) {
    // Whole runs, so that lines that stand whole in the bytes read ahead and lines copied into
    // the line buffer (an input handed over a few bytes at a time) both reach the log.
    unsigned seed = 2024;
    for (int book = 0; book < 600; ++book) {
        std::vector<std::string> body;
        for (unsigned lines = 1 + seed % 9; lines > 0; --lines) {
            body.push_back(GeneratedLine(seed));
        }
        std::string config = "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=1\r\n";
        for (const std::string& line : body) {
            config += line;
        }
        config += "@End=\"phonebook\"\r\n";
        test::ChunkedInput input(config, book % 3 == 0 ? 5 : 1 << 16);
        test::RecordingView view;
        ConversionSummary summary;
        DryRunSink sink;
        ConvertInput(input, "out", view, summary, &sink);
        ASSERT_TRUE(summary.converted) << book;
        ASSERT_EQ(view.log.size(), body.size() + 3) << book;
        for (std::size_t i = 0; i < body.size(); ++i) {
            ASSERT_EQ(view.log[i + 1], ByTheRule(body[i])) << testing::PrintToString(body[i]);
        }
    }
}

TEST(LogLineTest, ACopyShowsThePasswordsMaskAndWhatFollowsIt) {
    // Straight from the rule's own words; the whole runs above compare many more.
    const std::pair<std::string, std::string> cases[] = {
        {"password=\"ab\0cd\"name=\"x\"\r\n"s, "password=\"********\"name=\"x\""},
        {"password=\"ab\"\0name=\"x\"\r\n"s, "password=\"********\""},
        {"password=\"ab\0cd\r\n"s, "password=\"********"},
        {"password=\"\"\r\n", "password=\"********\""},
        {"x\0password=\"ab\"\n"s, "x"},
        {"password=\"a\"password=\"b\0\"c\r\r\n"s, "password=\"********\"password=\"********\"c\r"},
    };
    std::string logged;
    for (const auto& [line, shown] : cases) {
        EXPECT_EQ(LogLine(line, logged), shown) << testing::PrintToString(line);
        EXPECT_EQ(ByTheRule(line), shown) << testing::PrintToString(line);
    }
}

}  // namespace
}  // namespace cvr30
