// The check of a run: what the conversion could not carry over as the device held it, noted per
// converted entry so that the administrator can look at those entries before the import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/outputfiles.h"

namespace cvr30 {

enum class FindingKind {
    CountMismatch,         ///< the phonebook announces another number of entries than converted
    AttributeMissing,      ///< no line of the entry holds the attribute's key
    ValueCut,              ///< the value is longer than 50 characters
    CharactersDropped,     ///< bytes that the scan drops (codes above 127, tabs, control bytes)
    ValueEmptied,          ///< the value holds "#$A" and is written empty
    ExtensionReplaced,     ///< the phone extension does not begin with a digit: "0000"
    EmailWithoutAt,        ///< the e-mail address holds no "@"
    DuplicateUserid,       ///< an earlier entry has the same userid
    DuplicatePhonenumber,  ///< an earlier entry routes the same phone number
    AdministratorAsUser,   ///< an administrator entry is written with the type User
};

/// One thing that needs a look. It names the entry by its number in the phonebook and by its
/// userid as written; it never holds a password.
struct Finding {
    long entry = 0;      ///< 1-based number of the entry; 0 for the phonebook as a whole
    std::string userid;  ///< the userid as written; empty when the entry has none
    FindingKind kind = FindingKind::CountMismatch;
    std::string what;  ///< what was found, e.g. `name lost characters: "Müller" -> "Mller"`

    /// The finding as one line: `entry 17 (userid abrown): ` and then what.
    std::string Text() const;
};

/// The attributes of an entry that the check looks at, in the order of EntryFields.
enum class Attribute {
    Name,
    Phonenumber,
    Emailaddress,
    Userid,
    Password,
    Security,
    Phoneextension
};
inline constexpr std::size_t AttributeCount = 7;

/// What the scan of one quoted attribute value of the entry saw.
struct ValueScan {
    bool present = false;   ///< a line of the entry held the attribute's key
    bool cut = false;       ///< more than 50 characters were left after the scan
    bool emptied = false;   ///< the scan found "#$A"
    bool dropped = false;   ///< the scan dropped characters of the value
    bool replaced = false;  ///< the phone extension did not begin with a digit
    std::string read;       ///< the value as read, kept when it was dropped from or replaced

    /// Back to the state of an attribute that no line has held yet.
    void Clear() {
        present = cut = emptied = dropped = replaced = false;
        read.clear();
    }
};

/// Notes in scan what the scan of a present value saw. raw is the value as it stands in the
/// line, from the end of its key up to its closing quote or the end of the line's bytes, its
/// line end excluded; clean is FilterPrintable of raw. Only a value that lost characters is
/// copied, so noting a clean value allocates nothing.
void NoteScan(std::string_view raw, std::string_view clean, ValueScan& scan);

/// Remembers the values of one kind seen in earlier entries, to tell the first entry that held
/// the same value. Each value is kept as one 64-bit word: 40 bits of its hash and the 24-bit
/// number of its entry, so the index holds no text. The words stand in an open-addressing table
/// placed by their hash, sized up front for the expected number of values and kept at least half
/// full, so that it holds at most 16 bytes per value.
class ValueIndex {
public:
    /// expected: how many values are likely to come (the phonebook's announced count); a
    /// number beyond ExpectedLimit counts as ExpectedLimit, and more values than expected
    /// make the table grow.
    explicit ValueIndex(long expected = 0);

    /// The most values the table is sized for up front, so that a phonebook that announces far
    /// more entries than it holds cannot take much memory.
    static constexpr long ExpectedLimit = 1L << 20;

    /// The number of an earlier entry that held the value (0 when that entry's number does not
    /// fit 24 bits), or -1 when none did; in that case the value is remembered for entry.
    long FindOrAdd(std::string_view value, long entry);

private:
    void Grow();

    // Word 0 marks a free slot, so the value whose 40 hash bits are all 0 is kept beside the
    // table, in zeroKeyWord_.
    std::vector<std::uint64_t> slots_;  // made at the first value
    std::size_t used_ = 0;
    std::size_t expected_;
    bool zeroKeySeen_ = false;
    std::uint64_t zeroKeyWord_ = 0;
};

/// The check of one run: gets every completed entry with what the scans saw, and the phonebook's
/// announced count at the end, and turns them into findings.
class Check {
public:
    /// announced: the phonebook's announced entry count, which sizes the duplicate indexes.
    explicit Check(long announced = 0) : userids_(announced), routes_(announced) {}

    /// Adds the findings of a completed entry to findings. admin: the entry goes to the
    /// administrators file; otherwise it also gets an inbound route.
    void CheckEntry(const EntryFields& entry, const ValueScan (&scans)[AttributeCount], bool admin,
                    std::vector<Finding>& findings);

    /// Adds a finding when the phonebook announced another number of entries than were checked.
    void CheckCount(long announced, std::vector<Finding>& findings) const;

    long Entries() const { return entries_; }

private:
    long entries_ = 0;
    ValueIndex userids_;
    ValueIndex routes_;
};

}  // namespace cvr30
