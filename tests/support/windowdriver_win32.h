// Helpers for tests of Win32 windows, driving them by their messages as a user would through
// the mouse and the keyboard: finding a program's windows, reading their texts and pressing
// their buttons. They work on windows of this process (a modal box that a call on this thread
// runs, answered from a thread of the test's own) and of another (a started program). Windows
// only.
#pragma once

#include "platform/win32.h"

#include <functional>
#include <string>
#include <vector>

namespace cvr30::test {

/// A visible top-level window that belongs to the process processId (or to this process when it
/// is 0) and whose class and caption match (an empty one matches any); nullptr when none came
/// within a few seconds.
HWND WaitForWindow(DWORD processId, const std::wstring& windowClass, const std::wstring& caption);

/// As WaitForWindow, but at once: nullptr when there is no such window now.
HWND FindVisibleWindow(DWORD processId, const std::wstring& windowClass,
                       const std::wstring& caption);

/// The dialog class of message boxes, input boxes and the open dialog.
inline const std::wstring DialogClass = L"#32770";

/// A window's text (a caption, a control's content), read by its messages.
std::wstring TextOf(HWND window);
/// The text of a message box (its static control of the id 0xFFFF).
std::wstring BoxMessage(HWND box);
/// True when a message box shows an icon.
bool BoxHasIcon(HWND box);
/// The first child of window of the class, in the order of creation, or nullptr.
HWND ChildOfClass(HWND window, const std::wstring& windowClass);

/// The number of dark pixels that the screen shows inside a window's frame: what it has drawn
/// there (text on a light ground).
int InkPixels(HWND window);

/// The work area (the monitor without the taskbar) of the monitor that window is on.
RECT WorkArea(HWND window);

/// Fails the test unless inner lies within outer (a window within the work area, a control
/// within its box).
void ExpectWithin(const RECT& inner, const RECT& outer);

/// The lines that a text control of this process shows its text in at its width: a static
/// control's as it wraps them (word by word, as SS_EDITCONTROL does), an edit field's by its
/// count.
int TextLines(HWND text);
/// True when a static control of this process is tall enough for every line of its text.
bool TextShowsWhole(HWND text);

/// The rows of a list view (also one of another process, and one of owner data, which asks its
/// program for them), each followed by CR LF; count rows from first, or all from first on.
std::wstring ListViewText(HWND list, int first = 0, int count = -1);
/// The number of rows of a list view, and of those selected.
int ListViewCount(HWND list);
int ListViewSelectedCount(HWND list);
/// The row shown at the top of a list view, and how many rows it shows at once.
int ListViewTopRow(HWND list);
int ListViewRowsPerPage(HWND list);

/// Brings window to the front and types the keys as the keyboard does (SendInput); each entry
/// a virtual key, pressed with the modifiers given before it held down.
void TypeKeys(HWND window, const std::vector<std::vector<WORD>>& chords);

/// The text on the clipboard; empty when it holds none.
std::wstring ClipboardText();

/// Sets a window's text (a control's content), as typing it does; also in another process.
void SetText(HWND window, const std::wstring& text);

/// Presses the button id of a dialog (IDOK, IDCANCEL) without waiting for what follows.
void PressButton(HWND dialog, int id);
/// Presses the button id of a box and waits until the box is gone, so that what the program
/// does next has begun; false when it stayed.
bool CloseBox(HWND box, int id);

/// The open dialog's name box once it shows expected (a few seconds at most): what it shows.
std::wstring OpenDialogName(HWND dialog, const std::wstring& expected);
/// Types name into the open dialog's name box and confirms it; true once the dialog has closed.
bool ConfirmOpenDialog(HWND dialog, const std::wstring& name);

/// Waits until condition holds, a few seconds at most; returns it.
bool WaitUntil(const std::function<bool()>& condition);

/// Sends a window the command of a menu item, as choosing it does, without waiting.
void ChooseMenuItem(HWND window, unsigned id);

/// Types Ctrl and key (a virtual key: 'O') into window, made the foreground window first, as
/// the keyboard does: through the system's input, so that the window's shortcuts see it.
void TypeControlKey(HWND window, WORD key);

/// Drops files on window as Explorer does: a WM_DROPFILES whose block of file names is written
/// into the window's process; false when that block could not be made there.
bool DropFiles(HWND window, const std::vector<std::wstring>& files);

/// Runs action on the thread of the test's own while the calling thread runs call (which shows
/// a modal box that action is expected to close); returns when both are done. action gets the
/// first dialog that opens; a test fails when none opens, and the dialog is then closed.
void WhileModal(const std::function<void()>& call, const std::function<void(HWND)>& action);

/// The text of a cell of a list view in report style (also an owner-data one, which asks its
/// window for it), read by its messages; also in another process.
std::wstring ListViewCell(HWND list, int row, int column);
/// The title of a list view's column, and of a tab control's tab; also in another process.
std::wstring ListViewColumnTitle(HWND list, int column);
std::wstring TabTitle(HWND tabs, int tab);
/// A click of the left mouse button at x, y of a window's client area, as the mouse gives it,
/// without waiting for what follows.
void ClickAt(HWND window, int x, int y);
/// A double click on a row of a list view in report style, without waiting for what follows.
void DoubleClickRow(HWND list, int row);

/// The UTF-16 form of UTF-8 text, for comparisons with what windows hold.
std::wstring Wide(const std::string& text);

}  // namespace cvr30::test
