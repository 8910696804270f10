#include "conversion/text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace cvr30 {

namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// The digits of a count by ParseCount's rules: their base, whether a minus sign counts (the
// digits run to the end of the text or to a NUL byte), and the digits themselves; no digits when
// none of the base follows the sign or prefix.
struct CountDigits {
    int base = 10;
    bool negative = false;
    std::string_view digits;
};

CountDigits ReadCountDigits(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    CountDigits count;
    bool minus = false;
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        minus = rest[0] == '-';
        i += 1;
    } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        count.base = 16;
        i += 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        count.base = 16;
        i += 2;
    }
    std::size_t end = i;
    while (end < text.size() && DigitValue(text[end], count.base) >= 0) {
        ++end;
    }
    count.digits = text.substr(std::min(i, text.size()), end - std::min(i, text.size()));
    // Digits ended by another character give the value without its sign.
    count.negative = minus && end == text.size();
    return count;
}

}  // namespace

std::size_t Find(std::string_view needle, std::string_view text) {
    if (needle.empty()) {
        return 0;
    }
    const std::size_t at = text.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

long ParseCount(std::string_view text) {
    const CountDigits count = ReadCountDigits(text);
    long value = 0;
    for (const char c : count.digits) {
        const int digit = DigitValue(c, count.base);
        value = value > (LONG_MAX - digit) / count.base ? LONG_MAX : value * count.base + digit;
    }
    return count.negative ? -value : value;
}

std::string CountText(std::string_view text) {
    const CountDigits count = ReadCountDigits(text);
    // The value in limbs of nine decimal digits, the lowest first: each digit multiplies them
    // by the base and adds itself.
    constexpr std::uint32_t Limb = 1000000000;
    std::vector<std::uint32_t> limbs;
    for (const char c : count.digits) {
        std::uint64_t carry = static_cast<std::uint64_t>(DigitValue(c, count.base));
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t value =
                std::uint64_t{limb} * static_cast<unsigned>(count.base) + carry;
            limb = static_cast<std::uint32_t>(value % Limb);
            carry = value / Limb;
        }
        if (carry != 0) {
            limbs.push_back(static_cast<std::uint32_t>(carry));
        }
    }
    if (limbs.empty()) {
        return "0";  // no digits, or only zeros: never "-0"
    }
    std::string decimal = count.negative ? "-" : "";
    decimal += std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i > 0; --i) {
        const std::string part = std::to_string(limbs[i - 1]);
        decimal += std::string(9 - part.size(), '0') + part;
    }
    return decimal;
}

std::string FormatCount(long n) {
    return std::to_string(n);
}

std::string DeviceTextAsUtf8(std::string_view text) {
    // The characters of the bytes 128 to 159; the rest of the upper half is Latin-1's.
    static constexpr char16_t Windows1252[32] = {
        0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t code = byte >= 128 && byte < 160 ? Windows1252[byte - 128] : byte;
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xc0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            utf8 += static_cast<char>(0xe0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            utf8 += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return utf8;
}

}  // namespace cvr30
