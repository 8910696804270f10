// The window's commands without a toolkit: start-up, opening a local file, connecting to the
// device, help, stopping, the log, the progress bar's rule and the report after a run. A
// front end is its widgets (a WindowSurface), its Desktop, and its controls' events mapped onto
// these commands.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/progress.h"
#include "devicefetch/hostlookup.h"
#include "devicefetch/tftpclient.h"
#include "mainunit/appstate.h"
#include "mainunit/findingstable.h"
#include "mainunit/logmodel.h"
#include "mainunit/windowsurface.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace cvr30 {

/// The warning box's question after a run with findings: how many findings there are and what
/// needs a look, in the words of the converter's summary, and whether to show them.
std::string CheckWarning(const Findings& findings);

/// The name that the save dialog offers for the report of a run: "findings-CV740-2026-05-18.csv"
/// (the model code's letters and digits, the date of the run).
std::string ReportFileName(const ReportHeading& heading);

/// The settings that the open dialog keeps from one use to the next.
struct OpenDialogSettings {
    /// The name box's text: a pattern the first time, then the full path chosen last.
    std::string FileName = "cfgtxt*.*";
    /// The folder it starts in while FileName names none: that of the file confirmed last, also
    /// in an earlier start of the window (the Desktop keeps it); empty: the system's choice.
    std::string Folder;
};

/// The commands of the main window, and the ConversionView of the runs they start. Every box
/// goes through the Desktop; the controls through the WindowSurface; the log's lines are kept
/// in a LogModel, which the surface's view reads.
///
/// The window keeps up during a run on its one thread: the run's view operations bring the
/// new lines to the surface and have it handle its pending events every EventInterval, so that
/// the window draws, its menu opens and a close reaches the commands. File, Stop (Escape) and
/// a close stop a run at its next view operation (RunInterrupted, as a stop signal does: the
/// earlier files stay as they were) and end the wait for the lookup of the device's host name or
/// for the TFTP client; after a close the window closes once the command has ended. Open and
/// Connect are refused with a box while a run or a fetch is under way, so that two never
/// interleave.
class WindowCommands final : public ConversionView {
public:
    /// How often a run lets the window handle its events.
    static constexpr std::chrono::milliseconds EventInterval{40};

    /// The surface's controls may not exist yet: the commands touch them from StartUp on.
    /// Its progress bar starts as theirs does, from 0 to 100 at 0. Connect looks up a host name
    /// on a thread of its own (LookUpOffThread) while lookupWaiter waits for it, handling the
    /// window's events and giving up at StopRequested.
    WindowCommands(Desktop& desktop, WindowSurface& surface, TftpClient& tftpClient,
                   SignalWaiter& lookupWaiter);

    /// Start-up, before the window is shown: the settings (InitSettings), the caption, no
    /// conversion requested yet, then the help box, which is closed before this returns.
    void StartUp();
    /// Opens a local file: the open dialog, then the conversion of the chosen file.
    void OpenLocalFile();
    /// Connects to the device: the fetch (RunConnectCommand), then the conversion of what it
    /// brought. The lookup of a host name and the client's run each say in the log what they
    /// wait for, with the busy cursor; Stop ends either wait, and an answer that comes after it
    /// is dropped.
    void ConnectToDevice();
    /// The help box.
    void ShowHelp();
    /// File, Stop and Escape: ends the run or the fetch that is under way; nothing otherwise.
    void Stop();
    /// A close of the window (the close box, Alt+F4, File, Exit): true when the window may
    /// close now; otherwise the command under way is stopped, and the window is closed
    /// (CloseWindow) once it has ended.
    bool RequestClose();

    /// True while a run or a fetch is under way.
    bool Busy() const { return activity_ != Activity::Idle; }
    /// True once Stop or a close has asked the run or the fetch under way to end: the wait
    /// for the host name's lookup and for the TFTP client looks at it.
    bool StopRequested() const { return stopRequested_; }

    // What a desktop tool offers besides the menu of old.

    /// Files dropped on the window: one file is converted as Open converts a confirmed choice,
    /// after the same box; anything else (several files, a folder) only says to drop one file.
    void OpenDroppedFiles(const std::vector<std::string>& paths);
    /// Shows the folder that holds the output files (StartDir) in the file manager; a box (and
    /// the log) says so when none could be started.
    void OpenOutputFolder();

    // ---- The findings' table of the last run, and its report.

    /// The table that the forms show (the last run's findings, also of a run that stopped).
    const FindingsTable& Table() const { return table_; }
    /// Sorts the table by a column.
    void SortFindings(FindingsTable::Column column, bool ascending);
    /// A click on a column's title: sorts by it in ascending order, or turns the order round
    /// where the table is sorted by it in ascending order already.
    void SortFindingsByTitle(FindingsTable::Column column);
    /// Lets the rows of one of the table's filter choices through.
    void FilterFindings(std::size_t choice);
    /// "Save report...": the save dialog, then the report of the last run (all its findings,
    /// whatever the table shows) written into the chosen file.
    void SaveReport();
    /// Chooses the finding in a row of the table (a double click, Enter): the log shows the
    /// lines of its entry, selected; for a finding of the file as a whole, the lines of its
    /// run before the first entry (the file's name and the announced count).
    void ChooseFinding(std::size_t row);

