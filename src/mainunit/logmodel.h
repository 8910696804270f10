// The window's log: its lines kept once, compactly, for the log views of both windows, which
// draw only the lines in view and read them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvr30 {

/// Some consecutive lines of the log: count lines from the line first (numbered from 0).
struct LogLines {
    std::size_t first = 0;
    std::size_t count = 0;
    bool operator==(const LogLines& other) const {
        return first == other.first && count == other.count;
    }
};

/// The lines of the log, UTF-8, only ever added to; it starts with the one line "Data".
///
/// The texts stand one after another in blocks of bytes that grow from 4 KiB to 1 MiB and never
/// move, with an index of where each line ends: 8 bytes per line beyond its text, and nothing
/// per line in the views. Line numbers are 32-bit: a log of four billion lines would need more
/// than 40 GB.
///
/// It also notes where each run's lines begin and, within a run, where each phonebook entry's
/// lines begin (4 bytes per entry), so that a view can show the lines of an entry that a finding
/// names.
class LogModel {
public:
    LogModel();
    LogModel(const LogModel&) = delete;
    LogModel& operator=(const LogModel&) = delete;

    /// Adds a text by the log's line rules: only the part before its first NUL byte counts;
    /// it starts a new line; each line break in it (CR LF, a lone CR, a lone LF) starts another;
    /// and its last line is ended unless the text held a NUL byte. A line left open that way is
    /// shown as a line; the next text still starts a line of its own. So an empty text adds an
    /// empty line, a text that begins with a NUL byte adds nothing, and "x\r\n\0" adds the one
    /// line x.
    void Add(std::string_view text);

    std::size_t LineCount() const { return index_.size(); }
    /// Line i (below LineCount), without a line break.
    std::string_view Line(std::size_t i) const;
    /// The number of the longest line, by its bytes: the one a view measures for its width.
    std::size_t LongestLine() const { return longest_; }

    /// The lines as text, each followed by lineBreak except a last line that is still open.
    std::string Text(LogLines lines, std::string_view lineBreak = "\n") const;
    /// The whole log as text.
    std::string Text() const { return Text({0, LineCount()}); }

    /// A run begins: its first line is the next one added.
    void BeginRun();
    /// Within the current run, the next line added is the first of the next phonebook entry;
    /// the lines from the last such mark on belong to the entry before it.
    void BeginEntry();
    std::size_t RunCount() const { return runs_.size(); }
    /// The lines of run (numbered from 0): from its first line to the next run's first, or to
    /// the end of the log.
    LogLines RunLines(std::size_t run) const;
    /// The lines of the phonebook entry numbered entry (from 1, as the check names entries) in
    /// run: from its mark to the next one. Nothing when the run marked no such entry (an entry
    /// that a stop left incomplete has no next mark).
    std::optional<LogLines> EntryLines(std::size_t run, std::int64_t entry) const;

    /// The bytes that the model holds: its blocks, its index and its runs' marks.
    std::size_t MemoryBytes() const;

private:
    struct LineEnd {
        std::uint32_t block;  ///< the block that holds the line
        std::uint32_t end;    ///< where in it the line ends; it begins where the one before
                              ///< ends, or at 0 in a block of its own
    };
    struct Run {
        std::uint32_t firstLine = 0;
        std::vector<std::uint32_t> entryStarts;  ///< the first line of each entry, in order
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
    };

    void AddLine(std::string_view line);

    std::vector<Block> blocks_;
    std::size_t used_ = 0;  // of the last block
    std::vector<LineEnd> index_;
    std::size_t longest_ = 0;
    bool lastLineOpen_ = false;
    std::vector<Run> runs_;
};

}  // namespace cvr30
