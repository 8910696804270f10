// A stand-in for the main window's controls: it keeps the log as one text, the captions and
// the progress bar, and counts how often the bar was drawn.
#pragma once

#include <string>

#include "mainunit/windowsurface.h"

namespace cvr30::test {

/// The controls as plain values. The log starts as the window's does, with the line "Data";
/// a test types into it by appending to log.
class FakeSurface : public WindowSurface {
public:
    void SetWindowCaption(const std::string& text) override { windowCaption = text; }
    void SetGroupCaption(const std::string& text) override { groupCaption = text; }
    void AppendLog(const std::string& text) override {
        log += text;
        ++appends;
    }
    bool LogEndsAtLineStart() const override { return log.empty() || log.back() == '\n'; }
    void SetProgressRange(int max) override { progressMax = max; }
    void SetProgressPosition(int position) override {
        progressPosition = position;
        ++progressDrawn;
    }
    int ProgressWidthPixels() const override { return progressWidth; }

    std::string windowCaption;
    std::string groupCaption = "Information";
    std::string log = "Data\n";
    int appends = 0;  ///< AppendLog calls
    int progressMax = 100;
    int progressPosition = 0;
    int progressDrawn = 0;  ///< SetProgressPosition calls
    int progressWidth = 465;
};

}  // namespace cvr30::test
