#include "mainunit/windowcommands.h"

#include <algorithm>
#include <exception>

#include "conversion/errorreport.h"
#include "conversion/text.h"
#include "mainunit/captions.h"
#include "mainunit/connectcommand.h"
#include "mainunit/helptext.h"
#include "mainunit/menucommand.h"
#include "mainunit/settings.h"
#include "platform/files.h"

namespace cvr30 {

namespace {

// Appends text to the log's pending lines: a carriage return and line feed, a lone carriage
// return and a lone line feed each become one line break.
void AppendLogText(std::string& pending, std::string_view text) {
    for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;) {
        pending.append(text.substr(0, cr));
        pending += '\n';
        text.remove_prefix(cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1));
    }
    pending.append(text);
}

}  // namespace

WindowCommands::WindowCommands(Desktop& desktop, WindowSurface& surface, TftpClient& tftpClient)
    : desktop_(desktop), surface_(surface), tftpClient_(&tftpClient) {}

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
    RunMenuCommand(desktop_, [&] {
        try {
            command();
        } catch (...) {
            FlushView();  // the lines of a run that an error ends come before its error box
            throw;
        }
        FlushView();
    });
}

void WindowCommands::OpenLocalFile() {
    RunCommand([this] {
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
        // Into the start-up folder, beside the outputs: an Open may have moved the current
        // directory, and a fetch there would replace a file the user did not mean. Why that
        // folder cannot take the download goes to the log, before the box that says the fetch
        // could not start.
        const auto logReason = [this](const std::string& reason) {
            AddOwnLogLine(reason);
            FlushView();
        };
        if (const auto file = RunConnectCommand(state_.ConnectAllowed, state_.StartDir, desktop_,
                                                *tftpClient_, logReason)) {
            if (file->fetched) {
                AddOwnLogLine(FetchedLine + state_.StartDir);
            }
            state_.InputFileName = file->path;
            conversionRequested_ = true;
            ConvertInputFile();
        }
    });
}

void WindowCommands::ShowHelp() {
    RunCommand([this] { desktop_.ShowInformation(HelpText(state_.StartDir)); });
}

void WindowCommands::ConvertInputFile() {
    ConversionSummary summary;
    try {
        ConvertConfigFile(state_.InputFileName, state_.StartDir, *this, summary);
    } catch (const std::exception& error) {
        // What the check saw before the stop, then the error with where and what and where
        // the files stand; the box keeps the error's own text.
        LogFindings(summary.findings);
        AddOwnLogLine(ReportOf(error, summary.files).Line());
        throw;
    }
    if (!summary.converted) {
        return;
    }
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
    if (!summary.findings.empty()) {
        ShowWarning(CheckWarning(summary.findings), "");  // once the log shows what it speaks of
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

void WindowCommands::SetStatusCaption(const std::string& text) {
    if (text != statusCaption_) {
        statusCaption_ = text;
        surface_.SetGroupCaption(DeviceTextAsUtf8(text));
    }
}

void WindowCommands::AddLogLine(const std::string& text) {
    AddOwnLogLine(DeviceTextAsUtf8(text));
}

void WindowCommands::AddOwnLogLine(const std::string& utf8) {
    if (pendingLog_.empty()) {
        // What the user typed counts: the log may no longer end with a line break.
        logAtLineStart_ = surface_.LogEndsAtLineStart();
    }
    const std::size_t nul = utf8.find('\0');
    const std::string_view shown = std::string_view(utf8).substr(0, nul);
    const std::size_t before = pendingLog_.size();
    if (!logAtLineStart_) {
        pendingLog_ += '\n';
    }
    AppendLogText(pendingLog_, shown);
    if (nul == std::string::npos) {
        pendingLog_ += '\n';
    }
    if (pendingLog_.size() != before) {
        logAtLineStart_ = pendingLog_.back() == '\n';
    }
}

void WindowCommands::FlushView() {
    surface_.SetProgressPosition(progress_.Position());
    if (!pendingLog_.empty()) {
        surface_.AppendLog(pendingLog_);
        pendingLog_.clear();
    }
}

void WindowCommands::SetProgressMax(int n) {
    if (n == progress_.Max()) {
        return;
    }
    progress_.SetMax(n);
    ShowProgress();
}

void WindowCommands::ResetProgress() {
    progress_.Reset();
    surface_.SetProgressPosition(0);
}

void WindowCommands::StepProgress() {
    const int before = progress_.Position();
    progress_.Step();
    const int position = progress_.Position();
    // Drawing every step of a long phonebook would cost more than the run: the bar follows
    // when the position moves it by a pixel or reaches an end, and at the end of a command.
    const long width = surface_.ProgressWidthPixels();
    const auto pixel = [this, width](long at) { return at * width / std::max(progress_.Max(), 1); };
    if (pixel(position) != pixel(before) || position == 0 || position == progress_.Max()) {
        surface_.SetProgressPosition(position);
    }
}

void WindowCommands::ShowProgress() {
    // A range of 0 to 0 would make some bars a busy indicator; it shows an empty bar instead.
    surface_.SetProgressRange(std::max(progress_.Max(), 1));
    surface_.SetProgressPosition(progress_.Position());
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
    return findings.CountText() + " before the import. The log lists them.";
}

}  // namespace cvr30
