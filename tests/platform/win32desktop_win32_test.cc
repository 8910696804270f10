// The Win32 desktop on a real display (wine on an X server of the test's own): each box, the
// input box and the open dialog shown, read and answered by their messages.
#include <gtest/gtest.h>

#include "platform/win32.h"
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mainunit/helptext.h"
#include "platform/files.h"
#include "platform/win32text.h"
#include "platform/win32ui/win32desktop.h"
#include "support/fakeclients.h"
#include "support/testutil.h"
#include "support/windowdriver_win32.h"

namespace cvr30 {
namespace {

using test::Wide;

struct BoxCase {
    const char* name;
    void (Win32Desktop::*show)(const std::string&);
    const wchar_t* caption;
    bool icon;
};

class BoxTest : public ::testing::TestWithParam<BoxCase> {};

// Each kind of box: its caption, whether it has an icon, its text with every kind of line
// break shown as one, and the one button that closes it.
TEST_P(BoxTest, ShowsItsCaptionIconAndTextAndClosesByOk) {
    Win32Desktop desktop("cvr30conv");
    std::wstring caption, text;
    bool icon = false;
    test::WhileModal([&] { (desktop.*GetParam().show)("First\rSecond\r\nThird\nM\xc3\xbcller"); },
                     [&](HWND box) {
                         caption = test::TextOf(box);
                         text = test::BoxMessage(box);
                         icon = test::BoxHasIcon(box);
                         test::PressButton(box, IDOK);
                     });
    EXPECT_EQ(caption, GetParam().caption);
    EXPECT_EQ(text, L"First\r\nSecond\r\nThird\r\nM\u00fcller");
    EXPECT_EQ(icon, GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BoxTest,
    ::testing::Values(BoxCase{"information", &Win32Desktop::ShowInformation, L"Information", true},
                      BoxCase{"warning", &Win32Desktop::ShowWarning, L"Warning", true},
                      BoxCase{"message", &Win32Desktop::ShowMessage, L"cvr30conv", false},
                      BoxCase{"error", &Win32Desktop::ShowApplicationError, L"cvr30conv", true}),
    [](const auto& info) { return std::string(info.param.name); });

/// The window that has the keyboard focus on window's thread.
HWND FocusOf(HWND window) {
    GUITHREADINFO input = {};
    input.cbSize = sizeof input;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &input);
    return input.hwndFocus;
}

// The one button answers Enter and Escape, and the close box closes the box as well; a box
// whose text scrolls has the focus in its text's field, which passes both keys on.
TEST(BoxTest, ClosesByEnterEscapeAndTheCloseBox) {
    const std::pair<const char*, WPARAM> ways[] = {
        {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"close box", 0}};
    std::string tall;
    for (int i = 0; i < 300; ++i) {
        tall += "line\r";
    }
    for (const auto& [how, key] : ways) {
        for (const std::string& text : {std::string("short"), tall}) {
            Win32Desktop desktop("cvr30conv");
            bool focused = false;
            test::WhileModal([&] { desktop.ShowMessage(text); },
                             [&, key = key](HWND box) {
                                 const HWND focus = FocusOf(box);
                                 focused = ::IsChild(box, focus) != FALSE;
                                 if (key != 0) {
                                     ::PostMessageW(focus, WM_KEYDOWN, key, 0);
                                 } else {
                                     ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
                                 }
                             });
            EXPECT_TRUE(focused) << how << ", " << text.size() << " characters";
        }
    }
}

// The findings' question: a warning box with Yes (the default: Enter) and No, which Escape and
// the close box answer too.
TEST(BoxTest, TheQuestionAnswersYesOnlyForYesAndEnter) {
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Yes", [](HWND box) { test::PressButton(box, IDYES); }},
        {"Enter", [](HWND box) { ::PostMessageW(FocusOf(box), WM_KEYDOWN, VK_RETURN, 0); }},
        {"No", [](HWND box) { test::PressButton(box, IDNO); }},
        {"Escape", [](HWND box) { ::PostMessageW(FocusOf(box), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND box) { ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [how, answer] : ways) {
        Win32Desktop desktop("cvr30conv");
        bool yes = false;
        std::wstring caption, text, yesButton, noButton;
        bool icon = false;
        test::WhileModal([&] { yes = desktop.AskWarning("6 findings. Show them?"); },
                         [&, &answer = answer](HWND box) {
                             caption = test::TextOf(box);
                             text = test::BoxMessage(box);
                             icon = test::BoxHasIcon(box);
                             yesButton = test::TextOf(::GetDlgItem(box, IDYES));
                             noButton = test::TextOf(::GetDlgItem(box, IDNO));
                             answer(box);
                         });
        EXPECT_EQ(yes, std::string(how) == "Yes" || std::string(how) == "Enter") << how;
        EXPECT_EQ(caption, L"Warning");
        EXPECT_EQ(text, L"6 findings. Show them?");
        EXPECT_TRUE(icon);
        EXPECT_EQ(yesButton, L"&Yes");
        EXPECT_EQ(noButton, L"&No");
    }
}

/// The place of a box and of its text while it is open, and the lines of its text.
struct BoxLayout {
    RECT frame = {};
    RECT free = {};    ///< the work area of its monitor
    RECT text = {};    ///< its text control
    RECT button = {};  ///< its OK button
    int lines = 0;
    bool scrolls = false;
    std::wstring shown;
};

BoxLayout LayoutOfBox(const std::string& title, void (Win32Desktop::*show)(const std::string&),
                      const std::string& text) {
    Win32Desktop desktop(title);
    BoxLayout seen;
    test::WhileModal([&] { (desktop.*show)(text); },
                     [&](HWND box) {
                         const HWND shown = ::GetDlgItem(box, 0xFFFF);
                         ::GetWindowRect(box, &seen.frame);
                         ::GetWindowRect(shown, &seen.text);
                         ::GetWindowRect(::GetDlgItem(box, IDOK), &seen.button);
                         seen.free = test::WorkArea(box);
                         seen.lines = test::TextLines(shown);
                         seen.scrolls = (::GetWindowLongW(shown, GWL_STYLE) & WS_VSCROLL) != 0;
                         seen.shown = test::TextOf(shown);
                         if (!seen.scrolls) {
                             EXPECT_TRUE(test::TextShowsWhole(shown));
                         }
                         test::PressButton(box, IDOK);
                     });
    return seen;
}

int WidthOf(const RECT& place) {
    return place.right - place.left;
}

/// The width of text in the font that the boxes show their text in.
int BoxTextWidth(const std::string& text) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ before = ::SelectObject(dc, font);
    const std::wstring wide = Wide(text);
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    ::SelectObject(dc, before);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    return extent.cx;
}

// Lines narrower than half the work area stay whole; a longer text wraps at half of it, word
// by word; the box stands in the middle of the work area.
TEST(BoxLayoutTest, TextWrapsAtHalfTheWorkAreaAndTheBoxIsCentred) {
    const RECT free = test::WorkArea(nullptr);
    std::string line = "words";
    while (BoxTextWidth(line + " more") < WidthOf(free) / 2 - 10) {
        line += " more";
    }
    ASSERT_GT(BoxTextWidth(line), 500) << "needs a wide screen";
    const BoxLayout fits =
        LayoutOfBox("cvr30conv", &Win32Desktop::ShowInformation, line + "\r" + line + "\rshort");
    EXPECT_EQ(fits.lines, 3);
    EXPECT_FALSE(fits.scrolls);
    test::ExpectWithin(fits.frame, fits.free);
    EXPECT_NEAR(fits.frame.left - fits.free.left, fits.free.right - fits.frame.right, 1);
    EXPECT_NEAR(fits.frame.top - fits.free.top, fits.free.bottom - fits.frame.bottom, 1);

    std::string longText;
    for (int i = 0; i < 60; ++i) {
        longText += "word" + std::to_string(i) + " ";
    }
    const BoxLayout wraps = LayoutOfBox("cvr30conv", &Win32Desktop::ShowWarning, longText);
    EXPECT_GT(wraps.lines, 1);
    EXPECT_LE(WidthOf(wraps.text), WidthOf(wraps.free) / 2);
    EXPECT_GE(WidthOf(wraps.text), WidthOf(wraps.free) / 2 - BoxTextWidth("word59 "));
    test::ExpectWithin(wraps.frame, wraps.free);
}

// The help box on the screen that it is shown on (on a screen of 1024 x 768 at 144 DPI in a run
// of its own): the text as wide as its longest line or half the work area, and the box on the
// screen, its text whole or in a field that scrolls.
TEST(BoxLayoutTest, TheHelpBoxFitsTheScreen) {
    const std::string help = HelpText("C:\\Users\\Administrator\\Documents\\cvr50-import");
    const BoxLayout seen = LayoutOfBox("cvr30conv", &Win32Desktop::ShowInformation, help);
    test::ExpectWithin(seen.frame, seen.free);
    test::ExpectWithin(seen.text, seen.frame);
    test::ExpectWithin(seen.button, seen.frame);
    int longest = 0;
    for (std::size_t start = 0; start <= help.size();) {
        const std::size_t end = std::min(help.find('\r', start), help.size());
        longest = std::max(longest, BoxTextWidth(help.substr(start, end - start)));
        start = end + 1;
    }
    EXPECT_GE(WidthOf(seen.text), std::min(longest, WidthOf(seen.free) / 2) - 2);
    EXPECT_EQ(seen.shown, BoxText(help));
}

// A text that would make the box taller than the work area scrolls in a field of the box,
// which stays on the screen with its button; a short text under a caption: the box is as wide
// as the caption needs beside the title bar's close box.
TEST(BoxLayoutTest, ATallTextScrollsAndTheCaptionFits) {
    std::string tall;
    for (int i = 0; i < 300; ++i) {
        tall += "line " + std::to_string(i) + "\r";
    }
    for (auto show : {&Win32Desktop::ShowInformation, &Win32Desktop::ShowMessage}) {
        const BoxLayout scrolls = LayoutOfBox("cvr30conv", show, tall);
        EXPECT_TRUE(scrolls.scrolls);
        EXPECT_EQ(scrolls.lines, 301);
        EXPECT_EQ(scrolls.shown, BoxText(tall));
        test::ExpectWithin(scrolls.frame, scrolls.free);
        test::ExpectWithin(scrolls.button, scrolls.frame);
        test::ExpectWithin(scrolls.text, scrolls.frame);
    }

    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const std::string caption = "A caption longer than the text of its box";
    const BoxLayout error =
        LayoutOfBox(caption, &Win32Desktop::ShowApplicationError, "I/O error 103.");
    EXPECT_EQ(error.lines, 1);
    const HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ before = ::SelectObject(dc, font);
    SIZE captionSize = {};
    ::GetTextExtentPoint32W(dc, Wide(caption).c_str(), static_cast<int>(caption.size()),
                            &captionSize);
    ::SelectObject(dc, before);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    EXPECT_GE(WidthOf(error.frame), captionSize.cx + ::GetSystemMetrics(SM_CXSIZE));
}

/// What the input box showed when it opened.
struct InputBoxSeen {
    std::wstring caption, prompt, text;
    DWORD selectionStart = 1, selectionEnd = 0;
    LRESULT limit = 0;
};

std::string AnswerInputBox(const std::string& defaultText, InputBoxSeen& seen,
                           const std::function<void(HWND dialog, HWND edit)>& answer) {
    Win32Desktop desktop("cvr30conv");
    std::string result;
    test::WhileModal(
        [&] {
            result = desktop.InputBox(
                "IP Address", "Enter the IP Address of your Corvindex CVR30 product", defaultText);
        },
        [&](HWND dialog) {
            seen.caption = test::TextOf(dialog);
            const HWND edit = test::ChildOfClass(dialog, L"Edit");
            for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                if (child != edit && ::GetDlgCtrlID(child) != IDOK &&
                    ::GetDlgCtrlID(child) != IDCANCEL) {
                    seen.prompt = test::TextOf(child);
                }
            }
            ASSERT_NE(edit, nullptr);
            seen.text = test::TextOf(edit);
            ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&seen.selectionStart),
                           reinterpret_cast<LPARAM>(&seen.selectionEnd));
            seen.limit = ::SendMessageW(edit, EM_GETLIMITTEXT, 0, 0);
            answer(dialog, edit);
        });
    return result;
}

