#include "conversion/check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "conversion/addresssanitizer.h"  // the pool marks the memory that it has not handed out
#include "conversion/configfile.h"
#include "conversion/errors.h"
#include "conversion/linescan.h"
#include "conversion/text.h"

namespace cvr30 {

namespace {

// As views, so that no entry measures them again.
constexpr std::string_view AttributeNames[AttributeCount] = {
    "name", "phonenumber", "emailaddress", "userid", "password", "security", "phoneextension"};

// The kinds' names in the summary line, in the order of FindingKind.
constexpr std::string_view KindNames[FindingKindCount] = {"count mismatch",
                                                          "missing",
                                                          "cut",
                                                          "lost characters",
                                                          "control character",
                                                          "emptied",
                                                          "extension replaced",
                                                          "e-mail without @",
                                                          "duplicate userid",
                                                          "duplicate phonenumber",
                                                          "administrator as User",
                                                          "unknown model",
                                                          "re-encoded file"};

// A field as the import reads it: the value stripped, and EmptyValue standing for nothing.
// Inline: three values of every entry are looked at so.
inline std::string_view WrittenText(const Value& value) {
    const std::string_view text = StripTrailing(StripLeading(value));
    return text == EmptyValue ? std::string_view() : text;
}

// Appends a value for a finding. Control bytes are shown by their code, so that a value can
// never move the cursor of the terminal or the log that shows the finding; bytes above 127 stay
// as they are, so that "Müller" reads as the file has it.
void AppendVisible(std::string& out, std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    for (const char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (code < 32 || code == 127) {
            out += "\\x";
            out += Hex[code >> 4];
            out += Hex[code & 15];
        } else {
            out += c;
        }
    }
}

// The codes of the bytes of value in parentheses, in hexadecimal: " (c3 bc)".
void AppendCodes(std::string& out, std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += " (";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto code = static_cast<unsigned char>(value[i]);
        if (i > 0) {
            out += ' ';
        }
        out += Hex[code >> 4];
        out += Hex[code & 15];
    }
    out += ')';
}

// The same in double quotes.
void AppendQuoted(std::string& out, std::string_view value) {
    out += '"';
    AppendVisible(out, value);
    out += '"';
}

// A value of an entry as a finding keeps it: a password only as the mask.
std::string_view Kept(Attribute attribute, std::string_view value) {
    return attribute == Attribute::Password && !value.empty() ? PasswordMask : value;
}

constexpr std::uint64_t Ones = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;

// Whether a word holds a byte of the given code: the high bit of such a byte is set in the
// result, and perhaps of a byte above it (a borrow), so a result that is not 0 only says that
// the word holds one.
bool WordHolds(std::uint64_t word, unsigned char code) {
    const std::uint64_t x = word ^ (Ones * code);
    return ((x - Ones) & ~x & HighBits) != 0;
}

// The code of the first byte 31 or 127 in text, or 0: eight bytes at a time, since every value
// of every entry is looked at and almost none holds one. A text of eight bytes or more ends
// with a word that overlaps the one before; all loads lie inside the text.
unsigned ControlCharacterIn(std::string_view text) {
    const auto mayHold = [](const char* bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        return WordHolds(word, 31) || WordHolds(word, 127);
    };
    bool found = false;
    if (text.size() >= 8) {
        for (std::size_t i = 0; i + 8 < text.size() && !found; i += 8) {
            found = mayHold(text.data() + i);
        }
        found = found || mayHold(text.data() + text.size() - 8);
    } else {
        found = true;  // short: the loop below looks at every byte
    }
    if (found) {
        for (const char c : text) {
            if (c == 31 || c == 127) {
                return static_cast<unsigned char>(c);
            }
        }
    }
    return 0;
}

// A hash of the text, eight bytes at a time; the length goes in too, so that trailing NUL
// bytes make another text. It only sorts values, by its high 32 bits: equal hashes are confirmed
// by the values. Each word is mixed in by one multiplication, which makes every bit of the
// product's high half depend on every bit of the word and of what came before; the end mixes
// the low half into the high half, so that a difference in a word's high bytes spreads too.
// Inline: two values of every entry are hashed, and most are a word or two long.
inline std::uint64_t Hash(std::string_view text) {
    constexpr std::uint64_t Odd = 0x9e3779b97f4a7c15u;
    std::uint64_t h = Odd ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * Odd;
    }
    // The last 0 to 7 bytes as the low bytes of a word, without a copy of variable length: two
    // loads of four bytes that may overlap, or the bytes themselves.
    const auto* const rest = reinterpret_cast<const unsigned char*>(text.data() + i);
    const std::size_t left = text.size() - i;
    std::uint64_t last = 0;
    if (left >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, rest, 4);
        std::memcpy(&high, rest + left - 4, 4);
        last = low | std::uint64_t{high} << (8 * (left - 4));
    } else if (left > 0) {
        last = rest[0] | std::uint64_t{rest[left / 2]} << (8 * (left / 2)) |
               std::uint64_t{rest[left - 1]} << (8 * (left - 1));
    }
    h = (h ^ last) * Odd;
    return (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9u;
}

