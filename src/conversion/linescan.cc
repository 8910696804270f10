#include "conversion/linescan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvr30 {

LineReader::Status LineReader::ReadAcrossReads() {
    // Every byte past the used ones is 0 (or the repeated last byte after the end of the
    // input, which stops the run): clearing what the last line used clears the whole buffer.
    std::fill_n(buffer_.begin(), static_cast<long>(bufferUsed_), '\0');
    std::size_t stored = 0;
    inBuffer_ = true;
    // Copies the line from the bytes read ahead, up to its line feed or a full buffer.
    const auto end = [&](Status status) {
        bufferUsed_ = stored;
        stored_ = std::string_view(buffer_.data(), stored);
        return status;
    };
    for (;;) {
        const std::string_view pending = input_.Pending();
        if (pending.empty()) {
            // The read delivers nothing from now on, so the last byte read for this line (or 0)
            // repeats until the buffer is full: the line never ends.
            const char last = stored > 0 ? buffer_[stored - 1] : '\0';
            std::fill(buffer_.begin() + static_cast<long>(stored),
                      buffer_.begin() + static_cast<long>(LineBufferSize), last);
            stored = LineBufferSize;
            return end(Status::EndOfFile);
        }
        const std::size_t room = LineBufferSize - stored;
        const std::string_view chunk = pending.substr(0, room);
        const std::size_t lineFeed = FindLineFeed(chunk);
        const std::size_t count = lineFeed == std::string_view::npos ? chunk.size() : lineFeed + 1;
        std::copy_n(chunk.data(), count, buffer_.begin() + static_cast<long>(stored));
        stored += count;
        input_.Take(count);
        if (lineFeed != std::string_view::npos) {
            return end(Status::Ok);
        }
        if (stored == LineBufferSize) {
            return end(Status::TooLong);  // the 256th byte has no place
        }
    }
}

void LineReader::CopyIntoBuffer() {
    // The bytes after the line's own are NUL: clears only what an earlier line left.
    std::copy(stored_.begin(), stored_.end(), buffer_.begin());
    if (bufferUsed_ > stored_.size()) {
        std::fill(buffer_.begin() + static_cast<long>(stored_.size()),
                  buffer_.begin() + static_cast<long>(bufferUsed_), '\0');
    }
    bufferUsed_ = stored_.size();
    stored_ = std::string_view(buffer_.data(), stored_.size());
    inBuffer_ = true;
}

namespace {

constexpr std::uint64_t Ones = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;
constexpr std::uint64_t LowBits = 0x7f7f7f7f7f7f7f7fu;

// The high bit of each byte of word that is 0, and of no other byte.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & LowBits) + LowBits) | word | LowBits);
}

// The high bit of each byte of word whose code is below 32 or above 127.
std::uint64_t OutsidePrintableRange(std::uint64_t word) {
    return (~((word & LowBits) + Ones * 0x60) & ~word & HighBits) | (word & HighBits);
}

bool IsPrintable(char c) {
    const auto code = static_cast<unsigned char>(c);
    return (code >= 32 && code <= 127) || code == 10 || code == 31;
}

}  // namespace

std::size_t FilterPrintable(std::string_view text, char* out) {
    // Values are almost always printable through and through: eight bytes at a time are copied
    // whole when none of them is below 32 or above 127.
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        // In bounds: the loop's test leaves eight bytes of text from i on, and out has room for
        // text.size() characters, of which kept == i are used.
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // The test may also flag a byte above one below 32 (a borrow): that word then goes byte
        // by byte too, which only costs time.
        const bool anyBelow32 = ((word - Ones * 32) & ~word & HighBits) != 0;
        if (anyBelow32 || (word & HighBits) != 0) {
            break;
        }
        std::memcpy(out + kept, &word, 8);
        kept += 8;
    }
    // Each byte is written at out[kept] whether it is kept or not: kept <= i < text.size(), so
    // the write stays in out's room, and the next byte overwrites one that was not kept.
    for (; i < text.size(); ++i) {
        out[kept] = text[i];
        kept += IsPrintable(text[i]) ? 1u : 0u;
    }
    return kept;
}