TEST(InputBoxTest, ShowsTheDefaultSelectedAndGivesTheEditedTextOnOk) {
    InputBoxSeen seen;
    const std::string answer = AnswerInputBox("0.0.0.0", seen, [](HWND dialog, HWND edit) {
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L" 192.168.0.9 \u00fc"));
        test::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(seen.caption, L"IP Address");
    EXPECT_EQ(seen.prompt, L"Enter the IP Address of your Corvindex CVR30 product");
    EXPECT_EQ(seen.text, L"0.0.0.0");
    EXPECT_EQ(seen.selectionStart, 0u);
    EXPECT_EQ(seen.selectionEnd, 7u);
    EXPECT_EQ(seen.limit, 255);
    EXPECT_EQ(answer, " 192.168.0.9 \xc3\xbc");  // as typed, not trimmed
}

TEST(InputBoxTest, GivesTheDefaultOnCancelAndOnTheCloseBox) {
    for (const auto& [how, close] : {
             std::pair<const char*, std::function<void(HWND)>>{
                 "Cancel", [](HWND dialog) { test::PressButton(dialog, IDCANCEL); }},
             {"close box", [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
         }) {
        InputBoxSeen seen;
        const std::string answer = AnswerInputBox("0.0.0.0", seen, [&](HWND dialog, HWND edit) {
            ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"10.0.0.1"));
            close(dialog);
        });
        EXPECT_EQ(answer, "0.0.0.0") << how;
    }
}

