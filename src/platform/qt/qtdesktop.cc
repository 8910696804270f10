#include "platform/qt/qtdesktop.h"

#include "platform/files.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <utility>

namespace cvr30 {

namespace {

// The user's texts are in the local 8-bit encoding; a carriage return, alone or before a line
// feed, is a line break.
QString BoxText(const std::string& text) {
    QString shown = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

std::string LocalText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// A path's bytes as Qt's file classes read them, and back.
QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Room that a title bar takes beside its caption: the window's icon and its buttons.
constexpr int TitleBarRoom = 160;

}  // namespace

QMargins WindowFrame(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    if (frame != inside) {
        return {inside.left() - frame.left(), inside.top() - frame.top(),
                frame.right() - inside.right(), frame.bottom() - inside.bottom()};
    }
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

void MoveToTheMiddle(QWidget& window, const QRect& free) {
    // Placed by its inside, which every window system takes the same way.
    const QMargins frame = WindowFrame(window);
    const QSize whole = window.size().grownBy(frame);
    window.setGeometry(free.x() + frame.left() + std::max(0, (free.width() - whole.width()) / 2),
                       free.y() + frame.top() + std::max(0, (free.height() - whole.height()) / 2),
                       window.width(), window.height());
}

namespace {

// A message box that wraps its text at word boundaries at half the width of its screen, as wide
// as its longest line needs up to there and never narrower than its caption needs to be shown
// whole, and that is never larger than the screen's free area: a text that would make it
// taller scrolls.
class WrappingMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box by Qt's own rule first
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            around_ = width() - label->width();  // the icon, the margins and the spacing
        }
        shown_ = true;
        Fit();
        if (const QScreen* screen = this->screen()) {
            MoveToTheMiddle(*this, screen->availableGeometry());
        }
    }

    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && shown_) {
            Fit();  // Qt's rule has sized the box again
        }
        return handled;
    }

private:
    void Fit() {
        const QScreen* screen = this->screen();
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (screen == nullptr || label == nullptr) {
            return;
        }
        const QRect free = screen->availableGeometry();
        const QMargins frame = WindowFrame(*this);
        const int lines = label->fontMetrics()
                              .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                            Qt::TextExpandTabs, label->text())
                              .width();
        QFont titleFont = font();
        titleFont.setBold(true);  // title bars commonly show their caption in bold
        const int title = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + TitleBarRoom;
        const int wide = std::min(free.width() - frame.left() - frame.right(),
                                  std::max({std::min(lines, free.width() / 2) + around_, title,
                                            layout()->totalMinimumSize().width()}));
        const int tallest = free.height() - frame.top() - frame.bottom();
        int high = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wide)
                                                 : layout()->totalMinimumSize().height();
        if (scroller_ == nullptr && high > tallest) {
            // The text goes into a field that scrolls, in the place of the box's own label,
            // which the box keeps, hidden, as the holder of its text and of its own sizing.
            auto* shown = new QLabel(label->text());
            shown->setObjectName(QStringLiteral("ScrolledText"));
            shown->setTextFormat(label->textFormat());
            shown->setWordWrap(true);
            shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            shown->setTextInteractionFlags(label->textInteractionFlags());
            scroller_ = new QScrollArea(this);
            scroller_->setFrameShape(QFrame::NoFrame);
            scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroller_->setWidgetResizable(true);
            scroller_->setWidget(shown);
            delete layout()->replaceWidget(label, scroller_);
            label->hide();
        }
        if (scroller_ != nullptr) {
            high = tallest;
        }
        if (size() != QSize(wide, high)) {
            setFixedSize(wide, high);
        }
    }

    bool shown_ = false;
    int around_ = 0;
    QScrollArea* scroller_ = nullptr;
};

// A modal box with one OK button, which Escape and the close box answer as well; a question's
// has the buttons Yes (the default) and No, and No answers Escape and the close box. Returns
// the button that answered it.
int ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const std::string& text,
            bool question = false) {
    WrappingMessageBox box(icon, caption, BoxText(text),
                           question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (question) {
        box.setDefaultButton(QMessageBox::Yes);
    }
    box.setEscapeButton(question ? QMessageBox::No : QMessageBox::Ok);
    return box.exec();
}

}  // namespace

QStringList WildcardPatterns(const QString& typed) {
    // As the Windows dialog reads a name: a final ".*" also matches a name without a dot, so
    // that "cfgtxt*.*" lists "cfgtxtfile" as well as "cfgtxt.bak".
    if (typed.endsWith(QStringLiteral(".*")) && typed.size() > 2) {
        return {typed, typed.chopped(2)};
    }
    return {typed};
}

