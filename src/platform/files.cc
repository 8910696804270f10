// The part of the file module that is the same on every system: the output buffer.
#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/ioerror.h"

namespace cvr30 {

void OutputFile::Write(std::string_view text) {
    if (handle_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    while (!text.empty()) {
        const std::size_t n = std::min(BufferSize - used_, text.size());
        std::memcpy(buffer_.get() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
        if (used_ == BufferSize) {
            used_ = 0;
            WriteBlock(buffer_.get(), BufferSize);
        }
    }
}

}  // namespace cvr30
