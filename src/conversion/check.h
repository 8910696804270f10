// The check of a run: what the conversion could not carry over as the device held it, noted per
// converted entry so that the administrator can look at those entries before the import.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/outputfiles.h"
#include "conversion/text.h"
#include "platform/memory.h"

namespace cvr30 {

/// What a finding is about. Within an entry, findings come in the order of the attributes and
/// then in the order of DuplicateUserid, DuplicatePhonenumber and AdministratorAsUser; the
/// findings of the file as a whole come last, in the order UnknownModel, ReencodedFile,
/// CountMismatch.
enum class FindingKind : std::uint8_t {
    CountMismatch,         ///< the phonebook announces another number of entries than converted
    AttributeMissing,      ///< no line of the entry holds the attribute's key
    ValueCut,              ///< a character above code 32 is past the 50th (CutLosesCharacters)
    CharactersDropped,     ///< bytes that the scan drops (codes above 127, tabs, control bytes)
    ControlCharacter,      ///< the written value holds byte 31 or 127, which the scan keeps
    ValueEmptied,          ///< the value holds "#$A" and is written empty
    ExtensionReplaced,     ///< the phone extension does not begin with a digit: "0000"
    EmailWithoutAt,        ///< the e-mail address holds no "@"
    DuplicateUserid,       ///< an earlier entry has the same userid
    DuplicatePhonenumber,  ///< an earlier entry routes the same phone number
    AdministratorAsUser,   ///< an administrator entry is written with the type User
    UnknownModel,          ///< the model code is not in the model table: 2 administrators
    ReencodedFile,         ///< values hold the UTF-8 form of Windows-1252 letters ("Ã¼")
};
inline constexpr std::size_t FindingKindCount = 13;

/// A value as a finding shows it: control bytes by their code ("\x1b", "\t"), every other
/// byte as it is.
std::string FindingValueText(std::string_view value);

/// The kind's name in the count per kind, the findings table and the report: "cut",
/// "duplicate userid", "unknown model".
std::string_view KindName(FindingKind kind);

/// The attributes of an entry that the check looks at, in the order of EntryFields.
enum class Attribute : std::uint8_t {
    Name,
    Phonenumber,
    Emailaddress,
    Userid,
    Password,
    Security,
    Phoneextension
};
inline constexpr std::size_t AttributeCount = 7;

/// The field of EntryFields that holds each attribute's value, in the order of Attribute.
inline constexpr Value EntryFields::*AttributeFields[AttributeCount] = {
    &EntryFields::name,          &EntryFields::phonenumber, &EntryFields::emailaddress,
    &EntryFields::userid,        &EntryFields::password,    &EntryFields::security,
    &EntryFields::phoneextension};

/// One thing that needs a look, with its text. It names the entry by its number in the
/// phonebook and by its userid as written; it never holds a password. Its texts are the
/// device's bytes (Windows-1252), control bytes shown by their code ("\x1b", "\t").
struct Finding {
    std::int64_t entry = 0;  ///< 1-based number of the entry; 0 for the phonebook as a whole
    std::string userid;      ///< the userid as written; empty when the entry has none
    FindingKind kind = FindingKind::CountMismatch;
    std::string what;  ///< what was found, e.g. `name lost characters: "Müller" -> "Mller"`
    /// What it is about: an attribute ("name"), "model" or "nentries"; empty for the file.
    std::string_view field;
    std::string read;     ///< the value as the file holds it, a password masked; or empty
    std::string written;  ///< the value as the files get it, a password masked; or empty

