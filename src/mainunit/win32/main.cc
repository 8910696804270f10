// cvr30conv.exe: the window on Windows. It reads no arguments; the folder it starts in receives
// the output files.
#include "platform/win32.h"
// after windows.h, which they need
#include <commctrl.h>

#include <string>

#include "mainunit/settings.h"
#include "mainunit/win32/mainform.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/win32text.h"
#include "platform/win32ui/win32desktop.h"

int main() {
    // Before anything is read: the memory of a run holds every password.
    cvr30::TurnOffCoreDumps();
    cvr30::EnsureStandardStreams();
    cvr30::IgnoreWriteSignals();
    const INITCOMMONCONTROLSEX controls = {
        sizeof controls,
        ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);

    std::wstring program(32768, L'\0');
    program.resize(
        ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    cvr30::Win32Desktop desktop(cvr30::ApplicationTitle(cvr30::win32::Narrow(program)));
    cvr30::TCVR30Conv CVR30Conv(desktop);  // shows the help box before the window
    if (CVR30Conv.Handle() == nullptr) {
        return 1;
    }
    desktop.SetMainWindow(CVR30Conv.Handle());
    CVR30Conv.Show();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (CVR30Conv.TranslateShortcut(message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
