// Memory straight from the system, for the large arrays of a run: every call to the system's
// memory functions goes through here. memory_posix.cc holds the POSIX branch, memory_win32.cc
// the Win32 branch.
#pragma once

#include <cstddef>

namespace cvr30 {

/// A block of memory of a whole number of Alignment bytes, at least the size asked for; its
/// bytes are 0 until written, and a page of it takes memory only once written. On Linux the
/// block starts at a multiple of Alignment and is marked for transparent huge pages (madvise
/// MADV_HUGEPAGE), so that where the system has them, the first write into each 2 MiB of it
/// takes one page fault instead of 512: on a virtual machine a fault costs some 3 us, and a
/// run's check writes a new page every 100 entries. Elsewhere, and where the system has no huge
/// pages for it, the block is made of ordinary pages, and works the same.
class LargeBlock {
public:
    /// The size of a huge page of x86-64 and ARM64.
    static constexpr std::size_t Alignment = std::size_t{2} << 20;

    /// Throws std::bad_alloc when the system has no memory for it.
    explicit LargeBlock(std::size_t size);
    ~LargeBlock() { Release(); }
    LargeBlock(LargeBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    LargeBlock& operator=(LargeBlock&& other) noexcept {
        if (this != &other) {
            Release();
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

    /// size rounded up to a whole number of Alignment bytes (at least one).
    static std::size_t RoundedSize(std::size_t size) {
        return size <= Alignment ? Alignment : (size + Alignment - 1) / Alignment * Alignment;
    }

private:
    // Gives the block back to the system.
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace cvr30
