// The part of the file module that is the same on every system: the regular-file test, the
// input's and the output's buffers, and the objects' lifetimes. files_posix.cc and
// files_win32.cc hold the rest.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/ioerror.h"

namespace cvr30 {

bool IsRegularFile(const std::string& path) {
    return KindOf(path) == FileKind::Regular;
}

PrivateFolder::~PrivateFolder() {
    Remove();
}

// The order of the members matters: own_ is declared before source_, so the file is open before
// source_ borrows its pointer.
InputFile::InputFile(const std::string& path)
    : own_(std::make_unique<FileInput>(path)), source_(own_.get()) {}

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    own_.reset();
    source_ = nullptr;
    // Equal pointers send the next Pending() to Refill, which finds no source, so a closed input
    // reads as one at its end.
    next_ = end_ = buffer_;
}

bool InputFile::Refill() {
    if (source_ == nullptr) {
        return false;
    }
    const std::size_t got = source_->Read(buffer_, BufferSize);
    next_ = buffer_;
    end_ = buffer_ + got;
    return got > 0;
}

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Create(OutputSink& sink, const std::string& name) {
    Discard();
    error_ = 0;
    file_ = sink.Create(name, error_);
    if (!file_) {
        return false;
    }
    // The buffer outlives Discard, so an object used for several files allocates it once.
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(BufferSize);
    }
    used_ = 0;
    return true;
}

void OutputFile::NotOpen() {
    throw IoError(FileNotOpenCode);
}

void OutputFile::WritePending() {
    SinkFile& file = Opened();
    const std::size_t pending = used_;
    used_ = 0;
    if (pending > 0) {
        file.Write(buffer_.get(), pending);
    }
}

void OutputFile::Write(std::string_view text) {
    SinkFile& file = Opened();
    while (!text.empty()) {
        const std::size_t n = std::min(BufferSize - used_, text.size());
        std::memcpy(buffer_.get() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
        if (used_ == BufferSize) {
            used_ = 0;
            file.Write(buffer_.get(), BufferSize);
        }
    }
}

void OutputFile::Flush() {
    WritePending();
    file_->Sync();
}

void OutputFile::Link() {
    Opened().Link();
}

void OutputFile::Rename() {
    Opened().Rename();
}

void OutputFile::Undo() {
    Opened().Undo();
}

void OutputFile::RemoveEarlier() {
    Opened().RemoveEarlier();
}

bool OutputFile::StandsAtName() const {
    return file_ && file_->StandsAtName();
}

void OutputFile::Finish() {
    // Without an open file this does nothing, where Link, Rename and Undo throw.
    if (file_) {
        file_->Finish();
        file_.reset();
    }
}

std::string OutputFile::KeptName() const {
    return file_ ? file_->KeptName() : std::string();
}

bool OutputFile::InPlace() const {
    return file_ && file_->InPlace();
}

void OutputFile::Discard() {
    file_.reset();  // the sink's file removes what it made that is not in place
    used_ = 0;
}

}  // namespace cvr30