/// The open dialog's name box.
HWND NameBox(HWND dialog) {
    const HWND combo = ::GetDlgItem(dialog, cmb13);
    return combo != nullptr ? combo : ::GetDlgItem(dialog, edt1);
}

class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override { before_ = CurrentDirectory(); }
    void TearDown() override { SetCurrentDirectory(before_); }

    std::string before_;
    test::TempDir dir_;
};

// The name box shows what it was given whole; a typed name that does not exist is taken, and
// the current directory moves to its folder.
TEST_F(OpenDialogTest, ShowsTheNameGivenAndTakesATypedNameThatDoesNotExist) {
    Win32Desktop desktop("cvr30conv");
    const std::string chosen = dir_ / "no such file";
    std::wstring shown;
    std::optional<std::string> result;
    test::WhileModal([&] { result = desktop.RunOpenDialog(dir_ / "cfgtxt*.*", ""); },
                     [&](HWND dialog) {
                         shown = test::OpenDialogName(dialog, Wide(dir_ / "cfgtxt*.*"));
                         EXPECT_TRUE(test::ConfirmOpenDialog(dialog, Wide(chosen)));
                     });
    EXPECT_EQ(shown, Wide(dir_ / "cfgtxt*.*"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, chosen);
    EXPECT_EQ(CurrentDirectory(), dir_.path());
}

/// The names that the open dialog's list shows, folders among them.
std::vector<std::wstring> ListedNames(HWND dialog) {
    HWND list = nullptr;
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t name[32] = {};
            ::GetClassNameW(child, name, 32);
            if (std::wstring(name) != L"SysListView32") {
                return TRUE;
            }
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&list));
    std::vector<std::wstring> names;
    const auto count = list == nullptr ? 0 : ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t name[MAX_PATH] = {};
        LVITEMW item = {};
        item.pszText = name;
        item.cchTextMax = MAX_PATH;
        ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(&item));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Confirming "cfgtxt*.*", with its folder or without, lists every name that begins with