// AddressSanitizer's marks on memory that the program manages itself: memory that is not handed
// out is out of bounds, so that a read or a write past a piece of the pool is caught as one past
// an allocation would be. Nothing without the sanitizer.
void PoisonForSanitizer(const void* bytes, std::size_t size) {
#ifdef CVR30_ADDRESS_SANITIZER
    __asan_poison_memory_region(bytes, size);
#else
    (void)bytes;
    (void)size;
#endif
}

void UnpoisonForSanitizer(const void* bytes, std::size_t size) {
#ifdef CVR30_ADDRESS_SANITIZER
    __asan_unpoison_memory_region(bytes, size);
#else
    (void)bytes;
    (void)size;
#endif
}

// The counts of a sort's digits: three digits of 11, 11 and 10 bits of a word's high 32 bits,
// least significant first. 2048 places to move words to stay within the processor's cache.
constexpr int Shifts[] = {32, 43, 54};
constexpr std::size_t Digits = 2048;
using DigitCounts = std::array<std::array<std::size_t, Digits>, std::size(Shifts)>;

inline std::size_t Digit(std::uint64_t word, int shift) {
    return static_cast<std::size_t>(word >> shift) & (Digits - 1);
}

// Counts the digits of word, for each pass of the sort.
inline void CountDigits(std::uint64_t word, DigitCounts& counts) {
    for (std::size_t pass = 0; pass < std::size(Shifts); ++pass) {
        ++counts[pass][Digit(word, Shifts[pass])];
    }
}

// Sorts the count words by their high 32 bits, keeping the order of words whose high bits are
// equal: one pass per digit, each moving every word once, in order, into the other array, with
// the counts of all digits taken as the words were made. other is the second array: the
// sorted words end up there, and words holds what the passes left. Returns the sorted words.
const std::uint64_t* SortByHighHalf(std::uint64_t* words, std::uint64_t* other, std::size_t count,
                                    DigitCounts& counts) {
    static_assert(std::size(Shifts) % 2 == 1, "the last pass moves the words into other");
    std::uint64_t* from = words;
    std::uint64_t* to = other;
    for (std::size_t pass = 0; pass < std::size(Shifts); ++pass) {
        std::size_t start = 0;
        for (std::size_t& digitCount : counts[pass]) {
            start += std::exchange(digitCount, start);  // the count becomes the digit's first place
        }
        for (std::size_t i = 0; i < count; ++i) {
            to[counts[pass][Digit(from[i], Shifts[pass])]++] = from[i];
        }
        std::swap(from, to);
    }
    return from;
}

}  // namespace

std::string FindingValueText(std::string_view value) {
    std::string out;
    AppendVisible(out, value);
    return out;
}

std::string_view KindName(FindingKind kind) {
    return KindNames[static_cast<std::size_t>(kind)];
}

