#include "conversion/check.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "conversion/configfile.h"
#include "conversion/linescan.h"
#include "conversion/text.h"

namespace cvr30 {

namespace {

// As views, so that no entry measures them again.
constexpr std::string_view AttributeNames[AttributeCount] = {
    "name", "phonenumber", "emailaddress", "userid", "password", "security", "phoneextension"};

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
constexpr std::size_t MinSlots = 16;  // the table of an index that expects few values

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

ValueIndex::ValueIndex(long expected)
    : expected_(static_cast<std::size_t>(std::clamp(expected, 0L, ExpectedLimit))) {}

namespace {

// The slot where a key's search starts: its high bits scaled to the table, so that any table
// size works and the keys spread over all of it.
std::size_t Home(std::uint64_t key, std::size_t slots) {
    return static_cast<std::size_t>(((key >> 8) * slots) >> 32);
}

}  // namespace

long ValueIndex::FindOrAdd(std::string_view value, long entry) {
    const std::uint64_t key = Hash(value) >> EntryBits;  // the 40 high bits
    const bool numbered = entry > 0 && static_cast<std::uint64_t>(entry) <= EntryMask;
    const std::uint64_t word =
        key << EntryBits | (numbered ? static_cast<std::uint64_t>(entry) : 0);
    if (key == 0) {
        if (zeroKeySeen_) {
            return static_cast<long>(zeroKeyWord_ & EntryMask);
        }
        zeroKeySeen_ = true;
        zeroKeyWord_ = word;
        return -1;
    }
    if (slots_.empty()) {
        slots_.assign(std::max<std::size_t>(2 * expected_, MinSlots), 0);
    }
    // Linear probing: a key stands at its home slot or after it, before the next free slot.
    // A key is placed once, at its first value, so the word found names the earliest entry.
    const std::size_t size = slots_.size();
    std::size_t at = Home(key, size);
    for (; slots_[at] != 0; at = at + 1 == size ? 0 : at + 1) {
        if (slots_[at] >> EntryBits == key) {
            return static_cast<long>(slots_[at] & EntryMask);
        }
    }
    slots_[at] = word;
    // Past three quarters full, searches grow long: half as many slots again bring the table
    // back to half full, at most 16 bytes per value.
    if (++used_ * 4 > size * 3) {
        Grow();
    }
    return -1;
}

void ValueIndex::Grow() {
    std::vector<std::uint64_t> old(slots_.size() + slots_.size() / 2, 0);
    old.swap(slots_);
    const std::size_t size = slots_.size();
    for (const std::uint64_t word : old) {
        if (word != 0) {
            std::size_t at = Home(word >> EntryBits, size);
            while (slots_[at] != 0) {
                at = at + 1 == size ? 0 : at + 1;
            }
            slots_[at] = word;
        }
    }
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
