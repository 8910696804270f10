// The one stand-in for the dialogs and system queries of the window's commands.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/files.h"

namespace cvr30::test {

/// Records every box in order, answers the open dialog and the input box from scripted queues,
/// and works in the process's current directory unless it is given one of its own.
class FakeDesktop : public Desktop {
public:
    struct Box {
        std::string kind;  ///< "information", "warning", "message", "error", "input",
                           ///< "question" (AskWarning) or "save" (RunSaveDialog)
        std::string text;  ///< an input box's is "CAPTION | PROMPT | DEFAULT"; the save
                           ///< dialog's "FOLDER | NAME"
        bool operator==(const Box& other) const { return kind == other.kind && text == other.text; }
        friend void PrintTo(const Box& box, std::ostream* out) {
            *out << box.kind << " box \"" << box.text << '"';
        }
    };

    std::vector<Box> boxes;
    /// Called while a box is open, to look at the window at that moment.
    std::function<void(const Box&)> onBox;

    /// Answers of the open dialog, one per use: a path, or nothing for Cancel. With none left
    /// the dialog is cancelled.
    std::deque<std::optional<std::string>> openAnswers;
    /// The file name that the dialog started with, at each use.
    std::vector<std::string> openFileNames;
    /// The folder that the dialog started in where the name names none, at each use.
    std::vector<std::string> openFolders;

    /// Answers of the input box, one per use: the text confirmed with OK, or nothing for
    /// Cancel. With none left it is cancelled, so it returns its default.
    std::deque<std::optional<std::string>> inputAnswers;

    /// Answers of the warning box with Yes and No, one per use; with none left it is No.
    std::deque<bool> questionAnswers;
    /// Answers of the save dialog, one per use: a path, or nothing for Cancel. With none left
    /// the dialog is cancelled.
    std::deque<std::optional<std::string>> saveAnswers;

    int version = 0;
    bool tftpClientInstalled = false;
    /// A current directory of the stand-in's own; nothing means the process's, which
    /// SetCurrentDirectory then really changes.
    std::optional<std::string> currentDir;

    void ShowInformation(const std::string& text) override { Show("information", text); }
    void ShowWarning(const std::string& text) override { Show("warning", text); }
    void ShowMessage(const std::string& text) override { Show("message", text); }
    void ShowApplicationError(const std::string& text) override { Show("error", text); }

    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override {
        Show("input", caption + " | " + prompt + " | " + defaultText);
        std::optional<std::string> answer;
        if (!inputAnswers.empty()) {
            answer = inputAnswers.front();
            inputAnswers.pop_front();
        }
        return answer.value_or(defaultText);
    }

    std::optional<std::string> RunOpenDialog(const std::string& fileName,
                                             const std::string& folder) override {
        openFileNames.push_back(fileName);
        openFolders.push_back(folder);
        if (openAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    bool AskWarning(const std::string& text) override {
        Show("question", text);
        const bool yes = !questionAnswers.empty() && questionAnswers.front();
        if (!questionAnswers.empty()) {
            questionAnswers.pop_front();
        }
        return yes;
    }

    std::optional<std::string> RunSaveDialog(const std::string& folder,
                                             const std::string& fileName) override {
        Show("save", folder + " | " + fileName);
        if (saveAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    int OsMajorVersion() override { return version; }
    bool TftpClientInstalled() override { return tftpClientInstalled; }
    std::string CurrentDirectory() override {
        return currentDir ? *currentDir : cvr30::CurrentDirectory();
    }
    bool SetCurrentDirectory(const std::string& dir) override {
        if (currentDir) {
            currentDir = dir;
            return true;
        }
        return cvr30::SetCurrentDirectory(dir);
    }

    // The file manager and the kept folder of the open dialog.

    /// The folders shown in the file manager, in order; the answer OpenFolder gives.
    std::vector<std::string> shownFolders;
    bool fileManagerStarts = true;
    /// The open dialog's folder as the settings hold it (empty: none kept).
    std::string keptOpenDialogFolder;

    bool OpenFolder(const std::string& folder) override {
        shownFolders.push_back(folder);
        return fileManagerStarts;
    }
    std::string LoadOpenDialogFolder() override { return keptOpenDialogFolder; }
    void SaveOpenDialogFolder(const std::string& folder) override { keptOpenDialogFolder = folder; }

private:
    void Show(const char* kind, const std::string& text) {
        boxes.push_back({kind, text});
        if (onBox) {
            onBox(boxes.back());
        }
    }
};

/// The boxes that the Connect command shows.
inline const FakeDesktop::Box AskedForAddress = {
    "input", "IP Address | Enter the IP Address of your Corvindex CVR30 product | 0.0.0.0"};
inline const FakeDesktop::Box ProblemAborted = {"message", "Problem. Aborted."};
inline const FakeDesktop::Box NotCopied = {
    "message", "The connection to your Corvindex failed. The file was not copied."};

}  // namespace cvr30::test