    /// The finding as one line: `entry 17 (userid abrown): ` and then what.
    std::string Text() const;
};

/// Memory for the arrays of one run's check, which all grow until the run ends: taken from the
/// system in large blocks (LargeBlock) and handed out in pieces that stay until the pool goes.
/// The check's texts and its sort share the blocks, so that they take few of them, where the
/// system backs each with huge pages at one page fault per 2 MiB: a 50,000-entry run's check
/// takes two page faults instead of some 500.
class MemoryPool {
public:
    MemoryPool() = default;
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    /// size bytes at a multiple of 64, none of them set, kept until the pool goes; throws
    /// std::bad_alloc. A piece larger than a block gets a block of its own.
    char* Take(std::size_t size);

private:
    std::vector<LargeBlock> blocks_;
    // The room left in the block that pieces are taken from.
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

/// Texts kept one after another in blocks, each after a byte of its length (at most MaxText
/// bytes), so that keeping many short texts costs little more than their bytes and never copies
/// what is kept. The blocks grow from 4 KiB to 1 MiB, so that a small run takes little memory.
/// A text is named by its place: its block's index times 1 MiB, plus where it stands in it.
class TextArena {
public:
    static constexpr std::size_t MaxText = 254;

    TextArena() = default;
    /// An arena that takes its blocks from pool, which must outlive it.
    explicit TextArena(MemoryPool& pool) : pool_(&pool) {}
    /// A copy holds blocks of its own, from no pool.
    TextArena(const TextArena& other) { *this = other; }
    TextArena& operator=(const TextArena& other);
    TextArena(TextArena&&) = default;
    TextArena& operator=(TextArena&&) = default;

    /// Keeps text (cut to MaxText bytes); returns its place. Inline: the check keeps two values
    /// of every entry.
    std::uint64_t Add(std::string_view text) {
        const std::size_t size = std::min(text.size(), MaxText);
        // A block always keeps room for the end marker.
        if (capacity_ - used_ < size + 2) {
            StartBlock();
        }
        unsigned char* const at = blocks_.back() + used_;
        at[0] = static_cast<unsigned char>(size);
        CopyShort(reinterpret_cast<char*>(at + 1), text.data(), size);
        const std::uint64_t place = (blocks_.size() - 1) * BlockSize + used_;
        used_ += size + 1;
        return place;
    }
    /// The text at place.
    std::string_view At(std::uint64_t place) const {
        const unsigned char* const at = blocks_[place / BlockSize] + place % BlockSize;
        return {reinterpret_cast<const char*>(at + 1), at[0]};
    }
    /// The place of the text kept after the one at place.
    std::uint64_t Next(std::uint64_t place) const;
    /// Calls visit(text) for every text kept, in the order they were kept: block by block, a
    /// length byte and a test for the block's end per text.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (std::size_t block = 0; block < blocks_.size(); ++block) {
            const unsigned char* at = blocks_[block];
            // The last block ends where its texts end; every other one at its end marker,
            // which it always has room for.
            const unsigned char* const end =
                block + 1 == blocks_.size() ? at + used_ : at + CapacityOf(block);
            for (; at < end && at[0] != BlockEnd; at += 1 + at[0]) {
                visit(std::string_view(reinterpret_cast<const char*>(at + 1), at[0]));
            }
        }
    }

private:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;  // the largest block
    static constexpr std::size_t FirstBlockSize = 4096;
    // A length byte that no text has: the next text starts the next block.
    static constexpr unsigned char BlockEnd = 255;

    static std::size_t CapacityOf(std::size_t block) {
        return block >= 8 ? BlockSize : FirstBlockSize << block;  // 4 KiB << 8 = 1 MiB
    }
    void StartBlock();

    // Blocks are made whole and never move; pages that hold nothing yet take no memory. They
    // are the pool's, or, without a pool, the arena's own.
    MemoryPool* pool_ = nullptr;
    std::vector<unsigned char*> blocks_;
    std::vector<std::unique_ptr<unsigned char[]>> own_;
    std::size_t capacity_ = 0;  // of the last block
    std::size_t used_ = 0;      // of the last block
};

