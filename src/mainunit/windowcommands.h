// The window's commands without a toolkit: start-up, opening a local file, connecting to the
// device, help, the log's line rules, the progress bar's rule and the report after a run. A
// front end is its widgets (a WindowSurface), its Desktop, and its controls' events mapped onto
// these commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/progress.h"
#include "devicefetch/tftpclient.h"
#include "mainunit/appstate.h"
#include "mainunit/windowsurface.h"
#include "platform/desktop.h"

namespace cvr30 {

/// The warning box's text after a run with findings: how many findings there are and what
/// needs a look, in the words of the converter's summary.
std::string CheckWarning(const Findings& findings);

/// The settings that the open dialog keeps from one use to the next.
struct OpenDialogSettings {
    /// The name box's text: a pattern the first time, then the full path chosen last.
    std::string FileName = "cfgtxt*.*";
    /// The folder it starts in while FileName names none: that of the file confirmed last, also
    /// in an earlier start of the window (the Desktop keeps it); empty: the system's choice.
    std::string Folder;
};

/// The commands of the main window, and the ConversionView of the runs they start. Every box
/// goes through the Desktop; the controls through the WindowSurface.
///
/// The log keeps up with long phonebooks by collecting the lines of a run and bringing them
/// to the surface in one step before anything can show them: before a box, and at the end of
/// every command, also one that an error ends. A run holds the only thread, so the window draws
/// nothing in between but the progress bar, which follows the run pixel by pixel.
class WindowCommands final : public ConversionView {
public:
    /// The surface's controls may not exist yet: the commands touch them from StartUp on.
    /// Its progress bar starts as theirs does, from 0 to 100 at 0.
    WindowCommands(Desktop& desktop, WindowSurface& surface, TftpClient& tftpClient);

    /// Start-up, before the window is shown: the settings (InitSettings), the caption, no
    /// conversion requested yet, then the help box, which is closed before this returns.
    void StartUp();
    /// Opens a local file: the open dialog, then the conversion of the chosen file.
    void OpenLocalFile();
    /// Connects to the device: the fetch (RunConnectCommand), then the conversion of what it
    /// brought.
    void ConnectToDevice();
    /// The help box.
    void ShowHelp();

    // What a desktop tool offers besides the menu of old.

    /// Files dropped on the window: one file is converted as Open converts a confirmed choice,
    /// after the same box; anything else (several files, a folder) only says to drop one file.
    void OpenDroppedFiles(const std::vector<std::string>& paths);
    /// Shows the folder that holds the output files (StartDir) in the file manager; a box (and
    /// the log) says so when none could be started.
    void OpenOutputFolder();

    /// Runs one command: the pending log lines reach the log when it ends, and an error that
    /// ends it is shown in the application error box once they have.
    void RunCommand(const std::function<void()>& command);

    /// Brings the pending log lines to the log and the progress bar up to the run's position.
    void FlushView();

    ApplicationState& State() { return state_; }
    /// True once a command has handed a file to the conversion; false at start-up and after a
    /// cancelled open dialog.
    bool ConversionRequested() const { return conversionRequested_; }
    const OpenDialogSettings& OpenDialog() const { return openDialog_; }

    /// The TFTP client of the Connect command (a test's, for a server's own port).
    void SetTftpClient(TftpClient& client) { tftpClient_ = &client; }

    // ConversionView, on the surface's controls.
    void SetStatusCaption(const std::string& text) override;
    void AddLogLine(const std::string& text) override;
    void SetProgressMax(int n) override;
    void SetProgressStep(int n) override { progress_.SetStep(n); }
    void ResetProgress() override;
    void StepProgress() override;
    void ShowWarning(const std::string& text, const std::string& detail) override;

private:
    /// A line of the window's own (a path, the check's summary), already UTF-8.
    void AddOwnLogLine(const std::string& utf8);
    void ShowProgress();
    /// What follows a confirmed choice of the open dialog (or a dropped file): the dialog and
    /// the current directory follow the file, its folder is kept for the next start, the box
    /// says that processing begins, and the file is converted.
    void OpenChosenFile(const std::string& path);
    /// Converts InputFileName into StartDir, then logs where the files went and what the check
    /// found, and asks for a look at the entries it names.
    void ConvertInputFile();
    void LogFindings(const Findings& findings);

    Desktop& desktop_;
    WindowSurface& surface_;
    TftpClient* tftpClient_;
    ApplicationState state_;
    bool conversionRequested_ = false;
    OpenDialogSettings openDialog_;

    std::string statusCaption_;
    // The log's lines not yet on the surface, as UTF-8 text with '\n' line breaks.
    std::string pendingLog_;
    // True when the log (the surface's plus pendingLog_) is empty or ends with a line break.
    bool logAtLineStart_ = true;
    Progress progress_;
};

}  // namespace cvr30
