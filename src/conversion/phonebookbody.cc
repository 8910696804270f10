#include "conversion/phonebookbody.h"

#include "conversion/configfile.h"
#include "conversion/logline.h"
#include "conversion/valuescan.h"

namespace cvr30 {

namespace {

// The key of each attribute, in the order of Attribute (the value it fills is the attribute's
// field, AttributeFields); the body's KeyFinder looks for these keys and then for the end key,
// so a key's index in the finder's results is its attribute's.
constexpr std::string_view AttributeKeys[AttributeCount] = {
    NameKey,     PhonenumberKey, EmailaddressKey,  UseridKey,
    PasswordKey, SecurityKey,    PhoneextensionKey};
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
    static const KeyFinder keys{AttributeKeys[0], AttributeKeys[1], AttributeKeys[2],
                                AttributeKeys[3], AttributeKeys[4], AttributeKeys[5],
                                AttributeKeys[6], PhonebookEndKey};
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
        const std::size_t start = at + AttributeKeys[key].size();
        if ((QuotedKeys >> key & 1) != 0) {
            ScanQuotedValue(line, start, entry_.*AttributeFields[key], scans_[key]);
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
