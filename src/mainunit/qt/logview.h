// The Qt window's log view: the lines of the commands' LogModel, one row each, of which it
// draws only those in view.
#pragma once

#include <QAbstractScrollArea>
#include <cstddef>

#include "mainunit/logmodel.h"

class QAction;

namespace cvr30 {

/// A read-only view of a LogModel: rows of one height, scroll bars, and the selection of a
/// range of lines by mouse (click, drag, Shift+click) and keyboard (the arrows, Page Up and
/// Page Down, Home and End, with Shift to extend; Ctrl+A all), copied as text by Ctrl+C or its
/// context menu. It keeps nothing per line: it reads the model's lines as it draws them.
class LogView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogView(const LogModel& log, QWidget* parent = nullptr);

    /// The model holds lineCount lines now: the view takes the new ones, and shows the last
    /// ones where it showed the end.
    void LinesAdded(std::size_t lineCount);
    /// Selects count lines from first and scrolls them into view.
    void SelectLines(std::size_t first, std::size_t count);
    void SelectAll();
    /// The selected lines (count 0 when none).
    LogLines Selection() const;
    /// The selected lines as text, one line break after each.
    QString SelectedText() const;
    /// Puts the selected lines on the clipboard.
    void CopySelection() const;

    /// The number of the line shown at the top.
    std::size_t TopLine() const;
    /// How many whole lines the view shows at once.
    int VisibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int RowHeight() const;
    /// The line under a point of the viewport, kept within the log.
    std::size_t LineAt(int y) const;
    /// Moves the cursor line to line, extending the selection from its anchor or starting a
    /// new one there, and scrolls it into view.
    void MoveCursorTo(std::size_t line, bool extend);
    void ScrollToShow(std::size_t line);
    void UpdateScrollBars();
    /// Widens the content to the longest line when that has changed.
    void MeasureLongestLine();

    const LogModel& log_;
    std::size_t lines_;  // of the model, as this view knows them
    std::size_t anchor_ = 0;
    std::size_t cursor_ = 0;
    bool selected_ = false;
    std::size_t measured_ = 0;  // the longest line measured so far
    int contentWidth_ = 0;
    QAction* copy_ = nullptr;
    QAction* selectAll_ = nullptr;
};

}  // namespace cvr30