std::string_view Utf8FormOfLetter(std::string_view text, char& letter) {
    // The letters of Windows-1252 beyond its Latin-1 ones, by their code points.
    static constexpr std::pair<unsigned, char> Beyond[] = {
        {0x152, '\x8c'}, {0x153, '\x9c'}, {0x160, '\x8a'}, {0x161, '\x9a'},
        {0x178, '\x9f'}, {0x17d, '\x8e'}, {0x17e, '\x9e'}};
    std::string_view found;
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continues = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xc0) == 0x80;
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of a well-formed sequence, without overlong forms and surrogates.
        std::size_t length = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            const unsigned second = i + 1 < text.size() ? byte(i + 1) : 0;
            const bool allowed =
                (lead != 0xe0 || second >= 0xa0) && (lead != 0xed || second < 0xa0);
            length = allowed ? 3 : 0;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            const unsigned second = i + 1 < text.size() ? byte(i + 1) : 0;
            const bool allowed =
                (lead != 0xf0 || second >= 0x90) && (lead != 0xf4 || second < 0x90);
            length = allowed ? 4 : 0;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (!continues(i + k)) {
                length = 0;
            }
        }
        if (length == 0) {
            return {};  // a byte of another code page: not UTF-8
        }
        if (length == 2 && found.empty()) {
            const unsigned point = (lead & 0x1f) << 6 | (byte(i + 1) & 0x3f);
            if (point >= 0xc0 && point != 0xd7 && point != 0xf7) {
                found = text.substr(i, 2);
                letter = static_cast<char>(point);
            }
            for (const auto& [beyond, code] : Beyond) {
                if (point == beyond) {
                    found = text.substr(i, 2);
                    letter = code;
                }
            }
        }
        i += length;
    }
    return found;
}

std::string Finding::Text() const {
    if (entry == 0) {
        return what;
    }
    return "entry " + std::to_string(entry) + " (" +
           (userid.empty() ? "no userid" : "userid " + userid) + "): " + what;
}

MemoryPool::~MemoryPool() {
    for (const LargeBlock& block : blocks_) {
        UnpoisonForSanitizer(block.data(), block.size());  // the addresses may be mapped again
    }
}

char* MemoryPool::Take(std::size_t size) {
    constexpr std::size_t Align = 64;
    const std::size_t rounded = (size + Align - 1) / Align * Align;
    if (rounded < size) {
        throw std::bad_alloc();
    }
    if (rounded > LargeBlock::Alignment) {
        // A block of its own; the room of the block that pieces come from stays in use.
        blocks_.emplace_back(rounded);
        return blocks_.back().data();
    }
    if (left_ < rounded) {
        blocks_.emplace_back(LargeBlock::Alignment);
        next_ = blocks_.back().data();
        left_ = blocks_.back().size();
        // What is not handed out is out of bounds for the sanitizer.
        PoisonForSanitizer(next_, left_);
    }
    char* const piece = next_;
    next_ += rounded;
    left_ -= rounded;
    UnpoisonForSanitizer(piece, size);
    return piece;
}

TextArena& TextArena::operator=(const TextArena& other) {
    if (this != &other) {
        pool_ = nullptr;
        blocks_.clear();
        own_.clear();
        for (std::size_t i = 0; i < other.blocks_.size(); ++i) {
            // Only the bytes in use: the rest of a block is never read.
            const std::size_t used = i + 1 == other.blocks_.size() ? other.used_ : CapacityOf(i);
            own_.emplace_back(new unsigned char[CapacityOf(i)]);
            blocks_.push_back(own_.back().get());
            std::memcpy(blocks_.back(), other.blocks_[i], used);
        }
        capacity_ = other.capacity_;
        used_ = other.used_;
    }
    return *this;
}

void TextArena::StartBlock() {
    if (!blocks_.empty()) {
        blocks_.back()[used_] = BlockEnd;
    }
    capacity_ = CapacityOf(blocks_.size());
    // Left uninitialised: not yet in use.
    if (pool_ != nullptr) {
        blocks_.push_back(reinterpret_cast<unsigned char*>(pool_->Take(capacity_)));
    } else {
        own_.emplace_back(new unsigned char[capacity_]);
        blocks_.push_back(own_.back().get());
    }
    used_ = 0;
}