// "cfgtxt", dot or not, as Windows reads the pattern; the name box then shows it as typed, and
// the dialog stays open.
TEST_F(OpenDialogTest, AConfirmedWildcardListsEveryNameItStandsFor) {
    for (const char* name :
         {"cfgtxtfile", "cfgtxtfile.txt", "cfgtxt.bak", "other.txt", "my-cfgtxtfile"}) {
        test::WriteFile(dir_ / name, "model=\"CV310\"\n");
    }
    Win32Desktop desktop("cvr30conv");
    const std::vector<std::wstring> expected = {L"cfgtxt.bak", L"cfgtxtfile", L"cfgtxtfile.txt"};
    std::optional<std::string> result = std::string("not answered");
    test::WhileModal([&] { result = desktop.RunOpenDialog(dir_ / "cfgtxt*.*", ""); },
                     [&](HWND dialog) {
                         ASSERT_EQ(test::OpenDialogName(dialog, Wide(dir_ / "cfgtxt*.*")),
                                   Wide(dir_ / "cfgtxt*.*"));
                         for (const std::wstring& typed :
                              {Wide(dir_ / "cfgtxt*.*"), std::wstring(L"cfgtxt*.*")}) {
                             test::SetText(NameBox(dialog), typed);
                             test::PressButton(dialog, IDOK);
                             test::WaitUntil([&] { return ListedNames(dialog) == expected; });
                             EXPECT_EQ(ListedNames(dialog), expected) << win32::Narrow(typed);
                             EXPECT_EQ(test::TextOf(NameBox(dialog)), typed);
                             EXPECT_TRUE(::IsWindowVisible(dialog));
                         }
                         test::PressButton(dialog, IDCANCEL);
                     });
    EXPECT_FALSE(result.has_value());
}

