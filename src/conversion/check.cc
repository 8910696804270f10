#include "conversion/check.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "conversion/linescan.h"
#include "conversion/text.h"

namespace cvr30 {

namespace {

constexpr const char* AttributeNames[AttributeCount] = {
    "name", "phonenumber", "emailaddress", "userid", "password", "security", "phoneextension"};

constexpr const char* PasswordMask = "********";

// A field as the import reads it: the value stripped, and EmptyValue standing for nothing.
std::string_view WrittenText(const Value& value) {
    const std::string_view text = StripTrailing(StripLeading(value));
    return text == EmptyValue ? std::string_view() : text;
}

// A value in double quotes for a finding. Control bytes are shown by their code, so that a value
// can never move the cursor of the terminal or the log that shows the finding; bytes above 127
// stay as they are, so that "Müller" reads as the file has it.
std::string Quoted(std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\t') {
            quoted += "\\t";
        } else if (code < 32 || code == 127) {
            quoted += "\\x";
            quoted += Hex[code >> 4];
            quoted += Hex[code & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Counted(long n, const char* one, const char* many) {
    return FormatCount(n) + " " + (n == 1 ? one : many);
}

// The finaliser of splitmix64: every bit of the result depends on every bit of h.
std::uint64_t Mix(std::uint64_t h) {
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9u;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebu;
    return h ^ (h >> 31);
}

// A hash of the text, eight bytes at a time; the length goes in too, so that trailing NUL
// bytes make another text.
std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 0x9e3779b97f4a7c15u ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = Mix(h ^ word);
    }
    std::uint64_t last = 0;
    std::memcpy(&last, text.data() + i, text.size() - i);
    return Mix(h ^ last);
}

constexpr int EntryBits = 24;
constexpr std::uint64_t EntryMask = (std::uint64_t{1} << EntryBits) - 1;
constexpr int PartBits = 8;
constexpr std::size_t PartCount = std::size_t{1} << PartBits;
constexpr std::size_t TailLimit = 32;  // unsorted words of a part before they are merged

}  // namespace

std::string Finding::Text() const {
    if (entry == 0) {
        return what;
    }
    return "entry " + FormatCount(entry) + " (" +
           (userid.empty() ? "no userid" : "userid " + userid) + "): " + what;
}

void NoteScan(std::string_view raw, std::string_view clean, ValueScan& scan) {
    scan.present = true;
    scan.replaced = false;
    scan.dropped = clean.size() != raw.size();
    scan.emptied = clean.find("#$A") != std::string_view::npos;
    scan.cut = !scan.emptied && clean.size() > ValueCapacity;
    if (scan.dropped) {
        scan.read.assign(raw);
    } else {
        scan.read.clear();
    }
}

long ValueIndex::FindOrAdd(std::string_view value, long entry) {
    const std::uint64_t key = Hash(value) >> EntryBits;  // the 40 high bits
    if (parts_.empty()) {
        parts_.resize(PartCount);
    }
    Part& part = parts_[key >> (40 - PartBits)];
    std::vector<std::uint64_t>& words = part.words;
    const auto sameKey = [key](std::uint64_t word) { return (word >> EntryBits) == key; };
    // Words of one key sort by their entry number, so the first one found is the earliest.
    // The first word not below the key's lowest. The hashes spread evenly over the part's
    // range, so the word's place is guessed from the key and found a few words from the guess:
    // one or two cache lines, where a binary search touches many.
    const std::uint64_t lowest = key << EntryBits;
    const std::uint64_t* const sorted = words.data();
    constexpr int InPartBits = 40 - PartBits;
    const std::uint64_t inPart = key & ((std::uint64_t{1} << InPartBits) - 1);
    std::size_t at = static_cast<std::size_t>((inPart * part.sorted) >> InPartBits);
    while (at < part.sorted && sorted[at] < lowest) {
        ++at;
    }
    while (at > 0 && sorted[at - 1] >= lowest) {
        --at;
    }
    if (at < part.sorted && sameKey(sorted[at])) {
        return static_cast<long>(sorted[at] & EntryMask);
    }
    const auto inTail =
        std::find_if(words.begin() + static_cast<long>(part.sorted), words.end(), sameKey);
    if (inTail != words.end()) {
        return static_cast<long>(*inTail & EntryMask);
    }
    if (words.size() == words.capacity()) {
        // Grow by a sixteenth, so that the room held beyond the words stays small.
        words.reserve(words.capacity() + words.capacity() / 16 + TailLimit);
    }
    const bool numbered = entry > 0 && static_cast<std::uint64_t>(entry) <= EntryMask;
    words.push_back(key << EntryBits | (numbered ? static_cast<std::uint64_t>(entry) : 0));
    if (words.size() - part.sorted >= TailLimit) {
        part.MergeTail();
    }
    return -1;
}

void ValueIndex::Part::MergeTail() {
    // The tail goes to a buffer of its own, and the two sorted runs are merged from the back
    // into the vector: no room beyond the tail's size is needed.
    std::array<std::uint64_t, TailLimit> tail;
    const std::size_t tailSize = words.size() - sorted;
    std::copy(words.begin() + static_cast<long>(sorted), words.end(), tail.begin());
    std::sort(tail.begin(), tail.begin() + static_cast<long>(tailSize));
    std::size_t to = words.size();
    std::size_t from = sorted;
    for (std::size_t t = tailSize; t > 0;) {
        if (from > 0 && words[from - 1] > tail[t - 1]) {
            words[--to] = words[--from];
        } else {
            words[--to] = tail[--t];
        }
    }
    sorted = words.size();
}

void Check::CheckEntry(const EntryFields& entry, const ValueScan (&scans)[AttributeCount],
                       bool admin, std::vector<Finding>& findings) {
    const long number = ++entries_;
    const std::string_view userid = WrittenText(entry.userid);
    const auto add = [&](FindingKind kind, std::string what) {
        findings.push_back(Finding{number, std::string(userid), kind, std::move(what)});
    };
    const Value* const values[AttributeCount] = {
        &entry.name,     &entry.phonenumber, &entry.emailaddress,  &entry.userid,
        &entry.password, &entry.security,    &entry.phoneextension};

    for (std::size_t i = 0; i < AttributeCount; ++i) {
        const ValueScan& scan = scans[i];
        const std::string_view name = AttributeNames[i];
        const bool password = static_cast<Attribute>(i) == Attribute::Password;
        if (!scan.present) {
            add(FindingKind::AttributeMissing, std::string(name) + " missing from the entry");
            continue;
        }
        if (scan.replaced) {
            add(FindingKind::ExtensionReplaced,
                std::string(name) + " " + Quoted(scan.read) + " replaced by \"0000\"");
        }
        if (scan.emptied) {
            add(FindingKind::ValueEmptied, std::string(name) + " emptied by \"#$A\"");
            continue;
        }
        if (scan.dropped) {
            add(FindingKind::CharactersDropped,
                std::string(name) + " lost characters: " +
                    (password ? Quoted(PasswordMask) + " -> " + Quoted(PasswordMask)
                              : Quoted(scan.read) + " -> " + Quoted(WrittenText(*values[i]))));
        }
        if (scan.cut) {
            add(FindingKind::ValueCut, std::string(name) + " cut at 50 characters");
        }
    }

    const ValueScan& email = scans[static_cast<int>(Attribute::Emailaddress)];
    const std::string_view address = WrittenText(entry.emailaddress);
    if (email.present && !email.emptied && address.find('@') == std::string_view::npos) {
        add(FindingKind::EmailWithoutAt, "emailaddress " + Quoted(address) + " has no \"@\"");
    }
    if (!userid.empty()) {
        if (const long earlier = userids_.FindOrAdd(userid, number); earlier >= 0) {
            add(FindingKind::DuplicateUserid,
                "userid also in " + (earlier > 0 ? "entry " + FormatCount(earlier)
                                                 : std::string("an earlier entry")));
        }
    }
    const std::string_view phonenumber = WrittenText(entry.phonenumber);
    if (!admin && !phonenumber.empty()) {
        if (const long earlier = routes_.FindOrAdd(phonenumber, number); earlier >= 0) {
            add(FindingKind::DuplicatePhonenumber,
                "phonenumber " + Quoted(phonenumber) + " also routed for " +
                    (earlier > 0 ? "entry " + FormatCount(earlier)
                                 : std::string("an earlier entry")));
        }
    }
    const std::string_view security = entry.security;
    if (admin && (security.empty() || security.front() != '1')) {
        add(FindingKind::AdministratorAsUser, "administrator entry written with the type User");
    }
}

void Check::CheckCount(long announced, std::vector<Finding>& findings) const {
    if (announced == entries_) {
        return;
    }
    findings.push_back(Finding{0, std::string(), FindingKind::CountMismatch,
                               "the phonebook announces " + Counted(announced, "entry", "entries") +
                                   " but " + FormatCount(entries_) +
                                   (entries_ == 1 ? " was" : " were") + " converted"});
}

}  // namespace cvr30
