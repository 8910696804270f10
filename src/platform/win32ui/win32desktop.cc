#include "platform/win32ui/win32desktop.h"

#include "platform/win32.h"
// after windows.h, which they need
#include <commctrl.h>  // SetWindowSubclass
#include <commdlg.h>
#include <dlgs.h>  // the open dialog's controls
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/win32text.h"
#include "platform/win32ui/screen.h"

namespace cvr30 {

namespace {

// The input box, laid out in dialog units on the system's dialog font.
constexpr int InputBoxWidth = 220;
constexpr int InputBoxHeight = 62;
constexpr WORD PromptId = 100;
constexpr WORD EditId = 101;
constexpr int MaxInputLength = 255;

/// A dialog template in memory (DLGTEMPLATE and its DLGITEMTEMPLATEs), built item by item.
class DialogTemplate {
public:
    DialogTemplate(DWORD style, short width, short height) {
        words_.reserve(256);  // room for a few items without a move
        Align(4);
        Dwords(style, 0);
        count_ = words_.size();
        Words({0, 0, 0, static_cast<WORD>(width), static_cast<WORD>(height)});
        Words({0, 0});  // no menu, the standard dialog class
        Text(L"");      // the caption is set when the dialog opens
        Words({8});     // DS_SETFONT: 8 points of the system's dialog font
        Text(L"MS Shell Dlg");
    }

    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
              const wchar_t* text) {
        Align(2);  // DWORD alignment, in words
        Dwords(style | WS_CHILD | WS_VISIBLE, 0);
        Words({static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx),
               static_cast<WORD>(cy), id, 0xFFFF, atom});
        Text(text);
        Words({0});  // no creation data
        ++words_[count_];
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Align(std::size_t words) {
        while (words_.size() % words != 0) {
            words_.push_back(0);
        }
    }
    void Words(std::initializer_list<WORD> words) { words_.insert(words_.end(), words); }
    void Dwords(DWORD a, DWORD b) { Words({LOWORD(a), HIWORD(a), LOWORD(b), HIWORD(b)}); }
    void Text(const wchar_t* text) {
        for (; *text != L'\0'; ++text) {
            words_.push_back(static_cast<WORD>(*text));
        }
        words_.push_back(0);
    }

    std::vector<WORD> words_;  // a vector of WORDs keeps the template WORD-aligned
    std::size_t count_ = 0;    // where the number of items is (cdit, after the two DWORDs)
};

// The message boxes. The system's MessageBox wraps its text at a width of its own choosing
// (wine's at some 365 pixels, mid-sentence) and grows past the screen with a long text. These
// are built as the system's are (the icon with its sound, the text, one OK button that Enter,
// Escape and the close box answer), but they wrap the text at word boundaries at half the width
// of the work area of their monitor, and are never larger than the work area: a text that
// would make the box taller scrolls in a read-only field. Their layout, in pixels at 96 DPI:
constexpr int BoxMargin = 12;
constexpr int BoxIconGap = 12;    // between the icon and the text
constexpr int BoxButtonGap = 14;  // between the text and the button
constexpr int BoxButtonWidth = 75;
constexpr int BoxButtonHeight = 23;
constexpr int BoxCaptionRoom = 80;  // beside the caption: the title bar's close box and margins
// The ids of the system's message box for its text and its icon, by which they are found.
constexpr WORD BoxTextId = 0xFFFF;
constexpr WORD BoxIconId = 0x14;

constexpr int BoxButtonSpace = 6;  // between the buttons of a question

struct BoxState {
    std::wstring caption;
    std::wstring text;
    const wchar_t* icon;  ///< the system's icon (IDI_...), or none
    HFONT font = nullptr;
    bool question = false;  ///< the buttons Yes and No (IDYES, IDNO) instead of OK
};

/// A font of the system's NONCLIENTMETRICS at dpi: its message font, or its caption font.
HFONT SystemFont(UINT dpi, bool caption) {
    using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    static const auto forDpi = reinterpret_cast<ParametersForDpi>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (forDpi == nullptr || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    }
    return ::CreateFontIndirectW(caption ? &metrics.lfCaptionFont : &metrics.lfMessageFont);
}

/// The size of text drawn with font, wrapped at width (none for 0) as a static control of the
/// style SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL wraps it.
SIZE TextExtent(HWND window, HFONT font, const std::wstring& text, int width) {
    const HDC dc = ::GetDC(window);
    const HGDIOBJ before = ::SelectObject(dc, font);
    RECT extent = {0, 0, width, 0};
    const UINT wrap = width > 0 ? DT_WORDBREAK | DT_EDITCONTROL : 0;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX | wrap);
    ::SelectObject(dc, before);
    ::ReleaseDC(window, dc);
    return {extent.right - extent.left, extent.bottom - extent.top};
}

