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

    /// The open-file dialog, starting with fileName in its name box. Returns the full path of the
    /// confirmed file, or nothing on Cancel, on close, or when no dialog can be shown.
    virtual std::optional<std::string> RunOpenDialog(const std::string& fileName) = 0;

    /// The operating system's major version; 0 where the query fails or there is none.
    virtual int OsMajorVersion() = 0;
    /// True when the system's own TFTP client is installed where the Connect command finds it
    /// (Windows: tftp.exe, an optional feature since Vista). A system without a version number
    /// (OsMajorVersion 0) is not asked.
    virtual bool TftpClientInstalled() { return false; }

    virtual std::string CurrentDirectory() = 0;
    /// Makes dir the process's current directory; false when the system refuses.
    virtual bool SetCurrentDirectory(const std::string& dir) = 0;
};

}  // namespace cvr30
