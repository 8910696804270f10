// What the window's commands need of its controls: the caption, the group box's caption, the
// log and the progress bar. Each front end implements it on its own widgets.
#pragma once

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

    /// Appends text at the end of the log; each '\n' in it is a line break. The commands
    /// bring a whole run's lines in one call, so the control's cost per call matters less than
    /// its cost per line.
    virtual void AppendLog(const std::string& text) = 0;
    /// True when the log is empty or ends with a line break: what the user typed counts.
    virtual bool LogEndsAtLineStart() const = 0;

    /// The progress bar: its range from 0 to max (at least 1), and its position.
    virtual void SetProgressRange(int max) = 0;
    virtual void SetProgressPosition(int position) = 0;
    /// The bar's width in pixels: a step that moves it by less than a pixel is not drawn.
    virtual int ProgressWidthPixels() const = 0;
};

}  // namespace cvr30
