// The console module's blocks of text: a file gets full blocks of the bytes as they are, each
// the moment it fills, and the rest when it is flushed; the end of a block that a terminal gets
// never cuts a UTF-8 character.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

constexpr std::size_t Block = TextBlocks::BlockSize;

TEST(WholeCharactersLengthTest, LeavesOutOnlyACharacterThatTheEndCuts) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"plain", 5},
        {"M\xc3\xbc", 3},          // ü whole
        {"M\xc3", 1},              // ü cut after its first byte
        {"a\xe2\x82\xac", 4},      // € whole
        {"a\xe2\x82", 1},          // € cut after two of its three bytes
        {"a\xe2", 1},              // and after one
        {"a\xf0\x9f\x98\x80", 5},  // an emoji, four bytes, whole
        {"a\xf0\x9f\x98", 1},      // cut after three
        {"\x80\x80\x80\x80", 4},   // continuation bytes with no beginning: kept as they are
        {"a\xfc", 2},              // a byte that begins no character of UTF-8 at the end
        {"M\xfc"
         "ller",
         6},  // a Windows-1252 byte inside: nothing is cut
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(WholeCharactersLength(text), length) << testing::PrintToString(text);
    }
}

/// A file without a buffer of the library's: what it holds is what was written to it.
class UnbufferedFile {
public:
    UnbufferedFile() : stream_(std::fopen((dir_ / "out").c_str(), "wb")) {
        if (stream_ != nullptr) {
            std::setvbuf(stream_, nullptr, _IONBF, 0);
        }
    }
    ~UnbufferedFile() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
    }
    UnbufferedFile(const UnbufferedFile&) = delete;
    UnbufferedFile& operator=(const UnbufferedFile&) = delete;

    std::FILE* Stream() const { return stream_; }
    std::string Written() const { return test::ReadFile(dir_ / "out"); }

private:
    test::TempDir dir_;
    std::FILE* stream_;
};

// Texts of these sizes, added one after the other: after each, the file holds every full block
// and the blocks hold the bytes as they are, a character of several bytes at a block's edge too.
TEST(TextBlocksTest, AFileGetsEachFullBlockOfTheBytesAsTheyAre) {
    const std::vector<std::vector<std::size_t>> cases = {
        {10, 20},                   // less than a block: nothing yet
        {Block - 1, 1, 5},          // a block filled exactly by the second text
        {Block},                    // by one text
        {100, 2 * Block + 7},       // a text longer than two blocks
        {Block - 1, 2, Block - 1},  // the second text crosses the edge
    };
    for (const std::vector<std::size_t>& sizes : cases) {
        const UnbufferedFile file;
        ASSERT_NE(file.Stream(), nullptr);
        TextBlocks blocks(file.Stream());
        std::string all;
        for (const std::size_t size : sizes) {
            // Each text of two bytes or more ends in ü, so that a block's edge falls inside a
            // character in some.
            std::string text(size, static_cast<char>('a' + all.size() % 26));
            if (size >= 2) {
                text.replace(size - 2, 2, "\xc3\xbc");
            }
            all += text;
            ASSERT_TRUE(blocks.Add(text));
            const std::size_t full = all.size() / Block * Block;
            EXPECT_EQ(file.Written(), all.substr(0, full)) << sizes.size() << " " << size;
            EXPECT_EQ(blocks.Held(), all.size() - full);
        }
        ASSERT_TRUE(blocks.Flush());
        EXPECT_EQ(file.Written(), all);
        EXPECT_EQ(blocks.Held(), 0u);
        ASSERT_TRUE(blocks.Flush());  // nothing held: nothing more
        EXPECT_EQ(file.Written(), all);
    }
}

}  // namespace
}  // namespace cvr30