QuoteScan ScanToQuote(std::string_view text, char* out) {
    // Values are almost always printable through and through: a word of eight bytes is copied
    // whole, up to the quote it may hold, when none of the bytes before the quote is '#',
    // below 32, 127 or above; such a word goes byte by byte.
    QuoteScan scan;
    std::size_t i = 0;
    // Up to end <= text.size(); every byte is written at out[scan.kept], and scan.kept <= i.
    const auto scanBytes = [&](std::size_t end) {
        for (; i < end; ++i) {
            const char c = text[i];
            if (c == '"') {
                scan.closed = true;
                return;
            }
            scan.hashSeen |= c == '#';
            scan.controlSeen |= c == 31 || c == 127;
            out[scan.kept] = c;
            scan.kept += IsPrintable(c) ? 1u : 0u;
        }
    };
#if defined(__SSE2__)
    // The same test on sixteen bytes at once, where sixteen bytes of text are left: a byte below
    // 32 or above 127 is below 32 as a signed byte.
    const __m128i quote16 = _mm_set1_epi8('"');
    const __m128i hash16 = _mm_set1_epi8('#');
    const __m128i space16 = _mm_set1_epi8(' ');
    const __m128i delete16 = _mm_set1_epi8(127);
    while (i + 16 <= text.size()) {
        // In bounds: the loop's test leaves sixteen bytes of text from i on.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const auto quotes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote16)));
        const auto special = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(bytes, space16), _mm_cmpeq_epi8(bytes, hash16)),
            _mm_cmpeq_epi8(bytes, delete16))));
        // quotes & -quotes is its lowest set bit alone; quotes holds sixteen bits, so this is
        // never 0 - 1.
        const unsigned before = quotes == 0 ? 0xffffu : (quotes & -quotes) - 1;
        if ((special & before) != 0) {
            scanBytes(i + 16);
            if (scan.closed) {
                break;
            }
            continue;
        }
        // In bounds: scan.kept <= i and i + 16 <= text.size(), out's room. Bytes from the quote on
        // are written too, beyond the kept ones, where nothing reads them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + scan.kept), bytes);
        if (quotes != 0) {
            const auto quoteAt = static_cast<std::size_t>(__builtin_ctz(quotes));
            scan.kept += quoteAt;
            i += quoteAt;
            scan.closed = true;
            break;
        }
        scan.kept += 16;
        i += 16;
    }
#endif
    while (!scan.closed && i + 8 <= text.size()) {
        // In bounds: the loop's test leaves eight bytes of text from i on.
        const std::uint64_t word = LoadWord(text.data() + i);
        const std::uint64_t quotes = ZeroBytes(word ^ (Ones * '"'));
        // The bits of the bytes before the first quote (all of them when there is none).
        const std::uint64_t before = quotes == 0 ? ~std::uint64_t{0} : (quotes & -quotes) - 1;
        const std::uint64_t special = OutsidePrintableRange(word) | ZeroBytes(word ^ (Ones * '#')) |
                                      ZeroBytes(word ^ (Ones * 127));
        if ((special & before) != 0) {
            scanBytes(i + 8);
            if (scan.closed) {
                break;
            }
            continue;
        }
        // In bounds: scan.kept <= i and i + 8 <= text.size(), as above.
        std::memcpy(out + scan.kept, text.data() + i, 8);
        if (quotes != 0) {
            // quotes is not 0, so its lowest set bit exists; it is the high bit of a byte.
            const std::size_t quoteAt = static_cast<std::size_t>(__builtin_ctzll(quotes)) / 8;
            scan.kept += quoteAt;
            i += quoteAt;
            scan.closed = true;
            break;
        }
        scan.kept += 8;
        i += 8;
    }
    if (!scan.closed) {
        scanBytes(text.size());
    }
    scan.raw = i;
    return scan;
}

std::string FilterPrintable(std::string_view text) {
    std::string kept(text.size(), '\0');
    kept.resize(FilterPrintable(text, kept.data()));
    return kept;
}

std::size_t ValueUpTo(std::string_view text, char terminator, char* out) {
    const std::size_t length = FilterPrintable(text.substr(0, text.find(terminator)), out);
    return std::string_view(out, length).find("#$A") == std::string_view::npos ? length : 0;
}

std::string ValueUpTo(std::string_view text, char terminator) {
    std::string value(text.size(), '\0');
    value.resize(ValueUpTo(text, terminator, value.data()));
    return value;
}

KeyFinder::KeyFinder(std::initializer_list<std::string_view> keys) {
    if (keys.size() > MaxKeys) {
        throw std::invalid_argument("too many keys");
    }
    for (const std::string_view key : keys) {
        const std::size_t equalsAt = key.find('=');
        if (equalsAt == std::string_view::npos || key.find('=', equalsAt + 1) != key.npos) {
            throw std::invalid_argument("a key must hold exactly one '='");
        }
        if (equalsAt < 2) {
            throw std::invalid_argument("a key must hold two characters before its '='");
        }
        if (key.size() > 255) {
            throw std::invalid_argument("a key must hold at most 255 bytes");
        }
        SlotKey& slot = bySlot_[Slot(key[equalsAt - 2], key[equalsAt - 1])];
        if (slot.bit != 0) {
            throw std::invalid_argument("two keys share the slot of their '='");
        }
        // count_ < MaxKeys = 16 here, and the key's size and its '=' are below 256: they fit.
        slot.bit = 1u << count_;
        slot.index = static_cast<std::uint8_t>(count_);
        slot.equalsAt = static_cast<std::uint8_t>(equalsAt);
        slot.size = static_cast<std::uint8_t>(key.size());
        keys_[count_++] = key;
        if (key.size() <= 16) {
            char bytes[8] = {};
            std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 8), bytes);
            slot.head = LoadWord(bytes);
            // A key shorter than eight bytes shifts by at most 56 bits; the key holds at least
            // its '=' and the two bytes before it.
            slot.headMask =
                key.size() >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * key.size())) - 1;
            if (key.size() >= 8) {
                slot.tail = LoadWord(key.data() + key.size() - 8);
            }
        }
    }
}

}  // namespace cvr30
