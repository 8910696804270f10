#include "conversion/linescan.h"

#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

using namespace std::string_literals;

namespace cvr30 {
namespace {

class LineReaderTest : public ::testing::Test {
protected:
    // Reads every line of the bytes until the first line that is not Ok.
    std::vector<std::pair<LineReader::Status, std::string>> ReadAll(const std::string& bytes) {
        const std::string path = dir_ / "input";
        test::WriteFile(path, bytes);
        InputFile input(path);
        LineReader reader(input);
        std::vector<std::pair<LineReader::Status, std::string>> lines;
        LineReader::Status status;
        do {
            status = reader.ReadConfigLine();
            lines.emplace_back(status, std::string(reader.Line()));
        } while (status == LineReader::Status::Ok);
        return lines;
    }

    test::TempDir dir_;
};

std::string Padded(const std::string& bytes, char fill = '\0') {
    return bytes + std::string(LineBufferSize - bytes.size(), fill);
}

TEST_F(LineReaderTest, EveryLineIsTheWhole255ByteBuffer) {
    const auto lines = ReadAll("abc\r\n\tx\0y\n"s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, LineReader::Status::Ok);
    EXPECT_EQ(lines[0].second, Padded("abc\r\n"));
    EXPECT_EQ(lines[1].first, LineReader::Status::Ok);
    EXPECT_EQ(lines[1].second, Padded("\tx\0y\n"s));
    // Nothing left: no byte can be read, so the buffer fills with 0 bytes.
    EXPECT_EQ(lines[2].first, LineReader::Status::EndOfFile);
    EXPECT_EQ(lines[2].second, std::string(LineBufferSize, '\0'));
}

TEST_F(LineReaderTest, A255ByteLineFitsAndA256ByteLineOverflows) {
    const std::string fits = std::string(254, 'a') + "\n";
    auto lines = ReadAll(fits + std::string(255, 'b') + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, LineReader::Status::Ok);
    EXPECT_EQ(lines[0].second, fits);
    EXPECT_EQ(lines[1].first, LineReader::Status::TooLong);
    EXPECT_EQ(lines[1].second, std::string(255, 'b'));
}

TEST_F(LineReaderTest, AnUnterminatedLastLineRepeatsItsLastByteUntilTheBufferIsFull) {
    const auto lines = ReadAll("one\nab");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].first, LineReader::Status::EndOfFile);
    EXPECT_EQ(lines[1].second, Padded("ab", 'b'));
}

TEST(FilterPrintableTest, KeepsCodes32To127AndLineFeedAnd31) {
    EXPECT_EQ(FilterPrintable("a\tb\0c\x7f\x80\x1f\n"s), "abc\x7f\x1f\n");
    EXPECT_EQ(FilterPrintable("\r\x01\xff\xa0"), "");
    EXPECT_EQ(FilterPrintable(" ~"), " ~");
}

TEST(ValueUpToTest, TakesTheCharactersBeforeTheFirstTerminator) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"John Smith\" x=1", "John Smith"},
        {"abc", "abc"},
        {"", ""},
        {"ab#$Acd\"", ""},
        {"ab\"#$A", "ab"},
        {"abc\"def\"", "abc"},
        {"abc\n\0\0"s, "abc\n"},
        {"ab\"\0\0"s, "ab"},
        // A terminator at the first position gives the empty text.
        {"\"\" x=1", ""},
        {"\" userid=\"u1\"", ""},
        // Dropped characters before the terminator pull in nothing from after it.
        {"a\tb\"z", "ab"},
        {"a\rb\"cd", "ab"},
        {"\xe9t\xe9\"xyz", "t"},
        {"\t\t\"abc", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueUpTo(c.text, '"'), c.expected) << "'" << c.text << "'";
    }
}

TEST(SecondOccurrencePosTest, GivesThePositionOfTheSecondOccurrenceOrOne) {
    EXPECT_EQ(SecondOccurrencePos("a b c", ' '), 4);
    EXPECT_EQ(SecondOccurrencePos("a b", ' '), 1);
    EXPECT_EQ(SecondOccurrencePos("abc", ' '), 1);
    EXPECT_EQ(SecondOccurrencePos("  x", ' '), 2);
    EXPECT_EQ(SecondOccurrencePos("", ' '), 1);
}

}  // namespace
}  // namespace cvr30
