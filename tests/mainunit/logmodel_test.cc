// The window's log model: its lines read back as added across its blocks, what it costs per
// line, and the lines of each run and phonebook entry. Its line rules are the commands'
// AddLogLine table (windowcommands_test.cc).
#include "mainunit/logmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvr30::test {
namespace {

// A line of length bytes, different from its neighbours.
std::string LineOf(std::size_t length, std::size_t number) {
    std::string line(length, static_cast<char>('a' + number % 26));
    if (length > 0) {
        line.back() = static_cast<char>('0' + number % 10);
    }
    return line;
}

TEST(LogModelTest, LinesReadBackAsAddedAcrossBlocksAndOneLargerThanABlock) {
    LogModel log;
    std::vector<std::string> lines = {"Data"};
    // Lengths from 0 to 766 (a 255-byte device line in UTF-8 is at most 765), then one line of
    // 3 MiB, larger than any block, then short ones again.
    for (std::size_t i = 0; i < 20000; ++i) {
        lines.push_back(LineOf((i * 37) % 767, i));
    }
    lines.push_back(LineOf(3 << 20, 7));
    for (std::size_t i = 0; i < 100; ++i) {
        lines.push_back(LineOf(i, i));
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        log.Add(lines[i]);
    }
    ASSERT_EQ(log.LineCount(), lines.size());
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(log.Line(i), lines[i]) << "line " << i;
        expected += lines[i] + "\r\n";
    }
    EXPECT_EQ(log.LongestLine(), 20001u);
    EXPECT_EQ(log.Text({0, lines.size()}, "\r\n"), expected);
    EXPECT_EQ(log.Text({1, 2}), lines[1] + "\n" + lines[2] + "\n");
    EXPECT_EQ(log.Text({lines.size() - 1, 5}), lines.back() + "\n");  // cut at the log's end
}

TEST(LogModelTest, AnOpenLastLineHasNoLineBreakInTheText) {
    LogModel log;
    log.Add(std::string("ab\0", 3));
    EXPECT_EQ(log.Text(), "Data\nab");
    log.Add("cd");
    EXPECT_EQ(log.Text(), "Data\nab\ncd\n");
}

// A 50,000-entry run's log of three lines an entry, as a CV520 writes them (about 55 bytes a
// line): what the model holds beyond the text stays within a few bytes a line.
TEST(LogModelTest, ALineCostsItsTextAndAFewBytes) {
    LogModel log;
    std::size_t text = 4;
    for (int i = 0; i < 150000; ++i) {
        const std::string line = "name=\"Staff Member " + std::to_string(100000 + i) +
                                 "\" phonenumber=\"555" + std::to_string(100000 + i) + "\"";
        log.Add(line);
        text += line.size();
    }
    const double beyondText =
        static_cast<double>(log.MemoryBytes() - text) / static_cast<double>(log.LineCount());
    // 8 bytes of index a line, up to twice that while the index grows, and the unused end of
    // the last block.
    EXPECT_LT(beyondText, 24.0);
    EXPECT_GE(log.MemoryBytes(), text + 8 * log.LineCount());
}

// Two runs: the lines of each, and of each entry between the marks that the run set.
TEST(LogModelTest, RunsAndTheirEntriesLines) {
    LogModel log;
    log.Add("before any run");
    log.BeginRun();
    log.Add("Converting a");      // 2
    log.Add("Total Records: 2");  // 3
    log.BeginEntry();
    log.Add("entry 1, first line");   // 4
    log.Add("entry 1, second line");  // 5
    log.BeginEntry();
    log.Add("entry 2");  // 6
    log.BeginEntry();
    log.Add("@End");  // 7
    log.BeginRun();
    log.Add("Converting b");  // 8
    log.BeginEntry();
    log.Add("entry 1 of b, cut short by a stop");  // 9

    ASSERT_EQ(log.RunCount(), 2u);
    EXPECT_EQ(log.RunLines(0), (LogLines{2, 6}));
    EXPECT_EQ(log.RunLines(1), (LogLines{8, 2}));
    struct Case {
        std::size_t run;
        std::int64_t entry;
        std::optional<LogLines> lines;
    };
    const Case cases[] = {
        {0, 1, LogLines{4, 2}}, {0, 2, LogLines{6, 1}}, {0, 3, std::nullopt}, {0, 0, std::nullopt},
        {0, -1, std::nullopt},  {1, 1, std::nullopt},   {2, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log.EntryLines(c.run, c.entry), c.lines)
            << "run " << c.run << ", entry " << c.entry;
    }
    EXPECT_EQ(log.Line(4), "entry 1, first line");
}

}  // namespace
}  // namespace cvr30::test
