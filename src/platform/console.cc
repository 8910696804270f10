// What the console module's branches share: text gathered into blocks for a stream.
#include <cerrno>

#include "platform/console.h"

namespace cvr30 {

TextBlocks::TextBlocks(std::FILE* stream) : stream_(stream), wholeCharacters_(IsTerminal(stream)) {
    held_.reserve(BlockSize);
}

bool TextBlocks::Add(std::string_view text) {
    while (held_.size() + text.size() >= BlockSize) {
        const std::size_t room = BlockSize - held_.size();
        held_.append(text.substr(0, room));
        text.remove_prefix(room);
        const std::size_t size = wholeCharacters_ ? WholeCharactersLength(held_) : held_.size();
        if (!WriteText(stream_, std::string_view(held_).substr(0, size))) {
            held_.clear();
            return false;
        }
        held_.erase(0, size);
    }
    held_.append(text);
    return true;
}

bool TextBlocks::Flush() {
    const bool written = held_.empty() || WriteText(stream_, held_);
    held_.clear();
    return written && std::fflush(stream_) == 0;
}

std::size_t WholeCharactersLength(std::string_view text) {
    // Back over the continuation bytes (10xxxxxx) at the end, at most the three that a
    // character can have, to the byte that begins their character.
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 3 &&
           (static_cast<unsigned char>(text[start - 1]) & 0xc0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return text.size();
    }
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    // Bytes from 0xf8 and below 0xc0 begin no character of several bytes.
    const std::size_t length = lead >= 0xf8   ? 1
                               : lead >= 0xf0 ? 4
                               : lead >= 0xe0 ? 3
                               : lead >= 0xc0 ? 2
                                              : 1;
    return length > text.size() - (start - 1) ? start - 1 : text.size();
}

}  // namespace cvr30
