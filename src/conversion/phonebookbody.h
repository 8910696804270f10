// The phonebook's body: the entries assembled from the attribute values of its lines, each one
// written to the output files and looked at by the check as soon as it is complete.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "conversion/check.h"
#include "conversion/conversion.h"
#include "conversion/linescan.h"
#include "conversion/outputfiles.h"

namespace cvr30 {

/// The phonebook body of a run: assembles the entries from the attribute values of its lines,
/// writes each completed entry and has the check look at it. Every entry starts from empty
/// values, so that nothing of one entry reaches the next.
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

    /// Reads and converts the body's lines up to its end line; returns Ok once the end line is
    /// converted, or the status of the first line that cannot be read (LineReader), which is
    /// not converted. Throws what writing or checking an entry threw.
    LineReader::Status ConvertLines(LineReader& reader);

    /// The header's model for the check (Check::SetModel).
    void SetModel(std::string_view code, bool known, bool keyFound, int adminEntries) {
        check_.SetModel(code, known, keyFound, adminEntries);
    }

    /// Completes the check's findings, at the end or at a stop: adds the duplicates of the
    /// entries converted so far and the findings of the file, the one on the announced count
    /// (its shortest decimal form) unless announced is null. Only the first call counts, so
    /// that a stop after the end adds nothing.
    void FinishCheck(const std::string* announced) {
        if (checkFinished_) {
            return;
        }
        checkFinished_ = true;
        check_.AddDuplicates(summary_.findings);
        check_.AddFileFindings(announced, summary_.findings);
    }

private:
    // Converts the reader's line, a body line. True when it is the end line.
    bool ConvertLine(LineReader& reader);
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
    std::string logged_;
};

}  // namespace cvr30
