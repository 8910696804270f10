// The part of the file module that is the same on every system: the regular-file test, the
// objects' lifetimes and the output buffer. files_posix.cc and files_win32.cc hold the rest.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/ioerror.h"

namespace cvr30 {

bool IsRegularFile(const std::string& path) {
    return KindOf(path) == FileKind::Regular;
}

InputFile::~InputFile() {
    Close();
}

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::TakeNewFile(std::intptr_t handle, OutputFolder& folder, const std::string& name,
                             std::string madeName) {
    handle_ = handle;
    folder_ = &folder;
    name_ = name;
    madeName_ = std::move(madeName);
    error_ = 0;
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(BufferSize);
    }
    used_ = 0;
}

void OutputFile::WritePending() {
    if (handle_ < 0) {
        throw IoError(FileNotOpenCode);
    }
    const std::size_t pending = used_;
    used_ = 0;
    WriteBlock(buffer_.get(), pending);
}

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
