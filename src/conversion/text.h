// Text operations on 8-bit byte strings with 1-based positions. A NUL byte is an ordinary
// character for all of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace cvr30 {

/// Position of the first occurrence of needle in text, 1-based; 0 when there is none or the
/// needle is empty.
std::size_t Find(std::string_view needle, std::string_view text);

/// At most count characters of text from position from on. A from below 1 counts as 1; a from
/// beyond the end, or a negative count, gives the empty text. Inline: every value of every entry
/// is cut out with it.
inline std::string_view Sub(std::string_view text, long from, long count) {
    if (from < 1) {
        from = 1;
    }
    if (count < 0 || static_cast<std::size_t>(from) > text.size()) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(from) - 1, static_cast<std::size_t>(count));
}

/// Remove the leading, respectively trailing, characters whose code is 32 or below. Inline:
/// every field of every entry is stripped, and most have nothing to strip.
inline std::string_view StripLeading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) {
        ++i;
    }
    return text.substr(i);
}
inline std::string_view StripTrailing(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) {
        --n;
    }
    return text.substr(0, n);
}

/// The integer at the start of text: leading blanks skipped, an optional sign or hexadecimal
/// prefix ("$", "x", "X", "0x", "0X"), then digits. A NUL byte ends the text. Digits ended by
/// another character give the value read so far without its sign; no digits give 0.
long ParseCount(std::string_view text);

/// The same integer as ParseCount, but read whole whatever the number of its digits, in its
/// shortest decimal form ("100000", "-5", "0"): a count that never overflows, to compare with
/// another as text.
std::string CountText(std::string_view text);

/// The shortest decimal form of n.
std::string FormatCount(long n);

/// The device's text (bytes of Windows-1252, the code page the device was set up with) as
/// UTF-8, for a front end that shows text as characters: "M\xfcller" becomes "Müller" and
/// "\x80" the euro sign. The five bytes that the code page leaves unassigned, and every byte
/// below 128, stay the characters of the same code.
std::string DeviceTextAsUtf8(std::string_view text);

/// Copies count bytes from from to to (which do not overlap), as std::memcpy does. Inline, by
/// blocks of sixteen or eight bytes that may overlap each other: the texts copied are short, and
/// a library call costs more than the copy. No byte outside the count bytes of either side is read
/// or written.
inline void CopyShort(char* to, const char* from, std::size_t count) {
    // Each branch copies blocks that start at or after byte 0 and end at or before byte count:
    // a block of n bytes goes at i with i + n < count in the loop, or at count - n where the
    // branch has count >= n.
    if (count >= 16) {
        for (std::size_t i = 0; i + 16 < count; i += 16) {
            std::memcpy(to + i, from + i, 16);
        }
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count > 0) {  // 1 to 3 bytes: positions 0, count / 2 and count - 1
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

/// A text of fixed capacity: storing or appending beyond it keeps the first Capacity characters
/// and drops the rest.
template <std::size_t Capacity>
class ShortText {
public:
    ShortText() = default;
    ShortText(std::string_view text) { Assign(text); }  // NOLINT: converts like a string

    void Assign(std::string_view text) {
        size_ = std::min(text.size(), Capacity);
        CopyShort(data_.data(), text.data(), size_);
    }
    ShortText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    /// Empties the text; only the text is seen, never the room beyond it.
    void Clear() { size_ = 0; }
    /// The room of Capacity bytes, for a writer that fills it itself and then makes its first
    /// size bytes the text with SetSize.
    char* room() { return data_.data(); }
    void SetSize(std::size_t size) { size_ = std::min(size, Capacity); }

    std::string_view view() const { return {data_.data(), size_}; }
    /// The text's first byte, at the start of its room: Capacity bytes that are all set (past
    /// size(), to what earlier texts left there or to 0), so that a reader may load whole
    /// blocks of the room and look at the text's bytes only.
    const char* data() const { return data_.data(); }
    operator std::string_view() const { return view(); }  // NOLINT: reads like a string
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    static constexpr std::size_t capacity() { return Capacity; }

    friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }

private:
    std::array<char, Capacity> data_{};
    std::size_t size_ = 0;
};

}  // namespace cvr30
