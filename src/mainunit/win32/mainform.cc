#include "mainunit/win32/mainform.h"

// after windows.h, which they need
#include <commctrl.h>
#include <windowsx.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "mainunit/win32/menuids.h"
#include "mainunit/win32/resources.h"
#include "platform/win32text.h"
#include "platform/win32ui/screen.h"

namespace cvr30 {

namespace {

// The layout, in pixels at 96 DPI: the client area, and each control's left, top, width and
// height in the client area (Memo1's in the group box).
constexpr int ClientWidth = 736;
constexpr int ClientHeight = 541;
constexpr RECT GroupBoxPlace = {16, 8, 705, 465};
constexpr RECT MemoPlace = {16, 24, 673, 433};
constexpr RECT LabelPlace = {440, 488, 89, 13};
constexpr RECT ProgressBarPlace = {256, 504, 465, 17};
constexpr RECT ImagePlace = {24, 480, 217, 56};
constexpr int FontPoints = 8;
// In the findings' tab: the room around its controls, the filter's width and the button's size.
constexpr int TabMargin = 4;
constexpr int FilterWidth = 220;
constexpr int FilterListHeight = 240;  // the filter's list when it drops down
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 23;
// Below this the layout is not drawn smaller, however small the screen: its text would be
// unreadable.
constexpr UINT SmallestLayoutDpi = 64;

// A fixed single border with the system menu and the close box, no minimise or maximise.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

void Place(HWND control, const RECT& place, UINT dpi) {
    ::SetWindowPos(control, nullptr, Scaled(place.left, dpi), Scaled(place.top, dpi),
                   Scaled(place.right, dpi), Scaled(place.bottom, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND NewControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                DWORD exStyle = 0) {
    return ::CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                             parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// The group box's own window procedure, and one that passes the notices and the commands of
// its children (the log's list view, the tabs and the findings' controls) on to the form: a
// list view of owner data asks its parent for its lines. The list's wish for its context menu
// goes on as the list's, not as the group box's.
WNDPROC groupBoxProc = nullptr;

LRESULT CALLBACK PassLogNotices(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY || message == WM_COMMAND ||
        (message == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) != window)) {
        return ::SendMessageW(::GetParent(window), message, wParam, lParam);
    }
    return ::CallWindowProcW(groupBoxProc, window, message, wParam, lParam);
}

// Whether a list view of owner data asks, in LVN_GETDISPINFO, for the text of one of its rows
// (below rows) and has room for it.
bool AsksForText(const LVITEMW& item, std::size_t rows) {
    return (item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0 &&
           item.iItem >= 0 && static_cast<std::size_t>(item.iItem) < rows;
}

// Gives such a list view the text it asked for, cut to the room it gives: a list view draws
// 259 characters of a cell at most.
void GiveText(LVITEMW& item, const std::wstring& text) {
    const std::size_t shown = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    std::wmemcpy(item.pszText, text.data(), shown);
    item.pszText[shown] = L'\0';
}

// Puts text on the clipboard; the owner is the window that copies.
void CopyToClipboard(HWND owner, const std::wstring& text) {
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return;
    }
    if (void* at = ::GlobalLock(memory)) {
        std::memcpy(at, text.c_str(), bytes);
        ::GlobalUnlock(memory);
    }
    if (::OpenClipboard(owner)) {
        ::EmptyClipboard();
        if (::SetClipboardData(CF_UNICODETEXT, memory) != nullptr) {
            memory = nullptr;  // the clipboard's now
        }
        ::CloseClipboard();
    }
    if (memory != nullptr) {
        ::GlobalFree(memory);
    }
}

void RegisterFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW form = {};
        form.cbSize = sizeof form;
        form.lpfnWndProc = ::DefWindowProcW;  // until the window is made: see WindowProc
        form.hInstance = ::GetModuleHandleW(nullptr);
        form.hIcon = ::LoadIconW(form.hInstance, MAKEINTRESOURCEW(ProgramIcon));
        form.hIconSm = static_cast<HICON>(
            ::LoadImageW(form.hInstance, MAKEINTRESOURCEW(ProgramIcon), IMAGE_ICON,
                         ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
        form.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        form.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        form.lpszClassName = TCVR30Conv::ClassName;
        return ::RegisterClassExW(&form) != 0;
    }();
    (void)registered;
}

}  // namespace

TCVR30Conv::TCVR30Conv(Desktop& desktop) : commands_(desktop, *this, systemClient_, clientWaiter_) {
    white_ = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    RegisterFormClass();
    CVR30Conv_ =
        ::CreateWindowExW(0, ClassName, L"", WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, ClientWidth,
                          ClientHeight, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (CVR30Conv_ == nullptr) {
        return;
    }
    ::SetWindowLongPtrW(CVR30Conv_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(CVR30Conv_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    CreateMenu();
    CreateControls();
    ::DragAcceptFiles(CVR30Conv_, TRUE);  // a file dropped from Explorer is opened
    Layout(DpiOf(CVR30Conv_), WorkAreaOf(CVR30Conv_));
    LogLinesAdded(commands_.Log().LineCount());  // "Data"
    clientWaiter_.SetStopCheck([this] { return commands_.StopRequested(); });
    clientWaiter_.SetShortcuts([this](MSG& message) { return TranslateShortcut(message); });
    FormCreate();
}

TCVR30Conv::~TCVR30Conv() {
    if (CVR30Conv_ != nullptr && ::IsWindow(CVR30Conv_)) {
        ::DestroyWindow(CVR30Conv_);
    }
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
    if (logo_ != nullptr) {
        ::DeleteObject(logo_);
    }
    if (shortcuts_ != nullptr) {
        ::DestroyAcceleratorTable(shortcuts_);
    }
}

void TCVR30Conv::CreateMenu() {
    MainMenu1 = ::CreateMenu();
    File1 = ::CreatePopupMenu();
    ::AppendMenuW(File1, MF_STRING, menu::Open1, L"&Open local file...\tCtrl+O");
    ::AppendMenuW(File1, MF_STRING, menu::Connect1, L"&Connect to Corvindex...");
    ::AppendMenuW(File1, MF_STRING, menu::OpenFolder1, L"Open &folder");
    // Stop ends a run or a fetch under way; Escape in the log is its key.
    ::AppendMenuW(File1, MF_STRING, menu::Stop1, L"&Stop\tEsc");
    ::AppendMenuW(File1, MF_STRING, menu::SaveReport1, L"Save &report...");
    ::AppendMenuW(File1, MF_SEPARATOR, 0, nullptr);  // N1
    ::AppendMenuW(File1, MF_STRING, menu::Exit1, L"&Exit");
    ::AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(File1), L"&File");
    // Help is a command on the menu bar itself, with no menu of its own.
    ::AppendMenuW(MainMenu1, MF_STRING, menu::Help1, L"&Help");
    ::SetMenu(CVR30Conv_, MainMenu1);

    ACCEL open = {FVIRTKEY | FCONTROL, 'O', menu::Open1};
    shortcuts_ = ::CreateAcceleratorTableW(&open, 1);
}

bool TCVR30Conv::TranslateShortcut(MSG& message) {
    return shortcuts_ != nullptr && ::TranslateAcceleratorW(CVR30Conv_, shortcuts_, &message) != 0;
}

void TCVR30Conv::CreateControls() {
    // The log is placed in the group box, which draws around it and never over it.
    InfoStatGroupBox =
        NewControl(CVR30Conv_, L"BUTTON", L"Information", BS_GROUPBOX | WS_CLIPCHILDREN);
    // The log: a list of owner data, one row a line, that asks for the lines in view only.
    groupBoxProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        InfoStatGroupBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PassLogNotices)));
    Memo1 =
        NewControl(InfoStatGroupBox, WC_LISTVIEWW, L"",
                   LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | WS_TABSTOP,
                   WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(Memo1, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 0;  // widened to the window and to the longest line
    ListView_InsertColumn(Memo1, 0, &column);
    CreateTabs();

    Label1 = NewControl(CVR30Conv_, L"STATIC", L"Conversion Status ", SS_LEFT | SS_NOPREFIX);

    ProgressBar1 = NewControl(CVR30Conv_, PROGRESS_CLASSW, L"", 0);
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(ProgressBar1, PBM_SETSTEP, 1, 0);
    // ProgressBar1's hint, "How much more til all entries have been processed.", is never
    // shown: the window turns no pop-up hints on.

    Image1 = NewControl(CVR30Conv_, L"STATIC", L"", SS_OWNERDRAW);
    logo_ =
        static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(LogoBitmap),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (logo_ != nullptr) {
        // Drawn transparent: the colour of the bottom-left pixel lets the background through.
        BITMAP size;
        ::GetObjectW(logo_, sizeof size, &size);
        const HDC pixels = ::CreateCompatibleDC(nullptr);
        const HGDIOBJ before = ::SelectObject(pixels, logo_);
        logoTransparent_ = ::GetPixel(pixels, 0, size.bmHeight - 1);
        ::SelectObject(pixels, before);
        ::DeleteDC(pixels);
    }
}

void TCVR30Conv::Layout(UINT dpi, const RECT& free) {
    dpi_ = dpi;
    // The layout at the monitor's DPI where the window fits the work area; where it does not (a
    // large DPI on a small screen), at the largest DPI at which it does, fonts and all, so that
    // the whole window is on the screen, its caption and menu with it.
    const RECT frame = FrameFor(0, 0, WindowStyle, 0, TRUE, dpi);
    const int fitWidth =
        ::MulDiv(free.right - free.left - (frame.right - frame.left), 96, ClientWidth);
    const int fitHeight =
        ::MulDiv(free.bottom - free.top - (frame.bottom - frame.top), 96, ClientHeight);
    UINT layoutDpi =
        std::max<UINT>(SmallestLayoutDpi, std::min({dpi, static_cast<UINT>(std::max(fitWidth, 0)),
                                                    static_cast<UINT>(std::max(fitHeight, 0))}));
    // A menu bar that wraps onto a second line takes more height: a step smaller then.
    while (!LayOutAt(layoutDpi, dpi, free) && layoutDpi > SmallestLayoutDpi) {
        layoutDpi = std::max(SmallestLayoutDpi, layoutDpi - 4);
    }
}

bool TCVR30Conv::LayOutAt(UINT layoutDpi, UINT dpi, const RECT& free) {
    // "MS Sans Serif" at 8 points is 11 pixels high at 96 DPI; its TrueType successor scales to
    // every DPI, where the bitmap font would not.
    const HFONT font =
        ::CreateFontW(-::MulDiv(FontPoints, static_cast<int>(layoutDpi), 72), 0, 0, 0, FW_NORMAL,
                      FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Microsoft Sans Serif");
    for (HWND control : {InfoStatGroupBox, Memo1, Label1, ProgressBar1, LogTabs, FindingsFilter,
                         SaveReportButton, FindingsView}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
    font_ = font;

    Place(InfoStatGroupBox, GroupBoxPlace, layoutDpi);
    PlaceTabs(layoutDpi);
    lineWidth_ = 0;  // the font and the list's width may have changed
    MeasureLongestLine();
    // Sized to its caption, as a label is: wider than 89 where this system's font needs it.
    RECT label = LabelPlace;
    const HDC screen = ::GetDC(Label1);
    const HGDIOBJ before = ::SelectObject(screen, font_);
    SIZE text = {};
    ::GetTextExtentPoint32W(screen, L"Conversion Status ", 18, &text);
    ::SelectObject(screen, before);
    ::ReleaseDC(Label1, screen);
    const int perInch = static_cast<int>(layoutDpi);
    label.right = std::max<LONG>(label.right, ::MulDiv(text.cx, 96, perInch) + 1);
    label.bottom = std::max<LONG>(label.bottom, ::MulDiv(text.cy, 96, perInch));
    Place(Label1, label, layoutDpi);
    Place(ProgressBar1, ProgressBarPlace, layoutDpi);
    Place(Image1, ImagePlace, layoutDpi);

    const int clientHeight = Scaled(ClientHeight, layoutDpi);
    const RECT frame =
        FrameFor(Scaled(ClientWidth, layoutDpi), clientHeight, WindowStyle, 0, TRUE, dpi);
    ::SetWindowPos(CVR30Conv_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that takes two lines where the font is wide: the client area keeps its size.
    RECT client;
    ::GetClientRect(CVR30Conv_, &client);
    const int missing = std::max(0, clientHeight - static_cast<int>(client.bottom));
    if (missing > 0) {
        ::SetWindowPos(CVR30Conv_, nullptr, 0, 0, frame.right - frame.left,
                       frame.bottom - frame.top + missing,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return frame.right - frame.left <= free.right - free.left &&
           frame.bottom - frame.top + missing <= free.bottom - free.top;
}

void TCVR30Conv::Show() {
    if (!centred_) {
        centred_ = true;
        const RECT free = WorkAreaOf(CVR30Conv_);
        RECT frame;
        if (::GetWindowRect(CVR30Conv_, &frame)) {
            // Centred; a window larger than the work area keeps its caption on the screen.
            const int width = frame.right - frame.left;
            const int height = frame.bottom - frame.top;
            ::SetWindowPos(CVR30Conv_, nullptr,
                           std::max(free.left, free.left + (free.right - free.left - width) / 2),
                           std::max(free.top, free.top + (free.bottom - free.top - height) / 2), 0,
                           0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    ::ShowWindow(CVR30Conv_, SW_SHOWNORMAL);
    ::UpdateWindow(CVR30Conv_);
    ::SetFocus(TabCtrl_GetCurSel(LogTabs) == 1 ? FindingsView : Memo1);
}

LRESULT CALLBACK TCVR30Conv::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TCVR30Conv*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TCVR30Conv::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam == 0) {  // a menu item or its shortcut key
                switch (LOWORD(wParam)) {
                    case menu::Open1:
                        Open1Click();
                        return 0;
                    case menu::Connect1:
                        Connect1Click();
                        return 0;
                    case menu::Exit1:
                        Exit1Click();
                        return 0;
                    case menu::Help1:
                        ShowHelpDialogBoxAgain();
                        return 0;
                    case menu::OpenFolder1:
                        OpenFolder1Click();
                        return 0;
                    case menu::Stop1:
                        Stop1Click();
                        return 0;
                    case menu::SaveReport1:
                        SaveReport1Click();
                        return 0;
                    default:
                        break;
                }
            } else if (HandleTabsCommand(wParam, reinterpret_cast<HWND>(lParam))) {
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:  // the label and the group box's caption on white
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(white_);
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.hwndItem == Image1) {
                DrawLogo(item);
                return TRUE;
            }
            break;
        }
        case WM_SETFOCUS:
            ::SetFocus(TabCtrl_GetCurSel(LogTabs) == 1 ? FindingsView : Memo1);
            return 0;
        case WM_DROPFILES:
            FormDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_NOTIFY: {
            const auto& notice = *reinterpret_cast<const NMHDR*>(lParam);
            if (notice.hwndFrom == Memo1) {
                return HandleLogNotice(notice);
            }
            LRESULT result = 0;
            if (HandleTabsNotify(notice, result)) {
                return result;
            }
            break;
        }
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) == Memo1) {
                ShowLogMenu(lParam);
                return 0;
            }
            break;
        case WM_SETCURSOR:
            if (busy_ && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32650)));  // IDC_APPSTARTING
                return TRUE;
            }
            break;
        case WM_CLOSE:
            // The close box, Alt+F4 and File, Exit: during a command it stops what runs, and
            // the window closes once the command has ended.
            if (commands_.RequestClose()) {
                ::DestroyWindow(CVR30Conv_);
            }
            return 0;
        case 0x02E0: {  // WM_DPICHANGED: the window moved to a monitor of another DPI
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            Layout(HIWORD(wParam), WorkAreaOf(suggested));
            ::SetWindowPos(CVR30Conv_, nullptr, suggested.left, suggested.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            // Closing the main form ends the program, however it is closed.
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(CVR30Conv_, message, wParam, lParam);
}

void TCVR30Conv::DrawLogo(const DRAWITEMSTRUCT& item) const {
    const RECT& place = item.rcItem;
    ::FillRect(item.hDC, &place, white_);
    if (logo_ == nullptr) {
        return;
    }
    BITMAP size;
    ::GetObjectW(logo_, sizeof size, &size);
    const HDC pixels = ::CreateCompatibleDC(item.hDC);
    const HGDIOBJ before = ::SelectObject(pixels, logo_);
    // Stretched to the control's size, the transparent colour left out.
    ::SetStretchBltMode(item.hDC, HALFTONE);
    ::TransparentBlt(item.hDC, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, pixels, 0, 0, size.bmWidth, size.bmHeight,
                     logoTransparent_);
    ::SelectObject(pixels, before);
    ::DeleteDC(pixels);
}

void TCVR30Conv::Exit1Click() {
    ::SendMessageW(CVR30Conv_, WM_CLOSE, 0, 0);
}

void TCVR30Conv::Stop1Click() {
    commands_.Stop();
}

void TCVR30Conv::Open1Click() {
    commands_.OpenLocalFile();
}

void TCVR30Conv::FormCreate() {
    commands_.StartUp();
}

void TCVR30Conv::Connect1Click() {
    commands_.ConnectToDevice();
}

void TCVR30Conv::ShowHelpDialogBoxAgain() {
    commands_.ShowHelp();
}

void TCVR30Conv::OpenFolder1Click() {
    commands_.OpenOutputFolder();
}

void TCVR30Conv::FormDropFiles(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring file(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        file.resize(::DragQueryFileW(drop, i, file.data(), static_cast<UINT>(file.size())));
        files.push_back(win32::Narrow(file));
    }
    ::DragFinish(drop);
    // While a box of the window is open, the window takes no input: nor a drop.
    if (!files.empty() && ::IsWindowEnabled(CVR30Conv_)) {
        commands_.OpenDroppedFiles(files);
    }
}

void TCVR30Conv::SaveReport1Click() {
    commands_.SaveReport();
}

void TCVR30Conv::SetWindowCaption(const std::string& text) {
    ::SetWindowTextW(CVR30Conv_, win32::Widen(text).c_str());
}

void TCVR30Conv::SetGroupCaption(const std::string& text) {
    ::SetWindowTextW(InfoStatGroupBox, win32::Widen(text).c_str());
}

LRESULT TCVR30Conv::HandleLogNotice(const NMHDR& notice) {
    switch (notice.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(notice)).item;
            const LogModel& log = commands_.Log();
            if (AsksForText(item, log.LineCount())) {
                GiveText(item,
                         win32::Widen(std::string(log.Line(static_cast<std::size_t>(item.iItem)))));
            }
            return 0;
        }
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(notice);
            const bool control = ::GetKeyState(VK_CONTROL) < 0;
            if (key.wVKey == VK_ESCAPE) {
                Stop1Click();
            } else if (control && key.wVKey == 'A') {
                SelectAllLines();
            } else if (control && (key.wVKey == 'C' || key.wVKey == VK_INSERT)) {
                CopySelectedLines();
            }
            return 0;
        }
        default:
            return 0;
    }
}

void TCVR30Conv::ShowLogMenu(LPARAM at) {
    POINT place = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (place.x == -1 && place.y == -1) {  // from the keyboard: at the list's corner
        RECT list;
        ::GetWindowRect(Memo1, &list);
        place = {list.left + 8, list.top + 8};
    }
    const HMENU menu = ::CreatePopupMenu();
    const UINT copyState = ListView_GetSelectedCount(Memo1) > 0 ? MF_ENABLED : MF_GRAYED;
    ::AppendMenuW(menu, MF_STRING | copyState, menu::LogCopy, L"&Copy\tCtrl+C");
    ::AppendMenuW(menu, MF_STRING, menu::LogSelectAll, L"Select &All\tCtrl+A");
    const auto chosen = static_cast<unsigned>(::TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, place.x, place.y, 0, CVR30Conv_, nullptr));
    ::DestroyMenu(menu);
    if (chosen == menu::LogCopy) {
        CopySelectedLines();
    } else if (chosen == menu::LogSelectAll) {
        SelectAllLines();
    }
}

void TCVR30Conv::SelectAllLines() {
    ListView_SetItemState(Memo1, -1, LVIS_SELECTED, LVIS_SELECTED);
}

void TCVR30Conv::CopySelectedLines() {
    const LogModel& log = commands_.Log();
    std::string text;
    if (static_cast<std::size_t>(ListView_GetSelectedCount(Memo1)) == log.LineCount()) {
        text = log.Text({0, log.LineCount()}, "\r\n");  // all of it, without asking row by row
    } else {
        for (int i = ListView_GetNextItem(Memo1, -1, LVNI_SELECTED); i >= 0;
             i = ListView_GetNextItem(Memo1, i, LVNI_SELECTED)) {
            text += log.Text({static_cast<std::size_t>(i), 1}, "\r\n");
        }
    }
    if (!text.empty()) {
        CopyToClipboard(CVR30Conv_, win32::Widen(text));
    }
}

void TCVR30Conv::MeasureLongestLine() {
    const LogModel& log = commands_.Log();
    if (log.LongestLine() != measuredLine_ || lineWidth_ == 0) {
        measuredLine_ = log.LongestLine();
        const std::wstring longest = win32::Widen(std::string(log.Line(measuredLine_)));
        // With room for the row's margins and for a line of wider characters than this one.
        const int measured = ListView_GetStringWidth(Memo1, longest.c_str());
        lineWidth_ = measured + measured / 8 + Scaled(12, dpi_);
    }
    // At least as wide as the list, less its vertical scroll bar, which comes with more lines
    // than it shows: a row's selection then spans the list without a scroll bar across.
    RECT list;
    ::GetClientRect(Memo1, &list);
    int inside = list.right - list.left;
    if ((::GetWindowLongW(Memo1, GWL_STYLE) & WS_VSCROLL) == 0) {
        inside -= ::GetSystemMetrics(SM_CXVSCROLL);
    }
    const int width = std::max(lineWidth_, inside);
    if (width != columnWidth_) {
        columnWidth_ = width;
        ListView_SetColumnWidth(Memo1, 0, width);
    }
}

void TCVR30Conv::LogLinesAdded(std::size_t lineCount) {
    const int before = ListView_GetItemCount(Memo1);
    // Where the list showed its last line, it follows the new ones down.
    const bool atEnd = ListView_GetTopIndex(Memo1) + ListView_GetCountPerPage(Memo1) >= before;
    ListView_SetItemCountEx(Memo1, static_cast<int>(lineCount),
                            LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    MeasureLongestLine();
    if (atEnd && lineCount > 0) {
        ListView_EnsureVisible(Memo1, static_cast<int>(lineCount - 1), FALSE);
    }
}

void TCVR30Conv::SelectLogLines(std::size_t first, std::size_t count) {
    // The lines where they can be seen.
    TabCtrl_SetCurSel(LogTabs, 0);
    ShowTab(0);
    ::SetFocus(Memo1);
    ListView_SetItemState(Memo1, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const std::size_t end = std::min(first + count, commands_.Log().LineCount());
    for (std::size_t i = first; i < end; ++i) {
        ListView_SetItemState(Memo1, static_cast<int>(i), LVIS_SELECTED, LVIS_SELECTED);
    }
    if (first < end) {
        ListView_SetItemState(Memo1, static_cast<int>(first), LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(Memo1, static_cast<int>(first));
        ListView_EnsureVisible(Memo1, static_cast<int>(end - 1), FALSE);
        ListView_EnsureVisible(Memo1, static_cast<int>(first), FALSE);
    }
}

void TCVR30Conv::SetProgressRange(int max) {
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, max);
}

void TCVR30Conv::SetProgressPosition(int position) {
    ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TCVR30Conv::ShowBusy(bool busy) {
    busy_ = busy;
    POINT mouse;
    RECT window;
    if (::GetCursorPos(&mouse) && ::GetWindowRect(CVR30Conv_, &window) &&
        ::PtInRect(&window, mouse)) {
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(busy ? 32650 : 32512)));
    }
}

void TCVR30Conv::HandlePendingEvents() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program is told to end: the run stops, and the window's end posts it again.
            commands_.RequestClose();
            return;
        }
        if (TranslateShortcut(message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void TCVR30Conv::CloseWindow() {
    ::DestroyWindow(CVR30Conv_);
}

// ---- The findings' table, in a tab beside the log.

void TCVR30Conv::CreateTabs() {
    // Below the controls of its pages, which it never draws over.
    LogTabs = NewControl(InfoStatGroupBox, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | WS_TABSTOP);
    WPARAM at = 0;
    for (const wchar_t* title : {L"Log", L"Findings"}) {
        TCITEMW tab = {};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(title);
        // The wide messages by name: the macros send the narrow ones in this build.
        ::SendMessageW(LogTabs, TCM_INSERTITEMW, at++, reinterpret_cast<LPARAM>(&tab));
    }
    ::SetWindowLongW(Memo1, GWL_STYLE, ::GetWindowLongW(Memo1, GWL_STYLE) | WS_CLIPSIBLINGS);

    FindingsFilter = NewControl(InfoStatGroupBox, WC_COMBOBOXW, L"",
                                CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS);
    SaveReportButton = NewControl(InfoStatGroupBox, L"BUTTON", L"Save &report...",
                                  BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS);
    // Owner data: the view holds no rows of its own and asks for the cells in view.
    FindingsView = NewControl(InfoStatGroupBox, WC_LISTVIEWW, L"",
                              LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                  WS_TABSTOP | WS_CLIPSIBLINGS,
                              WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(FindingsView, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t column = 0; column < FindingsTable::ColumnCount; ++column) {
        const std::wstring title = win32::Widen(
            std::string(FindingsTable::Title(static_cast<FindingsTable::Column>(column))));
        LVCOLUMNW item = {};
        item.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        item.pszText = const_cast<wchar_t*>(title.c_str());
        item.cx = FindingsTable::StartWidth(static_cast<FindingsTable::Column>(column));
        item.iSubItem = static_cast<int>(column);
        ::SendMessageW(FindingsView, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&item));
    }
    // Above the tab control, in the order of creation below the log, which stays the first
    // child of the group box.
    HWND after = Memo1;
    for (HWND control : {FindingsFilter, SaveReportButton, FindingsView}) {
        ::SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control;
    }
    ::SetWindowPos(LogTabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowTab(0);
    FindingsChanged();
}

void TCVR30Conv::PlaceTabs(UINT layoutDpi) {
    Place(LogTabs, MemoPlace, layoutDpi);
    // The page: the tab control's client area less its tabs, in the group box's pixels.
    RECT page;
    ::GetClientRect(LogTabs, &page);
    TabCtrl_AdjustRect(LogTabs, FALSE, &page);
    const int left = Scaled(MemoPlace.left, layoutDpi) + page.left;
    const int top = Scaled(MemoPlace.top, layoutDpi) + page.top;
    const int width = page.right - page.left;
    const int height = page.bottom - page.top;
    ::SetWindowPos(Memo1, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    const int margin = Scaled(TabMargin, layoutDpi);
    const int buttonHeight = Scaled(ButtonHeight, layoutDpi);
    const int buttonWidth = Scaled(ButtonWidth, layoutDpi);
    ::SetWindowPos(FindingsFilter, nullptr, left + margin, top + margin,
                   Scaled(FilterWidth, layoutDpi), Scaled(FilterListHeight, layoutDpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(SaveReportButton, nullptr, left + width - margin - buttonWidth, top + margin,
                   buttonWidth, buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    const int viewTop = top + 2 * margin + buttonHeight;
    ::SetWindowPos(FindingsView, nullptr, left + margin, viewTop, width - 2 * margin,
                   top + height - margin - viewTop, SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t column = 0; column < FindingsTable::ColumnCount; ++column) {
        ListView_SetColumnWidth(
            FindingsView, static_cast<int>(column),
            Scaled(FindingsTable::StartWidth(static_cast<FindingsTable::Column>(column)),
                   layoutDpi));
    }
}

void TCVR30Conv::ShowTab(int tab) {
    ::ShowWindow(Memo1, tab == 0 ? SW_SHOW : SW_HIDE);
    for (HWND control : {FindingsFilter, SaveReportButton, FindingsView}) {
        ::ShowWindow(control, tab == 1 ? SW_SHOW : SW_HIDE);
    }
}

bool TCVR30Conv::HandleTabsNotify(const NMHDR& notice, LRESULT& result) {
    if (notice.hwndFrom == LogTabs && notice.code == TCN_SELCHANGE) {
        ShowTab(TabCtrl_GetCurSel(LogTabs));
        return true;
    }
    if (notice.hwndFrom != FindingsView) {
        return false;
    }
    switch (notice.code) {
        case LVN_GETDISPINFOW: {
            // The text of a cell in view.
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&notice))->item;
            const FindingsTable& table = commands_.Table();
            if (AsksForText(item, table.RowCount())) {
                GiveText(item, win32::Widen(
                                   table.Cell(static_cast<std::size_t>(item.iItem),
                                              static_cast<FindingsTable::Column>(item.iSubItem))));
            }
            result = 0;
            return true;
        }
        case LVN_ITEMACTIVATE: {
            // A double click or Enter on a finding shows its entry's lines in the log.
            const int row = reinterpret_cast<const NMITEMACTIVATE*>(&notice)->iItem;
            if (row >= 0) {
                commands_.ChooseFinding(static_cast<std::size_t>(row));
            }
            result = 0;
            return true;
        }
        case LVN_COLUMNCLICK: {
            commands_.SortFindingsByTitle(static_cast<FindingsTable::Column>(
                reinterpret_cast<const NMLISTVIEW*>(&notice)->iSubItem));
            result = 0;
            return true;
        }
        default:
            return false;
    }
}

bool TCVR30Conv::HandleTabsCommand(WPARAM wParam, HWND control) {
    if (control == FindingsFilter && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT choice = ::SendMessageW(FindingsFilter, CB_GETCURSEL, 0, 0);
        if (choice >= 0) {
            commands_.FilterFindings(static_cast<std::size_t>(choice));
        }
        return true;
    }
    if (control == SaveReportButton && HIWORD(wParam) == BN_CLICKED) {
        SaveReport1Click();
        return true;
    }
    return false;
}

void TCVR30Conv::FindingsChanged() {
    const FindingsTable& table = commands_.Table();
    ListView_SetItemState(FindingsView, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(FindingsView, static_cast<int>(table.RowCount()), 0);
    ::InvalidateRect(FindingsView, nullptr, FALSE);
    // The sort's arrow on its column's title.
    const HWND titles = ListView_GetHeader(FindingsView);
    for (std::size_t column = 0; column < FindingsTable::ColumnCount; ++column) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        ::SendMessageW(titles, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (static_cast<std::size_t>(table.SortColumn()) == column) {
            item.fmt |= table.SortAscending() ? HDF_SORTUP : HDF_SORTDOWN;
        }
        ::SendMessageW(titles, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
    }
    ::SendMessageW(FindingsFilter, CB_RESETCONTENT, 0, 0);
    for (const std::string& choice : table.FilterChoices()) {
        ::SendMessageW(FindingsFilter, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(win32::Widen(choice).c_str()));
    }
    if (table.FilterChoices().empty()) {
        ::SendMessageW(FindingsFilter, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(win32::Widen(FindingsTable::NoRunChoice).c_str()));
    }
    ::SendMessageW(FindingsFilter, CB_SETCURSEL, table.Filter(), 0);
    std::wstring title = win32::Widen(table.TabTitle());
    TCITEMW tab = {};
    tab.mask = TCIF_TEXT;
    tab.pszText = title.data();
    ::SendMessageW(LogTabs, TCM_SETITEMW, 1, reinterpret_cast<LPARAM>(&tab));
}

void TCVR30Conv::ShowFindingsTable() {
    TabCtrl_SetCurSel(LogTabs, 1);
    ShowTab(1);
    ::SetFocus(FindingsView);
}

}  // namespace cvr30
