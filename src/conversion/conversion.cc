// One conversion run: header, phonebook search, count, body, end.
#include "conversion/conversion.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "conversion/check.h"
#include "conversion/linescan.h"
#include "platform/files.h"

namespace cvr30 {

namespace {

// Keys are found as plain substrings anywhere in a line, by their first occurrence.
constexpr std::string_view ModelKey = "model=\"";
constexpr std::string_view PhonebookKey = "cmd=\"phonebook\"";
constexpr std::string_view CountKey = "nentries=";
constexpr std::string_view EndKey = "@End=\"phonebook\"";
constexpr std::string_view NameKey = "name=\"";
constexpr std::string_view PhonenumberKey = "phonenumber=\"";
constexpr std::string_view EmailaddressKey = "emailaddress=\"";
constexpr std::string_view UseridKey = "userid=\"";
constexpr std::string_view PasswordKey = "password=\"";
constexpr std::string_view SecurityKey = "security=";
constexpr std::string_view PhoneextensionKey = "phoneextension=\"";

constexpr long LineLength = static_cast<long>(LineBufferSize);
constexpr const char* PasswordMask = "********";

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

// The copy of a line that goes to the log: every password value, from its key up to the next
// double quote (or the line's first NUL byte), is replaced by eight asterisks. passwordPos is
// the position of the first password key, 0 when there is none: the line itself then goes.
const std::string& MaskPasswords(const std::string& line, std::size_t passwordPos,
                                 std::string& logged) {
    if (passwordPos == 0) {
        return line;
    }
    logged.assign(line);
    for (std::size_t from = passwordPos - 1; from != std::string::npos;
         from = logged.find(PasswordKey, from)) {
        const std::size_t valueStart = from + PasswordKey.size();
        std::size_t valueEnd = logged.find('"', valueStart);
        if (valueEnd == std::string::npos) {
            valueEnd = std::min(logged.find('\0', valueStart), logged.size());
        }
        logged.replace(valueStart, valueEnd - valueStart, PasswordMask);
        from = valueStart + 8;
    }
    return logged;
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
    scan.dropped = seen.kept != seen.raw;
    scan.emptied = seen.hashSeen && clean.find("#$A") != std::string_view::npos;
    scan.cut = !scan.emptied && clean.size() > ValueCapacity;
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
void ScanQuotedValue(std::string_view line, std::string_view stored, long start, Value& value,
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
    value = QuotedValue(line, start);  // runs on through the line end
}

// Hands the findings to the view and forgets them.
void Report(std::vector<Finding>& findings, ConversionView& view) {
    for (const Finding& finding : findings) {
        view.ReportFinding(finding);
    }
    findings.clear();
}

std::string LineTooLongMessage(long lineNumber) {
    return "Line " + FormatCount(lineNumber) +
           " of the configuration file is longer than 255 bytes";
}

// Reads a line of the header or the phonebook search; there, an overlong line or the end of
// the input stops the run with a message that says which.
void ReadLineBeforePhonebook(LineReader& reader) {
    switch (reader.ReadConfigLine()) {
        case LineReader::Status::Ok:
            return;
        case LineReader::Status::TooLong:
            throw ConversionError(LineTooLongMessage(reader.LineNumber()));
        case LineReader::Status::EndOfFile:
            throw ConversionError(reader.LineNumber() == 1
                                      ? "The configuration file ends before its first line ends"
                                      : "The configuration file holds no phonebook (no line "
                                        "with cmd=\"phonebook\")");
    }
}

// Header, phonebook search, count and body of a run whose files are open.
void ConvertOpenFile(InputFile& input, OutputFiles& output, ConversionView& view,
                     ConversionSummary& summary);

}  // namespace

ConversionSummary ConvertConfigFile(const std::string& inputFileName, const std::string& startDir,
                                    ConversionView& view) {
    ConversionSummary summary;
    if (!IsRegularFile(inputFileName)) {
        return summary;
    }
    // Creating the outputs empties them: never let that destroy the file to convert.
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        if (!startDir.empty() && IsSameFile(inputFileName, JoinPath(startDir, name))) {
            throw ConversionError("The file to convert is one of the output files: " +
                                  inputFileName);
        }
    }

