#include "conversion/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace std::string_literals;

namespace cvr30 {
namespace {

// Positions count from 1, which leaves 0 free to mean not found: "cb" in "abcb" is at 3. An empty
// needle also gives 0, unlike std::string::find, and case matters.
TEST(TextTest, FindGivesTheFirstPositionOrZero) {
    struct Case {
        std::string needle, text;
        std::size_t expected;
    };
    const Case cases[] = {
        {"b", "abcb", 2},    {"cb", "abcb", 3},  {"x", "abc", 0},
        {"", "abc", 0},      {"B", "abc", 0},    {"c", "a\0\0c"s, 4},
        {"\0"s, "ab\0"s, 3}, {"abcd", "abc", 0}, {"abc", "abc", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.needle, c.text), c.expected) << c.needle << " in " << c.text;
    }
}

// A start below 1 is moved to 1 without shortening the count, so -3 with count 2 still gives "ab".
// A count that runs past the end is cut there, and a start past the end or a count of 0 or less
// gives an empty text.
TEST(TextTest, SubClampsItsRange) {
    struct Case {
        long from, count;
        std::string expected;
    };
    const Case cases[] = {
        {2, 3, "bcd"}, {1, 6, "abcdef"}, {0, 2, "ab"}, {-3, 2, "ab"}, {6, 1, "f"},
        {7, 1, ""},    {5, 10, "ef"},    {3, 0, ""},   {3, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sub("abcdef", c.from, c.count), c.expected) << c.from << "," << c.count;
    }
    EXPECT_EQ(Sub("a\0b"s, 2, 2), "\0b"s);
}

TEST(TextTest, StripRemovesBlanksAndControlCharacters) {
    EXPECT_EQ(StripLeading(" \t\0\r\nab c \n"s), "ab c \n");
    EXPECT_EQ(StripTrailing(" ab c\t\0\r\n"s), " ab c");
    EXPECT_EQ(StripTrailing(StripLeading("  \x01\x1f  ")), "");
    // Codes above 32, the bytes of 128 and above included, are kept.
    EXPECT_EQ(StripTrailing(StripLeading("\x80x\xff")), "\x80x\xff");
    // '!' is code 33, the first one above the blank, so it marks the edge of what is stripped.
    EXPECT_EQ(StripLeading("!a"), "!a");
}

TEST(TextTest, ParseCountReadsTheLeadingInteger) {
    struct Case {
        std::string text;
        long expected;
    };
    // Only blanks may precede the number; a tab gives 0. The prefixes $, x, X, 0x and 0X make it
    // hexadecimal, so "$1F" is 1 * 16 + 15 = 31, and reading stops at the first character that is
    // no digit. A minus counts only when nothing but NULs follows the digits: "-5" and "-5" with
    // two NULs give -5, while "-5\r" gives 5 and "-12a" gives 12. The literals with "\0" before a
    // digit are split because "\03" would be a single octal escape.
    const Case cases[] = {
        {"12 a", 12},
        {"  7", 7},
        {"\"25", 0},
        {"$1F", 31},
        {"x10", 16},
        {"X10", 16},
        {"0x1f", 31},
        {"0XfF", 255},
        {"-5", -5},
        {"+7", 7},
        {"-12a", 12},
        {"-$5", 0},
        {"\t7", 0},
        {"", 0},
        {"-", 0},
        {"$", 0},
        {"0xg", 0},
        {"0", 0},
        {"25\r\n", 25},
        {"-5\r", 5},
        {"-5\0\0"s, -5},
        {"12\0"
         "3"s,
         12},
        {"\0"
         "5"s,
         0},
        {"$1g", 1},
        {"99999", 99999},
        {"-1234", -1234},
        {"007", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCount(c.text), c.expected) << "'" << c.text << "'";
        // Where ParseCount does not overflow, the whole count is the same number.
        EXPECT_EQ(CountText(c.text), std::to_string(c.expected)) << "'" << c.text << "'";
    }
}

TEST(TextTest, CountTextReadsACountWholeWhateverItsSize) {
    struct Case {
        std::string text, expected;
    };
    // These values go past what 32 or 64 bits hold: sixteen F are 2^64 - 1, and the next row is
    // one more. Leading zeros are dropped, a negative zero loses its sign, and the minus follows
    // the same rule as in ParseCount.
    const Case cases[] = {
        {"100000\r\n", "100000"},
        {"1234567 more", "1234567"},
        {"4294967296", "4294967296"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"123456789012345678901234567890\r", "123456789012345678901234567890"},
        {"$FFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"0x10000000000000000", "18446744073709551616"},
        {"-00000000000000000000", "0"},
        {"000000000000000000001000000000", "1000000000"},
        {"1" + std::string(60, '0'), "1" + std::string(60, '0')},
        {"-1000000000000000000000\0\0"s, "-1000000000000000000000"},
        {"-1000000000000000000000\r", "1000000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountText(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(TextTest, FormatCountIsTheShortestDecimalForm) {
    EXPECT_EQ(FormatCount(0), "0");
    EXPECT_EQ(FormatCount(25), "25");
    EXPECT_EQ(FormatCount(-1234), "-1234");
}

TEST(TextTest, DeviceTextAsUtf8ReadsTheBytesAsWindows1252) {
    // Bytes 0x80 to 0x9f are where Windows-1252 differs from Latin-1, as with 0x80 for the euro
    // sign. The five unassigned ones become the control character of the same number, and from
    // 0xa0 up the byte is the code point.
    const std::pair<std::string, std::string> cases[] = {
        {"plain ~\t\r\n", "plain ~\t\r\n"},
        {"M\xfcller", "M\u00fcller"},
        {"\x80 \x8a \x9f", "\u20ac \u0160 \u0178"},
        {"\x81\x8d\x8f\x90\x9d", "\u0081\u008d\u008f\u0090\u009d"},  // unassigned
        {"\xa0\xff", "\u00a0\u00ff"},
        {"\x7f\0"s, "\x7f\0"s},
        {"", ""},
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(DeviceTextAsUtf8(bytes), utf8) << testing::PrintToString(bytes);
    }
}

TEST(TextTest, CopyShortCopiesAsMemcpyAndTouchesNothingElse) {
    // Every count up to beyond four blocks of sixteen, from and to every offset in a block: the
    // bytes around the destination stay as they were.
    std::string source(96, '\0');
    for (std::size_t i = 0; i < source.size(); ++i) {
        // The values run from 65 to 114 and so never equal the '.' (46) that fills the
        // destination, which makes a missing or surplus byte visible. The largest offset plus
        // count is 15 + 70 = 85, within the 96 bytes on both sides.
        source[i] = static_cast<char>('A' + i % 50);
    }
    for (std::size_t count = 0; count <= 70; ++count) {
        for (std::size_t from = 0; from < 16; ++from) {
            for (std::size_t to = 0; to < 16; ++to) {
                std::string copied(96, '.');
                std::string expected = copied;
                CopyShort(copied.data() + to, source.data() + from, count);
                std::memcpy(expected.data() + to, source.data() + from, count);
                ASSERT_EQ(copied, expected) << count << " bytes from " << from << " to " << to;
            }
        }
    }
}

TEST(TextTest, ShortTextKeepsItsFirstCharacters) {
    ShortText<5> text("abcdefg");
    EXPECT_EQ(text, "abcde");
    text = "ab";
    EXPECT_EQ(text, "ab");
    text = "vwxyz12";
    EXPECT_EQ(text, "vwxyz");
    EXPECT_EQ(ShortText<5>("a\0b"s).size(), 3u);
}

}  // namespace
}  // namespace cvr30