HWND NewBoxControl(HWND box, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                   WORD id, HFONT font, const RECT& place) {
    const HWND control = ::CreateWindowExW(
        0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, box,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

/// Lays the box out for its monitor and its DPI, makes its controls and centres it on the work
/// area.
void LayOutBox(HWND box, BoxState& state) {
    ::SetWindowTextW(box, state.caption.c_str());
    const UINT dpi = DpiOf(box);
    const HWND owner = ::GetWindow(box, GW_OWNER);
    const RECT free = WorkAreaOf(owner != nullptr ? owner : box);
    const int freeWidth = free.right - free.left;
    const int freeHeight = free.bottom - free.top;
    state.font = SystemFont(dpi, false);
    const int margin = Scaled(BoxMargin, dpi);
    const int icon = state.icon != nullptr ? SystemMetric(SM_CXICON, dpi) : 0;
    const int beforeText = margin + (icon > 0 ? icon + Scaled(BoxIconGap, dpi) : 0);
    const int buttonWidth = Scaled(BoxButtonWidth, dpi);
    const int buttonHeight = Scaled(BoxButtonHeight, dpi);
    const int buttonSpace = Scaled(BoxButtonSpace, dpi);
    const int buttonsWidth = state.question ? 2 * buttonWidth + buttonSpace : buttonWidth;
    const RECT frame = FrameFor(0, 0, static_cast<DWORD>(::GetWindowLongW(box, GWL_STYLE)),
                                static_cast<DWORD>(::GetWindowLongW(box, GWL_EXSTYLE)), false, dpi);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;

    // The text as wide as its longest line needs, up to half the work area's width; the box
    // wider where its caption or its button needs it, and never wider than the work area.
    const HFONT captionFont = SystemFont(dpi, true);
    const int captionWidth =
        TextExtent(box, captionFont, state.caption, 0).cx + Scaled(BoxCaptionRoom, dpi);
    ::DeleteObject(captionFont);
    const int around = frameWidth + beforeText + margin;
    const int longest =
        std::min(static_cast<int>(TextExtent(box, state.font, state.text, 0).cx), freeWidth / 2);
    const int width = std::min(freeWidth, std::max({around + longest, captionWidth,
                                                    frameWidth + 2 * margin + buttonsWidth}));
    const int textWidth = std::max(1, width - around);
    const int belowText = Scaled(BoxButtonGap, dpi) + buttonHeight + margin;
    int textHeight = TextExtent(box, state.font, state.text, textWidth).cy;
    const bool scrolls = frameHeight + margin + std::max(textHeight, icon) + belowText > freeHeight;
    if (scrolls) {
        textHeight = freeHeight - frameHeight - margin - belowText;
    }
    const int clientHeight = margin + std::max(textHeight, icon) + belowText;

    if (icon > 0) {
        const HWND picture =
            NewBoxControl(box, L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, BoxIconId, state.font,
                          {margin, margin, margin + icon, margin + icon});
        ::SendMessageW(picture, STM_SETICON,
                       reinterpret_cast<WPARAM>(
                           ::LoadImageW(nullptr, state.icon, IMAGE_ICON, icon, icon, LR_SHARED)),
                       0);
    }
    const RECT textPlace = {beforeText, margin, beforeText + textWidth, margin + textHeight};
    HWND text = nullptr;
    if (scrolls) {
        text = NewBoxControl(box, L"EDIT", state.text,
                             ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, BoxTextId,
                             state.font, textPlace);
        ::SendMessageW(text, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    } else {
        NewBoxControl(box, L"STATIC", state.text, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, BoxTextId,
                      state.font, textPlace);
    }
    const int buttonTop = clientHeight - margin - buttonHeight;
    const int buttonLeft = (width - frameWidth - buttonsWidth) / 2;
    const HWND ok =
        NewBoxControl(box, L"BUTTON", state.question ? L"&Yes" : L"OK",
                      BS_DEFPUSHBUTTON | WS_TABSTOP, state.question ? IDYES : IDOK, state.font,
                      {buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight});
    if (state.question) {
        const int noLeft = buttonLeft + buttonWidth + buttonSpace;
        NewBoxControl(box, L"BUTTON", L"&No", BS_PUSHBUTTON | WS_TABSTOP, IDNO, state.font,
                      {noLeft, buttonTop, noLeft + buttonWidth, buttonTop + buttonHeight});
        ::SendMessageW(box, DM_SETDEFID, IDYES, 0);
    }
    const int height = clientHeight + frameHeight;
    ::SetWindowPos(box, nullptr, free.left + (freeWidth - width) / 2,
                   free.top + (freeHeight - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // A text that scrolls takes the keys that scroll it; Enter still answers OK.
    ::SetFocus(scrolls ? text : ok);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ::SetWindowLongPtrW(box, DWLP_USER, lParam);
            LayOutBox(box, *reinterpret_cast<BoxState*>(lParam));
            ::SetForegroundWindow(box);
            return FALSE;  // the focus is set
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDYES:
                case IDNO:
                    ::EndDialog(box, LOWORD(wParam));
                    return TRUE;
                case IDCANCEL: {  // Escape, the close box: OK, or No for a question
                    const auto* state =
                        reinterpret_cast<const BoxState*>(::GetWindowLongPtrW(box, DWLP_USER));
                    ::EndDialog(box, state != nullptr && state->question ? IDNO : IDOK);
                    return TRUE;
                }
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

BOOL CALLBACK DisableWindow(HWND window, LPARAM disabled) {
    if (::IsWindowEnabled(window)) {
        ::EnableWindow(window, FALSE);
        reinterpret_cast<std::vector<HWND>*>(disabled)->push_back(window);
    }
    return TRUE;
}

/// A box with the icon and the sound of MessageBox's icon flag (MB_ICONINFORMATION,
/// MB_ICONWARNING or MB_ICONERROR; 0 for none). question: the buttons Yes and No; returns
/// the button's id (IDOK, IDYES or IDNO).
INT_PTR ShowBox(HWND owner, const std::string& text, const std::wstring& caption, UINT icon,
                bool question = false) {
    // Without an owner (at start-up) the box still takes every window of the program, as a
    // task-modal box does; with one, the owner's.
    std::vector<HWND> disabled;
    if (owner == nullptr) {
        ::EnumThreadWindows(::GetCurrentThreadId(), DisableWindow,
                            reinterpret_cast<LPARAM>(&disabled));
    }
    const WORD picture = icon == MB_ICONINFORMATION ? 32516  // IDI_INFORMATION
                         : icon == MB_ICONWARNING   ? 32515  // IDI_WARNING
                         : icon == MB_ICONERROR     ? 32513  // IDI_ERROR
                                                    : 0;
    BoxState state{caption, BoxText(text), picture != 0 ? MAKEINTRESOURCEW(picture) : nullptr,
                   nullptr, question};
    DialogTemplate layout(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0);
    ::MessageBeep(icon != 0 ? icon : MB_OK);
    const INT_PTR answer =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), layout.Get(), owner, BoxProc,
                                  reinterpret_cast<LPARAM>(&state));
    if (state.font != nullptr) {
        ::DeleteObject(state.font);
    }
    for (HWND window : disabled) {
        ::EnableWindow(window, TRUE);
    }
    return answer;
}

struct InputBoxState {
    std::wstring caption;
    std::wstring prompt;
    std::wstring text;
};

INT_PTR CALLBACK InputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* state = reinterpret_cast<InputBoxState*>(lParam);
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            ::SetWindowTextW(dialog, state->caption.c_str());
            ::SetDlgItemTextW(dialog, PromptId, state->prompt.c_str());
            const HWND edit = ::GetDlgItem(dialog, EditId);
            ::SendMessageW(edit, EM_SETLIMITTEXT, MaxInputLength, 0);
            ::SetWindowTextW(edit, state->text.c_str());
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            ::SetFocus(edit);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                auto* state =
                    reinterpret_cast<InputBoxState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
                const HWND edit = ::GetDlgItem(dialog, EditId);
                std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1,
                                  L'\0');
                text.resize(static_cast<std::size_t>(
                    ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
                state->text = std::move(text);
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {  // also the close box and Escape
                ::EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

/// Where the open dialog stands: centred from left to right on the monitor of its owner, with
/// a third of the free height above it.
void PlaceOpenDialog(HWND dialog, HWND owner) {
    RECT frame;
    if (!::GetWindowRect(dialog, &frame)) {
        return;
    }
    const RECT free = WorkAreaOf(owner != nullptr ? owner : dialog);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(dialog, nullptr, free.left + (free.right - free.left - width) / 2,
                   free.top + (free.bottom - free.top - height) / 3, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct OpenDialogState {
    HWND owner;
    std::wstring shownName;
};

/// A path's last part, after its folder.
std::wstring WithoutFolder(const std::wstring& path) {
    const std::size_t folderEnd = path.find_last_of(L"\\/:");
    return path.substr(folderEnd == std::wstring::npos ? 0 : folderEnd + 1);
}

/// The open dialog's name box: a combo box, or an edit field in dialogs of an older layout.
HWND NameBox(HWND dialog) {
    const HWND combo = ::GetDlgItem(dialog, cmb13);
    return combo != nullptr ? combo : ::GetDlgItem(dialog, edt1);
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

/// Selects the name box's whole text, as the dialog leaves it once it has narrowed its list, so
/// that a name typed next takes its place.
void SelectName(HWND dialog, HWND nameBox) {
    if (nameBox == ::GetDlgItem(dialog, edt1)) {
        ::SendMessageW(nameBox, EM_SETSEL, 0, -1);
        return;
    }
    // A ComboBoxEx names its edit field; a plain combo box selects in its own.
    if (const auto edit =
            reinterpret_cast<HWND>(::SendMessageW(nameBox, CBEM_GETEDITCONTROL, 0, 0))) {
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
    } else {
        ::SendMessageW(nameBox, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
}

/// The open dialog's own window, between the user and the dialog: a name with wildcards that
/// the user confirms is given to the dialog as OpenDialogPattern has it, so that the list it
/// narrows to holds every name that the pattern stands for on Windows, and the name box then
/// shows the name as typed again.
LRESULT CALLBACK OpenDialogFrame(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(dialog, OpenDialogFrame, id);
    }
    const HWND nameBox = NameBox(dialog);
    if (message != WM_COMMAND || LOWORD(wParam) != IDOK || nameBox == nullptr) {
        return ::DefSubclassProc(dialog, message, wParam, lParam);
    }
    const std::wstring typed = TextOf(nameBox);
    const std::wstring pattern = OpenDialogPattern(typed);
    if (pattern == typed) {
        return ::DefSubclassProc(dialog, message, wParam, lParam);
    }
    ::SetWindowTextW(nameBox, pattern.c_str());
    const LRESULT result = ::DefSubclassProc(dialog, message, wParam, lParam);
    if (::IsWindow(nameBox)) {
        // The dialog keeps the pattern in the name box, or empties it where it went to the
        // typed name's folder: then the name box shows the typed name's last part.
        const std::wstring after = TextOf(nameBox);
        if (after == pattern || after.empty()) {
            const std::wstring shown = after.empty() ? WithoutFolder(typed) : typed;
            ::SetWindowTextW(nameBox, shown.c_str());
            SelectName(dialog, nameBox);
        }
    }
    return result;
}

UINT_PTR CALLBACK OpenDialogHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(
            child, DWLP_USER,
            static_cast<LONG_PTR>(reinterpret_cast<OPENFILENAMEW*>(lParam)->lCustData));
        return 0;
    }
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == CDN_INITDONE) {
        const auto* state =
            reinterpret_cast<OpenDialogState*>(::GetWindowLongPtrW(child, DWLP_USER));
        const HWND dialog = ::GetParent(child);
        PlaceOpenDialog(dialog, state->owner);
        ::SetWindowSubclass(dialog, OpenDialogFrame, 0, 0);
        // The name box shows the whole path chosen last, not only its file name.
        ::SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13,
                       reinterpret_cast<LPARAM>(state->shownName.c_str()));
        ::SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1,
                       reinterpret_cast<LPARAM>(state->shownName.c_str()));
    }
    return 0;
}

/// The buffer of a file dialog's name, with room for the longest path the system takes; it
/// starts with shown, the name that the dialog's name box shows.
std::vector<wchar_t> DialogNameBuffer(const std::wstring& shown) {
    std::vector<wchar_t> name(32768, L'\0');
    std::copy_n(shown.begin(), std::min(shown.size(), name.size() - 1), name.begin());
    return name;
}

}  // namespace

std::wstring OpenDialogPattern(const std::wstring& typed) {
    const std::wstring last = WithoutFolder(typed);
    const bool wildcards = last.find_first_of(L"*?") != std::wstring::npos;
    // A name in quotes or a list of patterns already is the user's own.
    if (!wildcards || last.size() <= 2 || last.compare(last.size() - 2, 2, L".*") != 0 ||
        typed.find_first_of(L"\";") != std::wstring::npos) {
        return typed;
    }
    return typed + L";" + last.substr(0, last.size() - 2);
}

std::wstring BoxText(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            lines += text[i];
        }
    }
    return win32::Widen(lines);
}

Win32Desktop::Win32Desktop(std::string applicationTitle)
    : applicationTitle_(std::move(applicationTitle)) {}

void Win32Desktop::ShowInformation(const std::string& text) {
    ShowBox(mainWindow_, text, L"Information", MB_ICONINFORMATION);
}

void Win32Desktop::ShowWarning(const std::string& text) {
    ShowBox(mainWindow_, text, L"Warning", MB_ICONWARNING);
}

void Win32Desktop::ShowMessage(const std::string& text) {
    ShowBox(mainWindow_, text, win32::Widen(applicationTitle_), 0);
}

void Win32Desktop::ShowApplicationError(const std::string& text) {
    ShowBox(mainWindow_, text, win32::Widen(applicationTitle_), MB_ICONERROR);
}

std::string Win32Desktop::InputBox(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultText) {
    DialogTemplate layout(
        DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, InputBoxWidth,
        InputBoxHeight);
    constexpr WORD Static = 0x0082, Edit = 0x0081, Button = 0x0080;
    layout.Item(SS_LEFT | SS_NOPREFIX, 7, 7, InputBoxWidth - 14, 8, PromptId, Static, L"");
    layout.Item(ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 19, InputBoxWidth - 14, 12,
                EditId, Edit, L"");
    layout.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, InputBoxWidth - 115, InputBoxHeight - 21, 50, 14,
                IDOK, Button, L"OK");
    layout.Item(BS_PUSHBUTTON | WS_TABSTOP, InputBoxWidth - 57, InputBoxHeight - 21, 50, 14,
                IDCANCEL, Button, L"Cancel");
    InputBoxState state{win32::Widen(caption), BoxText(prompt), win32::Widen(defaultText)};
    const INT_PTR answer =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), layout.Get(), mainWindow_,
                                  InputBoxProc, reinterpret_cast<LPARAM>(&state));
    return answer == IDOK ? win32::Narrow(state.text) : defaultText;
}

