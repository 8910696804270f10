// The conversion of a CVR30 configuration text into the three CVR50 import files.
//
// This is the chief header of the conversion library: a front end (the window, the command-line
// converter, a test) implements ConversionView and calls ConvertConfigFile, which writes every
// completed entry through OutputFiles::WriteEntry (outputfiles.h). The library uses the C++
// standard library and the platform's file, signal and I/O error modules only.
#pragma once

#include <string>

#include "conversion/check.h"
#include "conversion/configfile.h"
#include "conversion/errors.h"
#include "conversion/outputfiles.h"

namespace cvr30 {

/// What the conversion needs of the window: a status caption, a log, a progress bar and a
/// warning box. Every text is a byte string, as the file holds it.
class ConversionView {
public:
    virtual ~ConversionView() = default;

    /// Shows the text as the caption of the information group box (the model code).
    virtual void SetStatusCaption(const std::string& text) = 0;
    /// Appends the text as a new line of the log. A phonebook line arrives as the file holds
    /// it, every password value masked, then cut before its first NUL byte and without its line
    /// end (LogLine, logline.h).
    virtual void AddLogLine(const std::string& text) = 0;
    /// False for a view that shows no phonebook lines (a converter without --verbose): the run
    /// then neither masks nor hands over the body lines, which is most of a quiet run's work.
    virtual bool ShowsPhonebookLines() const { return true; }
    /// Sets the progress bar's maximum (its minimum stays 0). A negative maximum is refused by
    /// throwing ConversionError("TProgressBar property out of range").
    virtual void SetProgressMax(int n) = 0;
    /// Puts the progress bar back at its beginning, 0; the maximum and the step stay. Every run
    /// that passes its guard starts here, so that a finished run always ends with a full bar.
    virtual void ResetProgress() = 0;
    virtual void SetProgressStep(int n) = 0;
    virtual void StepProgress() = 0;
    /// Shows a modal warning box with the text and one OK button; returns when it is closed.
    /// detail says which file and why ("out/cvr50users.csv: Is a directory"), for a front end
    /// that can show more than the box.
    virtual void ShowWarning(const std::string& text, const std::string& detail) = 0;
};

/// What a run did, for the front ends to report: filled as the run goes, so that after a run
/// that stopped with an error it holds what the run saw up to the stop.
struct ConversionSummary {
    /// True once the run has finished; false after a stop, and when the guard found no file.
    bool converted = false;
    std::string modelCode;     ///< the five characters taken from the header line
    long adminEntries = 0;     ///< lines written to the administrators file
    long ordinaryEntries = 0;  ///< lines written to the users file, and to the routes file
    Findings findings;         ///< the check's findings, in the order of the phonebook
    /// Where the three output names stand: every one replaced after a finished run; after a
    /// stop, left as they were (or, where putting the set in place failed half way and could
    /// not be taken back, what became of each).
    FilesState files;
};

/// Converts the configuration file at inputFileName into "cvr50users.csv",
/// "cvr50inboundroutes.csv" and "cvr50Administrators.txt" in the folder startDir, filling
/// summary (cleared first).
///
/// Returns at once, touching nothing, when inputFileName does not name an existing regular file
/// (a folder, a FIFO or a device does not count); summary.converted then stays false. The input
/// is opened before anything is made in startDir, and never locked against other readers.
///
/// Only a run that reached the phonebook's end line puts its files in place, all three as one
/// set. A run that stops for any reason (ConversionError for an error of the file, IoError for
/// one of the input or the outputs, RunInterrupted for a view operation or a stop signal that
/// stopped it, std::bad_alloc) closes its input, removes its new files and leaves the earlier
/// ones exactly as they were; summary.files says so.
///
/// sink: where the new files are made, the system's folder when it is null (a DryRunSink for a
/// run that writes nothing).
void ConvertConfigFile(const std::string& inputFileName, const std::string& startDir,
                       ConversionView& view, ConversionSummary& summary,
                       OutputSink* sink = nullptr);

/// The same for an input that is already open, read as a stream (standard input, or a test's
/// source), written through sink, the system's folder when it is null. The same-file and
/// regular-file checks of a named input do not apply.
void ConvertInput(InputSource& source, const std::string& startDir, ConversionView& view,
                  ConversionSummary& summary, OutputSink* sink = nullptr);

}  // namespace cvr30
