#include "mainunit/windowcommands.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "conversion/errorreport.h"
#include "conversion/report.h"
#include "conversion/text.h"
#include "mainunit/captions.h"
#include "mainunit/connectcommand.h"
#include "mainunit/helptext.h"
#include "mainunit/menucommand.h"
#include "mainunit/settings.h"
#include "platform/files.h"

namespace cvr30 {

namespace {

// The run's view operations between two looks at the clock: a look costs more than an
// operation, and a run makes millions of them.
constexpr int OperationsPerClockLook = 256;

// The Connect command's TFTP client as the window runs it: it says in the log what it does
// before the client starts, and what the wait brought after it.
class ShownClient final : public TftpClient {
public:
    ShownClient(TftpClient& client, std::function<void(const TftpRequest&)> starting,
                std::function<void(const ClientRun&)> ended)
        : client_(client), starting_(std::move(starting)), ended_(std::move(ended)) {}

    ClientRun Run(const TftpRequest& request) override {
        starting_(request);
        ClientRun run;
        try {
            run = client_.Run(request);
        } catch (...) {
            ended_(run);
            throw;
        }
        ended_(run);
        return run;
    }

private:
    TftpClient& client_;
    std::function<void(const TftpRequest&)> starting_;
    std::function<void(const ClientRun&)> ended_;
};

}  // namespace

// What the window does while a run or a fetch is under way: the busy cursor, and the state
// that Open, Connect, Stop and a close look at; on every way out it is idle again.
class WindowCommands::ActivityScope {
public:
    ActivityScope(WindowCommands& commands, Activity activity) : commands_(commands) {
        commands_.activity_ = activity;
        commands_.surface_.ShowBusy(true);
    }
    ~ActivityScope() {
        commands_.activity_ = Activity::Idle;
        commands_.surface_.ShowBusy(false);
    }
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

private:
    WindowCommands& commands_;
};

WindowCommands::WindowCommands(Desktop& desktop, WindowSurface& surface, TftpClient& tftpClient,
                               SignalWaiter& lookupWaiter)
    : desktop_(desktop), surface_(surface), tftpClient_(&tftpClient), lookupWaiter_(lookupWaiter) {}

void WindowCommands::StartUp() {
    InitSettings(state_, desktop_);
    // The open dialog starts where a file was confirmed last, while that folder is still there.
    if (std::string folder = desktop_.LoadOpenDialogFolder();
        !folder.empty() && KindOf(folder) == FileKind::Folder) {
        openDialog_.Folder = std::move(folder);
    }
    surface_.SetWindowCaption(MainCaption);
    conversionRequested_ = false;
    desktop_.ShowInformation(HelpText(state_.StartDir));
}

void WindowCommands::RunCommand(const std::function<void()>& command) {
    ++commandDepth_;
    RunMenuCommand(desktop_, [&] {
        try {
            command();
        } catch (const RunInterrupted&) {
            FlushView();  // the log says so; the user asked for it, so no box
            if (!stopRequested_) {
                throw;
            }
        } catch (...) {
            FlushView();  // the lines of a run that an error ends come before its error box
            throw;
        }
        FlushView();
    });
    if (--commandDepth_ == 0) {
        stopRequested_ = false;
        if (closeRequested_) {
            closeRequested_ = false;
            surface_.CloseWindow();
        }
    }
}

bool WindowCommands::RefusedWhileBusy() {
    if (activity_ == Activity::Idle) {
        return false;
    }
    desktop_.ShowMessage(activity_ == Activity::Fetching ? BusyFetchingMessage
                                                         : BusyConvertingMessage);
    return true;
}

void WindowCommands::Stop() {
    if (Busy()) {
        stopRequested_ = true;
    }
}

bool WindowCommands::RequestClose() {
    if (commandDepth_ == 0) {
        return true;
    }
    // A box of the command may be open (a warning of the run, the address box): the command
    // ends once it is closed.
    stopRequested_ = true;
    closeRequested_ = true;
    return false;
}

void WindowCommands::OpenLocalFile() {
    RunCommand([this] {
        if (RefusedWhileBusy()) {
            return;
        }
        if (const auto chosen = desktop_.RunOpenDialog(openDialog_.FileName, openDialog_.Folder)) {
            OpenChosenFile(*chosen);
        } else {
            desktop_.ShowMessage(AbortedMessage);
            conversionRequested_ = false;
        }
    });
}

void WindowCommands::OpenDroppedFiles(const std::vector<std::string>& paths) {
    RunCommand([this, &paths] {
        if (RefusedWhileBusy()) {
            return;
        }
        if (paths.size() == 1 && KindOf(paths[0]) != FileKind::Folder) {
            OpenChosenFile(paths[0]);
        } else {
            desktop_.ShowMessage(DropOneFileMessage);
        }
    });
}

void WindowCommands::OpenChosenFile(const std::string& path) {
    openDialog_.FileName = path;
    openDialog_.Folder = FolderOf(path);
    desktop_.SaveOpenDialogFolder(openDialog_.Folder);
    // As the system dialog does: the current directory follows a confirmed choice.
    desktop_.SetCurrentDirectory(openDialog_.Folder);
    state_.InputFileName = path;
    conversionRequested_ = true;
    desktop_.ShowMessage(ProcessingMessage);
    ConvertInputFile();
}

void WindowCommands::OpenOutputFolder() {
    RunCommand([this] {
        if (!desktop_.OpenFolder(state_.StartDir)) {
            // The path in the log too, where it can be copied.
            const std::string said = FolderNotShownText + state_.StartDir;
            AddOwnLogLine(said);
            FlushView();
            desktop_.ShowMessage(said);
        }
    });
}

void WindowCommands::ConnectToDevice() {
    RunCommand([this] {
        if (RefusedWhileBusy()) {
            return;
        }
        // Into the start-up folder, beside the outputs: an Open may have moved the current
        // directory, and a fetch there would replace a file the user did not mean. Why that
        // folder cannot take the download goes to the log, before the box that says the fetch
        // could not start.
        const auto logReason = [this](const std::string& reason) {
            AddOwnLogLine(reason);
            FlushView();
        };
        // While a host name is looked up, and while the client runs, the window says so and
        // handles its events (the waiters); Stop, Escape and a close end the wait.
        bool stopped = false;
        const HostLookup lookUp = [&](const std::string& name) {
            AddOwnLogLine(LookingUpLineStart + name + LookingUpLineEnd);
            FlushView();
            const ActivityScope looking(*this, Activity::Fetching);
            const LookupAnswer answer = LookUpOffThread(name, resolver_, lookupWaiter_);
            stopped = answer == LookupAnswer::Abandoned;
            return answer;
        };
        std::optional<ActivityScope> fetching;
        ShownClient client(
            *tftpClient_,
            [&](const TftpRequest& request) {
                AddOwnLogLine(FetchingLineStart + request.address + FetchingLineEnd);
                FlushView();
                fetching.emplace(*this, Activity::Fetching);
            },
            [&](const ClientRun& run) {
                fetching.reset();
                stopped = run.end == ClientRun::End::Abandoned;
            });
        const auto file = RunConnectCommand(state_.ConnectAllowed, state_.StartDir, desktop_,
                                            client, logReason, lookUp);
        if (stopped) {
            AddOwnLogLine(FetchStoppedLine + state_.StartDir);
        }
        if (file) {
            if (file->fetched) {
                AddOwnLogLine(FetchedLine + state_.StartDir);
            }
            state_.InputFileName = file->path;
            conversionRequested_ = true;
            ConvertInputFile(file->file.get());
        }
    });
}

void WindowCommands::ShowHelp() {
    RunCommand([this] { desktop_.ShowInformation(HelpText(state_.StartDir)); });
}

void WindowCommands::ConvertInputFile(FileInput* opened) {
    ConversionSummary summary;
    try {
        const ActivityScope converting(*this, Activity::Converting);
        if (opened != nullptr) {
            ConvertInput(*opened, state_.StartDir, *this, summary);
        } else {
            ConvertConfigFile(state_.InputFileName, state_.StartDir, *this, summary);
        }
    } catch (const std::exception& error) {
        // What the check saw before the stop, then the error with where and what and where
        // the files stand; the box keeps the error's own text.
        LogFindings(summary.findings);
        const std::string stopped = ReportOf(error, summary.files).Line();
        AddOwnLogLine(stopped);
        LogFolderWarnings(summary.files.warnings);
        ShowFindings(summary, "stopped: " + stopped);
        throw;
    }
    if (!summary.converted) {
        return;
    }
    // A finished run's bar is full, whatever its count: the maximum comes from at most five
    // digits of it, so the steps of a larger phonebook start the bar over on their way. An
    // empty phonebook's bar (a range of 0 to 1) is full too.
    progress_.Fill();
    barFull_ = true;
    DrawBar();
    // The findings first, then where the files are, so that the run ends with that block.
    if (summary.findings.empty()) {
        AddOwnLogLine(NothingToCheckLine);
    } else {
        LogFindings(summary.findings);
    }
    AddOwnLogLine(FilesWrittenLine + state_.StartDir);
    const std::pair<const char*, long> files[] = {{AdminsFileName, summary.adminEntries},
                                                  {UsersFileName, summary.ordinaryEntries},
                                                  {RoutesFileName, summary.ordinaryEntries}};
    for (const auto& [name, entries] : files) {
        AddOwnLogLine(std::string("  ") + name + ": " + std::to_string(entries) +
                      (entries == 1 ? " entry" : " entries"));
    }
    LogFolderWarnings(summary.files.warnings);
    const bool found = !summary.findings.empty();
    const std::string question = found ? CheckWarning(summary.findings) : std::string();
    ShowFindings(summary, "finished");
    if (found) {
        FlushView();  // once the log shows what it speaks of
        if (desktop_.AskWarning(question)) {
            surface_.ShowFindingsTable();
        }
    }
    if (!summary.files.warnings.empty()) {
        ShowWarning(FolderNeedsALook, "");
    }
}

void WindowCommands::ShowFindings(ConversionSummary& summary, const std::string& run) {
    table_.Reset(std::move(summary.findings),
                 {summary.modelCode, state_.InputFileName, ReportDate(), run});
    // A run with findings began in the log (ResetProgress): the last one there.
    tableRun_ = std::max<std::size_t>(log_.RunCount(), 1) - 1;
    surface_.FindingsChanged();
}

void WindowCommands::ChooseFinding(std::size_t row) {
    if (row >= table_.RowCount() || tableRun_ >= log_.RunCount()) {
        return;
    }
    const std::int64_t entry = table_.AllFindings().EntryAt(table_.FindingAt(row));
    std::optional<LogLines> lines;
    if (entry != 0) {
        lines = log_.EntryLines(tableRun_, entry);
    }
    if (!lines) {
        const LogLines run = log_.RunLines(tableRun_);
        const std::optional<LogLines> first = log_.EntryLines(tableRun_, 1);
        lines = LogLines{run.first, first ? first->first - run.first : run.count};
    }
    ShowLogLines(*lines);
}

void WindowCommands::SortFindings(FindingsTable::Column column, bool ascending) {
    table_.SortBy(column, ascending);
    surface_.FindingsChanged();
}

void WindowCommands::SortFindingsByTitle(FindingsTable::Column column) {
    SortFindings(column, table_.SortColumn() != column || !table_.SortAscending());
}

void WindowCommands::FilterFindings(std::size_t choice) {
    table_.SetFilter(choice);
    surface_.FindingsChanged();
}

void WindowCommands::SaveReport() {
    RunCommand([this] {
        if (RefusedWhileBusy()) {
            return;
        }
        if (!table_.HasRun()) {
            desktop_.ShowMessage(NoReportYetMessage);
            return;
        }
        const auto path = desktop_.RunSaveDialog(state_.StartDir, ReportFileName(table_.Heading()));
        if (!path) {
            return;
        }
        // Never in the place of a file that a run writes or reads.
        const std::string name = FileNameOf(*path);
        if (IsReservedReportName(name) || IsSameFile(*path, state_.InputFileName)) {
            desktop_.ShowMessage(ReportNameTakenMessage + name + ReportNameTakenEnd);
            return;
        }
        std::vector<std::string> warnings;
        try {
            warnings = WriteReportFile(*path, table_.AllFindings(), table_.Heading(), reportSink_);
        } catch (const IoError& error) {
            const std::string line =
                std::string(ReportNotWrittenLine) + error.what() + " (" + error.detail() + ")";
            AddOwnLogLine(line);
            throw std::runtime_error(line);
        }
        AddOwnLogLine(ReportWrittenLine + *path);
        // As after a run whose files stand: each line in the log, then one box.
        LogFolderWarnings(warnings);
        if (!warnings.empty()) {
            ShowWarning(ReportFolderNeedsALook, "");
        }
    });
}

void WindowCommands::LogFolderWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        AddOwnLogLine(FolderWarningPrefix + warning);
    }
}

