#include "linescan.h"

#include <algorithm>

namespace cvr30 {

LineReader::Status LineReader::ReadConfigLine() {
    buffer_.fill('\0');
    ++lineNumber_;
    char c = '\0';  // receives each read; the end of the input leaves it as it was
    for (std::size_t stored = 0; stored < buffer_.size(); ++stored) {
        if (!input_.ReadByte(c)) {
            // The read delivers nothing from now on, so the last byte repeats until the
            // buffer is full: the line never ends.
            std::fill(buffer_.begin() + static_cast<long>(stored), buffer_.end(), c);
            return Status::EndOfFile;
        }
        buffer_[stored] = c;
        if (c == '\n') {
            return Status::Ok;
        }
    }
    return Status::TooLong;
}

std::string FilterPrintable(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if ((code >= 32 && code <= 127) || code == 10 || code == 31) {
            kept.push_back(c);
        }
    }
    return kept;
}

std::string ValueUpTo(std::string_view text, char terminator) {
    std::string value = FilterPrintable(text.substr(0, text.find(terminator)));
    if (value.find("#$A") != std::string::npos) {
        value.clear();
    }
    return value;
}

long SecondOccurrencePos(std::string_view text, char ch) {
    const std::size_t first = text.find(ch);
    if (first == std::string_view::npos) {
        return 1;
    }
    const std::size_t second = text.find(ch, first + 1);
    return second == std::string_view::npos ? 1 : static_cast<long>(second) + 1;
}

}  // namespace cvr30
