// One conversion run: header, phonebook search, count, body, end.
#include "conversion/conversion.h"

#include <algorithm>
#include <array>
#include <climits>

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

    // Body: attribute values are collected until the line that holds phoneextension.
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
    std::string logged;
    const bool showsLines = view.ShowsPhonebookLines();
    for (bool endSeen = false; !endSeen;) {
        if (reader.ReadConfigLine() != LineReader::Status::Ok) {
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

        if (const long p = static_cast<long>(at[NameAt])) {
            // The count is the position of the line's second blank, not a length from p.
            entry.name = ScannedValue(Sub(line, p + 6, SecondOccurrencePos(stored, ' ')));
        }
        if (const long p = static_cast<long>(at[PhonenumberAt])) {
            entry.phonenumber = QuotedValue(line, p + 13);
        }
        if (const long p = static_cast<long>(at[EmailaddressAt])) {
            entry.emailaddress = QuotedValue(line, p + 14);
        }
        if (const long p = static_cast<long>(at[UseridAt])) {
            entry.userid = QuotedValue(line, p + 8);
        }
        if (const long p = static_cast<long>(at[PasswordAt])) {
            entry.password = QuotedValue(line, p + 10);
        }
        if (const long p = static_cast<long>(at[SecurityAt])) {
            entry.security = Sub(line, p + 9, 1);
        }
        bool entryComplete = false;
        if (const long p = static_cast<long>(at[PhoneextensionAt])) {
            const long s = p + 16;
            const std::string_view first = Sub(line, s, 1);
            if (first.empty() || first[0] < '0' || first[0] > '9') {
                entry.phoneextension = "0000";
            } else {
                // An empty scan stays empty here: no EmptyValue for the extension.
                char scanned[LineBufferSize];
                const std::string_view text = Sub(line, s, LineLength - s);
                entry.phoneextension = std::string_view(scanned, ValueUpTo(text, '"', scanned));
            }
            entryComplete = true;
        }
        if (entryComplete) {
            ++(output.AdminEntriesLeft > 0 ? summary.adminEntries : summary.ordinaryEntries);
            output.WriteEntry(entry);
            view.StepProgress();
        }
    }

    view.AddLogLine("At this line, we have processed all users records");
}

}  // namespace

}  // namespace cvr30