void WindowCommands::LogFindings(const Findings& findings) {
    if (findings.empty()) {
        return;
    }
    std::string line;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        line = CheckLinePrefix;
        findings.AppendText(i, line);
        AddLogLine(line);  // it quotes the device's text
    }
    AddLogLine(CheckLinePrefix + findings.Summary());  // the count per kind
}

void WindowCommands::KeepUp() {
    if (activity_ != Activity::Converting) {
        return;
    }
    if (stopRequested_) {
        throw RunInterrupted();
    }
    if (--untilClockLook_ > 0) {
        return;
    }
    untilClockLook_ = OperationsPerClockLook;
    if (std::chrono::steady_clock::now() - eventsHandled_ >= eventInterval_) {
        HandleEventsNow();
    }
}

void WindowCommands::HandleEventsNow() {
    FlushView();
    surface_.HandlePendingEvents();
    eventsHandled_ = std::chrono::steady_clock::now();
    if (stopRequested_) {
        throw RunInterrupted();
    }
}

void WindowCommands::SetStatusCaption(const std::string& text) {
    KeepUp();
    if (text != statusCaption_) {
        statusCaption_ = text;
        surface_.SetGroupCaption(DeviceTextAsUtf8(text));
    }
}

void WindowCommands::AddLogLine(const std::string& text) {
    KeepUp();
    log_.Add(DeviceTextAsUtf8(text));
}

