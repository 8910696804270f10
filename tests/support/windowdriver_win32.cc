/*
 * Finds windows by enumerating the desktop, then reads and drives them through sent and posted
 * messages, with polling loops in place of notifications. Questions go through SendMessageTimeoutW
 * where the window may belong to another process, so a hung program yields an empty or zero answer
 * instead of blocking the test. Clicks and commands are posted, so the caller goes on while a
 * modal box opens. Messages that carry pointers to list view or tab structures need memory in the
 * control's own process, which RemoteRoom lends to TextOfItem and DoubleClickRow. WhileModal joins
 * the parts: a helper thread answers the box that blocks the caller.
 */
#include "support/windowdriver_win32.h"

// after windows.h, which they need
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>  // DROPFILES

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32text.h"

namespace cvr30::test {

namespace {

// The upper bound for WaitForWindow, CloseBox and WaitUntil. They poll and return as soon as they
// succeed, so a long limit costs time only when a test is about to fail.
constexpr auto Patience = std::chrono::seconds(20);

// What Matches looks for and what it found, handed through the LPARAM of EnumWindows. The strings
// are borrowed from the caller and must outlive the enumeration.
struct Search {
    DWORD processId;
    const std::wstring* windowClass;
    const std::wstring* caption;
    HWND found = nullptr;
};

// The buffer starts zeroed, so a window that has gone in the meantime gives an empty name.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

// Class names are compared as the system does: "RICHEDIT50W" is "RichEdit50W".
bool SameClass(HWND window, const std::wstring& windowClass) {
    return ::lstrcmpiW(ClassOf(window).c_str(), windowClass.c_str()) == 0;
}

// EnumWindows calls this for each top-level window: TRUE goes on to the next, FALSE ends the
// enumeration at the first match.
BOOL CALLBACK Matches(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<Search*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // The owner stays 0 when the window has just been destroyed, and such a window is passed over.
    // The cheap checks come first, so that TextOf, which may wait for a slow program, is asked
    // only of windows of the right process and class.
    if (owner != search.processId || !::IsWindowVisible(window)) {
        return TRUE;
    }
    if ((!search.windowClass->empty() && !SameClass(window, *search.windowClass)) ||
        (!search.caption->empty() && TextOf(window) != *search.caption)) {
        return TRUE;
    }
    search.found = window;
    return FALSE;
}

}  // namespace

HWND FindVisibleWindow(DWORD processId, const std::wstring& windowClass,
                       const std::wstring& caption) {
    // EnumWindows returns before this function does, so the pointers to the parameters stay valid
    // throughout.
    Search search{processId == 0 ? ::GetCurrentProcessId() : processId, &windowClass, &caption};
    ::EnumWindows(Matches, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD processId, const std::wstring& windowClass, const std::wstring& caption) {
    // One Search serves all rounds: found stays nullptr until a round matches, and the first match
    // ends the wait.
    Search search{processId == 0 ? ::GetCurrentProcessId() : processId, &windowClass, &caption};
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
        ::EnumWindows(Matches, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    // WM_GETTEXTLENGTH and WM_GETTEXT are carried across processes by the system, so no RemoteRoom
    // is needed here. A null or hung window makes the call fail and gives an empty text.
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length)) {
        return {};
    }
    // The size given to WM_GETTEXT includes the terminating NUL, hence the one extra character:
    // for "Open" the length is 4 and the room 5.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_ABORTIFHUNG, 10000, &copied);
    // The length asked for first may be larger than the text, or the text may have changed since,
    // so the count actually copied decides.
    text.resize(copied);
    return text;
}

std::wstring BoxMessage(HWND box) {
    return TextOf(::GetDlgItem(box, 0xFFFF));
}

bool BoxHasIcon(HWND box) {
    // The icon's control: 0x14 on Windows, stc1 (0x440) in wine.
    for (const int id : {0x14, 0x440}) {
        // The control alone does not prove an icon: it must be visible and hold an image, which
        // STM_GETICON answers with a nonzero handle.
        const HWND icon = ::GetDlgItem(box, id);
        if (icon != nullptr && ::IsWindowVisible(icon) &&
            ::SendMessageW(icon, STM_GETICON, 0, 0) != 0) {
            return true;
        }
    }
    return false;
}

// Looks at direct children only; a control nested inside another child is not found.
HWND ChildOfClass(HWND window, const std::wstring& windowClass) {
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (SameClass(child, windowClass)) {
            return child;
        }
    }
    return nullptr;
}

