// The Win32 desktop on a real display (wine on an X server of the test's own): each box, the
// input box and the open dialog shown, read and answered by their messages.
#include <gtest/gtest.h>

#include "platform/win32.h"
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <string>
#include <vector>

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
    test::WhileModal([&] { result = desktop.RunOpenDialog(dir_ / "cfgtxt*.*"); },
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
    test::WhileModal([&] { result = desktop.RunOpenDialog(dir_ / "cfgtxt*.*"); },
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
    test::WhileModal([&] { result = desktop.RunOpenDialog(dir_ / "cfgtxt*.*"); },
                     [](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(CurrentDirectory(), before_);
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