void WindowCommands::AddOwnLogLine(const std::string& utf8) {
    log_.Add(utf8);
}

int WindowCommands::BarPosition() const {
    return barFull_ ? std::max(progress_.Max(), 1) : progress_.Position();
}

void WindowCommands::DrawBar() {
    drawnPosition_ = BarPosition();
    surface_.SetProgressPosition(drawnPosition_);
}

void WindowCommands::FlushView() {
    if (BarPosition() != drawnPosition_) {
        DrawBar();
    }
    if (log_.LineCount() != shownLines_) {
        shownLines_ = log_.LineCount();
        surface_.LogLinesAdded(shownLines_);
    }
}

void WindowCommands::ShowLogLines(LogLines lines) {
    FlushView();
    surface_.SelectLogLines(lines.first, lines.count);
}

void WindowCommands::SetProgressMax(int n) {
    KeepUp();
    if (activity_ == Activity::Converting) {
        log_.BeginEntry();  // the count comes before the phonebook's first line
    }
    if (n == progress_.Max()) {
        return;
    }
    progress_.SetMax(n);
    barFull_ = false;
    ShowProgress();
}

void WindowCommands::ResetProgress() {
    progress_.Reset();
    barFull_ = false;
    DrawBar();
    if (activity_ == Activity::Converting) {
        // Every run that passes its guard starts here: its block in the log begins with the
        // file's name, and the window shows it at once.
        log_.BeginRun();
        AddOwnLogLine(ConvertingLine + state_.InputFileName);
        HandleEventsNow();
    }
}

