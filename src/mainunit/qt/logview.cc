#include "mainunit/qt/logview.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace cvr30 {

namespace {

// Room left of and right of the text, in pixels.
constexpr int Margin = 3;

QString LineText(const LogModel& log, std::size_t line) {
    const std::string_view text = log.Line(line);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LogView::LogView(const LogModel& log, QWidget* parent)
    : QAbstractScrollArea(parent), log_(log), lines_(log.LineCount()) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);

    copy_ = new QAction(tr("&Copy"), this);
    copy_->setObjectName(QStringLiteral("LogCopy"));
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetShortcut);
    connect(copy_, &QAction::triggered, this, &LogView::CopySelection);
    addAction(copy_);
    selectAll_ = new QAction(tr("Select &All"), this);
    selectAll_->setObjectName(QStringLiteral("LogSelectAll"));
    selectAll_->setShortcut(QKeySequence::SelectAll);
    selectAll_->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAll_, &QAction::triggered, this, &LogView::SelectAll);
    addAction(selectAll_);

    MeasureLongestLine();
    UpdateScrollBars();
}

int LogView::RowHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int LogView::VisibleLines() const {
    return std::max(1, viewport()->height() / RowHeight());
}

std::size_t LogView::TopLine() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::size_t LogView::LineAt(int y) const {
    const long long row = y < 0 ? -1 : y / RowHeight();
    const long long line = static_cast<long long>(TopLine()) + row;
    return static_cast<std::size_t>(
        std::clamp<long long>(line, 0, static_cast<long long>(lines_) - 1));
}

void LogView::LinesAdded(std::size_t lineCount) {
    QScrollBar* const down = verticalScrollBar();
    const bool atEnd = down->value() >= down->maximum();
    lines_ = lineCount;
    MeasureLongestLine();
    UpdateScrollBars();
    if (atEnd) {
        down->setValue(down->maximum());
    }
    viewport()->update();
}

void LogView::MeasureLongestLine() {
    const std::size_t longest = log_.LongestLine();
    if (longest >= lines_ || (longest == measured_ && contentWidth_ > 0)) {
        return;
    }
    measured_ = longest;
    contentWidth_ = std::max(contentWidth_,
                             fontMetrics().horizontalAdvance(LineText(log_, longest)) + 2 * Margin);
}

void LogView::UpdateScrollBars() {
    const int visible = VisibleLines();
    const auto lines = static_cast<long long>(lines_);
    QScrollBar* const down = verticalScrollBar();
    down->setRange(0, static_cast<int>(std::clamp<long long>(lines - visible, 0, INT_MAX)));
    down->setPageStep(visible);
    QScrollBar* const across = horizontalScrollBar();
    across->setRange(0, std::max(0, contentWidth_ - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 4));
}

LogLines LogView::Selection() const {
    if (!selected_) {
        return {};
    }
    return {std::min(anchor_, cursor_),
            std::max(anchor_, cursor_) - std::min(anchor_, cursor_) + 1};
}

QString LogView::SelectedText() const {
    const std::string text = log_.Text(Selection());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void LogView::CopySelection() const {
    if (Selection().count > 0) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

void LogView::SelectAll() {
    if (lines_ == 0) {
        return;
    }
    anchor_ = 0;
    cursor_ = lines_ - 1;
    selected_ = true;
    viewport()->update();
}

void LogView::SelectLines(std::size_t first, std::size_t count) {
    if (count == 0 || first >= lines_) {
        selected_ = false;
        viewport()->update();
        return;
    }
    anchor_ = first;
    cursor_ = std::min(first + count, lines_) - 1;
    selected_ = true;
    ScrollToShow(cursor_);
    ScrollToShow(first);  // the range's start, when not all of it fits
    viewport()->update();
}

void LogView::MoveCursorTo(std::size_t line, bool extend) {
    if (!extend || !selected_) {
        anchor_ = line;
    }
    cursor_ = line;
    selected_ = true;
    ScrollToShow(line);
    viewport()->update();
}

void LogView::ScrollToShow(std::size_t line) {
    const std::size_t top = TopLine();
    const auto visible = static_cast<std::size_t>(VisibleLines());
    if (line < top) {
        verticalScrollBar()->setValue(static_cast<int>(line));
    } else if (line >= top + visible) {
        verticalScrollBar()->setValue(static_cast<int>(line - visible + 1));
    }
}

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int row = RowHeight();
    const int left = Margin - horizontalScrollBar()->value();
    const LogLines selection = Selection();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    int widest = contentWidth_;
    std::size_t line = TopLine();
    for (int y = 0; line < lines_ && y < viewport()->height(); y += row, ++line) {
        const bool selected = line >= selection.first && line < selection.first + selection.count;
        const QRect place(0, y, viewport()->width(), row);
        if (selected) {
            painter.fillRect(place, palette().brush(group, QPalette::Highlight));
        }
        painter.setPen(
            palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = LineText(log_, line);
        painter.drawText(left, y + metrics.ascent(), text);
        if (line == cursor_ && selected_ && hasFocus()) {
            painter.setPen(QPen(palette().color(group, QPalette::Text), 1, Qt::DotLine));
            painter.drawRect(place.adjusted(0, 0, -1, -1));
        }
        // A line wider than the longest one by bytes (wide characters) widens the content.
        widest = std::max(widest, metrics.horizontalAdvance(text) + 2 * Margin);
    }
    if (widest > contentWidth_) {
        contentWidth_ = widest;
        QMetaObject::invokeMethod(
            this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void LogView::scrollContentsBy(int, int) {
    viewport()->update();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (lines_ == 0) {
        return;
    }
    const std::size_t line = LineAt(static_cast<int>(event->position().y()));
    if (event->button() == Qt::RightButton) {
        // The context menu copies what is selected: a line outside it becomes the selection.
        const LogLines selection = Selection();
        if (line < selection.first || line >= selection.first + selection.count) {
            MoveCursorTo(line, false);
        }
        return;
    }
    if (event->button() == Qt::LeftButton) {
        MoveCursorTo(line, (event->modifiers() & Qt::ShiftModifier) != 0);
    }
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0 && lines_ > 0) {
        MoveCursorTo(LineAt(static_cast<int>(event->position().y())), true);
    }
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (lines_ == 0) {
        event->ignore();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const std::size_t from = selected_ ? cursor_ : TopLine();
    const std::size_t last = lines_ - 1;
    const auto page = static_cast<std::size_t>(VisibleLines());
    switch (event->key()) {
        case Qt::Key_Up:
            MoveCursorTo(from == 0 ? 0 : from - 1, extend);
            break;
        case Qt::Key_Down:
            MoveCursorTo(selected_ ? std::min(from + 1, last) : from, extend);
            break;
        case Qt::Key_PageUp:
            MoveCursorTo(from < page ? 0 : from - page, extend);
            break;
        case Qt::Key_PageDown:
            MoveCursorTo(std::min(from + page, last), extend);
            break;
        case Qt::Key_Home:
            MoveCursorTo(0, extend);
            break;
        case Qt::Key_End:
            MoveCursorTo(last, extend);
            break;
        case Qt::Key_Left:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        default:
            event->ignore();  // Escape and the window's other keys go on to the window
            return;
    }
    event->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    copy_->setEnabled(Selection().count > 0);
    menu.addAction(copy_);
    menu.addAction(selectAll_);
    menu.exec(event->globalPos());
}

}  // namespace cvr30