/// The findings of a run, in the order of the phonebook: per finding its entry, kind and
/// attribute and the few texts that its line quotes, kept in one arena, so that a phonebook
/// with millions of findings holds tens of bytes per finding. A finding's line is built when
/// it is asked for.
class Findings {
public:
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    /// The finding at index i, with its text.
    Finding operator[](std::size_t i) const;
    std::int64_t EntryAt(std::size_t i) const { return records_[i].entry; }
    FindingKind KindAt(std::size_t i) const { return records_[i].kind; }
    /// Appends the line of the finding at index i (Finding::Text) to out.
    void AppendText(std::size_t i, std::string& out) const;

    /// The number of findings of each kind, as "3 cut, 1 duplicate userid, 12 e-mail without @"
    /// (the kinds that occur, by their names in alphabetical order); empty without findings.
    std::string Summary() const;

    /// How many findings there are and what needs a look, in the words of every front end:
    /// "0 findings", "6 findings, 4 entries need a look", "1 finding, the phonebook needs a
    /// look", "7 findings, 4 entries and the phonebook need a look".
    std::string CountText() const;
    /// The number of entries with findings (those of the file as a whole not counted).
    std::size_t EntriesWithFindings() const;
    /// Whether a finding is about the file as a whole (entry 0).
    bool HasFileFindings() const;

    /// For a run that stopped: nothing was converted, so the count's finding says "read".
    void RunStopped();

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Finding;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Finding;

        const_iterator(const Findings& findings, std::size_t i) : findings_(&findings), i_(i) {}
        Finding operator*() const { return (*findings_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

    private:
        const Findings* findings_;
        std::size_t i_;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, records_.size()}; }

    /// Adds a finding of entry (0 for the phonebook as a whole, at most ValueIndex::MaxEntries).
    /// The texts its line quotes: first and second (a value as read and as written, an address,
    /// a phone number, the announced count); number is an earlier entry, a byte's code or the
    /// converted count.
    /// flag: for UnknownModel, the first line holds no model key; for CountMismatch, the run
    /// stopped (RunStopped).
    void Add(FindingKind kind, std::int64_t entry, std::string_view userid,
             Attribute attribute = Attribute::Name, std::string_view first = {},
             std::string_view second = {}, std::uint64_t number = 0, bool flag = false);

    /// Moves the findings from index from on to their places among the findings before them:
    /// they are duplicates, in the order of entries and within an entry the userid's first,
    /// and go after the entry's other findings but before an administrator's type.
    void PlaceByEntry(std::size_t from);

private:
    struct Record {
        std::uint64_t texts;   // place of the userid; first and second follow it in the arena
        std::uint64_t number;  // see Add
        std::uint32_t entry;
        FindingKind kind;
        Attribute attribute;
        bool flag;  // see Add
    };
    void AppendWhat(const Record& record, std::string& out) const;
    void FillValues(const Record& record, Finding& finding) const;

    std::vector<Record> records_;
    TextArena texts_;
};

/// What the scan of one quoted attribute value of the entry saw.
struct ValueScan {
    /// What the scan noted, each a bit of notes.
    enum Note : std::uint8_t {
        Present = 1,    ///< a line of the entry held the attribute's key
        Cut = 2,        ///< CutLosesCharacters of the value after the scan
        Emptied = 4,    ///< the scan found "#$A"
        Dropped = 8,    ///< the scan dropped characters of the value
        Replaced = 16,  ///< the phone extension did not begin with a digit
        Control = 32,   ///< the value after the scan holds byte 31 or 127
    };
    std::uint8_t notes = 0;  ///< bits of Note
    /// The value as read, kept when it was dropped from, cut, emptied or replaced.
    std::string read;

    bool Has(Note note) const { return (notes & note) != 0; }
    /// Present and nothing else noted, as most values are: the check has nothing to say of it,
    /// which one comparison tells.
    bool Plain() const { return notes == Present; }
    /// Notes a present value, with what else the scan saw of it.
    void NotePresent(bool cut, bool emptied, bool dropped, bool replaced, bool control) {
        notes = static_cast<std::uint8_t>(Present | (cut ? Cut : 0) | (emptied ? Emptied : 0) |
                                          (dropped ? Dropped : 0) | (replaced ? Replaced : 0) |
                                          (control ? Control : 0));
    }

