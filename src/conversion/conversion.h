// The conversion of a CVR30 configuration text into the three CVR50 import files.
//
// This is the chief header of the conversion library: a front end (the window, the command-line
// converter, a test) implements ConversionView and calls ConvertConfigFile, which writes every
// completed entry through OutputFiles::WriteEntry. The library uses the
// C++ standard library and a few POSIX file calls only.
#pragma once

#include <string>

#include "errors.h"
#include "outputfiles.h"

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
    /// Sets the progress bar's maximum (its minimum stays 0). A negative maximum is refused by
    /// throwing ConversionError("TProgressBar property out of range").
    virtual void SetProgressMax(int n) = 0;
    virtual int GetProgressMax() const = 0;
    virtual void SetProgressStep(int n) = 0;
    virtual void StepProgress() = 0;
    /// Shows a modal warning box with one OK button; returns when it is closed.
    virtual void ShowWarning(const std::string& text) = 0;
};

/// The three output files of one run: created by OpenOutputFiles, filled by WriteEntry and
/// closed by CloseOutputFiles. A run that stops early lets the destructor write out what is
/// buffered and release the files.
class OutputFiles {
public:
    /// Creates the users, routes and administrators files in startDir and writes their heads.
    /// A file that cannot be created gives the warning "File access error"; the run then stops
    /// with IoError(103) at that file's first write.
    void OpenOutputFiles(const std::string& startDir, ConversionView& view);

    /// Writes one completed entry: while AdminEntriesLeft is above 0 it counts it down and
    /// writes the users line to the administrators file; otherwise it writes one line to the
    /// users file and one to the routes file.
    void WriteEntry(const EntryFields& entry);

    /// Closes the users, routes and administrators files, in that order.
    void CloseOutputFiles();

    /// Leading entries that still go to the administrators file; set by the run from the model.
    int AdminEntriesLeft = 0;

private:
    OutputFile usersFile_;
    OutputFile routesFile_;
    OutputFile adminsFile_;
    OutputLine line_;  // reused for every line, so writing an entry allocates nothing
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
/// Returns at once, touching nothing, when inputFileName does not name an existing file (a
/// folder does not count); the summary then says converted == false. A run that stops early
/// throws ConversionError (IoError for input/output errors) after closing its input and its
/// output files, so that everything already handed to WriteEntry reaches the disk.
ConversionSummary ConvertConfigFile(const std::string& inputFileName, const std::string& startDir,
                                    ConversionView& view);

}  // namespace cvr30