TEST(OpenDialogPatternTest, AFinalDotStarAlsoStandsForANameWithoutADot) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"cfgtxt*.*", L"cfgtxt*.*;cfgtxt*"},
        {L"C:\\dir.d\\cfgtxt*.*", L"C:\\dir.d\\cfgtxt*.*;cfgtxt*"},
        {L"*.*", L"*.*;*"},
        {L"cfg?.*", L"cfg?.*;cfg?"},
        {L"cfgtxtfile", L"cfgtxtfile"},
        {L"C:\\a*.*\\cfgtxtfile", L"C:\\a*.*\\cfgtxtfile"},
        {L"cfg?.txt", L"cfg?.txt"},
        {L".*", L".*"},
        {L"\"cfgtxt*.*\"", L"\"cfgtxt*.*\""},
        {L"*.txt;cfgtxt*.*", L"*.txt;cfgtxt*.*"},
    };
    for (const auto& [typed, given] : cases) {
        EXPECT_EQ(OpenDialogPattern(typed), given) << win32::Narrow(typed);
    }
}

TEST_F(OpenDialogTest, CancelGivesNothingAndLeavesTheCurrentDirectory) {
    Win32Desktop desktop("cvr30conv");
    std::optional<std::string> result = std::string("not answered");
    test::WhileModal([&] { result = desktop.RunOpenDialog(dir_ / "cfgtxt*.*", ""); },
                     [](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(CurrentDirectory(), before_);
}

// The open dialog's folder outlasts the desktop, as it outlasts a start of the window, in the
// registry under HKEY_CURRENT_USER (this wine configuration's own); a folder of any characters
// comes back as it went.
TEST(Win32DesktopTest, KeepsTheOpenDialogsFolderInTheRegistry) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, Win32Desktop::SettingsKey);
    EXPECT_EQ(Win32Desktop("cvr30conv").LoadOpenDialogFolder(), "");  // none kept yet
    for (const std::string folder :
         {"C:\\cvr30\\import", "C:\\Users\\Anna M\xc3\xbcller\\\xe2\x82\xac cvr30"}) {
        Win32Desktop("cvr30conv").SaveOpenDialogFolder(folder);
        EXPECT_EQ(Win32Desktop("cvr30conv").LoadOpenDialogFolder(), folder);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, Win32Desktop::SettingsKey);
}

// The report's save dialog: it starts in the folder with the name given, a name typed without
// an ending gets ".csv", and Cancel gives nothing.
TEST_F(OpenDialogTest, TheSaveDialogGivesTheNameTypedWithItsEnding) {
    Win32Desktop desktop("cvr30conv");
    const std::string before = CurrentDirectory();
    std::optional<std::string> result;
    std::wstring shown, caption;
    test::WhileModal([&] { result = desktop.RunSaveDialog(dir_.path(), "findings-CV740.csv"); },
                     [&](HWND dialog) {
                         caption = test::TextOf(dialog);
                         shown = test::OpenDialogName(dialog, L"findings-CV740.csv");
                         EXPECT_TRUE(test::ConfirmOpenDialog(dialog, L"kept"));
                     });
    EXPECT_EQ(caption, L"Save report");
    EXPECT_EQ(shown, L"findings-CV740.csv");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(::lstrcmpiW(test::Wide(*result).c_str(), test::Wide(dir_ / "kept.csv").c_str()), 0)
        << *result;
    EXPECT_EQ(CurrentDirectory(), before);
    test::WhileModal([&] { result = desktop.RunSaveDialog(dir_.path(), "r.csv"); },
                     [](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
    EXPECT_FALSE(result.has_value());
}

// The version that the system's kernel holds in the page it shares with every process, which no
// compatibility setting changes; GetVersionEx says 6.2 to a program whose manifest declares no
// version of Windows, as this test program's does not.
TEST(Win32DesktopTest, ReadsTheSystemsTrueVersion) {
    Win32Desktop desktop("cvr30conv");
    const auto kernelMajor = *reinterpret_cast<const volatile ULONG*>(0x7FFE026C);
    EXPECT_EQ(desktop.OsMajorVersion(), static_cast<int>(kernelMajor));
    EXPECT_GT(desktop.OsMajorVersion(), 5);
}

// The Connect command is offered where tftp.exe is installed: found on PATH, as the fetch finds
// it (wine's System32 has none).
TEST(Win32DesktopTest, FindsTheTftpClientWhereTheFetchLooksForIt) {
    Win32Desktop desktop("cvr30conv");
    test::FakeTftpOnPath client;
    EXPECT_TRUE(desktop.TftpClientInstalled());
    client.EmptyPath();
    EXPECT_FALSE(desktop.TftpClientInstalled());
}

}  // namespace
}  // namespace cvr30