    /// Back to the state of an attribute that no line has held yet.
    void Clear() {
        notes = 0;
        read.clear();
    }
};

/// Whether keeping the first 50 characters of clean (a value after the scan) changes the value
/// as written: true when a character past the 50th is neither a blank nor a control byte that
/// the written value's stripping would drop anyway (code 32 or below).
bool CutLosesCharacters(std::string_view clean);

/// Notes in scan what the scan of a present value saw. raw is the value as it stands in the
/// line, from the end of its key up to its closing quote or the end of the line's bytes, its
/// line end excluded; clean is FilterPrintable of raw. Only a value that lost characters is
/// copied, so noting a clean value allocates nothing.
void NoteScan(std::string_view raw, std::string_view clean, ValueScan& scan);

/// The words of a sort and its second array, kept from one sort to the next, so that the sorts
/// of a run take the memory of the largest one, none of which is set before a sort writes it.
class SortRoom {
public:
    SortRoom() = default;
    /// A room that takes its memory from pool, which must outlive it.
    explicit SortRoom(MemoryPool& pool) : pool_(&pool) {}

    /// Room for count words at least, holding what an earlier sort left there, or nothing set.
    std::uint64_t* For(std::size_t count);

private:
    MemoryPool* pool_ = nullptr;
    std::unique_ptr<std::uint64_t[]> own_;  // without a pool
    std::uint64_t* words_ = nullptr;
    std::size_t size_ = 0;
};

/// The written values of one attribute of every entry, numbered 1, 2, ... in the order they
/// come, kept to tell which entries share a value. Each value is kept as written, in an arena;
/// at the end a record of a 32-bit hash and its entry's number is made for every value that is
/// not empty, the records are sorted in one go, and the values of records of equal hash are
/// compared, so that no answer depends on a hash alone. Sorting the records in one go streams
/// through memory, where a table probed per value would wait on memory for almost every value
/// of a large phonebook; and as the records are made only for the sort, a run holds no memory
/// for them until then. A value costs its bytes and one more, and 16 while it is sorted (its
/// record and its place in the sort's second array): the check's two indexes keep about 25
/// bytes per entry of a phonebook of real userids and phone numbers, and 16 more at the end.
class ValueIndex {
public:
    /// The most entries that the index can number.
    static constexpr std::int64_t MaxEntries = 0xffffffff;

    /// expected: how many values are likely to come (the phonebook's announced count), so that
    /// the places kept for ValueOf need not be copied as they grow; at most ExpectedLimit
    /// counts, so that a phonebook that announces far more entries than it holds cannot take
    /// much memory.
    /// pool, when given, holds the values (and must outlive the index).
    explicit ValueIndex(std::int64_t expected = 0, MemoryPool* pool = nullptr);
    static constexpr std::int64_t ExpectedLimit = std::int64_t{1} << 22;

    /// Keeps the value of the next entry. An empty value takes no part in the comparison (the
    /// check gives an administrator's entry an empty phone number for it).
    void Add(std::string_view value) {
        const std::uint64_t place = values_.Add(value);
        if (entries_ % Stride == 0) {
            strides_.push_back(place);
        }
        ++entries_;
        compared_ += value.empty() ? 0u : 1u;
    }

    /// The value kept for entry (1 to the number added).
    std::string_view ValueOf(std::int64_t entry) const;

    /// The hash that sorts a value's record; values of equal hash are compared.
    static std::uint32_t HashOf(std::string_view value);

