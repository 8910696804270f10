// A scripted stand-in for the dialogs and system queries of the window's commands.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace cvr30::test {

/// Records every box, answers the open dialog and the input box from scripted queues, and
/// keeps a current directory of its own (the process's stays where it is).
class FakeDesktop : public Desktop {
public:
    struct Box {
        std::string kind;  ///< "information", "warning", "message" or "error"
        std::string text;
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

    /// Answers of the input box; with none left it returns its default.
    std::deque<std::string> inputAnswers;
    std::vector<std::string> inputPrompts;

    int version = 0;
    std::string currentDir = "/";

    void ShowInformation(const std::string& text) override { Show("information", text); }
    void ShowWarning(const std::string& text) override { Show("warning", text); }
    void ShowMessage(const std::string& text) override { Show("message", text); }
    void ShowApplicationError(const std::string& text) override { Show("error", text); }

    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override {
        inputPrompts.push_back(caption + ": " + prompt);
        if (inputAnswers.empty()) {
            return defaultText;
        }
        std::string answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> RunOpenDialog(const std::string& fileName) override {
        openFileNames.push_back(fileName);
        if (openAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    int OsMajorVersion() override { return version; }
    std::string CurrentDirectory() override { return currentDir; }
    bool SetCurrentDirectory(const std::string& dir) override {
        currentDir = dir;
        return true;
    }
    bool FileExists(const std::string& path) override {
        const std::string full = path.empty() || path[0] == '/' ? path : currentDir + "/" + path;
        struct stat info {};
        return stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

private:
    void Show(const char* kind, const std::string& text) {
        boxes.push_back({kind, text});
        if (onBox) {
            onBox(boxes.back());
        }
    }
};

}  // namespace cvr30::test