std::uint64_t TextArena::Next(std::uint64_t place) const {
    const std::uint64_t next = place + 1 + At(place).size();
    const std::size_t block = static_cast<std::size_t>(place / BlockSize);
    const std::size_t offset = next % BlockSize;
    // Within the last block, the place after its last text is where the next one will go.
    const std::size_t used = block + 1 == blocks_.size() ? used_ : CapacityOf(block);
    if (offset < used && blocks_[block][offset] == BlockEnd) {
        return (block + 1) * std::uint64_t{BlockSize};
    }
    return next;
}

Finding Findings::operator[](std::size_t i) const {
    const Record& record = records_[i];
    Finding finding;
    finding.entry = record.entry;
    finding.kind = record.kind;
    if (record.entry != 0) {
        finding.userid = texts_.At(record.texts);
    }
    AppendWhat(record, finding.what);
    FillValues(record, finding);
    return finding;
}

void Findings::FillValues(const Record& record, Finding& finding) const {
    const std::uint64_t firstAt = texts_.Next(record.texts);
    const std::string_view first = texts_.At(firstAt);
    const std::string_view second = texts_.At(texts_.Next(firstAt));
    finding.field = AttributeNames[static_cast<std::size_t>(record.attribute)];
    std::string_view read = first;
    std::string_view written = first;
    std::string number;
    switch (record.kind) {
        case FindingKind::CountMismatch:
            finding.field = "nentries";
            number = std::to_string(record.number);
            written = number;
            break;
        case FindingKind::AttributeMissing:
            read = written = {};
            break;
        case FindingKind::ValueCut:
        case FindingKind::CharactersDropped:
            written = second;
            break;
        case FindingKind::ValueEmptied:
            written = {};
            break;
        case FindingKind::ExtensionReplaced:
            written = "0000";
            break;
        case FindingKind::ControlCharacter:
        case FindingKind::EmailWithoutAt:
        case FindingKind::DuplicatePhonenumber:
            break;
        case FindingKind::DuplicateUserid:
            read = written = texts_.At(record.texts);
            break;
        case FindingKind::AdministratorAsUser:
            finding.field = "security";
            written = "User";
            break;
        case FindingKind::UnknownModel:
            finding.field = "model";
            written = {};
            break;
        case FindingKind::ReencodedFile:
            finding.field = {};
            written = {};
            break;
    }
    finding.read = FindingValueText(read);
    finding.written = FindingValueText(written);
}

void Findings::AppendText(std::size_t i, std::string& out) const {
    const Record& record = records_[i];
    if (record.entry != 0) {
        const std::string_view userid = texts_.At(record.texts);
        out += "entry ";
        out += std::to_string(record.entry);
        if (userid.empty()) {
            out += " (no userid): ";
        } else {
            out += " (userid ";
            out += userid;
            out += "): ";
        }
    }
    AppendWhat(record, out);
}

