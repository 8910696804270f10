// Stand-ins for the file module's input source and output sink: an input handed over in
// chunks of a chosen size, and the system's output folder behind a sink that counts its calls
// and fails the one a test names.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace cvr30::test {

/// Fixed bytes handed over at most chunk bytes per Read, as a pipe may hand them over.
class ChunkedInput final : public InputSource {
public:
    ChunkedInput(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t Read(char* buffer, std::size_t size) override;

    int reads = 0;  ///< calls of Read so far

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t next_ = 0;
};

/// The calls of an output sink that can fail, by kind.
enum class SinkCall {
    Write,   ///< a block written to a file
    Sync,    ///< a file, or the folder, forced to disk
    Link,    ///< SinkFile::Link
    Rename,  ///< SinkFile::Rename and SinkFile::Undo
    Remove,  ///< SinkFile::RemoveEarlier, once the set stands
};
inline constexpr std::array<SinkCall, 5> SinkCalls = {
    SinkCall::Write, SinkCall::Sync, SinkCall::Link, SinkCall::Rename, SinkCall::Remove};
const char* NameOf(SinkCall call);

/// The system's output folder (OutputFolder) behind a sink that counts the calls of each kind,
/// notes the size of each block written to each file, and fails the call that FailAt names with
/// IoError(101), "Disk full", without making it (a removal that fails leaves the earlier file
/// where it is kept).
class FaultySink final : public OutputSink {
public:
    /// kind: whose hidden names the folder's new files get.
    explicit FaultySink(outputsets::HiddenKind kind = outputsets::HiddenKind::OutputSet)
        : folder_(kind) {}

    /// Fails call number at (counted from 1) of kind, and with onward every later one of that
    /// kind as well.
    void FailAt(SinkCall kind, int at, bool onward = false);
    /// The calls of kind so far, failed ones included.
    int Count(SinkCall kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    /// The sizes of the blocks written to the file made for name, in their order.
    const std::vector<std::size_t>& BlockSizes(const std::string& name) {
        return blockSizes_[name];
    }

    bool Open(const std::string& path) override { return folder_.Open(path); }
    bool IsOpen() const override { return folder_.IsOpen(); }
    int Error() const override { return folder_.Error(); }
    outputsets::Leftovers Tidy(const std::vector<std::string>& names) override {
        return folder_.Tidy(names);
    }
    void TidyReports() override { folder_.TidyReports(); }
    std::unique_ptr<SinkFile> Create(const std::string& name, int& systemError) override;
    void Sync() override;
    void Close() override { folder_.Close(); }

    /// Counts a call of kind, and throws when it is one to fail.
    void Call(SinkCall kind);

private:
    OutputFolder folder_;
    std::array<int, SinkCalls.size()> counts_{};
    SinkCall failKind_ = SinkCall::Write;
    int failAt_ = 0;  // 0: none fails
    bool onward_ = false;
    std::map<std::string, std::vector<std::size_t>> blockSizes_;
};

}  // namespace cvr30::test