void WindowCommands::StepProgress() {
    KeepUp();
    barFull_ = false;
    progress_.Step();
    if (activity_ == Activity::Converting) {
        log_.BeginEntry();  // a step ends an entry
    }
    // Drawing every step of a long phonebook would cost more than the run (a millisecond a
    // step under wine): the bar follows when the window handles its events, every
    // EventInterval, and at the end of every command (FlushView).
}

void WindowCommands::ShowProgress() {
    // A range of 0 to 0 would make some bars a busy indicator; it shows an empty bar instead.
    surface_.SetProgressRange(std::max(progress_.Max(), 1));
    DrawBar();
}

void WindowCommands::ShowWarning(const std::string& text, const std::string& detail) {
    if (!detail.empty()) {
        AddOwnLogLine(text + ": " + detail);  // a path and the system's reason
    }
    FlushView();
    desktop_.ShowWarning(text);
}

std::string CheckWarning(const Findings& findings) {
    // The converter's summary counts them in the same words.
    return findings.CountText() + " before the import. Show them in the table of findings?";
}

std::string ReportFileName(const ReportHeading& heading) {
    std::string name = "findings-";
    for (const char c : heading.model) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += c;
        }
    }
    if (name.back() != '-') {
        name += '-';
    }
    return name + heading.date.substr(0, 10) + ".csv";
}

}  // namespace cvr30