void Findings::AppendWhat(const Record& record, std::string& out) const {
    const std::uint64_t firstAt = texts_.Next(record.texts);
    const std::string_view first = texts_.At(firstAt);
    const std::string_view second = texts_.At(texts_.Next(firstAt));
    const std::string_view name = AttributeNames[static_cast<std::size_t>(record.attribute)];
    switch (record.kind) {
        case FindingKind::CountMismatch:
            out += "the phonebook announces ";
            out += first;
            out += first == "1" ? " entry but " : " entries but ";
            out += std::to_string(record.number);
            out += record.number == 1 ? " was " : " were ";
            out += record.flag ? "read" : "converted";
            return;
        case FindingKind::AttributeMissing:
            out += name;
            out += " missing from the entry";
            return;
        case FindingKind::ValueCut:
            out += name;
            out += " cut at 50 characters";
            return;
        case FindingKind::CharactersDropped:
            out += name;
            out += " lost characters: ";
            AppendQuoted(out, first);
            out += " -> ";
            AppendQuoted(out, second);
            return;
        case FindingKind::ControlCharacter:
            out += name;
            out += " holds a control character (";
            out += std::to_string(record.number);
            out += ")";
            return;
        case FindingKind::ValueEmptied:
            out += name;
            out += " emptied by \"#$A\"";
            return;
        case FindingKind::ExtensionReplaced:
            out += name;
            out += ' ';
            AppendQuoted(out, first);
            out += " replaced by \"0000\"";
            return;
        case FindingKind::EmailWithoutAt:
            out += "emailaddress ";
            AppendQuoted(out, first);
            out += " has no \"@\"";
            return;
        case FindingKind::DuplicateUserid:
            out += "userid also in entry ";
            out += std::to_string(record.number);
            return;
        case FindingKind::DuplicatePhonenumber:
            out += "phonenumber ";
            AppendQuoted(out, first);
            out += " also routed for entry ";
            out += std::to_string(record.number);
            return;
        case FindingKind::AdministratorAsUser:
            out += "administrator entry written with the type User";
            return;
        case FindingKind::UnknownModel:
            if (record.flag) {
                out += "the first line holds no model code (no model=\")";
            } else {
                out += "model code ";
                AppendVisible(out, first);
                out += " is not one this tool knows";
            }
            out += "; the first ";
            out += std::to_string(record.number);
            out += record.number == 1 ? " entry was taken as administrator"
                                      : " entries were taken as administrators";
            return;
        case FindingKind::ReencodedFile:
            // The bytes by their codes too: where the text is shown as UTF-8 rather than as the
            // device's code page, the quoted ones read otherwise.
            out += "the file seems re-encoded by an editor: ";
            AppendQuoted(out, first);
            AppendCodes(out, first);
            out += " in entry ";
            out += std::to_string(record.number);
            out += "'s ";
            out += name;
            out += " is how UTF-8 writes ";
            AppendQuoted(out, second);
            AppendCodes(out, second);
            out +=
                "; convert the file as fetched from the device, not a copy that an editor "
                "saved";
            return;
    }
}

std::string Findings::Summary() const {
    std::size_t counts[FindingKindCount] = {};
    for (const Record& record : records_) {
        ++counts[static_cast<std::size_t>(record.kind)];
    }
    std::size_t order[FindingKindCount];
    for (std::size_t kind = 0; kind < FindingKindCount; ++kind) {
        order[kind] = kind;
    }
    std::sort(std::begin(order), std::end(order),
              [](std::size_t a, std::size_t b) { return KindNames[a] < KindNames[b]; });
    std::string summary;
    for (const std::size_t kind : order) {
        if (counts[kind] != 0) {
            summary += summary.empty() ? "" : ", ";
            summary += std::to_string(counts[kind]);
            summary += ' ';
            summary += KindNames[kind];
        }
    }
    return summary;
}

std::size_t Findings::EntriesWithFindings() const {
    std::size_t entries = 0;
    std::uint32_t last = 0;
    for (const Record& record : records_) {
        // The findings of one entry come together, in the order of the phonebook.
        if (record.entry != 0 && record.entry != last) {
            ++entries;
            last = record.entry;
        }
    }
    return entries;
}

bool Findings::HasFileFindings() const {
    return std::any_of(records_.begin(), records_.end(),
                       [](const Record& record) { return record.entry == 0; });
}

std::string Findings::CountText() const {
    std::string text = std::to_string(records_.size());
    text += records_.size() == 1 ? " finding" : " findings";
    if (records_.empty()) {
        return text;
    }
    const std::size_t entries = EntriesWithFindings();
    const bool file = HasFileFindings();
    if (entries == 0) {
        return text + ", the phonebook needs a look";
    }
    text += ", " + std::to_string(entries) + (entries == 1 ? " entry" : " entries");
    if (file) {
        return text + " and the phonebook need a look";
    }
    return text + (entries == 1 ? " needs a look" : " need a look");
}

