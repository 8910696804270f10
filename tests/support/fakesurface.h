// A stand-in for the main window's controls: it keeps the captions, how many of the log's lines
// it was told of, the progress bar and the cursor, counts how often the bar was drawn, and runs
// a test's handler where the window would handle its pending events.
#pragma once

#include <functional>
#include <string>

#include "mainunit/windowsurface.h"

namespace cvr30::test {

/// The controls as plain values; the log's lines themselves are the commands' (Log()).
class FakeSurface : public WindowSurface {
public:
    void SetWindowCaption(const std::string& text) override { windowCaption = text; }
    void SetGroupCaption(const std::string& text) override { groupCaption = text; }
    void LogLinesAdded(std::size_t lineCount) override {
        logLines = lineCount;
        ++logUpdates;
    }
    void SelectLogLines(std::size_t first, std::size_t count) override {
        selectedFirst = first;
        selectedCount = count;
    }
    void SetProgressRange(int max) override { progressMax = max; }
    void SetProgressPosition(int position) override {
        progressPosition = position;
        ++progressDrawn;
    }
    void ShowBusy(bool on) override { busy = on; }
    void HandlePendingEvents() override {
        ++eventsHandled;
        if (onEvents) {
            onEvents();
        }
    }
    void CloseWindow() override { ++closed; }
    void FindingsChanged() override { ++findingsChanged; }
    void ShowFindingsTable() override { ++findingsShown; }

    std::string windowCaption;
    std::string groupCaption = "Information";
    std::size_t logLines = 1;  ///< the log's lines that the view shows: "Data" at first
    int logUpdates = 0;        ///< LogLinesAdded calls
    std::size_t selectedFirst = 0;
    std::size_t selectedCount = 0;
    int progressMax = 100;
    int progressPosition = 0;
    int progressDrawn = 0;  ///< SetProgressPosition calls
    bool busy = false;
    int eventsHandled = 0;  ///< HandlePendingEvents calls
    /// Called where the window would handle its pending events: a test's menu choice or close.
    std::function<void()> onEvents;
    int closed = 0;           ///< CloseWindow calls
    int findingsChanged = 0;  ///< FindingsChanged calls
    int findingsShown = 0;    ///< ShowFindingsTable calls
};

}  // namespace cvr30::test
