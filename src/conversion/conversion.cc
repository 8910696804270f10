// One conversion run: header, phonebook search, count, body, end.
#include "conversion/conversion.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "conversion/linescan.h"
#include "conversion/phonebookbody.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace cvr30 {

namespace {

constexpr long LineLength = static_cast<long>(LineBufferSize);

// The model table: how many leading entries of a model's phonebook are administrator accounts.
// Any other code counts 2, and the check says so.
constexpr std::pair<std::string_view, int> Models[] = {{"CV310", 2}, {"CV312", 2}, {"CV314", 2},
                                                       {"CV520", 3}, {"CV522", 3}, {"CV740", 5},
                                                       {"CV960", 9}};
constexpr int OtherModelAdmins = 2;

// The administrator entries of a code in the model table; nothing for another code.
std::optional<int> KnownAdminCount(std::string_view modelCode) {
    for (const auto& [code, count] : Models) {
        if (code == modelCode) {
            return count;
        }
    }
    return std::nullopt;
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

// Whether the first line of a file, as far as its first bytes read ahead show it, holds bytes
// that no configuration text holds: a NUL byte or another control byte than a tab or a line end.
bool FirstLineLooksBinary(std::string_view ahead) {
    const std::string_view line = ahead.substr(0, std::min(ahead.find('\n'), LineBufferSize));
    return std::any_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r';
    });
}

// What the header's first line gave: the model code, and whether the line held the model key.
struct Header {
    std::string modelCode;
    bool keyFound = false;
};

// Header: the model code from the first line, which decides how many leading entries are
// administrator accounts.
Header ReadHeader(LineReader& reader) {
    ReadLineBeforePhonebook(reader);
    const std::string line = FilterPrintable(reader.Line());
    const std::size_t at = Find(ModelKey, line);
    return {std::string(Sub(line, static_cast<long>(at + ModelKey.size()), 5)), at != 0};
}

// Phonebook search, from the second line on; the phonebook's line is then the reader's line.
void FindPhonebook(LineReader& reader) {
    do {
        ReadLineBeforePhonebook(reader);
    } while (Find(PhonebookKey, reader.Line()) == 0);
}

// What a file that stops the run before its phonebook is, when its first line holds binary
// bytes.
ConversionError NotAConfigurationFile() {
    return ConversionError("The file does not look like a CVR30 configuration file",
                           "its first line holds binary bytes");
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
    const std::string_view ahead = input.Pending();
    if (ahead.empty()) {
        throw ConversionError("The configuration file is empty");
    }
    // A file whose first line holds binary bytes and that stops the run before its phonebook
    // is told as what it is.
    const bool binary = FirstLineLooksBinary(ahead);
    Header header;
    std::optional<int> knownAdmins;
    try {
        header = ReadHeader(reader);
        summary.modelCode = header.modelCode;
        view.SetStatusCaption(summary.modelCode);
        knownAdmins = KnownAdminCount(summary.modelCode);
        output.AdminEntriesLeft = knownAdmins.value_or(OtherModelAdmins);
        FindPhonebook(reader);
    } catch (const ConversionError&) {
        if (binary) {
            throw NotAConfigurationFile();
        }
        throw;
    }
    const long count = ReadCount(reader.Line());
    const std::string announced = ReadAnnouncedCount(reader.Line());
    view.AddLogLine("Total Records To Process: " + FormatCount(count));
    view.SetProgressMax(static_cast<int>(std::clamp<long>(count, 0, INT_MAX)));
    view.SetProgressStep(1);

    PhonebookBody body(output, view, summary, ParseCount(announced));
    body.SetModel(summary.modelCode, knownAdmins.has_value(), header.keyFound,
                  output.AdminEntriesLeft);
    try {
        const LineReader::Status status = body.ConvertLines(reader);
        if (status != LineReader::Status::Ok) {
            // Say how much of the phonebook made it before the line that cannot be read.
            body.FinishCheck(&announced);
            throw ConversionError(
                "Range check error",
                status == LineReader::Status::TooLong
                    ? "line " + FormatCount(reader.LineNumber()) + " is longer than 255 characters"
                    : "the file ends before the phonebook's end line");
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
        summary.findings.RunStopped();  // nothing was converted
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
    summary.files = output.State();  // every name replaced, and what needs a look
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