void Findings::RunStopped() {
    for (Record& record : records_) {
        if (record.kind == FindingKind::CountMismatch) {
            record.flag = true;
        }
    }
}

void Findings::Add(FindingKind kind, std::int64_t entry, std::string_view userid,
                   Attribute attribute, std::string_view first, std::string_view second,
                   std::uint64_t number, bool flag) {
    const std::uint64_t texts = texts_.Add(userid);
    texts_.Add(first);
    texts_.Add(second);
    records_.push_back(
        Record{texts, number, static_cast<std::uint32_t>(entry), kind, attribute, flag});
}

void Findings::PlaceByEntry(std::size_t from) {
    // Within an entry, a duplicate comes after the entry's other findings except the
    // administrator's, the userid's before the phone number's; the phonebook's own findings
    // (entry 0) come last.
    const auto key = [](const Record& record) {
        const int rank = record.kind == FindingKind::DuplicateUserid        ? 1
                         : record.kind == FindingKind::DuplicatePhonenumber ? 2
                         : record.kind == FindingKind::AdministratorAsUser  ? 3
                                                                            : 0;
        const std::uint64_t entry = record.entry == 0 ? ~std::uint64_t{0} >> 2 : record.entry;
        return entry << 2 | static_cast<std::uint64_t>(rank);
    };
    // Merged from the back, so that only the findings placed (few, as a rule) are copied
    // aside; of equal keys, those before from stay first.
    const std::vector<Record> placed(records_.begin() + static_cast<std::ptrdiff_t>(from),
                                     records_.end());
    std::size_t head = from;  // records_[0, head) are still to merge
    std::size_t next = placed.size();
    for (std::size_t to = records_.size(); next > 0;) {
        if (head > 0 && key(records_[head - 1]) > key(placed[next - 1])) {
            records_[--to] = records_[--head];
        } else {
            records_[--to] = placed[--next];
        }
    }
}

bool CutLosesCharacters(std::string_view clean) {
    for (std::size_t i = ValueCapacity; i < clean.size(); ++i) {
        if (static_cast<unsigned char>(clean[i]) > 32) {
            return true;
        }
    }
    return false;
}

void NoteScan(std::string_view raw, std::string_view clean, ValueScan& scan) {
    const bool dropped = clean.size() != raw.size();
    const bool emptied = clean.find("#$A") != std::string_view::npos;
    scan.NotePresent(!emptied && CutLosesCharacters(clean), emptied, dropped, false,
                     clean.find_first_of("\x1f\x7f") != std::string_view::npos);
    if (dropped || emptied || scan.Has(ValueScan::Cut)) {
        scan.read.assign(raw);
    } else {
        scan.read.clear();
    }
}

ValueIndex::ValueIndex(std::int64_t expected, MemoryPool* pool)
    : values_(pool != nullptr ? TextArena(*pool) : TextArena()) {
    strides_.reserve(
        static_cast<std::size_t>(std::clamp<std::int64_t>(expected, 0, ExpectedLimit)) / Stride +
        1);
}

std::uint32_t ValueIndex::HashOf(std::string_view value) {
    return static_cast<std::uint32_t>(Hash(value) >> 32);
}

std::string_view ValueIndex::ValueOf(std::int64_t entry) const {
    const auto index = static_cast<std::size_t>(entry - 1);
    std::uint64_t place = strides_[index / Stride];
    for (std::size_t i = index % Stride; i > 0; --i) {
        place = values_.Next(place);
    }
    return values_.At(place);
}

