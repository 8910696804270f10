#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/memory.h"

namespace cvr30 {

LargeBlock::LargeBlock(std::size_t size) {
    const std::size_t rounded = RoundedSize(size);
    if (rounded < size || rounded + Alignment < rounded) {
        throw std::bad_alloc();  // a size near the end of the address space
    }
    // Mapped with Alignment bytes more, so that an aligned start lies within; the bytes before
    // and after the block are given back at once.
    void* const mapped = mmap(nullptr, rounded + Alignment, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + Alignment - 1) / Alignment * Alignment;
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const std::uintptr_t end = start + rounded + Alignment;
    if (end > aligned + rounded) {
        munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
    }
    data_ = reinterpret_cast<char*>(aligned);
    size_ = rounded;
#ifdef MADV_HUGEPAGE
    // Only a hint: where the system refuses it (no huge pages), the block has ordinary ones.
    madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

void LargeBlock::Release() {
    if (data_ != nullptr) {
        munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace cvr30
