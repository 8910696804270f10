// Reading the configuration text one line at a time into a fixed buffer, and taking attribute
// values out of a line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvr30 {

/// Bytes in the line buffer: one line holds at most this many bytes, its line feed included.
inline constexpr std::size_t LineBufferSize = 255;

/// The position of the first line feed in text, or npos. Sixteen bytes at a time without a call
/// where sixteen bytes are left: lines are short, and a library search call costs about as much
/// as the search.
inline std::size_t FindLineFeed(std::string_view text) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed16 = _mm_set1_epi8('\n');
    for (; i + 16 <= text.size(); i += 16) {
        // In bounds: the loop's test leaves sixteen bytes of text from i on.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed16))) {
            // found is not 0, so its lowest set bit exists.
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
#endif
    // The fewer than sixteen bytes left, one at a time.
    for (; i < text.size(); ++i) {
        if (text[i] == '\n') {
            return i;
        }
    }
    return std::string_view::npos;
}

/// Reads lines of the configuration text. Every line comes back as the whole 255-byte buffer:
/// the line's bytes, its line feed and carriage return included, then NUL bytes. A line that
/// stands whole in the bytes read ahead is used where it stands (Stored) and copied into the
/// buffer only when its whole text is asked for (Line): most lines need only their own bytes.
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
    /// overflowed and the buffer holds what was stored before the overflow. Inline: most lines
    /// stand whole in the bytes read ahead, and then this is all a line costs.
    Status ReadConfigLine() {
        ++lineNumber_;
        // Such a line stays where it stands, which the next read ahead (in a later call, not
        // before) may overwrite.
        const std::string_view pending = input_.Pending().substr(0, buffer_.size());
        const std::size_t lineFeed = FindLineFeed(pending);
        if (lineFeed == std::string_view::npos) {
            return ReadAcrossReads();
        }
        stored_ = pending.substr(0, lineFeed + 1);
        inBuffer_ = false;
        input_.Take(stored_.size());
        return Status::Ok;
    }

    /// The whole 255-byte buffer as a text, valid until the next line is read.
    std::string_view Line() {
        if (!inBuffer_) {
            CopyIntoBuffer();
        }
        return buffer_;
    }
    /// The bytes stored for the current line, valid until the next line is read; the rest of
    /// the line text holds NUL bytes only (the whole buffer after the end of the input).
    std::string_view Stored() const { return stored_; }

    /// Lines read so far, the current one included.
    long LineNumber() const { return lineNumber_; }

private:
    // ReadConfigLine of a line that does not stand whole in the bytes read ahead: it is copied
    // into the buffer, reading ahead as often as it takes.
    Status ReadAcrossReads();
    void CopyIntoBuffer();

    InputFile& input_;
    std::string buffer_ = std::string(LineBufferSize, '\0');  // never changes its size
    std::size_t bufferUsed_ = 0;  // the bytes of buffer_ that may not be NUL
    std::string_view stored_;     // in buffer_, or in the input's bytes read ahead
    bool inBuffer_ = true;        // buffer_ holds the current line
    long lineNumber_ = 0;
};

/// The character at position at (1-based) of the 255-character line text whose stored bytes are
/// stored: Sub(line text, at, 1) without the line text.
inline std::string_view LineCharAt(std::string_view stored, long at) {
    static constexpr char Nul[1] = {'\0'};
    at = std::max(at, 1L);  // as Sub counts a position below 1
    if (at > static_cast<long>(LineBufferSize)) {
        return {};
    }
    return static_cast<std::size_t>(at) <= stored.size()
               ? stored.substr(static_cast<std::size_t>(at - 1), 1)
               : std::string_view(Nul, 1);
}

/// The characters of text whose code is 32 to 127, 10 or 31, in their order.
std::string FilterPrintable(std::string_view text);
/// The same, written to out (room for text.size() characters); returns how many were kept.
std::size_t FilterPrintable(std::string_view text, char* out);

/// The value at the start of text up to the first terminator (all of it when there is none),
/// passed through FilterPrintable; the empty text when the result holds "#$A".
std::string ValueUpTo(std::string_view text, char terminator);
/// The same, written to out (room for text.size() characters); returns the value's length.
std::size_t ValueUpTo(std::string_view text, char terminator, char* out);

/// What ScanToQuote saw of the text before its first double quote.
struct QuoteScan {
    bool closed = false;       ///< a double quote ends the value
    std::size_t raw = 0;       ///< bytes before that quote (all of the text when there is none)
    std::size_t kept = 0;      ///< of them, those that FilterPrintable keeps
    bool hashSeen = false;     ///< one of them is '#', so "#$A" may stand in the kept ones
    bool controlSeen = false;  ///< one of them is 31 or 127: kept, but a control byte
};