    view.ResetProgress();
    InputFile input(inputFileName);
    OutputFiles output;
    output.OpenOutputFiles(startDir, view);
    try {
        ConvertOpenFile(input, output, view, summary);
    } catch (const RunInterrupted&) {
        input.Close();
        output.Discard();
        throw;
    } catch (...) {
        input.Close();
        output.PutStoppedRunInPlace();
        throw;
    }
    input.Close();
    output.CloseOutputFiles();
    summary.converted = true;
    return summary;
}

namespace {

void ConvertOpenFile(InputFile& input, OutputFiles& output, ConversionView& view,
                     ConversionSummary& summary) {
    LineReader reader(input);

    // Header: the model code decides how many leading entries are administrator accounts.
    ReadLineBeforePhonebook(reader);
    const std::string header = FilterPrintable(reader.Line());
    summary.modelCode = Sub(header, static_cast<long>(Find(ModelKey, header)) + 7, 5);
    view.SetStatusCaption(summary.modelCode);
    output.AdminEntriesLeft = AdminCountForModel(summary.modelCode);

    // Phonebook search, from the second line on.
    do {
        ReadLineBeforePhonebook(reader);
    } while (Find(PhonebookKey, reader.Line()) == 0);

    // Count: it only drives the log line and the progress bar.
    const long countPos = static_cast<long>(Find(CountKey, reader.Line()));
    const long count = ParseCount(Sub(reader.Line(), countPos + 9, 5));
    view.AddLogLine("Total Records To Process: " + FormatCount(count));
    view.SetProgressMax(static_cast<int>(std::clamp<long>(count, 0, INT_MAX)));
    view.SetProgressStep(1);

    // Body: attribute values are collected until the line that holds phoneextension; every
    // entry starts from empty values, so that nothing of one entry reaches the next.
    // Body keys by their index in bodyKeys.
    enum {
        EndAt,
        NameAt,
        PhonenumberAt,
        EmailaddressAt,
        UseridAt,
        PasswordAt,
        SecurityAt,
        PhoneextensionAt
    };
    static const KeyFinder bodyKeys{EndKey,    NameKey,     PhonenumberKey, EmailaddressKey,
                                    UseridKey, PasswordKey, SecurityKey,    PhoneextensionKey};
    std::array<std::size_t, KeyFinder::MaxKeys> at{};
    EntryFields entry;
    ValueScan scans[AttributeCount];
    Check check(count);
    std::vector<Finding> findings;
    std::string logged;
    const bool showsLines = view.ShowsPhonebookLines();
    for (bool endSeen = false; !endSeen;) {
        if (reader.ReadConfigLine() != LineReader::Status::Ok) {
            // A body line too long, or a file cut short before its end line: say how much of the
            // phonebook made it.
            check.CheckCount(count, findings);
            Report(findings, view);
            throw ConversionError("Range check error");
        }
        // Keys are searched in the stored bytes only (the rest is NUL bytes, which no key
        // holds); values are cut from the whole 255-character line.
        const std::string_view line = reader.Line();
        const std::string_view stored = reader.Stored();
        bodyKeys.FindAll(stored, at);
        endSeen = at[EndAt] != 0;
        if (showsLines) {
            view.AddLogLine(MaskPasswords(reader.LineText(), at[PasswordAt], logged));
        }

        // A quoted value starts at the key's position plus the key's length.
        const auto quoted = [&](std::size_t keyAt, long keyLength, Value& value, Attribute which) {
            ScanQuotedValue(line, stored, static_cast<long>(keyAt) + keyLength, value,
                            scans[static_cast<int>(which)]);
        };
        if (at[NameAt] != 0) {
            quoted(at[NameAt], 6, entry.name, Attribute::Name);
        }
        if (at[PhonenumberAt] != 0) {
            quoted(at[PhonenumberAt], 13, entry.phonenumber, Attribute::Phonenumber);
        }
        if (at[EmailaddressAt] != 0) {
            quoted(at[EmailaddressAt], 14, entry.emailaddress, Attribute::Emailaddress);
        }
        if (at[UseridAt] != 0) {
            quoted(at[UseridAt], 8, entry.userid, Attribute::Userid);
        }
        if (at[PasswordAt] != 0) {
            quoted(at[PasswordAt], 10, entry.password, Attribute::Password);
        }
        if (const long p = static_cast<long>(at[SecurityAt])) {
            entry.security = Sub(line, p + 9, 1);
            scans[static_cast<int>(Attribute::Security)].present = true;
        }
        bool entryComplete = false;
        if (const long p = static_cast<long>(at[PhoneextensionAt])) {
            const long s = p + 16;
            const std::string_view first = Sub(line, s, 1);
            ValueScan& scan = scans[static_cast<int>(Attribute::Phoneextension)];
            if (first.empty() || first[0] < '0' || first[0] > '9') {
                entry.phoneextension = "0000";
                scan.Clear();
                scan.present = scan.replaced = true;
                scan.read.assign(RawValueAt(stored, s).text);
            } else {
                // An empty scan stays empty here: no EmptyValue for the extension.
                char kept[LineBufferSize];
                std::string_view clean;
                if (ScanClosedValue(stored, s, kept, clean, scan)) {
                    entry.phoneextension.Assign(clean);
                } else {
                    char scanned[LineBufferSize];
                    const std::string_view text = Sub(line, s, LineLength - s);
                    entry.phoneextension = std::string_view(scanned, ValueUpTo(text, '"', scanned));
                    const std::string_view raw = RawValueAt(stored, s).text;
                    NoteScan(raw, std::string_view(kept, FilterPrintable(raw, kept)), scan);
                }
            }
            entryComplete = true;
        }
        if (entryComplete) {
            const bool admin = output.AdminEntriesLeft > 0;
            ++(admin ? summary.adminEntries : summary.ordinaryEntries);
            output.WriteEntry(entry);
            check.CheckEntry(entry, scans, admin, findings);
            Report(findings, view);
            view.StepProgress();
            entry.Clear();
            for (ValueScan& scan : scans) {
                scan.Clear();
            }
        }
    }
    check.CheckCount(count, findings);
    Report(findings, view);

    view.AddLogLine("At this line, we have processed all users records");
}

}  // namespace

}  // namespace cvr30
