#include "conversion/linescan.h"

#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"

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

TEST_F(LineReaderTest, LinesOfEveryLengthComeBackWhole) {
    // Every length a line can have, so that the line feed stands at every place of the blocks
    // the search goes by, each line made of other bytes than the one before.
    std::string bytes;
    std::vector<std::string> expected;
    for (std::size_t length = 1; length <= LineBufferSize; ++length) {
        std::string line(length - 1, static_cast<char>('a' + length % 26));
        line += '\n';
        bytes += line;
        expected.push_back(Padded(line));
    }
    const auto lines = ReadAll(bytes);
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].first, LineReader::Status::Ok) << "line " << i + 1;
        EXPECT_EQ(lines[i].second, expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(lines.back().first, LineReader::Status::EndOfFile);
}

TEST_F(LineReaderTest, LinesAcrossTheBytesReadAheadComeBackWhole) {
    // Far more bytes than are read ahead at once, in lines of pseudo-random lengths, so that
    // lines stand across every refill; of some lines only the stored bytes are asked for, so
    // that the buffer holds what earlier lines left.
    const std::string path = dir_ / "input";
    std::string bytes;
    std::vector<std::string> expected;
    unsigned seed = 5;
    while (bytes.size() < 400000) {
        seed = seed * 1103515245u + 12345u;
        std::string line((seed >> 8) % LineBufferSize, static_cast<char>('a' + (seed >> 20) % 26));
        line += '\n';
        bytes += line;
        expected.push_back(line);
    }
    test::WriteFile(path, bytes);
    InputFile input(path);
    LineReader reader(input);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(reader.ReadConfigLine(), LineReader::Status::Ok) << i;
        ASSERT_EQ(reader.Stored(), expected[i]) << i;
        if (i % 3 != 1) {
            ASSERT_EQ(reader.Line(), Padded(expected[i])) << i;
            ASSERT_EQ(reader.Stored(), expected[i]) << i;
        }
    }
    EXPECT_EQ(reader.ReadConfigLine(), LineReader::Status::EndOfFile);
    EXPECT_EQ(reader.Line(), std::string(LineBufferSize, '\0'));
}

TEST(LineCharAtTest, IsTheCharacterOfTheWholeLineText) {
    const std::string stored = "ab\n";
    const std::string line = stored + std::string(LineBufferSize - stored.size(), '\0');
    for (const long at : {-1L, 0L, 1L, 2L, 3L, 4L, 100L, 254L, 255L, 256L, 300L}) {
        EXPECT_EQ(LineCharAt(stored, at), Sub(line, at, 1)) << at;
    }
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
    // Longer texts, with the dropped byte at every place of an eight-byte block.
    const std::string clean = "abcdefghijklmnopqrstuvwxyz ~!\x7f";
    for (const char dropped : {'\0', '\t', '\r', '\x01', '\x80', '\xff', '\xa0'}) {
        for (std::size_t at = 0; at <= clean.size(); ++at) {
            std::string text = clean;
            text.insert(at, 1, dropped);
            EXPECT_EQ(FilterPrintable(text), clean) << at << " " << int(dropped);
        }
    }
    for (const char kept : {'\n', '\x1f', ' ', '\x7f'}) {
        const std::string text = "abcdefghij" + std::string(1, kept) + "klmnopqrstu";
        EXPECT_EQ(FilterPrintable(text), text);
    }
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

}  // namespace
}  // namespace cvr30

