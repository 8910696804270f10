// The dialogs and system queries of the window's commands, on Qt Widgets and the file module.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace cvr30 {

/// The patterns that a name typed with wildcards into the open dialog stands for: the name
/// itself and, for one that ends with ".*", the name without it, as the Windows dialog reads it.
QStringList WildcardPatterns(const QString& typed);

/// The frame that the window system puts around a top-level window (its title bar above): the
/// one it has where the window is shown, else the style's guess of a title bar.
QMargins WindowFrame(const QWidget& window);
/// Centres a top-level window on free, its frame on it too.
void MoveToTheMiddle(QWidget& window, const QRect& free);

/// Desktop on Qt Widgets: modal QMessageBox (wrapping its text at half the screen's width and
/// never larger than the screen), QInputDialog and QFileDialog; the current directory and the
/// file test come from the file module; the file manager through QDesktopServices, the kept
/// folder through QSettings. Needs a QApplication.
class QtDesktop final : public Desktop {
public:
    /// applicationTitle captions the plain message box and the application error box.
    /// settingsFile: the file that keeps the open dialog's folder (a test's own); empty: the
    /// user's settings of cvr30conv ($XDG_CONFIG_HOME/cvr30conv/cvr30conv.conf, by default
    /// ~/.config/cvr30conv/cvr30conv.conf).
    explicit QtDesktop(std::string applicationTitle, QString settingsFile = QString());

    /// The window that the boxes and dialogs belong to; none (the default) while the program
    /// starts, so that the start-up box stands on its own in the middle of the screen.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

    void ShowInformation(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowApplicationError(const std::string& text) override;

    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;

    /// Qt's own file dialog (the same on every desktop): any name may be typed, and a name
    /// with wildcards narrows the list instead of being returned.
    std::optional<std::string> RunOpenDialog(const std::string& fileName,
                                             const std::string& folder) override;

    /// Always 0: this system has no version number of the kind the Connect command asks for.
    int OsMajorVersion() override { return 0; }

    std::string CurrentDirectory() override;
    bool SetCurrentDirectory(const std::string& dir) override;

    /// QDesktopServices::openUrl with the folder's file: URL, which starts the desktop's file
    /// manager through xdg-open with the URL as its one argument.
    bool OpenFolder(const std::string& folder) override;
    std::string LoadOpenDialogFolder() override;
    void SaveOpenDialogFolder(const std::string& folder) override;

    // The findings' table and its report.
    bool AskWarning(const std::string& text) override;
    /// Qt's own file dialog, for CSV files; it asks before it replaces a file, and a name
    /// typed without an ending gets ".csv".
    std::optional<std::string> RunSaveDialog(const std::string& folder,
                                             const std::string& fileName) override;

private:
    std::string applicationTitle_;
    QString settingsFile_;
    QWidget* mainWindow_ = nullptr;
};

}  // namespace cvr30
