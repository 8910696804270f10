#include "platform/win32.h"

#include <new>

#include "platform/memory.h"

namespace cvr30 {

LargeBlock::LargeBlock(std::size_t size) {
    const std::size_t rounded = RoundedSize(size);
    if (rounded < size) {
        throw std::bad_alloc();  // a size near the end of the address space
    }
    // Ordinary pages, committed now but given memory only once written.
    void* const block = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(block);
    size_ = rounded;
}

void LargeBlock::Release() {
    if (data_ != nullptr) {
        VirtualFree(data_, 0, MEM_RELEASE);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace cvr30
