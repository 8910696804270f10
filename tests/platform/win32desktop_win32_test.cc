// The Win32 desktop on a real display (wine on an X server of the test's own): each box, the
// input box and the open dialog shown, read and answered by their messages.
#include <gtest/gtest.h>

#include "platform/win32.h"
// after windows.h, which they need
#include <commdlg.h>
#include <dlgs.h>

#include <string>

#include "platform/files.h"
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