std::uint64_t* SortRoom::For(std::size_t count) {
    if (size_ < count) {
        // Unset: every sort writes its words first.
        if (pool_ != nullptr) {
            words_ = reinterpret_cast<std::uint64_t*>(pool_->Take(count * sizeof(std::uint64_t)));
        } else {
            own_.reset();  // before the next, so that the two never take memory at once
            own_.reset(new std::uint64_t[count]);
            words_ = own_.get();
        }
        size_ = count;
    }
    return words_;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ValueIndex::Duplicates() {
    SortRoom room;
    return Duplicates(room);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ValueIndex::Duplicates(SortRoom& room) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> duplicates;
    // A record per value that is not empty, in the order of entries: its hash in the high 32
    // bits, its entry in the low.
    const std::size_t count = compared_;
    std::uint64_t* const words = room.For(2 * count);
    const auto counts = std::make_unique<DigitCounts>();  // all 0
    std::size_t made = 0;
    std::uint32_t entry = 0;
    values_.ForEach([&](std::string_view value) {
        ++entry;
        if (!value.empty()) {
            const std::uint64_t record = std::uint64_t{HashOf(value)} << 32 | entry;
            words[made++] = record;
            CountDigits(record, *counts);
        }
    });
    // Sorted by hash, and by entry among equal hashes (they were made in the order of entries).
    const std::uint64_t* const records = SortByHighHalf(words, words + count, count, *counts);
    const auto entryOf = [](std::uint64_t record) {
        return static_cast<std::uint32_t>(record & 0xffffffffu);
    };
    std::vector<std::pair<std::string_view, std::uint32_t>> group;  // value, entry
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && records[end] >> 32 == records[start] >> 32) {
            ++end;
        }
        if (end - start > 1) {
            // Values of equal hash: mostly one value again and again, but they may differ.
            group.clear();
            for (std::size_t i = start; i < end; ++i) {
                group.emplace_back(ValueOf(entryOf(records[i])), entryOf(records[i]));
            }
            std::stable_sort(group.begin(), group.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 1, first = 0; i < group.size(); ++i) {
                if (group[i].first == group[first].first) {
                    duplicates.emplace_back(group[i].second, group[first].second);
                } else {
                    first = i;
                }
            }
        }
        start = end;
    }
    std::sort(duplicates.begin(), duplicates.end());
    return duplicates;
}

void Check::CheckEntry(const EntryFields& entry, const ValueScan (&scans)[AttributeCount],
                       bool admin, Findings& findings) {
    if (entries_ >= ValueIndex::MaxEntries) {
        throw ConversionError("The phonebook has more entries than the check can number");
    }
    const std::int64_t number = ++entries_;
    const std::string_view userid = WrittenText(entry.userid);
    for (std::size_t i = 0; i < AttributeCount; ++i) {
        // Most values are plain, and the check has nothing to say of them.
        if (!scans[i].Plain()) {
            CheckValue(entry, static_cast<Attribute>(i), scans[i], number, userid, findings);
        }
    }

    const ValueScan& email = scans[static_cast<int>(Attribute::Emailaddress)];
    const std::string_view address = WrittenText(entry.emailaddress);
    if (email.Has(ValueScan::Present) && !email.Has(ValueScan::Emptied) &&
        address.find('@') == std::string_view::npos) {
        findings.Add(FindingKind::EmailWithoutAt, number, userid, Attribute::Emailaddress, address);
    }
    userids_.Add(userid);
    // An administrator's phone number is routed nowhere: kept empty, it takes no part.
    routes_.Add(admin ? std::string_view() : WrittenText(entry.phonenumber));
    const std::string_view security = entry.security;
    if (admin && (security.empty() || security.front() != '1')) {
        findings.Add(FindingKind::AdministratorAsUser, number, userid, Attribute::Security,
                     security);
    }
}

