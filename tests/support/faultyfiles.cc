#include "support/faultyfiles.h"

#include <algorithm>
#include <cstring>

#include "platform/ioerror.h"

namespace cvr30::test {

std::size_t ChunkedInput::Read(char* buffer, std::size_t size) {
    ++reads;
    // Five bytes in chunks of 2, read into a larger buffer, come as 2, 2, 1 and then 0, which
    // marks the end.
    const std::size_t n = std::min({chunk_, size, bytes_.size() - next_});
    std::memcpy(buffer, bytes_.data() + next_, n);
    next_ += n;
    return n;
}

const char* NameOf(SinkCall call) {
    switch (call) {
        case SinkCall::Write:
            return "write";
        case SinkCall::Sync:
            return "sync";
        case SinkCall::Link:
            return "link";
        case SinkCall::Rename:
            return "rename";
        case SinkCall::Remove:
            return "remove";
    }
    return "";
}

namespace {

/// A file of the real folder whose calls go through the sink's count first.
class FaultyFile final : public SinkFile {
public:
    FaultyFile(FaultySink& sink, std::unique_ptr<SinkFile> file, std::vector<std::size_t>& blocks)
        : sink_(sink), file_(std::move(file)), blocks_(blocks) {}

    void Write(const char* data, std::size_t size) override {
        sink_.Call(SinkCall::Write);
        file_->Write(data, size);
        blocks_.push_back(size);
    }
    void Sync() override {
        sink_.Call(SinkCall::Sync);
        file_->Sync();
    }
    void Link() override {
        sink_.Call(SinkCall::Link);
        file_->Link();
    }
    void Rename() override {
        sink_.Call(SinkCall::Rename);
        file_->Rename();
    }
    void Undo() override {
        sink_.Call(SinkCall::Rename);
        file_->Undo();
    }
    void RemoveEarlier() override {
        sink_.Call(SinkCall::Remove);
        file_->RemoveEarlier();
    }
    bool StandsAtName() const override { return file_->StandsAtName(); }
    void Finish() override { file_->Finish(); }
    std::string KeptName() const override { return file_->KeptName(); }
    bool InPlace() const override { return file_->InPlace(); }

private:
    FaultySink& sink_;
    std::unique_ptr<SinkFile> file_;
    std::vector<std::size_t>& blocks_;
};

}  // namespace

void FaultySink::FailAt(SinkCall kind, int at, bool onward) {
    // Counts are not reset here, so `at` counts from the sink's creation. A second FailAt replaces
    // the first.
    failKind_ = kind;
    failAt_ = at;
    onward_ = onward;
}

void FaultySink::Call(SinkCall kind) {
    const int count = ++counts_[static_cast<std::size_t>(kind)];
    if (failAt_ > 0 && kind == failKind_ && (count == failAt_ || (onward_ && count > failAt_))) {
        throw IoError(101);
    }
}

std::unique_ptr<SinkFile> FaultySink::Create(const std::string& name, int& systemError) {
    std::unique_ptr<SinkFile> file = folder_.Create(name, systemError);
    if (!file) {
        return nullptr;
    }
    return std::make_unique<FaultyFile>(*this, std::move(file), blockSizes_[name]);
}

void FaultySink::Sync() {
    Call(SinkCall::Sync);
    folder_.Sync();
}

}  // namespace cvr30::test
