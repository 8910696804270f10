// Reading the configuration text one line at a time into a fixed buffer, and taking attribute
// values out of a line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

/// Eight bytes of text as a word whose lowest byte is the first, on any machine. Every caller
/// makes sure that eight bytes stand from p on.
inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

/// The bytes after a stored line (LineReader::Stored) that a scan may load with it, whatever
/// they hold: a line in the bytes read ahead has the input's slack after them, and the reader's
/// buffer as many.
inline constexpr std::size_t LineSlack = InputFile::Slack;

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
        const std::string_view pending = input_.Pending().substr(0, LineBufferSize);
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
        return {buffer_.data(), LineBufferSize};
    }
    /// The bytes stored for the current line, valid until the next line is read; the rest of
    /// the line text holds NUL bytes only (the whole buffer after the end of the input). They
    /// are followed by LineSlack bytes that may be read, whatever they hold.
    std::string_view Stored() const { return stored_; }

    /// Lines read so far, the current one included.
    long LineNumber() const { return lineNumber_; }

private:
    // ReadConfigLine of a line that does not stand whole in the bytes read ahead: it is copied
    // into the buffer, reading ahead as often as it takes.
    Status ReadAcrossReads();
    void CopyIntoBuffer();

    InputFile& input_;
    // The line's LineBufferSize bytes, and the slack after them, all set.
    std::array<char, LineBufferSize + LineSlack> buffer_{};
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

/// The length of the plain value at the start of rest, a stored line's bytes from the value's
/// start on (LineReader::Stored), so that LineSlack bytes that may be read follow them: a double
/// quote ends the value, and none of the bytes before that quote is one that a value's scan
/// drops or notes ('#', which may begin "#$A", and every byte below 32, 127 and above), so that
/// the value is its bytes as they stand. npos for any other value. It copies the bytes it looks
/// at to copy as it goes, up to the first 48 (copy has room for 48; what it gets past the
/// value's length is of no use). Sixteen bytes at a time, each load's bytes past rest's end
/// taken from the slack: most values of a phonebook are plain, and this is all their scan and
/// copy cost. Inline, so that the loads of its constants go out of the loop over a line's
/// values.
inline std::size_t PlainValueLength(std::string_view rest, char* copy) {
    constexpr std::size_t Copied = 48;
    const std::size_t size = rest.size();
#if defined(__SSE2__)
    const __m128i quote16 = _mm_set1_epi8('"');
    const __m128i hash16 = _mm_set1_epi8('#');
    const __m128i space16 = _mm_set1_epi8(' ');
    const __m128i delete16 = _mm_set1_epi8(127);
    for (std::size_t at = 0; at < size; at += 16) {
        // In bounds: at < size, and the slack holds the bytes past rest's end; copy's room
        // holds the block where at < 48.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + at));
        if (at < Copied) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + at), block);
        }
        // The bits of the block's bytes past rest's end are not masked off: where the first
        // quote of the block lies past rest's end, or where the block holds none, rest holds no
        // quote from here on, and the value is not plain whatever those bytes are.
        const unsigned quotes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote16)));
        // A byte below 32, or above 127, is below 32 as a signed byte.
        const unsigned specials = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(block, space16), _mm_cmpeq_epi8(block, hash16)),
            _mm_cmpeq_epi8(block, delete16))));
        if (quotes != 0) {
            // quotes is not 0, so its lowest set bit exists; the bits below it are bytes of the
            // value where the quote is one of rest's own.
            const auto quoteAt = static_cast<unsigned>(__builtin_ctz(quotes));
            return at + quoteAt >= size || (specials & ((1u << quoteAt) - 1)) != 0
                       ? std::string_view::npos
                       : at + quoteAt;
        }
        if (specials != 0) {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
#else
    for (std::size_t at = 0; at < size; ++at) {
        const auto code = static_cast<unsigned char>(rest[at]);
        if (at < Copied) {
            copy[at] = rest[at];
        }
        if (code == '"') {
            return at;
        }
        if (code < 32 || code >= 127 || code == '#') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
#endif
}

/// Finds the first occurrence of each of a fixed set of keys in one pass over a text. Every key
/// holds exactly one '=', after two characters at least, and the pass only looks at the places
/// where a text has one: the same positions as Find gives for each key, at a fraction of the
/// cost on a line with many keys.
class KeyFinder {
public:
    static constexpr std::size_t MaxKeys = 16;

    /// Throws std::invalid_argument for a key without exactly one '=' after its first two
    /// characters, for a key of more than 255 bytes, for two keys whose two characters before
    /// the '=' share a slot (Slot), and for too many keys.
    explicit KeyFinder(std::initializer_list<std::string_view> keys);

    /// Sets positions[i] to Find(key i, text) (1-based) for each key i that occurs, and returns
    /// the set of them, bit i for key i; the positions of the other keys are left as they are.
    unsigned FindAll(std::string_view text, std::array<std::size_t, MaxKeys>& positions) const;
    /// Calls found(i, at) for the first occurrence of each key i in text, at its index at, in
    /// the order of the text, and returns the set of the keys found, bit i for key i. Always
    /// inline, as all it calls: it runs for every line of a phonebook, whose values found takes
    /// as it goes, and the compiler would leave it a call of its own in a loop over the lines.
    template <typename Found>
    unsigned FindEach(std::string_view text, Found&& found) const;

private:
    // The key that may end at an '=' whose two characters before it fall in a slot, with what
    // its comparison needs in one place: the '=' of a line costs one look-up in the table.
    struct SlotKey {
        // The key's first eight bytes and its last eight (the first ones again, and a mask of
        // the key's bytes, for a key shorter than eight), as words to compare a text with.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint64_t headMask = 0;
        unsigned bit = 0;           // 1 << the key's index; 0 for a slot of no key
        std::uint8_t index = 0;     // of the key
        std::uint8_t equalsAt = 0;  // index of the '=' in the key
        std::uint8_t size = 0;      // of the key
    };
    // Whether the key stands at start, where the text holds room >= the key's size bytes.
    bool Matches(const SlotKey& key, const char* start, std::size_t room) const;
    // The '=' among up to 64 bytes of text from index at on (at < text.size(), a multiple of
    // 64), as bits: sixteen bytes at a time, the last sixteen bytes of the text loaded whole.
    static std::uint64_t EqualsAt(std::string_view text, std::size_t at);

    // The slot of the two characters before an '=' in bySlot_.
    static std::size_t Slot(char first, char second) {
        return (static_cast<unsigned char>(first) * 31u + static_cast<unsigned char>(second)) &
               255u;
    }

    std::array<std::string_view, MaxKeys> keys_{};
    std::size_t count_ = 0;
    // By the slot of the two characters before an '=', the key that may end there. A slot may
    // stand for other characters too: it only narrows the keys to compare to one, so that an
    // '=' of a line costs one comparison at most.
    std::array<SlotKey, 256> bySlot_{};
};

inline bool KeyFinder::Matches(const SlotKey& key, const char* start, std::size_t room) const {
    // Most keys are compared as two words of eight bytes, the second one overlapping the first
    // for a key shorter than sixteen; a key shorter than eight is compared as one word where the
    // text holds eight bytes. Only the key's bytes are compared either way.
    // In bounds: the caller passes room >= size. Both words of a key of eight to sixteen bytes
    // lie inside its size bytes; a shorter key reads a whole word only where room >= 8.
    const std::size_t size = key.size;
    if (size >= 8 && size <= 16) {
        return LoadWord(start) == key.head && LoadWord(start + size - 8) == key.tail;
    }
    if (size < 8 && room >= 8) {
        return ((LoadWord(start) ^ key.head) & key.headMask) == 0;
    }
    return std::memcmp(keys_[key.index].data(), start, size) == 0;
}

inline std::uint64_t KeyFinder::EqualsAt(std::string_view text, std::size_t at) {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t equals = 0;
#if defined(__SSE2__)
    if (size >= 16) {
        const __m128i equals16 = _mm_set1_epi8('=');
        const auto equalsIn = [&](std::size_t from) {
            // In bounds: every caller leaves from + 16 <= size.
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, equals16)));
        };
        std::size_t block = 0;
        for (; block < 64 && at + block + 16 <= size; block += 16) {
            equals |= std::uint64_t{equalsIn(at + block)} << block;  // block <= 48: it fits
        }
        if (block < 64 && at + block < size) {
            // The last sixteen bytes of the text, of which the first 16 - left were searched
            // already: a shift of 1 to 15 bits.
            const std::size_t left = size - at - block;
            equals |= std::uint64_t{equalsIn(size - 16) >> (16 - left)} << block;
        }
        return equals;
    }
