// Blocks of memory straight from the system.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace cvr30::test {
namespace {

TEST(LargeBlockTest, HoldsWholeBlocksOfZeroBytesThatCanBeWritten) {
    constexpr std::size_t A = LargeBlock::Alignment;
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {0, A}, {1, A}, {A - 1, A}, {A, A}, {A + 1, 2 * A}, {3 * A + 5, 4 * A}};
    for (const auto& [asked, size] : sizes) {
        LargeBlock block(asked);
        ASSERT_NE(block.data(), nullptr) << asked;
        EXPECT_EQ(block.size(), size) << asked;
#ifdef __linux__
        // Where the system may back it with huge pages, it starts at one.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % A, 0u) << asked;
#endif
        // Zero until written, from its first byte to its last.
        EXPECT_EQ(block.data()[0], 0) << asked;
        EXPECT_EQ(block.data()[size / 2], 0) << asked;
        EXPECT_EQ(block.data()[size - 1], 0) << asked;
        std::memset(block.data(), 'x', size);
        EXPECT_EQ(block.data()[size - 1], 'x') << asked;
    }
}

TEST(LargeBlockTest, AMovedBlockIsTheNewOwners) {
    LargeBlock first(1);
    first.data()[0] = 'a';
    char* const data = first.data();
    LargeBlock second(std::move(first));
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(second.data(), data);
    LargeBlock third(1);
    third = std::move(second);  // gives third's own block back
    EXPECT_EQ(third.data(), data);
    EXPECT_EQ(third.data()[0], 'a');
    EXPECT_EQ(second.data(), nullptr);
}

}  // namespace
}  // namespace cvr30::test
