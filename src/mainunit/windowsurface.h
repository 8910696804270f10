// What the window's commands need of its controls: the caption, the group box's caption, the
// log's view and the progress bar, the cursor, the window's pending events and its end. Each
// front end implements it on its own widgets.
#pragma once

#include <cstddef>
#include <string>

namespace cvr30 {

/// The controls of the main window, as the commands see them. Texts are UTF-8.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    /// The window's caption.
    virtual void SetWindowCaption(const std::string& text) = 0;
    /// The caption of the information group box around the log: the status caption.
    virtual void SetGroupCaption(const std::string& text) = 0;

    /// The log (the commands' LogModel) now holds lineCount lines: the view shows the new ones,
    /// and follows them down where it showed the log's end. The commands bring a run's lines
    /// in batches, so the view's cost per call matters less than its cost per line.
    virtual void LogLinesAdded(std::size_t lineCount) = 0;
    /// Selects count lines of the log from the line first, and scrolls them into view.
    virtual void SelectLogLines(std::size_t first, std::size_t count) = 0;

    /// The progress bar: its range from 0 to max (at least 1), and its position.
    virtual void SetProgressRange(int max) = 0;
    virtual void SetProgressPosition(int position) = 0;

    /// The busy cursor over the window while a run or a fetch is under way.
    virtual void ShowBusy(bool busy) = 0;
    /// Handles the window's pending events (drawing, the menu, a close) and returns when none
    /// is left: a run calls it every few tens of milliseconds, so that the window keeps up.
    virtual void HandlePendingEvents() = 0;
    /// Closes the window, which ends the program: after a close that came during a command,
    /// once the command has ended.
    virtual void CloseWindow() = 0;

    // ---- The findings' table (WindowCommands::Findings), in a tab beside the log.

    /// The table's rows, their order or the filter's choices changed: the view shows them anew.
    virtual void FindingsChanged() = 0;
    /// Brings the findings' table to the front.
    virtual void ShowFindingsTable() = 0;
};

}  // namespace cvr30