namespace cvr30 {
namespace {

TEST(KeyFinderTest, FindsTheSamePositionsAsFind) {
    const std::string_view keys[] = {"@End=\"phonebook\"", "name=\"",          "phonenumber=\"",
                                     "emailaddress=\"",    "userid=\"",        "password=\"",
                                     "security=",          "phoneextension=\""};
    const KeyFinder finder{keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], keys[6], keys[7]};
    // Lines made of pieces of keys, whole keys and look-alikes, from a fixed pseudo-random
    // sequence: overlapping and repeated keys, keys cut at the end, '=' at the start.
    const std::string_view pieces[] = {"name=\"",
                                       "hostname=\"",
                                       "e=\"",
                                       "=",
                                       "\"",
                                       " ",
                                       "phone",
                                       "number=\"",
                                       "@End=",
                                       "x",
                                       "d=\"",
                                       "\0",
                                       "security=",
                                       "userid=",
                                       "password=\"",
                                       "phoneextension=\"",
                                       "emailaddress=\"",
                                       "@End=\"phonebook\"",
                                       "ecurity=",
                                       "nam"};
    unsigned seed = 7;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const int count = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 12;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += pieces[(seed >> 16) % std::size(pieces)];
        }
        std::array<std::size_t, KeyFinder::MaxKeys> positions{};
        const unsigned found = finder.FindAll(line, positions);
        for (std::size_t k = 0; k < std::size(keys); ++k) {
            ASSERT_EQ(positions[k], Find(keys[k], line)) << keys[k] << " in '" << line << "'";
            ASSERT_EQ((found >> k) & 1, Find(keys[k], line) != 0 ? 1u : 0u) << keys[k];
        }
        // Each key found once, in the order of the line.
        std::vector<std::pair<std::size_t, std::size_t>> calls;  // key, index
        EXPECT_EQ(finder.FindEach(
                      line, [&](std::size_t key, std::size_t at) { calls.emplace_back(key, at); }),
                  found);
        std::size_t previous = 0;
        for (const auto& [key, at] : calls) {
            ASSERT_EQ(at + 1, positions[key]) << keys[key] << " in '" << line << "'";
            ASSERT_TRUE(at + 1 > previous) << keys[key] << " in '" << line << "'";
            previous = at + 1;
        }
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(__builtin_popcount(found)));
    }
}

TEST(KeyFinderTest, FindsEveryKeyAtEveryPlaceOfLinesOfEveryLength) {
    // Each key, and all keys together, at every distance from both ends of lines of every length
    // up to 70 bytes: every key may be found before the last sixteen bytes (the search then ends
    // early), in them, or cut off by the line's end. The sanitizer build stops on a shift or load
    // out of bounds in the search's tail.
    const std::string_view keys[] = {"@End=\"phonebook\"", "name=\"",          "phonenumber=\"",
                                     "emailaddress=\"",    "userid=\"",        "password=\"",
                                     "security=",          "phoneextension=\""};
    const KeyFinder finder{keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], keys[6], keys[7]};
    std::string all;
    for (const std::string_view key : keys) {
        all += key;
    }
    std::vector<std::string> placed(std::begin(keys), std::end(keys));
    placed.push_back(all);
    for (const std::string& text : placed) {
        for (std::size_t length = 1; length <= 70 + all.size(); ++length) {
            for (std::size_t before = 0; before <= length; ++before) {
                std::string line(before, '=');
                line += text;
                line.resize(length, 'x');
                std::array<std::size_t, KeyFinder::MaxKeys> positions{};
                const unsigned found = finder.FindAll(line, positions);
                for (std::size_t k = 0; k < std::size(keys); ++k) {
                    ASSERT_EQ(positions[k], Find(keys[k], line))
                        << keys[k] << " in '" << line << "'";
                    ASSERT_EQ((found >> k) & 1, Find(keys[k], line) != 0 ? 1u : 0u) << keys[k];
                }
            }
        }
    }
}

TEST(ScanToQuoteTest, SeesWhatFindAndFilterPrintableSee) {
    // Texts of pieces that the word-wise scan treats apart (a quote, '#', bytes below 32 or
    // above 127, the printable 10 and 31) at every place of the eight-byte words, from a fixed
    // pseudo-random sequence.
    const std::string_view pieces[] = {"a",  "bcdefgh", "\"", "#",    "#$A",  "\t",   "\0",
                                       "\n", "\x1f",    "\r", "\x7f", "\x80", "\xff", " "};
    unsigned seed = 11;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int count = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 14;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::string_view piece = pieces[(seed >> 16) % std::size(pieces)];
            // Quotes are rarer than other pieces, so that many texts run long before one.
            text += piece == "\"" && (seed >> 20) % 3 != 0 ? std::string_view("x") : piece;
        }
        std::string out(text.size(), '\0');
        const QuoteScan scan = ScanToQuote(text, out.data());
        const std::size_t quote = text.find('"');
        const std::string raw = text.substr(0, quote);
        ASSERT_EQ(scan.closed, quote != std::string::npos) << "'" << text << "'";
        ASSERT_EQ(scan.raw, raw.size()) << "'" << text << "'";
        ASSERT_EQ(out.substr(0, scan.kept), FilterPrintable(raw)) << "'" << text << "'";
        ASSERT_EQ(scan.hashSeen, raw.find('#') != std::string::npos) << "'" << text << "'";
        ASSERT_EQ(scan.controlSeen, raw.find_first_of("\x1f\x7f") != std::string::npos)
            << "'" << text << "'";
    }
}