    /// Runs one command: the pending log lines reach the log when it ends, and an error that
    /// ends it is shown in the application error box once they have; a stop that the user
    /// asked for shows no box.
    void RunCommand(const std::function<void()>& command);

    /// Brings the new log lines to the surface and the progress bar up to the run's position:
    /// a run's bar is drawn only here, as each step drawn would cost more than the run.
    void FlushView();

    /// The log's lines, for the surface's view.
    const LogModel& Log() const { return log_; }
    /// Selects the lines in the log's view and scrolls to them (the lines of a finding's entry:
    /// Log().EntryLines).
    void ShowLogLines(LogLines lines);

    ApplicationState& State() { return state_; }
    /// True once a command has handed a file to the conversion; false at start-up and after a
    /// cancelled open dialog.
    bool ConversionRequested() const { return conversionRequested_; }
    const OpenDialogSettings& OpenDialog() const { return openDialog_; }

    /// The TFTP client of the Connect command (a test's, for a server's own port).
    void SetTftpClient(TftpClient& client) { tftpClient_ = &client; }
    /// The resolver that Connect asks about a host name (a test's stand-in); the system's at
    /// first.
    void SetHostResolver(std::shared_ptr<HostResolver> resolver) {
        resolver_ = std::move(resolver);
    }
    /// Where "Save report..." makes its file: a test's sink that fails a call; the system's
    /// folder when null.
    void SetReportSink(OutputSink* sink) { reportSink_ = sink; }
    /// How often a run lets the window handle its events (EventInterval; a test's zero: at
    /// every look at the clock).
    void SetEventInterval(std::chrono::milliseconds interval) { eventInterval_ = interval; }

    // ConversionView, on the surface's controls.
    void SetStatusCaption(const std::string& text) override;
    void AddLogLine(const std::string& text) override;
    void SetProgressMax(int n) override;
    void SetProgressStep(int n) override { progress_.SetStep(n); }
    void ResetProgress() override;
    void StepProgress() override;
    void ShowWarning(const std::string& text, const std::string& detail) override;

private:
    enum class Activity { Idle, Converting, Fetching };
    class ActivityScope;

    /// A line of the window's own (a path, the check's summary), already UTF-8.
    void AddOwnLogLine(const std::string& utf8);
    void ShowProgress();
    /// What follows a confirmed choice of the open dialog (or a dropped file): the dialog and
    /// the current directory follow the file, its folder is kept for the next start, the box
    /// says that processing begins, and the file is converted.
    void OpenChosenFile(const std::string& path);
    /// Where the bar is to stand on the surface, and drawing it there.
    int BarPosition() const;
    void DrawBar();
    /// Converts InputFileName (or opened, a fetched file as the fetch checked it) into StartDir,
    /// then logs where the files went and what the check found, and asks for a look at the
    /// entries it names and at a folder that needs one.
    void ConvertInputFile(FileInput* opened = nullptr);
    void LogFindings(const Findings& findings);
    /// The lines of what a folder needs a look for (an earlier file that could not be removed),
    /// each a warning of its own.
    void LogFolderWarnings(const std::vector<std::string>& warnings);
    /// True, after a box that says so, when a run or a fetch is under way.
    bool RefusedWhileBusy();
    /// During a run: stops it when a stop was asked for, and lets the window handle its events
    /// when EventInterval has passed since it last did.
    void KeepUp();
    void HandleEventsNow();
    /// The table takes the run's findings; run: how it ended, for the report.
    void ShowFindings(ConversionSummary& summary, const std::string& run);

    Desktop& desktop_;
    WindowSurface& surface_;
    TftpClient* tftpClient_;
    SignalWaiter& lookupWaiter_;
    std::shared_ptr<HostResolver> resolver_ = std::make_shared<SystemResolver>();
    OutputSink* reportSink_ = nullptr;
    ApplicationState state_;
    bool conversionRequested_ = false;
    OpenDialogSettings openDialog_;

    std::string statusCaption_;
    LogModel log_;
    std::size_t shownLines_ = 1;  // of log_, on the surface: "Data"
    Progress progress_;
    bool barFull_ = false;   // a finished run's: full also at a maximum of 0
    int drawnPosition_ = 0;  // where the surface's bar stands

    Activity activity_ = Activity::Idle;
    int commandDepth_ = 0;  // commands under way: a box of one may start another (Help)
    bool stopRequested_ = false;
    bool closeRequested_ = false;
    std::chrono::milliseconds eventInterval_ = EventInterval;
    std::chrono::steady_clock::time_point eventsHandled_;
    int untilClockLook_ = 0;  // view operations until the next look at the clock
    FindingsTable table_;
    std::size_t tableRun_ = 0;  // the run of log_ whose findings the table holds
};

}  // namespace cvr30
