// One conversion run: header, phonebook search, count, body, end.
#include "conversion/conversion.h"

#include <algorithm>
#include <climits>

#include "conversion/linescan.h"
#include "conversion/phonebookbody.h"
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