void Check::CheckValue(const EntryFields& entry, Attribute attribute, const ValueScan& scan,
                       std::int64_t number, std::string_view userid, Findings& findings) {
    const bool password = attribute == Attribute::Password;
    if (!scan.Has(ValueScan::Present)) {
        findings.Add(FindingKind::AttributeMissing, number, userid, attribute);
        return;
    }
    if (scan.Has(ValueScan::Replaced)) {
        findings.Add(FindingKind::ExtensionReplaced, number, userid, attribute, scan.read);
    }
    if (scan.Has(ValueScan::Emptied)) {
        findings.Add(FindingKind::ValueEmptied, number, userid, attribute,
                     Kept(attribute, scan.read));
        return;
    }
    const std::string_view written =
        WrittenText(entry.*AttributeFields[static_cast<std::size_t>(attribute)]);
    if (scan.Has(ValueScan::Dropped)) {
        findings.Add(FindingKind::CharactersDropped, number, userid, attribute,
                     password ? PasswordMask : std::string_view(scan.read),
                     password ? PasswordMask : written);
        if (!password && reencodedEntry_ == 0) {
            LookForReencoding(number, attribute, scan.read);
        }
    }
    if (scan.Has(ValueScan::Cut)) {
        findings.Add(FindingKind::ValueCut, number, userid, attribute, Kept(attribute, scan.read),
                     Kept(attribute, written));
    }
    // The security value is one character that is not written, only looked at. A control
    // byte that the scan kept may still be cut off, or stripped from the value's end.
    if (scan.Has(ValueScan::Control) && attribute != Attribute::Security) {
        if (const unsigned code = ControlCharacterIn(written)) {
            findings.Add(FindingKind::ControlCharacter, number, userid, attribute,
                         Kept(attribute, written), {}, code);
        }
    }
}

void Check::LookForReencoding(std::int64_t entry, Attribute attribute, std::string_view read) {
    char letter = 0;
    const std::string_view bytes = Utf8FormOfLetter(read, letter);
    if (!bytes.empty()) {
        reencodedEntry_ = entry;
        reencodedAttribute_ = attribute;
        reencodedBytes_.assign(bytes);
        reencodedLetter_ = letter;
    }
}

void Check::AddDuplicates(Findings& findings) {
    const std::size_t from = findings.size();
    // The two sorts share one room: the memory of the larger one, written only by the sorts.
    SortRoom room(memory_);
    room.For(std::max(userids_.SortWords(), routes_.SortWords()));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> userids = userids_.Duplicates(room);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> routes = routes_.Duplicates(room);
    // Both lists are in the order of entries: merged, so are the findings added.
    auto u = userids.begin();
    auto r = routes.begin();
    while (u != userids.end() || r != routes.end()) {
        if (r == routes.end() || (u != userids.end() && u->first <= r->first)) {
            const std::string_view userid = userids_.ValueOf(u->first);
            findings.Add(FindingKind::DuplicateUserid, u->first, userid, Attribute::Userid, {}, {},
                         u->second);
            ++u;
        } else {
            findings.Add(FindingKind::DuplicatePhonenumber, r->first, userids_.ValueOf(r->first),
                         Attribute::Phonenumber, routes_.ValueOf(r->first), {}, r->second);
            ++r;
        }
    }
    findings.PlaceByEntry(from);
}

void Check::CheckCount(std::string_view announced, Findings& findings) const {
    const std::string converted = std::to_string(entries_);
    if (announced == converted) {
        return;
    }
    findings.Add(FindingKind::CountMismatch, 0, {}, Attribute::Name, announced, {},
                 static_cast<std::uint64_t>(entries_));
}

void Check::SetModel(std::string_view code, bool known, bool keyFound, int adminEntries) {
    unknownModel_ = !known;
    modelKeyFound_ = keyFound;
    modelCode_.assign(code);
    adminEntries_ = adminEntries;
}

void Check::AddFileFindings(const std::string* announced, Findings& findings) const {
    if (unknownModel_) {
        findings.Add(FindingKind::UnknownModel, 0, {}, Attribute::Name, modelCode_, {},
                     static_cast<std::uint64_t>(adminEntries_), !modelKeyFound_);
    }
    if (reencodedEntry_ != 0) {
        findings.Add(FindingKind::ReencodedFile, 0, {}, reencodedAttribute_, reencodedBytes_,
                     std::string_view(&reencodedLetter_, 1),
                     static_cast<std::uint64_t>(reencodedEntry_));
    }
    if (announced != nullptr) {
        CheckCount(*announced, findings);
    }
}

}  // namespace cvr30
