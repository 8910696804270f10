// The dialogs and system queries of the window's commands, on the Win32 API.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop.h"

struct HWND__;

namespace cvr30 {

/// Desktop on the Win32 API: dialogs of its own for the four boxes (built as MessageBoxW's, but
/// wrapping their text at half the screen's width and never larger than the screen) and for the
/// input box, GetOpenFileNameW for the open dialog; the current directory from the file module;
/// Explorer through ShellExecuteW; the kept folder in the registry. Texts are UTF-8.
class Win32Desktop final : public Desktop {
public:
    /// applicationTitle captions the plain message box and the application error box.
    explicit Win32Desktop(std::string applicationTitle);

    /// The window that the boxes and dialogs belong to; none (the default) while the program
    /// starts, so that the start-up box stands on its own in the middle of the screen.
    void SetMainWindow(HWND__* window) { mainWindow_ = window; }

    void ShowInformation(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowApplicationError(const std::string& text) override;

    /// A modal dialog: the caption, the prompt, an edit field of at most 255 characters that
    /// holds the default, selected, and the buttons OK and Cancel.
    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;

    /// The system's open dialog (explorer style, resizable, no read-only box): a typed name
    /// need not exist, a name with wildcards narrows the list, and a confirmed choice moves the
    /// current directory to the file's folder. It stands centred from left to right on the main
    /// window's monitor, with a third of the free height above it.
    std::optional<std::string> RunOpenDialog(const std::string& fileName,
                                             const std::string& folder) override;

    /// The system's true major version (RtlGetVersion, which no compatibility setting changes).
    int OsMajorVersion() override;
    /// tftp.exe in the folders of PATH or in System32, where the fetch looks for it.
    bool TftpClientInstalled() override;

    std::string CurrentDirectory() override;
    bool SetCurrentDirectory(const std::string& dir) override;

    /// ShellExecuteW with the verb "explore" on the folder (and "open" where that verb is
    /// missing): Explorer gets the folder as its argument, no shell reads it.
    bool OpenFolder(const std::string& folder) override;
    /// The value OpenDialogFolderValue of the key SettingsKey under HKEY_CURRENT_USER.
    std::string LoadOpenDialogFolder() override;
    void SaveOpenDialogFolder(const std::string& folder) override;

    /// Where the window keeps its one setting, under HKEY_CURRENT_USER.
    static constexpr const wchar_t* SettingsKey = L"Software\\cvr30conv";
    static constexpr const wchar_t* OpenDialogFolderValue = L"OpenDialogFolder";

    // The findings' table and its report.
    /// A box as the others, with the buttons Yes (the default) and No.
    bool AskWarning(const std::string& text) override;
    /// The system's save dialog (explorer style) for CSV files: it asks before it replaces a
    /// file, a name typed without an ending gets ".csv", and the current directory stays.
    std::optional<std::string> RunSaveDialog(const std::string& folder,
                                             const std::string& fileName) override;

private:
    std::string applicationTitle_;
    HWND__* mainWindow_ = nullptr;
};

/// What the open dialog is given to read for a name typed into its name box. On Windows a
/// final ".*" also matches a name without a dot ("cfgtxt*.*" stands for "cfgtxtfile" too),
/// which the dialog's own matching does not do everywhere (wine's does not): so a name whose
/// last part holds wildcards and ends with ".*" gets that part once more without the ".*", as a
/// second pattern after a ";" ("cfgtxt*.*;cfgtxt*"). Any other name is given as typed.
std::wstring OpenDialogPattern(const std::wstring& typed);

/// The text of a box as Windows shows it: a carriage return, alone or before a line feed, is a
/// line break (CR LF), and so is a line feed alone.
std::wstring BoxText(const std::string& text);

}  // namespace cvr30
