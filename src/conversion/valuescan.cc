#include "conversion/valuescan.h"

#include "conversion/configfile.h"

namespace cvr30 {

namespace {

constexpr long LineLength = static_cast<long>(LineBufferSize);

// The quoted value at the start of text (a part of a line); EmptyValue when the scan comes out
// empty.
Value ScannedValue(std::string_view text) {
    char scanned[LineBufferSize];
    const std::size_t length = ValueUpTo(text, '"', scanned);
    return length == 0 ? Value(EmptyValue) : Value(std::string_view(scanned, length));
}

// The quoted value that starts at position start of the line, scanned up to but not including
// the line's 255th character.
Value QuotedValue(std::string_view line, long start) {
    return ScannedValue(Sub(line, start, LineLength - start));
}

// The value that starts at position start of the line, as it stands there: up to its closing
// quote, or up to the line end when no quote follows.
struct RawValue {
    std::string_view text;
    bool closed = false;  // a quote ends it
};

RawValue RawValueAt(std::string_view stored, long start) {
    std::string_view rest = Sub(stored, start, LineLength);
    const std::size_t quote = rest.find('"');
    if (quote != std::string_view::npos) {
        return {rest.substr(0, quote), true};
    }
    for (const char lineEnd : {'\n', '\r'}) {
        if (!rest.empty() && rest.back() == lineEnd) {
            rest.remove_suffix(1);
        }
    }
    return {rest, false};
}

// Scans the value that starts at position start of the stored bytes into kept and notes what
// the scan saw for the check; for a value that a quote ends, clean is the scanned text (empty
// when emptied by "#$A"). False for a value that runs on through the line end. Always inline:
// it runs for every value, and its call costs about as much as its own work beside the scan.
[[gnu::always_inline]] inline bool ScanClosedValue(std::string_view stored, long start,
                                                   char (&kept)[LineBufferSize],
                                                   std::string_view& clean, ValueScan& scan) {
    const std::string_view rest = Sub(stored, start, LineLength);
    const QuoteScan seen = ScanToQuote(rest, kept);
    if (!seen.closed) {
        return false;
    }
    // As NoteScan, without looking for "#$A" where no '#' stands.
    clean = std::string_view(kept, seen.kept);
    const bool dropped = seen.kept != seen.raw;
    const bool emptied = seen.hashSeen && clean.find("#$A") != std::string_view::npos;
    scan.NotePresent(!emptied && CutLosesCharacters(clean), emptied, dropped, false,
                     seen.controlSeen);
    if (dropped || emptied || scan.Has(ValueScan::Cut)) {
        scan.read.assign(rest.substr(0, seen.raw));
    } else {
        scan.read.clear();
    }
    if (emptied) {
        clean = {};
    }
    return true;
}

}  // namespace

void ScanOtherValue(const BodyLine& line, std::size_t index, Value& value, ValueScan& scan) {
    const std::string_view stored = line.stored;
    const long start = static_cast<long>(index) + 1;
    char kept[LineBufferSize];
    std::string_view clean;
    if (ScanClosedValue(stored, start, kept, clean, scan)) {
        // The scan reads up to the same quote: its result is the clean text.
        value.Assign(clean.empty() ? std::string_view(EmptyValue) : clean);
        return;
    }
    const RawValue raw = RawValueAt(stored, start);
    NoteScan(raw.text, std::string_view(kept, FilterPrintable(raw.text, kept)), scan);
    value = QuotedValue(line.reader.Line(), start);  // runs on through the line end
}

void ScanOtherPhoneextension(const BodyLine& line, std::size_t index, Value& value,
                             ValueScan& scan) {
    const std::string_view stored = line.stored;
    const long start = static_cast<long>(index) + 1;
    const std::string_view first = LineCharAt(stored, start);
    if (first.empty() || first[0] < '0' || first[0] > '9') {
        value = "0000";
        scan.NotePresent(false, false, false, true, false);
        scan.read.assign(RawValueAt(stored, start).text);
        return;
    }
    char kept[LineBufferSize];
    std::string_view clean;
    if (ScanClosedValue(stored, start, kept, clean, scan)) {
        value.Assign(clean);
        return;
    }
    char scanned[LineBufferSize];
    const std::string_view text = Sub(line.reader.Line(), start, LineLength - start);
    value = std::string_view(scanned, ValueUpTo(text, '"', scanned));
    const std::string_view raw = RawValueAt(stored, start).text;
    NoteScan(raw, std::string_view(kept, FilterPrintable(raw, kept)), scan);
}

}  // namespace cvr30
