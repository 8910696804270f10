// Reading the configuration text one line at a time into a fixed buffer, and taking attribute
// values out of a line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "fileio.h"

namespace cvr30 {

/// Bytes in the line buffer: one line holds at most this many bytes, its line feed included.
inline constexpr std::size_t LineBufferSize = 255;

/// Reads lines of the configuration text. Every line comes back as the whole 255-byte buffer:
/// the line's bytes, its line feed and carriage return included, then NUL bytes.
class LineReader {
public:
    enum class Status {
        Ok,        ///< a whole line, ended by its line feed
        TooLong,   ///< the 256th byte of the line was to be stored
        EndOfFile  ///< the input ended before the line feed; at the end the last byte read
                   ///< repeats until the buffer is full, so this is the overflow condition too
    };

    explicit LineReader(InputFile& input) : input_(input) {}

    /// Reads the next line into the buffer (ReadConfigLine). On any status but Ok the line is
    /// overflowed and the buffer holds what was stored before the overflow.
    Status ReadConfigLine();

    /// The whole 255-byte buffer as a text.
    std::string_view Line() const { return {buffer_.data(), buffer_.size()}; }

    /// Lines read so far, the current one included.
    long LineNumber() const { return lineNumber_; }

private:
    InputFile& input_;
    std::array<char, LineBufferSize> buffer_{};
    long lineNumber_ = 0;
};

/// The characters of text whose code is 32 to 127, 10 or 31, in their order.
std::string FilterPrintable(std::string_view text);

/// The value at the start of text up to the first terminator (all of it when there is none),
/// passed through FilterPrintable; the empty text when the result holds "#$A".
std::string ValueUpTo(std::string_view text, char terminator);

/// Position of the second occurrence of ch in text, 1-based; 1 when there are fewer than two.
long SecondOccurrencePos(std::string_view text, char ch);

}  // namespace cvr30