#endif
    for (std::size_t i = at; i < size && i < at + 64; ++i) {
        equals |= std::uint64_t{text[i] == '='} << (i - at);
    }
    return equals;
}

template <typename Found>
[[gnu::always_inline]] inline unsigned KeyFinder::FindEach(std::string_view text,
                                                           Found&& found) const {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    const unsigned all = (1u << count_) - 1;  // count_ <= MaxKeys = 16: the shift fits
    unsigned missing = all;
    // Every occurrence of a key has its '=' at one of the text's '=': trying them in order
    // finds each key's first occurrence first. The first two bytes cannot end a key, as every
    // key holds two characters before its '='.
    for (std::size_t at = 0; at < size && missing != 0; at += 64) {
        std::uint64_t equals =
            EqualsAt(text, at) & (at == 0 ? ~std::uint64_t{3} : ~std::uint64_t{0});
        for (; equals != 0 && missing != 0; equals &= equals - 1) {
            // equals is not 0, so its lowest set bit exists; the '=' is at index 2 or later.
            const std::size_t sign = at + static_cast<std::size_t>(__builtin_ctzll(equals));
            // Only the key whose '=' follows the same two characters can end here; a slot of
            // no key has no bit.
            const SlotKey& key = bySlot_[Slot(begin[sign - 2], begin[sign - 1])];
            if ((missing & key.bit) == 0) {
                continue;
            }
            // sign >= key.equalsAt: the key's start is at or after the text's first byte, and
            // start <= sign < size.
            const std::size_t start = sign - key.equalsAt;
            if (sign >= key.equalsAt && size - start >= key.size &&
                Matches(key, begin + start, size - start)) {
                missing &= ~key.bit;
                found(static_cast<std::size_t>(key.index), start);
            }
        }
    }
    return all & ~missing;
}

inline unsigned KeyFinder::FindAll(std::string_view text,
                                   std::array<std::size_t, MaxKeys>& positions) const {
    return FindEach(text,
                    [&positions](std::size_t key, std::size_t at) { positions[key] = at + 1; });
}

}  // namespace cvr30
