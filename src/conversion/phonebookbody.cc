#include "conversion/phonebookbody.h"

#include "conversion/configfile.h"
#include "conversion/logline.h"
#include "conversion/valuescan.h"

namespace cvr30 {

namespace {

// The key of each attribute and the field it fills, in the order of Attribute; the body's
// KeyFinder looks for these keys and then for the end key, so a key's index in the finder's
// results is its attribute's.
struct AttributeKey {
    std::string_view key;
    Value EntryFields::*field;
};
constexpr AttributeKey Attributes[AttributeCount] = {
    {NameKey, &EntryFields::name},
    {PhonenumberKey, &EntryFields::phonenumber},
    {EmailaddressKey, &EntryFields::emailaddress},
    {UseridKey, &EntryFields::userid},
    {PasswordKey, &EntryFields::password},
    {SecurityKey, &EntryFields::security},
    {PhoneextensionKey, &EntryFields::phoneextension},
};
constexpr std::size_t EndAt = AttributeCount;

constexpr std::size_t Index(Attribute attribute) {
    return static_cast<std::size_t>(attribute);
}

// The bit of an attribute's key among the keys that the finder found.
constexpr unsigned KeyBit(Attribute attribute) {
    return 1u << Index(attribute);
}

// The attributes whose value is a quoted text, scanned alike.
constexpr unsigned QuotedKeys = KeyBit(Attribute::Name) | KeyBit(Attribute::Phonenumber) |
                                KeyBit(Attribute::Emailaddress) | KeyBit(Attribute::Userid) |
                                KeyBit(Attribute::Password);

const KeyFinder& BodyKeys() {
    static const KeyFinder keys{Attributes[0].key, Attributes[1].key, Attributes[2].key,
                                Attributes[3].key, Attributes[4].key, Attributes[5].key,
                                Attributes[6].key, PhonebookEndKey};
    return keys;
}

}  // namespace

// Always inline into ConvertLines: it runs for every line, and its call, with the state that it
// saves and loads again, cost some 25 instructions a line.
[[gnu::always_inline]] inline bool PhonebookBody::ConvertLine(LineReader& reader) {
    const std::string_view stored = reader.Stored();
    if (showsLines_) {
        view_.AddLogLine(LogLine(stored, logged_));
    }
    const BodyLine line{reader, stored};
    // Keys are searched in the stored bytes only (the rest is NUL bytes, which no key holds);
    // values are cut from the whole 255-character line. Each key's value is taken as the
    // search finds the key's first occurrence; a value starts right after its key.
    bool completes = false;
    const unsigned found = BodyKeys().FindEach(stored, [&](std::size_t key, std::size_t at) {
        if (key == EndAt) {
            return;
        }
        const std::size_t start = at + Attributes[key].key.size();
        if ((QuotedKeys >> key & 1) != 0) {
            ScanQuotedValue(line, start, entry_.*Attributes[key].field, scans_[key]);
        } else if (key == Index(Attribute::Security)) {
            // The line feed comes after the key, so the value's one character is in the line.
            entry_.security = stored.substr(start, 1);
            // One character, only looked at: the scan notes nothing else of it.
            scans_[key].notes = ValueScan::Present;
        } else if (key == Index(Attribute::Phoneextension)) {
            ScanPhoneextension(line, start, entry_.phoneextension, scans_[key]);
            completes = true;
        }
    });
    if (completes) {
        CompleteEntry();  // the line with phoneextension completes the entry
    }
    return (found & (1u << EndAt)) != 0;
}

LineReader::Status PhonebookBody::ConvertLines(LineReader& reader) {
    for (;;) {
        const LineReader::Status status = reader.ReadConfigLine();
        if (status != LineReader::Status::Ok || ConvertLine(reader)) {
            return status;
        }
    }
}

void PhonebookBody::CompleteEntry() {
    const bool admin = output_.AdminEntriesLeft > 0;
    ++(admin ? summary_.adminEntries : summary_.ordinaryEntries);
    output_.WriteEntry(entry_);
    check_.CheckEntry(entry_, scans_, admin, summary_.findings);
    entry_.Clear();
    for (ValueScan& scan : scans_) {
        scan.Clear();
    }
    view_.StepProgress();
}

}  // namespace cvr30