/// One pass over the value at the start of text, up to its first double quote: writes
/// FilterPrintable of those bytes to out (room for text.size() characters). The same as
/// text.find('"') and FilterPrintable of what comes before, sixteen or eight bytes at a time.
QuoteScan ScanToQuote(std::string_view text, char* out);

/// The length of the plain value that starts at index start of line: a double quote ends it, and
/// none of the bytes before that quote is one that a value's scan drops or notes ('#', which
/// may begin "#$A", and every byte below 32, 127 and above), so that the value is its bytes as
/// they stand. npos for any other value. Sixteen bytes at a time, the last sixteen bytes of the
/// line loaded whole: most values of a phonebook are plain, and this is all their scan costs.
/// Inline, so that the loads of its constants go out of the loop over a line's values.
inline std::size_t PlainValueLength(std::string_view line, std::size_t start) {
    const std::size_t size = line.size();
#if defined(__SSE2__)
    if (size >= 16) {
        const __m128i quote16 = _mm_set1_epi8('"');
        const __m128i hash16 = _mm_set1_epi8('#');
        const __m128i space16 = _mm_set1_epi8(' ');
        const __m128i delete16 = _mm_set1_epi8(127);
        // The quotes and the bytes to look at one by one among the sixteen bytes from from on
        // (from + 16 <= size), as bits.
        const auto marksAt = [&](std::size_t from, unsigned& specials) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
            // A byte below 32, or above 127, is below 32 as a signed byte.
            specials = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmplt_epi8(block, space16), _mm_cmpeq_epi8(block, hash16)),
                _mm_cmpeq_epi8(block, delete16))));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote16)));
        };
        for (std::size_t at = start; at < size; at += 16) {
            unsigned specials;
            unsigned quotes;
            if (at + 16 <= size) {
                quotes = marksAt(at, specials);
            } else {
                // The last sixteen bytes of the line, of which the first ones were looked at
                // already or come before the value: a shift of 1 to 15 bits.
                const auto skip = static_cast<unsigned>(at - (size - 16));
                quotes = marksAt(size - 16, specials) >> skip;
                specials >>= skip;
            }
            if (quotes != 0) {
                // quotes is not 0, so its lowest set bit exists; the bits below it are the
                // value's own bytes.
                const auto quoteAt = static_cast<unsigned>(__builtin_ctz(quotes));
                return (specials & ((1u << quoteAt) - 1)) != 0 ? std::string_view::npos
                                                               : at + quoteAt - start;
            }
            if (specials != 0) {
                return std::string_view::npos;
            }
        }
        return std::string_view::npos;
    }
#endif
    for (std::size_t at = start; at < size; ++at) {
        const auto code = static_cast<unsigned char>(line[at]);
        if (code == '"') {
            return at - start;
        }
        if (code < 32 || code >= 127 || code == '#') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

/// Finds the first occurrence of each of a fixed set of keys in one pass over a text. Every key
/// holds exactly one '=', after two characters at least, and the pass only looks at the places
/// where a text has one: the same positions as Find gives for each key, at a fraction of the
/// cost on a line with many keys.
class KeyFinder {
public:
    static constexpr std::size_t MaxKeys = 16;

    /// Throws std::invalid_argument for a key without exactly one '=' after its first two
    /// characters, for two keys whose two characters before the '=' share a slot (Slot), and
    /// for too many keys.
    explicit KeyFinder(std::initializer_list<std::string_view> keys);

    /// Sets positions[i] to Find(key i, text) (1-based) for each key i that occurs, and returns
    /// the set of them, bit i for key i; the positions of the other keys are left as they are.
    unsigned FindAll(std::string_view text, std::array<std::size_t, MaxKeys>& positions) const;

private:
    struct Key {
        std::string_view text;
        std::size_t equalsAt;  // index of the '=' in the key
        // The key's first eight bytes and its last eight (the first ones again, and a mask of
        // the key's bytes, for a key shorter than eight), as words to compare a text with.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint64_t headMask = 0;
    };
    // Whether the key stands at start, where the text holds room >= the key's size bytes.
    static bool Matches(const Key& key, const char* start, std::size_t room);
    // Notes the key not yet found (a bit of missing) that ends at the text's '=' at index equals.
    void TryEquals(std::string_view text, std::size_t equals, unsigned& missing,
                   std::array<std::size_t, MaxKeys>& positions) const;

    // The slot of the two characters before an '=' in keyBySlot_.
    static std::size_t Slot(char first, char second) {
        return (static_cast<unsigned char>(first) * 31u + static_cast<unsigned char>(second)) &
               255u;
    }

    std::array<Key, MaxKeys> keys_{};
    std::size_t count_ = 0;
    // The key that may end at an '=', by the slot of the two characters before it: its index
    // plus one, 0 for none. A slot may stand for other characters too: it only narrows the keys
    // to compare to one, so that an '=' of a line costs one comparison at most.
    std::array<std::uint8_t, 256> keyBySlot_{};
};

}  // namespace cvr30
