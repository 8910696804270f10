#include "mainunit/logmodel.h"

#include <algorithm>
#include <cstring>

namespace cvr30 {

namespace {

constexpr std::size_t FirstBlockSize = 4096;
constexpr std::size_t LargestBlockSize = std::size_t{1} << 20;

}  // namespace

LogModel::LogModel() {
    Add("Data");
}

void LogModel::Add(std::string_view text) {
    const std::size_t nul = text.find('\0');
    const bool keepOpen = nul != std::string_view::npos;
    text = text.substr(0, nul);
    // Every text starts a line of its own: a line left open is ended first. Lines never change
    // once added, so that ends nothing but the flag.
    lastLineOpen_ = false;
    for (std::size_t at; (at = text.find_first_of("\r\n")) != std::string_view::npos;) {
        AddLine(text.substr(0, at));
        const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        text.remove_prefix(at + (pair ? 2 : 1));
    }
    if (!keepOpen) {
        AddLine(text);
    } else if (!text.empty()) {
        AddLine(text);
        lastLineOpen_ = true;
    }
}

void LogModel::AddLine(std::string_view line) {
    if (blocks_.empty() || blocks_.back().capacity - used_ < line.size()) {
        const std::size_t grown = blocks_.empty()
                                      ? FirstBlockSize
                                      : std::min(blocks_.back().capacity * 2, LargestBlockSize);
        const std::size_t capacity = std::max(grown, line.size());
        // Left uninitialised: only the bytes of lines are ever read.
        blocks_.push_back({std::unique_ptr<char[]>(new char[capacity]), capacity});
        used_ = 0;
    }
    std::memcpy(blocks_.back().bytes.get() + used_, line.data(), line.size());
    used_ += line.size();
    index_.push_back(
        {static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(used_)});
    if (line.size() > Line(longest_).size()) {
        longest_ = index_.size() - 1;
    }
}

std::string_view LogModel::Line(std::size_t i) const {
    const LineEnd& line = index_[i];
    const std::size_t start =
        i > 0 && index_[i - 1].block == line.block ? index_[i - 1].end : std::size_t{0};
    return {blocks_[line.block].bytes.get() + start, line.end - start};
}

std::string LogModel::Text(LogLines lines, std::string_view lineBreak) const {
    const std::size_t end = std::min(lines.first + lines.count, LineCount());
    std::string text;
    for (std::size_t i = lines.first; i < end; ++i) {
        text.append(Line(i));
        if (i + 1 < LineCount() || !lastLineOpen_) {
            text.append(lineBreak);
        }
    }
    return text;
}

void LogModel::BeginRun() {
    runs_.push_back({static_cast<std::uint32_t>(LineCount()), {}});
}

void LogModel::BeginEntry() {
    if (!runs_.empty()) {
        runs_.back().entryStarts.push_back(static_cast<std::uint32_t>(LineCount()));
    }
}

LogLines LogModel::RunLines(std::size_t run) const {
    const std::size_t first = runs_[run].firstLine;
    const std::size_t end = run + 1 < runs_.size() ? runs_[run + 1].firstLine : LineCount();
    return {first, end - first};
}

std::optional<LogLines> LogModel::EntryLines(std::size_t run, std::int64_t entry) const {
    if (run >= runs_.size() || entry < 1) {
        return std::nullopt;
    }
    const std::vector<std::uint32_t>& starts = runs_[run].entryStarts;
    if (static_cast<std::uint64_t>(entry) >= starts.size()) {
        return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(entry);
    return LogLines{starts[at - 1], starts[at] - starts[at - 1]};
}

std::size_t LogModel::MemoryBytes() const {
    std::size_t bytes = sizeof *this + blocks_.capacity() * sizeof(Block) +
                        index_.capacity() * sizeof(LineEnd) + runs_.capacity() * sizeof(Run);
    for (const Block& block : blocks_) {
        bytes += block.capacity;
    }
    for (const Run& run : runs_) {
        bytes += run.entryStarts.capacity() * sizeof(std::uint32_t);
    }
    return bytes;
}

}  // namespace cvr30