TEST(PlainValueLengthTest, IsTheValueUpToItsQuoteWhereNoByteBeforeItNeedsALook) {
    // Lines of pieces that the scan treats apart, from a fixed pseudo-random sequence, with the
    // value starting at every place of them: before, in and after the line's last sixteen bytes,
    // in lines shorter than sixteen. The slack after a line holds quotes and bytes that would
    // need a look, which must not count, and the value's first 48 bytes are copied as they are.
    // The sanitizer build stops on a load out of bounds.
    const std::string_view pieces[] = {"abc",  "\"",   "#",    "\t", "\0"s,        "\n", "\x1f",
                                       "\x7f", "\x80", "\xff", " ",  "0123456789", "=",  "~"};
    const auto plainByTheRule = [](std::string_view line, std::size_t start) {
        for (std::size_t at = start; at < line.size(); ++at) {
            const auto code = static_cast<unsigned char>(line[at]);
            if (code == '"') {
                return at - start;
            }
            if (code < 32 || code > 126 || code == '#') {
                return std::string_view::npos;
            }
        }
        return std::string_view::npos;
    };
    unsigned seed = 5;
    std::size_t plain = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const auto count = ((seed = seed * 1103515245u + 12345u) >> 16) % 24;
        for (unsigned i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::string_view piece = pieces[(seed >> 16) % std::size(pieces)];
            // Quotes and bytes that need a look are rarer, so that many values run long.
            line += (seed >> 20) % 4 != 0 && piece.size() == 1 ? std::string_view("x") : piece;
        }
        std::string slacked = line;
        for (std::size_t i = 0; i < LineSlack; ++i) {
            slacked += "\"#\x01\""[i % 4];
        }
        for (std::size_t start = 0; start <= line.size(); ++start) {
            const std::size_t expected = plainByTheRule(line, start);
            char copy[48];
            ASSERT_EQ(PlainValueLength({slacked.data() + start, line.size() - start}, copy),
                      expected)
                << testing::PrintToString(line) << " from " << start;
            if (expected != std::string_view::npos) {
                const std::size_t copied = std::min<std::size_t>(expected, 48);
                ASSERT_EQ(std::string_view(copy, copied), line.substr(start, copied))
                    << testing::PrintToString(line) << " from " << start;
                ++plain;
            }
        }
    }
    EXPECT_GT(plain, 1000u);  // the plain values, not only the others, were compared
}

TEST(KeyFinderTest, RefusesKeysItCannotFind) {
    EXPECT_THROW(KeyFinder({"name"}), std::invalid_argument);
    EXPECT_THROW(KeyFinder({"a=b=c"}), std::invalid_argument);
    EXPECT_THROW(KeyFinder({"=x"}), std::invalid_argument);
    EXPECT_THROW(KeyFinder({"a=x"}), std::invalid_argument);
    const std::string long256 = "ab=" + std::string(253, 'x');
    EXPECT_THROW(KeyFinder({long256}), std::invalid_argument);
    EXPECT_NO_THROW(KeyFinder({long256.substr(0, 255)}));
    // The same two characters before the '=': one slot for two keys.
    EXPECT_THROW(KeyFinder({"name=\"", "surname=\""}), std::invalid_argument);
    EXPECT_NO_THROW(KeyFinder({"ab=", "name=\""}));
}

}  // namespace
}  // namespace cvr30
