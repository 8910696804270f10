// One conversion run: header, phonebook search, count, body, end.
#include "conversion/conversion.h"

#include <algorithm>
#include <array>
#include <climits>

#include "conversion/check.h"
#include "conversion/linescan.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace cvr30 {

namespace {

constexpr long LineLength = static_cast<long>(LineBufferSize);

int AdminCountForModel(std::string_view modelCode) {
    static constexpr std::pair<std::string_view, int> Models[] = {
        {"CV310", 2}, {"CV312", 2}, {"CV314", 2}, {"CV520", 3},
        {"CV522", 3}, {"CV740", 5}, {"CV960", 9}};
    for (const auto& [code, count] : Models) {
        if (code == modelCode) {
            return count;
        }
    }
    return 2;
}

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
    scan.present = true;
    scan.replaced = false;
    scan.control = seen.controlSeen;
    scan.dropped = seen.kept != seen.raw;
    scan.emptied = seen.hashSeen && clean.find("#$A") != std::string_view::npos;
    scan.cut = !scan.emptied && CutLosesCharacters(clean);
    if (scan.dropped) {
        scan.read.assign(rest.substr(0, seen.raw));
    } else {
        scan.read.clear();
    }
    if (scan.emptied) {
        clean = {};
    }
    return true;
}

// Scans the quoted value that starts at position start of the line into value, and notes what
// the scan saw for the check.
void ScanQuotedValue(LineReader& reader, std::string_view stored, long start, Value& value,
                     ValueScan& scan) {
    char kept[LineBufferSize];
    std::string_view clean;
    if (ScanClosedValue(stored, start, kept, clean, scan)) {
        // The scan reads up to the same quote: its result is the clean text.
        value.Assign(clean.empty() ? std::string_view(EmptyValue) : clean);
        return;
    }
    const RawValue raw = RawValueAt(stored, start);
    NoteScan(raw.text, std::string_view(kept, FilterPrintable(raw.text, kept)), scan);
    value = QuotedValue(reader.Line(), start);  // runs on through the line end
}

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

// The attributes whose value is a quoted text, scanned alike.
constexpr Attribute QuotedAttributes[] = {Attribute::Name, Attribute::Phonenumber,
                                          Attribute::Emailaddress, Attribute::Userid,
                                          Attribute::Password};

const KeyFinder& BodyKeys() {
    static const KeyFinder keys{Attributes[0].key, Attributes[1].key, Attributes[2].key,
                                Attributes[3].key, Attributes[4].key, Attributes[5].key,
                                Attributes[6].key, PhonebookEndKey};
    return keys;
}

// The line as the log shows it: the stored bytes up to the first NUL byte, without the line
// end, every password value (from its key up to the next double quote, or to the end of the
// line) replaced by the mask. hasPassword: the line holds the password key somewhere.
const std::string& LogText(std::string_view stored, bool hasPassword, std::string& logged) {
    std::string_view line = stored.substr(0, stored.find('\0'));
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
    }
    logged.assign(line);
    if (!hasPassword) {
        return logged;
    }
    for (std::size_t from = logged.find(PasswordKey); from != std::string::npos;
         from = logged.find(PasswordKey, from)) {
        const std::size_t valueStart = from + PasswordKey.size();
        const std::size_t valueEnd = std::min(logged.find('"', valueStart), logged.size());
        logged.replace(valueStart, valueEnd - valueStart, PasswordMask);
        from = valueStart + PasswordMask.size();
    }
    return logged;
}

// The phonebook body: assembles the entries from the attribute values of its lines, writes each
// completed entry and has the check look at it. Every entry starts from empty values, so that
// nothing of one entry reaches the next.
class PhonebookBody {
public:
    /// announced: the phonebook's announced entry count, which sizes the check's indexes.
    PhonebookBody(OutputFiles& output, ConversionView& view, ConversionSummary& summary,
                  long announced)
        : output_(output),
          view_(view),
          summary_(summary),
          check_(announced),
          showsLines_(view.ShowsPhonebookLines()) {}

    /// Converts the reader's line, a body line. True when it is the end line. Throws what
    /// writing or checking the entry that the line completes threw.
    bool ConvertLine(LineReader& reader);

