// The few dialogs and system calls that the window's commands use, behind one small interface
// so that the commands' logic can be driven by a scripted stand-in in tests. It is implemented
// once per window: on Qt in platform/qt, on the Win32 API in platform/win32ui.
#pragma once

#include <optional>
#include <string>

namespace cvr30 {

/// Dialogs and system queries of the window's commands. Texts are byte strings; a carriage
/// return in a box's text is shown as a line break.
class Desktop {
public:
    virtual ~Desktop() = default;

    /// Modal box captioned "Information" with the information icon and one "OK" button.
    virtual void ShowInformation(const std::string& text) = 0;
    /// Modal box captioned "Warning" with the warning icon and one "OK" button.
    virtual void ShowWarning(const std::string& text) = 0;
    /// Plain modal box, no icon, captioned with the application title, one "OK" button.
    virtual void ShowMessage(const std::string& text) = 0;
    /// The application error box: the error icon, the application title, one OK button. The
    /// text is shown as given (the caller adds the period).
    virtual void ShowApplicationError(const std::string& text) = 0;

    /// Modal input box with OK and Cancel; the edit field holds defaultText, selected, and takes
    /// at most 255 characters. Returns the edited text on OK and defaultText otherwise.
    virtual std::string InputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) = 0;

    /// The open-file dialog, starting with fileName in its name box and, where fileName names no
    /// folder, in folder (the system's choice where it is empty). Returns the full path of the
    /// confirmed file, or nothing on Cancel, on close, or when no dialog can be shown.
    virtual std::optional<std::string> RunOpenDialog(const std::string& fileName,
                                                     const std::string& folder) = 0;

    /// The operating system's major version; 0 where the query fails or there is none.
    virtual int OsMajorVersion() = 0;
    /// True when the system's own TFTP client is installed where the Connect command finds it
    /// (Windows: tftp.exe, an optional feature since Vista). A system without a version number
    /// (OsMajorVersion 0) is not asked.
    virtual bool TftpClientInstalled() { return false; }

    virtual std::string CurrentDirectory() = 0;
    /// Makes dir the process's current directory; false when the system refuses.
    virtual bool SetCurrentDirectory(const std::string& dir) = 0;

    // What a desktop offers beside the boxes: a folder shown in the file manager, and the one
    // setting the window keeps from one start to the next.

    /// Shows folder in the system's file manager (the desktop's, through xdg-open, on Linux;
    /// Explorer on Windows), started without a shell. False when none could be started.
    virtual bool OpenFolder(const std::string& folder) = 0;
    /// The folder of the file that the open dialog confirmed last, in an earlier start too, as
    /// SaveOpenDialogFolder kept it (QSettings on Linux, the registry under HKEY_CURRENT_USER on
    /// Windows); empty when none was kept. Only the folder's path is kept, nothing of a file.
    virtual std::string LoadOpenDialogFolder() = 0;
    virtual void SaveOpenDialogFolder(const std::string& folder) = 0;

    // ---- The findings' table and its report.

    /// Modal box captioned "Warning" with the warning icon, the text (a question) and the
    /// buttons "Yes" and "No"; true for Yes. Escape and the close box answer No.
    virtual bool AskWarning(const std::string& text) = 0;
    /// The save dialog for a report (CSV files), starting in folder with fileName in its name
    /// box; it asks before it replaces a file. Returns the full path chosen, or nothing on
    /// Cancel, on close, or when no dialog can be shown.
    virtual std::optional<std::string> RunSaveDialog(const std::string& folder,
                                                     const std::string& fileName) = 0;
};

}  // namespace cvr30