std::optional<std::string> Win32Desktop::RunOpenDialog(const std::string& fileName,
                                                       const std::string& folder) {
    OpenDialogState state{mainWindow_, win32::Widen(fileName)};
    // Used by the dialog only while the name box's text names no folder.
    const std::wstring initialFolder = win32::Widen(folder);
    std::vector<wchar_t> name = DialogNameBuffer(state.shownName);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow_;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    // No OFN_NOCHANGEDIR: a confirmed choice moves the current directory, and no
    // OFN_FILEMUSTEXIST: a typed name of a file that does not exist is taken.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_ENABLEHOOK;
    dialog.lpfnHook = OpenDialogHook;
    dialog.lCustData = reinterpret_cast<LPARAM>(&state);
    // Browsing moves the current directory; a dialog that is cancelled leaves it as it was.
    const std::string before = cvr30::CurrentDirectory();
    if (!::GetOpenFileNameW(&dialog)) {
        cvr30::SetCurrentDirectory(before);
        return std::nullopt;  // Cancel, closed, or no dialog could be shown
    }
    return win32::Narrow(name.data());
}

int Win32Desktop::OsMajorVersion() {
    // GetVersionEx reports what the program's manifest declares, not what the system is.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto call = ntdll == nullptr
                          ? nullptr
                          : reinterpret_cast<RtlGetVersionCall>(
                                reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (call == nullptr || call(&version) != 0) {
        return 0;
    }
    return static_cast<int>(version.dwMajorVersion);
}

bool Win32Desktop::TftpClientInstalled() {
    return ProgramInstalled("tftp.exe");
}

std::string Win32Desktop::CurrentDirectory() {
    return cvr30::CurrentDirectory();
}

bool Win32Desktop::SetCurrentDirectory(const std::string& dir) {
    return cvr30::SetCurrentDirectory(dir);
}

bool Win32Desktop::OpenFolder(const std::string& folder) {
    const std::wstring path = win32::Widen(folder);
    for (const wchar_t* verb : {L"explore", L"open"}) {
        // Above 32: started.
        if (reinterpret_cast<INT_PTR>(::ShellExecuteW(mainWindow_, verb, path.c_str(), nullptr,
                                                      nullptr, SW_SHOWNORMAL)) > 32) {
            return true;
        }
    }
    return false;
}

std::string Win32Desktop::LoadOpenDialogFolder() {
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsKey, OpenDialogFolderValue, RRF_RT_REG_SZ,
                       nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return "";
    }
    std::wstring folder(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, SettingsKey, OpenDialogFolderValue, RRF_RT_REG_SZ,
                       nullptr, folder.data(), &bytes) != ERROR_SUCCESS) {
        return "";
    }
    folder.resize(wcsnlen(folder.c_str(), folder.size()));
    return win32::Narrow(folder);
}

void Win32Desktop::SaveOpenDialogFolder(const std::string& folder) {
    const std::wstring value = win32::Widen(folder);
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;  // the folder is not kept: the next start's dialog starts where Windows says
    }
    ::RegSetValueExW(key, OpenDialogFolderValue, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

// ---- The findings' table and its report.

bool Win32Desktop::AskWarning(const std::string& text) {
    return ShowBox(mainWindow_, text, L"Warning", MB_ICONWARNING, true) == IDYES;
}

std::optional<std::string> Win32Desktop::RunSaveDialog(const std::string& folder,
                                                       const std::string& fileName) {
    const std::wstring start = win32::Widen(folder);
    std::vector<wchar_t> name = DialogNameBuffer(win32::Widen(fileName));
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow_;
    dialog.lpstrFilter = L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = start.c_str();
    dialog.lpstrTitle = L"Save report";
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT |
                   OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!::GetSaveFileNameW(&dialog)) {
        return std::nullopt;  // Cancel, closed, or no dialog could be shown
    }
    return win32::Narrow(name.data());
}

}  // namespace cvr30