    /// For every entry whose value (not empty) an earlier entry holds too: the entry and the
    /// earliest such entry, in the order of entries. Call after the last Add. The records and
    /// the sort's second array are taken from room.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Duplicates(SortRoom& room);
    /// The same with a room of its own.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Duplicates();
    /// The words that Duplicates takes from its room.
    std::size_t SortWords() const { return 2 * compared_; }

private:
    // A value's place is found by walking from the place of every Stride-th entry's value.
    static constexpr std::size_t Stride = 16;

    TextArena values_;
    std::vector<std::uint64_t> strides_;  // the place of entry 1 + k * Stride
    std::uint32_t entries_ = 0;
    std::size_t compared_ = 0;  // values that are not empty
};

/// The check of one run: gets every completed entry with what the scans saw, and the phonebook's
/// announced count at the end, and turns them into findings.
class Check {
public:
    /// announced: the phonebook's announced entry count, which sizes the duplicate indexes.
    explicit Check(std::int64_t announced = 0)
        : userids_(announced, &memory_), routes_(announced, &memory_) {}

    /// Adds the findings of a completed entry to findings, except duplicates (AddDuplicates).
    /// admin: the entry goes to the administrators file; otherwise it also gets an inbound
    /// route. Throws ConversionError past ValueIndex::MaxEntries entries.
    void CheckEntry(const EntryFields& entry, const ValueScan (&scans)[AttributeCount], bool admin,
                    Findings& findings);

    /// Adds the findings of the userids and routed phone numbers that an earlier entry has, at
    /// their places among the entries' findings. Call once, after the last CheckEntry.
    void AddDuplicates(Findings& findings);

    /// Adds a finding when the phonebook announced another number of entries than were checked.
    /// announced: the announced count in its shortest decimal form, of any size (CountText).
    void CheckCount(std::string_view announced, Findings& findings) const;

    /// The header's model code, which gave the run adminEntries administrator entries: a code
    /// that the model table does not know (known false) is a finding of the file. keyFound:
    /// the first line holds the model key; without it the code is what stands at its place.
    void SetModel(std::string_view code, bool known, bool keyFound, int adminEntries);

    /// Adds the findings of the file as a whole, after the entries' own: a model that the
    /// table does not know, values that an editor seems to have re-encoded, and, when announced
    /// is given, the count (CheckCount). Call once, after AddDuplicates.
    void AddFileFindings(const std::string* announced, Findings& findings) const;

private:
    // Adds the findings of the value of attribute, whose scan noted more than its presence.
    void CheckValue(const EntryFields& entry, Attribute attribute, const ValueScan& scan,
                    std::int64_t number, std::string_view userid, Findings& findings);
    // Notes the first value that holds the UTF-8 form of a Windows-1252 letter.
    void LookForReencoding(std::int64_t entry, Attribute attribute, std::string_view read);

    std::int64_t entries_ = 0;
    // The values of the indexes and their sorts, before them, as they take from it.
    MemoryPool memory_;
    ValueIndex userids_;
    ValueIndex routes_;
    // The model, when the table does not know it.
    bool unknownModel_ = false;
    bool modelKeyFound_ = true;
    std::string modelCode_;
    int adminEntries_ = 0;
    // The first value that holds the UTF-8 form of a Windows-1252 letter: its entry (0 for
    // none yet), attribute, those bytes and the letter's byte.
    std::int64_t reencodedEntry_ = 0;
    Attribute reencodedAttribute_ = Attribute::Name;
    std::string reencodedBytes_;
    char reencodedLetter_ = 0;
};

/// The first UTF-8 form of a Windows-1252 letter in text ("\xc3\xbc", the form of "\xfc"),
/// when every byte above 127 of text belongs to a well-formed UTF-8 sequence: as a device's
/// bytes, the sign that an editor re-saved its file as UTF-8. Returns those bytes and sets
/// letter to the letter's byte in Windows-1252; an empty view when there is none.
std::string_view Utf8FormOfLetter(std::string_view text, char& letter);

}  // namespace cvr30