    /// Completes the check's findings, at the end or at a stop: adds the duplicates of the
    /// entries converted so far and the finding on the announced count (its shortest decimal
    /// form), unless announced is null. Only the first call counts, so that a stop after the
    /// end adds nothing.
    void FinishCheck(const std::string* announced) {
        if (checkFinished_) {
            return;
        }
        checkFinished_ = true;
        check_.AddDuplicates(summary_.findings);
        if (announced != nullptr) {
            check_.CheckCount(*announced, summary_.findings);
        }
    }

private:
    void ScanPhoneextension(LineReader& reader, std::string_view stored, long start);
    // Writes the assembled entry, has the check look at it and starts the next entry.
    void CompleteEntry();

    OutputFiles& output_;
    ConversionView& view_;
    ConversionSummary& summary_;
    Check check_;
    bool checkFinished_ = false;
    const bool showsLines_;
    // The entry being assembled, with what the scans of its values saw.
    EntryFields entry_;
    ValueScan scans_[AttributeCount];
    std::array<std::size_t, KeyFinder::MaxKeys> at_{};  // the keys' positions in this line
    std::string logged_;
};

bool PhonebookBody::ConvertLine(LineReader& reader) {
    const std::string_view stored = reader.Stored();
    // Keys are searched in the stored bytes only (the rest is NUL bytes, which no key holds);
    // values are cut from the whole 255-character line.
    BodyKeys().FindAll(stored, at_);
    if (showsLines_) {
        view_.AddLogLine(LogText(stored, at_[Index(Attribute::Password)] != 0, logged_));
    }
    // A value starts at its key's position plus the key's length.
    const auto valueStart = [this](Attribute attribute) {
        return static_cast<long>(at_[Index(attribute)] + Attributes[Index(attribute)].key.size());
    };
    for (const Attribute attribute : QuotedAttributes) {
        if (at_[Index(attribute)] != 0) {
            ScanQuotedValue(reader, stored, valueStart(attribute),
                            entry_.*Attributes[Index(attribute)].field, scans_[Index(attribute)]);
        }
    }
    if (at_[Index(Attribute::Security)] != 0) {
        entry_.security = LineCharAt(stored, valueStart(Attribute::Security));
        scans_[Index(Attribute::Security)].present = true;
    }
    if (at_[Index(Attribute::Phoneextension)] != 0) {
        ScanPhoneextension(reader, stored, valueStart(Attribute::Phoneextension));
        CompleteEntry();  // the line with phoneextension completes the entry
    }
    return at_[EndAt] != 0;
}