// Copies the window's rectangle from the screen and not from the window itself, so whatever covers
// the window is counted too. It must be visible and in front for the count to mean anything.
int InkPixels(HWND window) {
    RECT place;
    if (!::GetWindowRect(window, &place)) {
        return 0;
    }
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so that row 0 in memory is the top row of the
    // window.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel takes 4 bytes and rows need no padding, which the index 4 * (y * width
    // + x) relies on.
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    const HDC copy = ::CreateCompatibleDC(screen);
    const HBITMAP picture = ::CreateDIBSection(copy, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ before = ::SelectObject(copy, picture);
    ::BitBlt(copy, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    int ink = 0;
    const auto* pixels = static_cast<const unsigned char*>(bits);
    // Inside the control's frame, which is dark on two sides.
    for (int y = 3; bits != nullptr && y < height - 3; ++y) {
        for (int x = 3; x < width - 3; ++x) {
            const unsigned char* p = pixels + 4 * static_cast<std::size_t>(y * width + x);
            // A pixel is ink when its three colour bytes average below 128: 100, 120 and 130 add
            // up to 350 and count, while 128 three times gives 384 and does not. The fourth byte
            // is no colour and is left out.
            ink += p[0] + p[1] + p[2] < 3 * 128;
        }
    }
    ::SelectObject(copy, before);
    ::DeleteObject(picture);
    ::DeleteDC(copy);
    ::ReleaseDC(nullptr, screen);
    return ink;
}

RECT WorkArea(HWND window) {
    MONITORINFO monitor = {};
    // GetMonitorInfoW checks this size, so it must be set before the call.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

// EXPECT checks do not end the test, so each edge that sticks out is reported, not just the first.
void ExpectWithin(const RECT& inner, const RECT& outer) {
    EXPECT_GE(inner.left, outer.left);
    EXPECT_GE(inner.top, outer.top);
    EXPECT_LE(inner.right, outer.right);
    EXPECT_LE(inner.bottom, outer.bottom);
}

namespace {

/// The height of a static control's text wrapped at the control's width, and its line height.
std::pair<int, int> WrappedHeight(HWND text) {
    RECT place;
    ::GetClientRect(text, &place);
    const HDC dc = ::GetDC(text);
    // A fresh device context has the system's default font; without the control's own, both the
    // wrapping and the line height would be measured wrongly.
    const HGDIOBJ before =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(dc, &metrics);
    const std::wstring shown = TextOf(text);
    // DT_CALCRECT draws nothing: it takes the width from this rectangle and writes the height
    // needed into its bottom. DT_NOPREFIX makes an ampersand count as a character with a width of
    // its own.
    RECT needed = {0, 0, place.right, 0};
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &needed,
                DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    ::SelectObject(dc, before);
    ::ReleaseDC(text, dc);
    return {needed.bottom, metrics.tmHeight};
}

// Asks a list view a question whose answer is a plain number, so no memory in its process is
// needed. The answer starts at 0, so a list that does not reply in ten seconds looks like an empty
// one.
int AskList(HWND list, UINT message, WPARAM wParam = 0) {
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(list, message, wParam, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    return static_cast<int>(answer);
}

}  // namespace

int TextLines(HWND text) {
    wchar_t name[32] = {};
    ::GetClassNameW(text, name, 32);
    if (::lstrcmpiW(name, L"Edit") == 0) {
        // An edit field knows its own line count; for other controls the text has to be measured.
        return static_cast<int>(::SendMessageW(text, EM_GETLINECOUNT, 0, 0));
    }
    const auto [height, line] = WrappedHeight(text);
    // The wrapped height is a multiple of the line height: 48 pixels at 16 a line make 3 lines.
    return line > 0 ? height / line : 0;
}

bool TextShowsWhole(HWND text) {
    RECT place;
    ::GetClientRect(text, &place);
    // A client rectangle starts at 0, 0, so its bottom is the height available.
    return WrappedHeight(text).first <= place.bottom;
}

int ListViewCount(HWND list) {
    return AskList(list, LVM_GETITEMCOUNT);
}

int ListViewSelectedCount(HWND list) {
    return AskList(list, LVM_GETSELECTEDCOUNT);
}

int ListViewTopRow(HWND list) {
    return AskList(list, LVM_GETTOPINDEX);
}

int ListViewRowsPerPage(HWND list) {
    return AskList(list, LVM_GETCOUNTPERPAGE);
}

void TypeKeys(HWND window, const std::vector<std::vector<WORD>>& chords) {
    ::SetForegroundWindow(window);
    // SendInput feeds the foreground window, whichever that is, so the keys must wait until the
    // switch has taken place.
    WaitUntil([&] { return ::GetForegroundWindow() == window; });
    for (const std::vector<WORD>& chord : chords) {
        std::vector<INPUT> inputs;
        for (const WORD key : chord) {
            INPUT down = {};
            down.type = INPUT_KEYBOARD;
            down.ki.wVk = key;
            inputs.push_back(down);
        }
        // Keys are released in reverse, as fingers do: the chord Ctrl, Shift, S goes down in that
        // order and comes up as S, Shift, Ctrl. The modifiers are thus still held while the last
        // key is struck.
        for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
            INPUT up = {};
            up.type = INPUT_KEYBOARD;
            up.ki.wVk = *key;
            up.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(up);
        }
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        // Each chord handled before the next: the window answers once it has taken it.
        DWORD_PTR ignored = 0;
        // A sent message can be answered ahead of input that is still queued, so the pause gives
        // the keys time to arrive before WM_NULL, which does nothing itself, is used to wait for
        // the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    }
}

std::wstring ClipboardText() {
    std::wstring text;
    // Only one window can have the clipboard open at a time; up to 50 tries of 20 ms wait about a
    // second for another to let go.
    for (int attempt = 0; attempt < 50 && !::OpenClipboard(nullptr); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // another holds it
    }
    // The handle stays the clipboard's property: the text is copied while it is locked, and the
    // handle is not freed.
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// The system carries the text of WM_SETTEXT across processes, so the local pointer will do, unlike
// in the list view messages below.
void SetText(HWND window, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                          SMTO_ABORTIFHUNG, 10000, &ignored);
}

namespace {

/// Room in the process of a control, where the control reads and writes what a message sent to
/// it points to (an item and its text, a rectangle); given back when the object goes. A test
/// fails when the process cannot be opened.
class RemoteRoom {
public:
    // Failing to open the process is reported here, so callers that find Opened() false need not
    // report it again. The room itself can still be missing in an opened process, which is why
    // At() is checked separately.
    RemoteRoom(HWND control, std::size_t size) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(control, &processId);
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                 processId);
        if (process_ == nullptr) {
            ADD_FAILURE() << "cannot open the control's process: " << ::GetLastError();
            return;
        }
        at_ = static_cast<char*>(
            ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    // The room is freed through the process handle, so the handle is closed last. MEM_RELEASE
    // requires the size 0 and gives back the whole allocation.
    ~RemoteRoom() {
        if (at_ != nullptr) {
            ::VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
        }
        if (process_ != nullptr) {
            ::CloseHandle(process_);
        }
    }
    // A copy would free the same room and close the same handle twice.
    RemoteRoom(const RemoteRoom&) = delete;
    RemoteRoom& operator=(const RemoteRoom&) = delete;

    bool Opened() const { return process_ != nullptr; }
    /// The room's address in the control's process; nullptr when there is none.
    char* At() const { return at_; }
    // The offset and size are in bytes and are not checked against the room's size; the caller
    // keeps within it.
    bool Write(const void* data, std::size_t size, std::size_t offset = 0) const {
        return ::WriteProcessMemory(process_, at_ + offset, data, size, nullptr) != 0;
    }
    bool Read(void* data, std::size_t size, std::size_t offset = 0) const {
        return ::ReadProcessMemory(process_, at_ + offset, data, size, nullptr) != 0;
    }

private:
    HANDLE process_ = nullptr;
    char* at_ = nullptr;
};

// The text that a control writes into the item of a message (an LVITEMW, an LVCOLUMNW, a
// TCITEMW), sent with the item and its text's room in the control's process.
template <typename Item>
std::wstring TextOfItem(HWND control, UINT message, WPARAM wParam, Item item, LPWSTR Item::*text,
                        int Item::*room) {
    // Counted in characters, the terminating NUL included, so texts of up to 4095 characters come
    // back whole. The room holds the item first and the text directly behind it.
    constexpr std::size_t Room = 4096;
    const RemoteRoom remote(control, sizeof(Item) + Room * sizeof(wchar_t));
    if (remote.At() == nullptr) {
        return {};
    }
    item.*room = static_cast<int>(Room);
    // This pointer is an address in the control's process, where the control will write; it must
    // not be followed here. The item's bytes go over as they are, so both processes must lay out
    // the structure alike.
    item.*text = reinterpret_cast<wchar_t*>(remote.At() + sizeof(Item));
    std::vector<wchar_t> read(Room, L'\0');
    DWORD_PTR ignored = 0;
    // The order matters: the item, then a NUL as the text's first character so that a control that
    // writes nothing leaves an empty text, then the message, and only then the reading back. The
    // first step that fails skips the rest.
    if (!remote.Write(&item, sizeof item) ||
        !remote.Write(read.data(), sizeof(wchar_t), sizeof(Item)) ||
        !::SendMessageTimeoutW(control, message, wParam, reinterpret_cast<LPARAM>(remote.At()),
                               SMTO_ABORTIFHUNG, 10000, &ignored) ||
        !remote.Read(read.data(), Room * sizeof(wchar_t), sizeof(Item))) {
        return {};
    }
    // The string is built up to the first NUL, so the last place is forced to be one in case the
    // control filled the room.
    read.back() = L'\0';
    return read.data();
}

}  // namespace

std::wstring ListViewCell(HWND list, int row, int column) {
    LVITEMW item = {};
    // LVM_GETITEMTEXTW takes the row from wParam and the column from iSubItem, and needs no mask.
    item.iSubItem = column;
    return TextOfItem(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item, &LVITEMW::pszText,
                      &LVITEMW::cchTextMax);
}

std::wstring ListViewText(HWND list, int first, int count) {
    const int rows = ListViewCount(list);
    // Keeps within the rows there are: with 4 rows, first 2 and count 3 end at row 4, so rows 2
    // and 3 are read. Just the first column of each goes into the text.
    const int end = count < 0 ? rows : std::min(rows, first + count);
    std::wstring text;
    for (int row = first; row < end; ++row) {
        text += ListViewCell(list, row, 0) + L"\r\n";
    }
    return text;
}

std::wstring ListViewColumnTitle(HWND list, int column) {
    LVCOLUMNW item = {};
    // The mask tells the control which fields to fill; without it no title would be returned.
    item.mask = LVCF_TEXT;
    return TextOfItem(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), item, &LVCOLUMNW::pszText,
                      &LVCOLUMNW::cchTextMax);
}

std::wstring TabTitle(HWND tabs, int tab) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    return TextOfItem(tabs, TCM_GETITEMW, static_cast<WPARAM>(tab), item, &TCITEMW::pszText,
                      &TCITEMW::cchTextMax);
}

// LVM_GETITEMRECT reads from the rectangle's left which part of the row is wanted, then overwrites
// all four sides. The rectangle therefore has to be written to the list's process first and read
// back afterwards.
void DoubleClickRow(HWND list, int row) {
    // The row's place, which the list writes into a rectangle in its own process.
    RECT place = {LVIR_BOUNDS, 0, 0, 0};
    {
        // The inner block gives the room back before any click is posted.
        const RemoteRoom remote(list, sizeof place);
        if (!remote.Opened()) {
            return;
        }
        DWORD_PTR ignored = 0;
        if (remote.At() == nullptr || !remote.Write(&place, sizeof place) ||
            !::SendMessageTimeoutW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                                   reinterpret_cast<LPARAM>(remote.At()), SMTO_ABORTIFHUNG, 10000,
                                   &ignored) ||
            !remote.Read(&place, sizeof place)) {
            ADD_FAILURE() << "no place of row " << row;
        }
    }
    // The middle of the row, in client coordinates: a row from 0, 20 to 200, 36 is clicked at 100,
    // 28. The four messages follow the sequence of a real double click, in which the second press
    // arrives as WM_LBUTTONDBLCLK.
    const LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
    ::PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// Posts straight to this window, so the real mouse pointer neither moves nor matters, and a window
// lying on top does not catch the click.
void ClickAt(HWND window, int x, int y) {
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Posts the notification that the button would send its dialog when clicked, with the id in the
// low word and BN_CLICKED in the high one. The button itself sees no click.
void PressButton(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Reads the box at least once and returns the last text seen even when it is not the expected one,
// so that a failing comparison can show it.
std::wstring OpenDialogName(HWND dialog, const std::wstring& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::wstring shown;
    do {
        shown = TextOf(::GetDlgItem(dialog, 0x47c));  // cmb13, or edt1 in older dialogs
        if (shown.empty()) {
            shown = TextOf(::GetDlgItem(dialog, 0x480));
        }
        if (shown == expected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return shown;
}

// Each of the five attempts allows the dialog 100 times 20 ms to go, so the whole call takes about
// ten seconds at most when nothing hangs.
bool ConfirmOpenDialog(HWND dialog, const std::wstring& name) {
    // The dialog fills its name box itself while it starts; a name typed before that would be
    // lost, so it is typed again while the dialog stays open.
    for (int attempt = 0; attempt < 5 && ::IsWindow(dialog); ++attempt) {
        for (const int id : {0x47c, 0x480}) {
            if (const HWND nameBox = ::GetDlgItem(dialog, id)) {
                SetText(nameBox, name);
            }
        }
        PressButton(dialog, IDOK);
        for (int i = 0; i < 100 && ::IsWindow(dialog) && ::IsWindowVisible(dialog); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // A hidden dialog counts as closed, since it may be destroyed a little later.
    return !::IsWindow(dialog) || !::IsWindowVisible(dialog);
}

// Waits for the window to be destroyed; unlike in ConfirmOpenDialog, a hidden box is not enough.
bool CloseBox(HWND box, int id) {
    PressButton(box, id);
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (::IsWindow(box) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !::IsWindow(box);
}

// The condition runs on the calling thread and is tested before the clock, so it is checked at
// least once and one that holds already returns without sleeping.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A zero high word and a zero lParam are what mark a WM_COMMAND as coming from a menu and not from
// a control.
void ChooseMenuItem(HWND window, unsigned id) {
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void TypeControlKey(HWND window, WORD key) {
    ::SetForegroundWindow(window);
    WaitUntil([window] { return ::GetForegroundWindow() == window; });
    INPUT keys[4] = {};
    // The first two entries are presses and the last two releases: Ctrl down, key down, key up,
    // Ctrl up, so that Ctrl is held for the whole keystroke.
    const WORD order[4] = {VK_CONTROL, key, key, VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = order[i];
        keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    ::SendInput(4, keys, sizeof(INPUT));
}

bool DropFiles(HWND window, const std::vector<std::wstring>& files) {
    // DROPFILES, then each name with its NUL, then one NUL more.
    std::wstring names;
    for (const std::wstring& file : files) {
        names += file;
        names += L'\0';
    }
    // The extra NUL, an empty name, ends the list: "a" and "bc" become a, NUL, b, c, NUL, NUL,
    // which is 6 characters or 12 bytes behind the header.
    names += L'\0';
    DROPFILES header = {};
    // The offset in bytes from the start of the block to the names, which follow the header
    // directly. fWide marks them as UTF-16.
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    std::vector<char> block(sizeof header + names.size() * sizeof(wchar_t));
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, names.data(), names.size() * sizeof(wchar_t));

    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return false;
    }
    // The block has to lie in the window's own process, because WM_DROPFILES hands over just its
    // address and the receiver reads the names there.
    void* remote =
        ::VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    const bool made = remote != nullptr &&
                      ::WriteProcessMemory(process, remote, block.data(), block.size(), &written) &&
                      written == block.size();
    ::CloseHandle(process);
    // The message is only posted, so the window reads the block after this call has returned; for
    // that reason it is not freed here.
    return made && ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
}

// The call blocks its thread in the box's message loop, so the box has to be answered from another
// thread. The call stays on the calling thread, and the helper is joined before returning, which
// keeps the captured action valid.
void WhileModal(const std::function<void()>& call, const std::function<void(HWND)>& action) {
    std::thread helper([&action] {
        // Process 0 means this one, and the empty caption accepts any dialog, so no other dialog
        // of the process should be open when this starts.
        const HWND dialog = WaitForWindow(0, DialogClass, L"");
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog opened";
            return;
        }
        action(dialog);
        // One that the action left open is closed, so that the test goes on.
        for (int i = 0; i < 100 && ::IsWindow(dialog); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (::IsWindow(dialog)) {
            ADD_FAILURE() << "the dialog stayed open";
            // Dialogs differ in the buttons they have, so both ids are tried; a box left open
            // would keep the call from returning.
            PressButton(dialog, IDCANCEL);
            PressButton(dialog, IDOK);
        }
    });
    call();
    helper.join();
}

std::wstring Wide(const std::string& text) {
    return win32::Widen(text);
}

}  // namespace cvr30::test
