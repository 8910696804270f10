// The main form on the Win32 API: the one window with its menu, log, status caption and progress
// bar. What its menu commands do is WindowCommands'; the form is their WindowSurface.
#pragma once

#include <string>

#include "devicefetch/tftpclient.h"
#include "mainunit/windowcommands.h"
#include "mainunit/windowsurface.h"
#include "platform/win32.h"
#include "platform/win32ui/messageloopwaiter.h"
#include "platform/win32ui/win32desktop.h"

struct HDROP__;  // shellapi.h's handle of files dropped on a window

namespace cvr30 {

/// The main form (its one instance is CVR30Conv): a window of the class "TCVR30Conv" of fixed
/// size, laid out in pixels at 96 DPI and scaled to its monitor's DPI, also when that changes,
/// but never beyond the monitor's work area: there it is scaled down to fit.
/// Its log (Memo1) is a list view of owner data, one row a line, that asks the commands' log
/// for the lines in view only: its lines are selected as in any list, and Ctrl+C or its context
/// menu copies them. It stands in a tab beside the findings' table, an owner-data list view too.
class TCVR30Conv final : private WindowSurface {
public:
    /// The window class's name, by which the tests find the window.
    static constexpr const wchar_t* ClassName = L"TCVR30Conv";

    /// Creates the window and its controls, hidden, then runs FormCreate: the help box is shown
    /// (and closed) before the constructor returns, while the window is not yet on the screen.
    explicit TCVR30Conv(Desktop& desktop);
    ~TCVR30Conv() override;
    TCVR30Conv(const TCVR30Conv&) = delete;
    TCVR30Conv& operator=(const TCVR30Conv&) = delete;

    HWND Handle() const { return CVR30Conv_; }
    /// Shows the window, centred on the screen the first time.
    void Show();
    /// The window's shortcut keys (Ctrl+O for Open): true when message was one and has been
    /// handled; the message loop then neither translates nor dispatches it.
    bool TranslateShortcut(MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateMenu();
    void CreateControls();
    /// Places the controls and sizes the window for dpi, with the font of that DPI, or smaller
    /// where the window would not fit the work area free at dpi.
    void Layout(UINT dpi, const RECT& free);
    /// Lays the window out at layoutDpi on a monitor of dpi; false when it does not fit free.
    bool LayOutAt(UINT layoutDpi, UINT dpi, const RECT& free);
    void DrawLogo(const DRAWITEMSTRUCT& item) const;

    // The tabs in the group box: the log, and the findings' table with its filter and its
    // "Save report..." button.
    void CreateTabs();
    /// Places the tabs' controls in the tab control's page, at layoutDpi.
    void PlaceTabs(UINT layoutDpi);
    /// Shows the controls of tab 0 (the log) or 1 (the findings).
    void ShowTab(int tab);
    /// The notifications of the tabs' controls, which the group box hands on.
    bool HandleTabsNotify(const NMHDR& notice, LRESULT& result);
    bool HandleTabsCommand(WPARAM wParam, HWND control);

    void Exit1Click();
    void Open1Click();
    void FormCreate();
    void Connect1Click();
    void ShowHelpDialogBoxAgain();
    void OpenFolder1Click();
    /// Files dropped on the window, from Explorer.
    void FormDropFiles(HDROP__* drop);
    void Stop1Click();

    // The log's list view.
    LRESULT HandleLogNotice(const NMHDR& notice);
    void ShowLogMenu(LPARAM at);
    void SelectAllLines();
    void CopySelectedLines();
    /// Widens the list's one column to its longest line when that has changed.
    void MeasureLongestLine();

    void SaveReport1Click();

    // WindowSurface, on the controls.
    void SetWindowCaption(const std::string& text) override;
    void SetGroupCaption(const std::string& text) override;
    void LogLinesAdded(std::size_t lineCount) override;
    void SelectLogLines(std::size_t first, std::size_t count) override;
    void SetProgressRange(int max) override;
    void SetProgressPosition(int position) override;
    void ShowBusy(bool busy) override;
    void HandlePendingEvents() override;
    void CloseWindow() override;
    void FindingsChanged() override;
    void ShowFindingsTable() override;

    HWND CVR30Conv_ = nullptr;
    HMENU MainMenu1 = nullptr;
    HMENU File1 = nullptr;  // Open1, Connect1, OpenFolder1, SaveReport1, N1, Exit1 (menuids.h)
    HWND InfoStatGroupBox = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND Memo1 = nullptr;  // in the group box, which passes its notices on to the form
    HWND Label1 = nullptr;
    HWND Image1 = nullptr;
    HACCEL shortcuts_ = nullptr;
    // The findings' table, in a tab beside the log.
    HWND LogTabs = nullptr;
    HWND FindingsFilter = nullptr;
    HWND SaveReportButton = nullptr;
    HWND FindingsView = nullptr;

    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HBITMAP logo_ = nullptr;
    COLORREF logoTransparent_ = 0;
    HBRUSH white_ = nullptr;
    bool centred_ = false;
    bool busy_ = false;
    std::size_t measuredLine_ = 0;  // the log's longest line, as last measured
    int lineWidth_ = 0;             // its width in the list, 0 until measured
    int columnWidth_ = 0;

    // The system's TFTP client, waited for while the window handles its messages.
    MessageLoopWaiter clientWaiter_;
    SystemTftpClient systemClient_{clientWaiter_};
    WindowCommands commands_;
};

}  // namespace cvr30
