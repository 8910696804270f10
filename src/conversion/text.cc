#include "conversion/text.h"

#include <climits>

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

}  // namespace

std::size_t Find(std::string_view needle, std::string_view text) {
    if (needle.empty()) {
        return 0;
    }
    const std::size_t at = text.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

long ParseCount(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    int base = 10;
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        i += 1;
    } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        base = 16;
        i += 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size() || DigitValue(text[i], base) < 0) {
        return 0;
    }
    long value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            return value;  // ended by another character: the value without its sign
        }
        value = value > (LONG_MAX - digit) / base ? LONG_MAX : value * base + digit;
    }
    return negative ? -value : value;
}

std::string FormatCount(long n) {
    return std::to_string(n);
}

}  // namespace cvr30
