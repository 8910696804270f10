// The conversion of a CVR30 configuration text into the three CVR50 import files.
//
// This is the chief header of the conversion library: a front end (the window, the command-line
// converter, a test) implements ConversionView and calls ConvertConfigFile, which writes every
// completed entry through OutputFiles::WriteEntry (outputfiles.h). The library uses the C++
// standard library and the platform's file module only.
#pragma once

#include <string>

#include "conversion/check.h"
#include "conversion/errors.h"
#include "conversion/outputfiles.h"

namespace cvr30 {

/// What the conversion needs of the window: a status caption, a log, a progress bar and a
/// warning box. Every text is a byte string; a log line may hold NUL bytes.
class ConversionView {
public:
    virtual ~ConversionView() = default;

    /// Shows the text as the caption of the information group box (the model code).
    virtual void SetStatusCaption(const std::string& text) = 0;
    /// Appends the text as a new line of the log. Body lines arrive as the whole 255-byte line
    /// buffer, trailing NUL bytes included; the log shows a text up to its first NUL byte.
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
    virtual int GetProgressMax() const = 0;
    virtual void SetProgressStep(int n) = 0;
    virtual void StepProgress() = 0;
    /// Shows a modal warning box with the text and one OK button; returns when it is closed.
    /// detail says which file and why ("out/cvr50users.csv: Is a directory"), for a front end
    /// that can show more than the box.
    virtual void ShowWarning(const std::string& text, const std::string& detail) = 0;
    /// Takes one finding of the run's check: those of an entry right after it is written, the
    /// phonebook's count at the end of the run or where a file cut short stops it. A view
    /// that does not show the check ignores them.
    virtual void ReportFinding(const Finding& finding) { static_cast<void>(finding); }
};

/// The name of the configuration file on the device, and of its local copy.
inline constexpr const char* ConfigFileName = "cfgtxtfile";

/// What a finished run did, for front ends that report it.
struct ConversionSummary {
    bool converted = false;   ///< false when the guard found no file to convert
    std::string modelCode;    ///< the five characters taken from the header line
    int adminEntries = 0;     ///< entries written to the administrators file
    int ordinaryEntries = 0;  ///< entries written to the users and routes files
};

/// Converts the configuration file at inputFileName into "cvr50users.csv",
/// "cvr50inboundroutes.csv" and "cvr50Administrators.txt" in the folder startDir.
///
/// Returns at once, touching nothing, when inputFileName does not name an existing regular file
/// (a folder, a FIFO or a device does not count); the summary then says converted == false. A
/// run that stops early throws ConversionError, or IoError for input/output errors, after
/// closing its input; its output files are then put in place as they stand, with everything
/// already handed to WriteEntry, unless one of them could not be made or written: then none is,
/// and the earlier files stay whole. A run that a view operation stops with RunInterrupted
/// removes its new files. The input is opened before anything is made in startDir, so that an
/// input that cannot be read leaves the earlier files as they were.
ConversionSummary ConvertConfigFile(const std::string& inputFileName, const std::string& startDir,
                                    ConversionView& view);

}  // namespace cvr30