// A phone extension that does not begin with a digit becomes "0000"; otherwise it is scanned as
// a quoted value, except that an empty scan stays empty.
void PhonebookBody::ScanPhoneextension(LineReader& reader, std::string_view stored, long start) {
    const std::string_view first = LineCharAt(stored, start);
    ValueScan& scan = scans_[Index(Attribute::Phoneextension)];
    if (first.empty() || first[0] < '0' || first[0] > '9') {
        entry_.phoneextension = "0000";
        scan.Clear();
        scan.present = scan.replaced = true;
        scan.read.assign(RawValueAt(stored, start).text);
        return;
    }
    char kept[LineBufferSize];
    std::string_view clean;
    if (ScanClosedValue(stored, start, kept, clean, scan)) {
        entry_.phoneextension.Assign(clean);
        return;
    }
    char scanned[LineBufferSize];
    const std::string_view text = Sub(reader.Line(), start, LineLength - start);
    entry_.phoneextension = std::string_view(scanned, ValueUpTo(text, '"', scanned));
    const std::string_view raw = RawValueAt(stored, start).text;
    NoteScan(raw, std::string_view(kept, FilterPrintable(raw, kept)), scan);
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

// Reads a line of the header or the phonebook search; there, an overlong line or the end of
// the input stops the run with a message that says which.
void ReadLineBeforePhonebook(LineReader& reader) {
    switch (reader.ReadConfigLine()) {
        case LineReader::Status::Ok:
            return;
        case LineReader::Status::TooLong:
            throw ConversionError("Line " + FormatCount(reader.LineNumber()) +
                                  " of the configuration file is longer than 255 bytes");
        case LineReader::Status::EndOfFile:
            throw ConversionError(reader.LineNumber() == 1
                                      ? "The configuration file ends before its first line ends"
                                      : "The configuration file holds no phonebook (no line "
                                        "with cmd=\"phonebook\")");
    }
}

// Header: the model code from the first line, which decides how many leading entries are
// administrator accounts.
std::string ReadModelCode(LineReader& reader) {
    ReadLineBeforePhonebook(reader);
    const std::string header = FilterPrintable(reader.Line());
    return std::string(Sub(header, static_cast<long>(Find(ModelKey, header) + ModelKey.size()), 5));
}

// Phonebook search, from the second line on; the phonebook's line is then the reader's line.
void FindPhonebook(LineReader& reader) {
    do {
        ReadLineBeforePhonebook(reader);
    } while (Find(PhonebookKey, reader.Line()) == 0);
}

// Count: the number after the count key, read from at most five characters. It drives the log
// line and the progress bar.
long ReadCount(std::string_view phonebookLine) {
    const long at = static_cast<long>(Find(CountKey, phonebookLine));
    return ParseCount(Sub(phonebookLine, at + static_cast<long>(CountKey.size()), 5));
}

// The announced count as the check reads it: every digit after the count key, as text.
std::string ReadAnnouncedCount(std::string_view phonebookLine) {
    const long at = static_cast<long>(Find(CountKey, phonebookLine));
    return CountText(Sub(phonebookLine, at + static_cast<long>(CountKey.size()), LineLength));
}

// Header, phonebook search, count and body of a run whose files are open.
void ConvertOpenFile(InputFile& input, OutputFiles& output, ConversionView& view,
                     ConversionSummary& summary) {
    LineReader reader(input);
    summary.modelCode = ReadModelCode(reader);
    view.SetStatusCaption(summary.modelCode);
    output.AdminEntriesLeft = AdminCountForModel(summary.modelCode);

    FindPhonebook(reader);
    const long count = ReadCount(reader.Line());
    const std::string announced = ReadAnnouncedCount(reader.Line());
    view.AddLogLine("Total Records To Process: " + FormatCount(count));
    view.SetProgressMax(static_cast<int>(std::clamp<long>(count, 0, INT_MAX)));
    view.SetProgressStep(1);

    PhonebookBody body(output, view, summary, ParseCount(announced));
    try {
        for (bool endSeen = false; !endSeen;) {
            const LineReader::Status status = reader.ReadConfigLine();
            if (status != LineReader::Status::Ok) {
                // Say how much of the phonebook made it before the line that cannot be read.
                body.FinishCheck(&announced);
                throw ConversionError("Range check error",
                                      status == LineReader::Status::TooLong
                                          ? "line " + FormatCount(reader.LineNumber()) +
                                                " is longer than 255 characters"
                                          : "the file ends before the phonebook's end line");
            }
            endSeen = body.ConvertLine(reader);
        }
    } catch (...) {
        body.FinishCheck(nullptr);  // what the entries converted so far share
        throw;
    }
    body.FinishCheck(&announced);
    view.AddLogLine("At this line, we have processed all users records");
}

// Converts what input delivers into the folder startDir through sink (the system's folder
// when it is null). A run that stops puts none of its files in place.
void ConvertInto(InputFile& input, const std::string& startDir, ConversionView& view,
                 ConversionSummary& summary, OutputSink* sink) {
    OutputFiles output;
    try {
        output.OpenOutputFiles(startDir, view, sink);
        ConvertOpenFile(input, output, view, summary);
        input.Close();
        output.CloseOutputFiles();
    } catch (...) {
        input.Close();
        output.Discard();
        summary.files = output.State();
        // A read that a stop signal cut short is the interruption it is, not an input error.
        if (StopSignalReceived() != 0) {
            try {
                throw;
            } catch (const RunInterrupted&) {
                throw;
            } catch (const IoError&) {
                throw RunInterrupted();
            }
        }
        throw;
    }
    for (FilesState::Name& name : summary.files.names) {
        name.replaced = true;
    }
    summary.converted = true;
}

}  // namespace

void ConvertConfigFile(const std::string& inputFileName, const std::string& startDir,
                       ConversionView& view, ConversionSummary& summary, OutputSink* sink) {
    summary = ConversionSummary();
    summary.files = FilesState::LeftAsTheyWere(startDir);
    if (!IsRegularFile(inputFileName)) {
        return;
    }
    // Never let a run replace the file it converts.
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        if (!startDir.empty() && IsSameFile(inputFileName, JoinPath(startDir, name))) {
            throw ConversionError("The file to convert is one of the output files: " +
                                  inputFileName);
        }
    }

    view.ResetProgress();
    InputFile input(inputFileName);
    ConvertInto(input, startDir, view, summary, sink);
}

void ConvertInput(InputSource& source, const std::string& startDir, ConversionView& view,
                  ConversionSummary& summary, OutputSink* sink) {
    summary = ConversionSummary();
    summary.files = FilesState::LeftAsTheyWere(startDir);
    view.ResetProgress();
    InputFile input(source);
    ConvertInto(input, startDir, view, summary, sink);
}

}  // namespace cvr30
