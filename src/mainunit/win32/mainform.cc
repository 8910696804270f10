#include "mainunit/win32/mainform.h"

// after windows.h, which they need
#include <commctrl.h>
#include <richedit.h>

#include <shellapi.h>

#include <algorithm>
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

TCVR30Conv::TCVR30Conv(Desktop& desktop) : commands_(desktop, *this, systemClient_) {
    ::LoadLibraryW(L"msftedit.dll");  // the RichEdit control of Memo1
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
    ::SetWindowTextW(Memo1, L"Data\r\n");  // once it has its size, so that it shows from the top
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
    // No scroll bars, so lines wrap at the log's width; the user can type into it; no limit.
    Memo1 = NewControl(InfoStatGroupBox, MSFTEDIT_CLASS, L"",
                       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL | WS_TABSTOP,
                       WS_EX_CLIENTEDGE);
    ::SendMessageW(Memo1, EM_SETTEXTMODE, TM_PLAINTEXT | TM_SINGLELEVELUNDO, 0);
    ::SendMessageW(Memo1, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    ::SendMessageW(Memo1, EM_SETUNDOLIMIT, 0, 0);  // the log only grows; an undo copy would too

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
    for (HWND control : {InfoStatGroupBox, Memo1, Label1, ProgressBar1}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
    font_ = font;

    Place(InfoStatGroupBox, GroupBoxPlace, layoutDpi);
    Place(Memo1, MemoPlace, layoutDpi);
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
    ::SetFocus(Memo1);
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
                    default:
                        break;
                }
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
            ::SetFocus(Memo1);
            return 0;
        case WM_DROPFILES:
            FormDropFiles(reinterpret_cast<HDROP>(wParam));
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
    ::DestroyWindow(CVR30Conv_);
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

void TCVR30Conv::SetWindowCaption(const std::string& text) {
    ::SetWindowTextW(CVR30Conv_, win32::Widen(text).c_str());
}

void TCVR30Conv::SetGroupCaption(const std::string& text) {
    ::SetWindowTextW(InfoStatGroupBox, win32::Widen(text).c_str());
}

void TCVR30Conv::AppendLog(const std::string& text) {
    // One insertion for the whole text: the control lays out the new lines once, and draws
    // them when the thread next handles its messages (a run holds it until then). A carriage
    // return is the control's own paragraph end.
    std::wstring lines = win32::Widen(text);
    std::replace(lines.begin(), lines.end(), L'\n', L'\r');
    CHARRANGE end = {-1, -1};
    ::SendMessageW(Memo1, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    ::SendMessageW(Memo1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(lines.c_str()));
    ::SendMessageW(Memo1, EM_SCROLLCARET, 0, 0);
}

bool TCVR30Conv::LogEndsAtLineStart() const {
    GETTEXTLENGTHEX count = {GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto length = static_cast<LONG>(
        ::SendMessageW(Memo1, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
    if (length <= 0) {
        return true;
    }
    wchar_t last[2] = {};
    TEXTRANGEW range = {{length - 1, length}, last};
    ::SendMessageW(Memo1, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    return last[0] == L'\r' || last[0] == L'\n' || last[0] == L'\v';
}

void TCVR30Conv::SetProgressRange(int max) {
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, max);
}

void TCVR30Conv::SetProgressPosition(int position) {
    ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    // A run holds the thread: the bar draws itself now, not when the run has ended.
    ::UpdateWindow(ProgressBar1);
}

int TCVR30Conv::ProgressWidthPixels() const {
    RECT bar;
    ::GetClientRect(ProgressBar1, &bar);
    return bar.right - bar.left;
}

}  // namespace cvr30