namespace {

// The open dialog: a typed name with wildcards becomes the list's filter (the dialog stays
// open), and the dialog stands centred from left to right on its screen with a third of the
// free height above it.
class LocalFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        const QString name = files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
        if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
            // The filter is shown as typed; its patterns are the name's on Windows.
            setOption(QFileDialog::HideNameFilterDetails);
            setNameFilter(name + QStringLiteral(" (") +
                          WildcardPatterns(name).join(QLatin1Char(' ')) + QLatin1Char(')'));
            return;
        }
        QFileDialog::accept();
    }

    /// Shows path whole in the name box, also once the folder's files are listed.
    void SetShownPath(const QString& path) {
        shownPath_ = path;
        selectFile(path);
        ShowPathInNameBox();
        if (auto* files = findChild<QFileSystemModel*>()) {
            connect(files, &QFileSystemModel::directoryLoaded, this, [this] {
                // The listing selects the file by its name; the user has not typed yet.
                auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name != nullptr && !name->isModified()) {
                    ShowPathInNameBox();
                }
            });
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (!placed_) {
            placed_ = true;
            const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen()
                                                              : QGuiApplication::primaryScreen();
            if (screen != nullptr) {
                const QRect free = screen->availableGeometry();
                const QSize size = frameGeometry().size();
                move(free.x() + (free.width() - size.width()) / 2,
                     free.y() + (free.height() - size.height()) / 3);
            }
        }
        QFileDialog::showEvent(event);
    }

private:
    void ShowPathInNameBox() {
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name != nullptr && !shownPath_.isEmpty()) {
            // Selected, as the name box of a Windows open dialog is: typing replaces the path.
            name->setText(shownPath_);
            name->selectAll();
        }
    }

    bool placed_ = false;
    QString shownPath_;
};

}  // namespace

QtDesktop::QtDesktop(std::string applicationTitle, QString settingsFile)
    : applicationTitle_(std::move(applicationTitle)), settingsFile_(std::move(settingsFile)) {}

void QtDesktop::ShowInformation(const std::string& text) {
    ShowBox(mainWindow_, QMessageBox::Information, QStringLiteral("Information"), text);
}

void QtDesktop::ShowWarning(const std::string& text) {
    ShowBox(mainWindow_, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

void QtDesktop::ShowMessage(const std::string& text) {
    ShowBox(mainWindow_, QMessageBox::NoIcon, QString::fromLocal8Bit(applicationTitle_), text);
}

void QtDesktop::ShowApplicationError(const std::string& text) {
    ShowBox(mainWindow_, QMessageBox::Critical, QString::fromLocal8Bit(applicationTitle_), text);
}

std::string QtDesktop::InputBox(const std::string& caption, const std::string& prompt,
                                const std::string& defaultText) {
    QInputDialog dialog(mainWindow_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(BoxText(caption));
    dialog.setLabelText(BoxText(prompt));
    dialog.setTextValue(QString::fromLocal8Bit(defaultText));
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(255);
        edit->selectAll();
    }
    return dialog.exec() == QDialog::Accepted ? LocalText(dialog.textValue()) : defaultText;
}

std::optional<std::string> QtDesktop::RunOpenDialog(const std::string& fileName,
                                                    const std::string& folder) {
    LocalFileDialog dialog(mainWindow_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    const QString name = PathText(fileName);
    if (!folder.empty() && !name.contains(QLatin1Char('/'))) {
        dialog.setDirectory(PathText(folder));
    }
    dialog.SetShownPath(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return PathBytes(dialog.selectedFiles().first());
}

std::string QtDesktop::CurrentDirectory() {
    return cvr30::CurrentDirectory();
}

bool QtDesktop::SetCurrentDirectory(const std::string& dir) {
    return cvr30::SetCurrentDirectory(dir);
}

namespace {

constexpr const char* OpenDialogFolderKey = "OpenDialog/Folder";

std::unique_ptr<QSettings> Settings(const QString& file) {
    if (file.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("cvr30conv"),
                                           QStringLiteral("cvr30conv"));
    }
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace

bool QtDesktop::OpenFolder(const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(PathText(folder)));
}

std::string QtDesktop::LoadOpenDialogFolder() {
    return PathBytes(Settings(settingsFile_)->value(OpenDialogFolderKey).toString());
}

void QtDesktop::SaveOpenDialogFolder(const std::string& folder) {
    const auto settings = Settings(settingsFile_);
    settings->setValue(OpenDialogFolderKey, PathText(folder));
    settings->sync();  // a window that is killed keeps it too
}

// ---- The findings' table and its report.

bool QtDesktop::AskWarning(const std::string& text) {
    return ShowBox(mainWindow_, QMessageBox::Warning, QStringLiteral("Warning"), text, true) ==
           QMessageBox::Yes;
}

std::optional<std::string> QtDesktop::RunSaveDialog(const std::string& folder,
                                                    const std::string& fileName) {
    QFileDialog dialog(mainWindow_, QStringLiteral("Save report"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before it replaces a file
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setDirectory(PathText(folder));
    dialog.selectFile(PathText(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return PathBytes(dialog.selectedFiles().first());
}

}  // namespace cvr30
