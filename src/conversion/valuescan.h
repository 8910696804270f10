// Taking the value of an attribute out of a body line of the phonebook: what the entry gets,
// and what the check is told about the scan.
#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/check.h"
#include "conversion/linescan.h"
#include "conversion/outputfiles.h"

namespace cvr30 {

/// A body line as its values are scanned: the reader that holds it and its stored bytes (its
/// line feed last).
struct BodyLine {
    LineReader& reader;
    std::string_view stored;
};

/// Takes the value that starts at index start of the line's bytes (before its line feed) when
/// it is plain (PlainValueLength): gives it to value (cut at ValueCapacity) and notes the scan.
/// False for any other value, which the caller then scans: the value's room has taken bytes of
/// the line meanwhile, and the scan notes nothing. Inline: most values of a phonebook are plain.
inline bool TakePlainValue(const BodyLine& line, std::size_t start, Value& value, ValueScan& scan) {
    const std::string_view rest = line.stored.substr(start);
    const std::size_t length = PlainValueLength(rest, value.room());
    if (length == std::string_view::npos) {
        return false;
    }
    // Its quote lies before the line feed, so before the line's 255th character, where the scan
    // of a value stops. The room holds the value's first 48 bytes: a longer one is copied anew.
    const std::string_view text = rest.substr(0, length);
    if (length <= 48) {
        value.SetSize(length);
    } else {
        value.Assign(text);
    }
    const bool cut = text.size() > ValueCapacity && CutLosesCharacters(text);
    scan.NotePresent(cut, false, false, false, false);
    // As read, for the finding of a cut value.
    if (cut) {
        scan.read.assign(text);
    } else {
        scan.read.clear();
    }
    return true;
}

/// Scans a value that is not plain; as ScanQuotedValue.
void ScanOtherValue(const BodyLine& line, std::size_t start, Value& value, ValueScan& scan);

/// Scans the quoted value that starts at index start of the line's bytes into value, and notes
/// in scan what the scan saw: the value up to its closing quote (or on through the line end,
/// up to the line's 255th character), passed through FilterPrintable, empty when it holds "#$A",
/// EmptyValue when the scan comes out empty.
inline void ScanQuotedValue(const BodyLine& line, std::size_t start, Value& value,
                            ValueScan& scan) {
    if (!TakePlainValue(line, start, value, scan)) {
        ScanOtherValue(line, start, value, scan);
    } else if (value.empty()) {
        value = EmptyValue;
    }
}

/// Scans a phone extension that begins with a digit and is not plain, or that does not begin
/// with a digit; as ScanPhoneextension.
void ScanOtherPhoneextension(const BodyLine& line, std::size_t start, Value& value,
                             ValueScan& scan);

/// The same for the phone extension, except that one which does not begin with a digit becomes
/// "0000", and that an empty scan stays empty.
inline void ScanPhoneextension(const BodyLine& line, std::size_t start, Value& value,
                               ValueScan& scan) {
    // The line feed comes after the key, so the value's first byte is in the line.
    const char first = line.stored[start];
    if (first < '0' || first > '9' || !TakePlainValue(line, start, value, scan)) {
        ScanOtherPhoneextension(line, start, value, scan);
    }
}

}  // namespace cvr30
