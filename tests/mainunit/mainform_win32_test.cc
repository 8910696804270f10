// cvr30conv.exe itself, started as a user starts it and driven by its window messages and the
// keyboard on a display of the test's own (wine on an X server, tests/support/on-xvfb.sh): the
// help box before the window, the window's caption, controls and size, Help, File > Open local
// file with the example, the run and its end state, the log's selection and copy, what a long
// run's log costs, a close during a run, and Connect. The log, read back from the control, is
// the Qt window's log of the same run (examples/expected/window-log.txt), and the three files are
// the example's exact outputs.
//
// CVR30_WINDOW_UNDER_TEST, when set, names the program to start instead of the build's own (the
// installer's test starts the installed one).
#include <gtest/gtest.h>

#include "platform/win32.h"
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "mainunit/captions.h"
#include "mainunit/connectcommand.h"
#include "mainunit/helptext.h"
#include "mainunit/win32/menuids.h"
#include "platform/files.h"
#include "platform/win32text.h"
#include "platform/win32ui/win32desktop.h"
#include "support/fakeclients.h"
#include "support/largeconfig.h"
#include "support/testutil.h"
#include "support/windowdriver_win32.h"

namespace cvr30::test {
namespace {

constexpr const wchar_t* FormClass = L"TCVR30Conv";

/// The log: the list view in the group box.
HWND Memo1(HWND form) {
    return ChildOfClass(ChildOfClass(form, L"Button"), WC_LISTVIEWW);
}

std::string ProgramUnderTest() {
    const char* chosen = std::getenv("CVR30_WINDOW_UNDER_TEST");
    return chosen != nullptr && *chosen != '\0' ? chosen : CVR30_WINDOW;
}

std::string WindowsPath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// The log as the Qt window's reads back: line feeds alone, the start-up folder by a mark, and
// the file opened, when given, by another.
std::string LogAsQtReadsIt(const std::wstring& text, const std::string& startDir,
                           const std::string& opened = {}) {
    std::string log;
    const std::string bytes = win32::Narrow(text);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            log += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            log += bytes[i];
        }
    }
    return LogWithMarks(log, opened, startDir);
}

/// A box that fits the work area whole, its text and its OK button with it (how its text is
/// laid out in it, the desktop's tests look at).
void ExpectOnTheScreen(HWND box) {
    RECT frame;
    ::GetWindowRect(box, &frame);
    ExpectWithin(frame, WorkArea(box));
    for (const int part : {0xFFFF, IDOK}) {
        RECT place;
        ::GetWindowRect(::GetDlgItem(box, part), &place);
        ExpectWithin(place, frame);
    }
}

/// The memory that the program's process holds of its own, in bytes.
std::size_t PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof counters)) {
        ADD_FAILURE() << "GetProcessMemoryInfo: " << ::GetLastError();
        return 0;
    }
    // The commit charge of its private memory (wine leaves PrivateUsage at 0).
    return counters.PagefileUsage;
}

/// The program started in a start-up folder of its own, and ended when the test ends.
class WindowProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No folder kept for the open dialog by an earlier test: this wine configuration, and so
        // its registry, is the tests' own.
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Win32Desktop::SettingsKey);
        Start();
    }

    /// Starts the program (again, once an earlier start has ended).
    void Start() {
        if (process_.hProcess != nullptr) {
            ::CloseHandle(process_.hProcess);
            process_ = {};
        }
        std::wstring commandLine = L"\"" + Wide(WindowsPath(ProgramUnderTest())) + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, Wide(startDir_.path()).c_str(), &startup, &process_))
            << ProgramUnderTest() << ": " << ::GetLastError();
        ::CloseHandle(process_.hThread);
    }

    void TearDown() override {
        if (process_.hProcess != nullptr) {
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process_.hProcess, 1);
            }
            ::CloseHandle(process_.hProcess);
        }
    }

    DWORD Pid() const { return process_.dwProcessId; }

    /// The next box of the program with that caption; fails the test when none comes.
    HWND Box(const std::wstring& caption) const {
        const HWND box = WaitForWindow(Pid(), DialogClass, caption);
        EXPECT_NE(box, nullptr) << "no box \"" << win32::Narrow(caption) << "\"";
        return box;
    }

    /// Closes the help box that the program shows first, and gives its main window.
    HWND PastTheHelpBox() const {
        const HWND help = Box(L"Information");
        if (help == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(BoxMessage(help), BoxText(HelpText(startDir_.path())));
        EXPECT_TRUE(BoxHasIcon(help));
        ExpectOnTheScreen(help);
        // The window exists, but is shown only once the box is closed.
        const HWND early = ::FindWindowW(FormClass, nullptr);
        EXPECT_TRUE(early == nullptr || !::IsWindowVisible(early));
        EXPECT_TRUE(CloseBox(help, IDOK));
        return WaitForWindow(Pid(), FormClass, Wide(MainCaption));
    }

    /// Waits until the program has ended the command it runs and is back in its message loop
    /// (or in the loop of a box that the command shows next). A run handles the window's
    /// messages itself: its end is its last line.
    void WaitForTheCommandsEnd(HWND form) const {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
    }
    void WaitForTheRunsEnd(HWND form) const {
        const HWND memo = Memo1(form);
        EXPECT_TRUE(WaitUntil([&] {
            const int rows = ListViewCount(memo);
            return ListViewText(memo, rows - 1, 1).rfind(L"  cvr50inboundroutes.csv: ", 0) == 0;
        })) << "the run did not end";
        WaitForTheCommandsEnd(form);
    }

    int EndByMenu(HWND form) const {
        ChooseMenuItem(form, menu::Exit1);
        EXPECT_EQ(::WaitForSingleObject(process_.hProcess, 20000), WAIT_OBJECT_0);
        DWORD code = 1;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

    /// File > Open local file with path typed into the open dialog's name box, up to the end of
    /// the run; gives what the name box showed when the dialog opened (expected, once the dialog
    /// has filled it).
    std::wstring OpenLocalFile(HWND form, const std::string& path,
                               const std::wstring& expected) const {
        ChooseMenuItem(form, menu::Open1);
        return AnswerOpenDialog(form, path, expected);
    }

    /// The open dialog that has been asked for, answered with path (the rest as OpenLocalFile).
    std::wstring AnswerOpenDialog(HWND form, const std::string& path,
                                  const std::wstring& expected) const {
        const HWND dialog = WaitForWindow(Pid(), DialogClass, L"");
        if (dialog == nullptr) {
            ADD_FAILURE() << "no open dialog";
            return {};
        }
        const std::wstring shown = OpenDialogName(dialog, expected);
        EXPECT_TRUE(ConfirmOpenDialog(dialog, Wide(WindowsPath(path))));
        const HWND processing = Box(L"cvr30conv");
        if (processing != nullptr) {
            EXPECT_EQ(BoxMessage(processing), Wide(ProcessingMessage));
            EXPECT_FALSE(BoxHasIcon(processing));
            EXPECT_TRUE(CloseBox(processing, IDOK));
        }
        WaitForTheRunsEnd(form);
        return shown;
    }

    TempDir startDir_;
    TempDir otherDir_;
    PROCESS_INFORMATION process_ = {};
};

// What a user sees when the program starts: the help box alone, then the window with its
// caption, its fixed size at the display's DPI (96, and 144 in a run of its own) and its
// controls; it ends when it is closed.
TEST_F(WindowProgramTest, StartsWithTheHelpBoxThenItsWindowAndEndsWhenClosed) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    RECT client;
    ::GetClientRect(form, &client);
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("CVR30_DISPLAY_DPI")) {
        EXPECT_EQ(dpi, std::atoi(expected));  // the display that the test is run on
    }
    // The layout at the display's DPI where the window fits the work area there (96 DPI on the
    // tests' usual screen), else scaled down until it fits (144 DPI on a screen of 1024 x 768),
    // with its caption and menu on the screen.
    RECT frame;
    ::GetWindowRect(form, &frame);
    const RECT free = WorkArea(form);
    ExpectWithin(frame, free);
    const SIZE around = {frame.right - frame.left - client.right,
                         frame.bottom - frame.top - client.bottom};
    const SIZE full = {::MulDiv(736, dpi, 96), ::MulDiv(541, dpi, 96)};
    if (full.cx + around.cx <= free.right - free.left &&
        full.cy + around.cy <= free.bottom - free.top) {
        EXPECT_EQ(client.right, full.cx);
        EXPECT_EQ(client.bottom, full.cy);
    } else {
        EXPECT_LT(client.right, full.cx);
        // No smaller than it needs to be, and in the layout's proportions.
        EXPECT_GT(client.bottom + around.cy + ::MulDiv(541, 8, 96), free.bottom - free.top);
        EXPECT_NEAR(client.right * 541, client.bottom * 736, 2 * 736);
    }
    const LONG style = ::GetWindowLongW(form, GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(style & WS_SYSMENU, 0);

    EXPECT_EQ(TextOf(ChildOfClass(form, L"Button")), L"Information");
    EXPECT_EQ(TextOf(ChildOfClass(form, L"Static")), L"Conversion Status ");
    EXPECT_EQ(LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path()), "Data\n");
    const HWND bar = ChildOfClass(form, PROGRESS_CLASSW);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

    ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
    ASSERT_EQ(::WaitForSingleObject(process_.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// Help on the menu bar shows the help box at once; Exit ends the program with 0.
TEST_F(WindowProgramTest, HelpShowsTheHelpBoxAndExitEndsTheProgram) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    ChooseMenuItem(form, menu::Help1);
    const HWND help = Box(L"Information");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(BoxMessage(help), BoxText(HelpText(startDir_.path())));
    EXPECT_TRUE(CloseBox(help, IDOK));
    WaitForTheCommandsEnd(form);
    EXPECT_EQ(EndByMenu(form), 0);
}

// The example opened from another folder: the files go to the start-up folder, the log is the
// Qt window's, the group box shows the model and the bar is full.
TEST_F(WindowProgramTest, OpenConvertsTheExampleAsTheQtWindowDoes) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const std::string chosen = otherDir_ / "cfgtxtfile";
    WriteFile(chosen, ExampleConfig());
    EXPECT_EQ(OpenLocalFile(form, chosen, L"cfgtxt*.*"), L"cfgtxt*.*");
    if (const HWND open = FindVisibleWindow(Pid(), DialogClass, L"")) {
        ADD_FAILURE() << "still open: " << win32::Narrow(TextOf(open)) << ": "
                      << win32::Narrow(BoxMessage(open));
    }

    ExpectExampleOutputs(startDir_.path());
    EXPECT_EQ(LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path(), WindowsPath(chosen)),
              ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/expected/window-log.txt"));
    // And the screen shows it: some 30 lines of text, not a blank log.
    EXPECT_GT(InkPixels(Memo1(form)), 3000);
    EXPECT_EQ(TextOf(ChildOfClass(form, L"Button")), L"CV740");
    const HWND bar = ChildOfClass(form, PROGRESS_CLASSW);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 12);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 12);

    // The dialog shows the path chosen last, whole, the second time.
    EXPECT_EQ(OpenLocalFile(form, chosen, Wide(WindowsPath(chosen))), Wide(WindowsPath(chosen)));
    EXPECT_EQ(EndByMenu(form), 0);
}

// The log's lines are selected with the keyboard as in any list, and Ctrl+C or the context
// menu's Copy copies them as text, CR LF after each; Ctrl+A selects them all.
TEST_F(WindowProgramTest, LinesAreSelectedWithTheKeyboardAndCopiedAsText) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const std::string chosen = otherDir_ / "cfgtxtfile";
    WriteFile(chosen, ExampleConfig());
    OpenLocalFile(form, chosen, L"cfgtxt*.*");
    const HWND memo = Memo1(form);
    ASSERT_EQ(ListViewCount(memo), 46);
    // The list follows the run down: its last line is in view.
    EXPECT_EQ(ListViewTopRow(memo) + ListViewRowsPerPage(memo), 46);

    TypeKeys(form, {{VK_HOME}, {VK_SHIFT, VK_DOWN}, {VK_SHIFT, VK_DOWN}, {VK_CONTROL, 'C'}});
    EXPECT_EQ(ListViewSelectedCount(memo), 3);
    EXPECT_EQ(ClipboardText(), L"Data\r\nConverting " + Wide(WindowsPath(chosen)) +
                                   L"\r\nTotal Records To Process: 12\r\n");
    TypeKeys(form, {{VK_CONTROL, 'A'}, {VK_CONTROL, 'C'}});
    EXPECT_EQ(ListViewSelectedCount(memo), 46);
    EXPECT_EQ(ClipboardText(), ListViewText(memo));

    // The list's context menu (as its key asks for it), and its Copy by the access key.
    TypeKeys(form, {{VK_END}, {VK_SHIFT, VK_UP}});
    ::PostMessageW(memo, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo), -1);
    ASSERT_NE(WaitForWindow(Pid(), L"#32768", L""), nullptr) << "no context menu";
    TypeKeys(form, {{'C'}});
    EXPECT_EQ(ClipboardText(),
              L"  cvr50users.csv: 7 entries\r\n"
              L"  cvr50inboundroutes.csv: 7 entries\r\n");
    EXPECT_EQ(EndByMenu(form), 0);
}

// A long phonebook: every line reaches the log, which has no length limit, before the warning
// about the entries that need a look (its two administrator entries have the type User).
TEST_F(WindowProgramTest, ALongPhonebookReachesTheLogWholeBeforeTheWarning) {
    constexpr int Entries = 5000;
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const std::string chosen = otherDir_ / "cfgtxtfile";
    WriteFile(chosen, GeneratedConfig(Entries));
    OpenLocalFile(form, chosen, L"cfgtxt*.*");
    const HWND warning = Box(L"Warning");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(BoxMessage(warning),
              L"2 findings, 2 entries need a look before the import. Show them in the table of "
              L"findings?");
    const std::string log = LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path());
    EXPECT_TRUE(CloseBox(warning, IDNO));
    // No leaves the log in front.
    EXPECT_TRUE(::IsWindowVisible(Memo1(form)));
    // "Data", the file's, the count, the entries, the end lines, two findings and their count
    // per kind, and the four lines of where the files went.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 1 + 1 + Entries + 2 + 2 + 1 + 4)
        << log.substr(log.size() - std::min<std::size_t>(log.size(), 600));
    const std::string last = "phoneextension=\"" + std::to_string(Entries) + "\"/>\n";
    EXPECT_NE(log.find(last), std::string::npos);
    WaitForTheCommandsEnd(form);
    EXPECT_EQ(EndByMenu(form), 0);
}

// The folder value that the program keeps in the registry, or nothing.
std::optional<std::wstring> KeptOpenDialogFolder() {
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, Win32Desktop::SettingsKey,
                       Win32Desktop::OpenDialogFolderValue, RRF_RT_REG_SZ, nullptr, value,
                       &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

// What the window offers besides its menu of old, in two starts. Ctrl+O opens as the menu does,
// and the folder of the chosen file is kept in the registry; a file dropped on the window is
// converted after the same box, and two files only get the box that says to drop one; Open
// folder shows the folder of the files in Explorer. The next start's open dialog starts in
// the kept folder: a name typed without a folder is found there.
TEST_F(WindowProgramTest, CtrlODropOpenFolderAndTheDialogsFolderKeptForTheNextStart) {
    HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(KeptOpenDialogFolder(), std::nullopt);
    const std::string chosen = otherDir_ / "cfgtxtfile";
    WriteFile(chosen, ExampleConfig());
    TypeControlKey(form, 'O');
    EXPECT_EQ(AnswerOpenDialog(form, chosen, L"cfgtxt*.*"), L"cfgtxt*.*");
    ExpectExampleOutputs(startDir_.path());
    const std::optional<std::wstring> kept = KeptOpenDialogFolder();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(::lstrcmpiW(kept->c_str(), Wide(WindowsPath(otherDir_.path())).c_str()), 0)
        << win32::Narrow(*kept);

    TempDir dropFolder;
    const std::string dropped = dropFolder / "cfgtxtfile";
    WriteFile(dropped, ExampleConfig());
    for (const std::string& name : OutputNames) {
        RemoveFile(startDir_ / name);
    }
    ASSERT_TRUE(DropFiles(form, {Wide(WindowsPath(dropped)), Wide(WindowsPath(chosen))}));
    HWND box = Box(L"cvr30conv");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxMessage(box), Wide(DropOneFileMessage));
    EXPECT_TRUE(CloseBox(box, IDOK));
    WaitForTheCommandsEnd(form);
    EXPECT_FALSE(Exists(startDir_ / "cvr50users.csv"));
    ASSERT_TRUE(DropFiles(form, {Wide(WindowsPath(dropped))}));
    box = Box(L"cvr30conv");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxMessage(box), Wide(ProcessingMessage));
    EXPECT_TRUE(CloseBox(box, IDOK));
    WaitForTheRunsEnd(form);
    ExpectExampleOutputs(startDir_.path());

    // Explorer shows the folder in a window captioned with its name.
    ChooseMenuItem(form, menu::OpenFolder1);
    const std::string folderName =
        startDir_.path().substr(startDir_.path().find_last_of("/\\") + 1);
    HWND explorer = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        explorer = ::FindWindowW(nullptr, Wide(folderName).c_str());
        return explorer != nullptr;
    })) << "no window of "
        << folderName;
    if (explorer != nullptr) {
        ::PostMessageW(explorer, WM_CLOSE, 0, 0);
    }
    WaitForTheCommandsEnd(form);
    EXPECT_EQ(FindVisibleWindow(Pid(), DialogClass, L""), nullptr) << "a box is open";
    EXPECT_EQ(EndByMenu(form), 0);

    for (const std::string& name : OutputNames) {
        RemoveFile(startDir_ / name);
    }
    Start();
    form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(OpenLocalFile(form, "cfgtxtfile", L"cfgtxt*.*"), L"cfgtxt*.*");
    ExpectExampleOutputs(startDir_.path());
}

// A run with findings: Yes in the warning box shows them in the tab beside the log, a list whose
// cells are the findings' fields; a click on a column's title sorts by it, the filter shows one
// kind, and "Save report..." writes the report through the system's save dialog.
TEST_F(WindowProgramTest, TheFindingsTabShowsSortsFiltersAndSavesTheFindings) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const std::string chosen = otherDir_ / "cfgtxtfile";
    WriteFile(chosen, ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile-with-findings"));
    OpenLocalFile(form, chosen, L"cfgtxt*.*");
    const HWND warning = Box(L"Warning");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(BoxMessage(warning),
              L"6 findings, 4 entries and the phonebook need a look before "
              L"the import. Show them in the table of findings?");
    EXPECT_TRUE(CloseBox(warning, IDYES));
    WaitForTheCommandsEnd(form);

    const HWND group = ChildOfClass(form, L"Button");
    const HWND tabs = ChildOfClass(group, WC_TABCONTROLW);
    // The findings' list: the group box's list view after the log's.
    HWND list = nullptr;
    for (HWND child = ::GetWindow(Memo1(form), GW_HWNDNEXT); child != nullptr && list == nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        ::GetClassNameW(child, name, 32);
        list = ::lstrcmpiW(name, WC_LISTVIEWW) == 0 ? child : nullptr;
    }
    const HWND filter = ChildOfClass(group, WC_COMBOBOXW);
    ASSERT_TRUE(tabs != nullptr && list != nullptr && filter != nullptr);
    EXPECT_EQ(::SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(TabTitle(tabs, 0), L"Log");
    EXPECT_EQ(TabTitle(tabs, 1), L"Findings (6)");
    const wchar_t* const titles[] = {L"Entry",         L"Userid",           L"Field",  L"Kind",
                                     L"What was read", L"What was written", L"Finding"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(ListViewColumnTitle(list, column), titles[column]);
    }
    EXPECT_TRUE(::IsWindowVisible(list));
    EXPECT_FALSE(::IsWindowVisible(Memo1(form)));
    ASSERT_EQ(ListViewCount(list), 6);
    EXPECT_EQ(ListViewCell(list, 1, 0), L"3");
    EXPECT_EQ(ListViewCell(list, 1, 4), L"Anna M\u00fcller");
    EXPECT_EQ(ListViewCell(list, 5, 6), L"the phonebook announces 6 entries but 5 were converted");

    // A click on "Kind": the rows by kind, then the other way round.
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    int kindAt = 0;
    for (WPARAM column = 0; column < 3; ++column) {
        kindAt += static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
    }
    kindAt += 10;
    ClickAt(header, kindAt, 5);
    EXPECT_TRUE(WaitUntil([&] { return ListViewCell(list, 0, 3) == L"administrator as User"; }))
        << win32::Narrow(ListViewCell(list, 0, 3));
    EXPECT_EQ(ListViewCell(list, 5, 3), L"lost characters");
    ClickAt(header, kindAt, 5);
    EXPECT_TRUE(WaitUntil([&] { return ListViewCell(list, 0, 3) == L"lost characters"; }));

    // The filter: every kind, then each kind with its count.
    EXPECT_EQ(::SendMessageW(filter, CB_GETCOUNT, 0, 0), 7);
    ::SendMessageW(filter, CB_SETCURSEL, 4, 0);
    ::SendMessageW(group, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(filter));
    EXPECT_EQ(ListViewCount(list), 1);
    EXPECT_EQ(ListViewCell(list, 0, 3), L"e-mail without @");

    // "Save report...": the save dialog, and the report in the file named there.
    const std::string report = otherDir_ / "report.csv";
    ::PostMessageW(ChildOfClass(group, L"Button"), BM_CLICK, 0, 0);
    const HWND save = WaitForWindow(Pid(), DialogClass, L"Save report");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(ConfirmOpenDialog(save, Wide(WindowsPath(report))));
    EXPECT_TRUE(WaitUntil([&] { return Exists(report); }));
    WaitForTheCommandsEnd(form);
    const auto rows = ReadCsv(ReadFile(report));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Model", "CV310", "", "", "", "", ""}));
    EXPECT_EQ(rows[6][5], "User");  // every finding, in the order of the phonebook

    // A double click on a finding shows its entry's lines in the log, selected.
    ::SendMessageW(filter, CB_SETCURSEL, 0, 0);
    ::SendMessageW(group, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(filter));
    ASSERT_EQ(ListViewCount(list), 6);
    int replaced = 0;
    while (replaced < 6 && ListViewCell(list, replaced, 3) != L"extension replaced") {
        ++replaced;
    }
    ASSERT_LT(replaced, 6);
    DoubleClickRow(list, replaced);
    EXPECT_TRUE(WaitUntil([&] { return ::SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 0; }));
    const HWND memo = Memo1(form);
    EXPECT_TRUE(::IsWindowVisible(memo));
    EXPECT_EQ(ListViewSelectedCount(memo), 3);
    const int first = static_cast<int>(
        ::SendMessageW(memo, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    EXPECT_EQ(ListViewText(memo, first, 3),
              L"name=\"Ben Okafor\" phonenumber=\"5550104\"\r\n"
              L"emailaddress=\"ben.okafor@example.com\" userid=\"bokafor\"\r\n"
              L"password=\"********\" security=0 phoneextension=\"ext202\"\r\n");
    EXPECT_EQ(EndByMenu(form), 0);
}

// A 50,000-entry run's log (150,009 lines) costs the program less than 200 bytes a line of its
// own memory, and a second run adds only its own lines: the list view asks for the lines in
// view, and the log keeps them once.
TEST_F(WindowProgramTest, ALongRunsLogCostsLessThan200BytesALine) {
    constexpr int Entries = 50000;
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const std::string chosen = otherDir_ / "cfgtxtfile";
    WriteFile(chosen, LargeConfig(Entries));
    std::wstring name = L"cfgtxt*.*";
    for (int run = 1; run <= 2; ++run) {
        const std::size_t before = PrivateBytes(process_.hProcess);
        const int lines = ListViewCount(Memo1(form));
        const auto start = std::chrono::steady_clock::now();
        OpenLocalFile(form, chosen, name);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        name = Wide(WindowsPath(chosen));
        const int added = ListViewCount(Memo1(form)) - lines;
        ASSERT_EQ(added, LargeConfigLogLines(Entries)) << run;
        const std::size_t after = PrivateBytes(process_.hProcess);
        const double perLine = after > before ? static_cast<double>(after - before) / added : 0;
        EXPECT_LT(perLine, 200.0) << "run " << run << ": " << after - before << " bytes";
        std::printf("run %d: %d lines, %.1f bytes a line, %.2f s from the dialog to its end\n", run,
                    added, perLine, seconds);
    }
    EXPECT_NE(ReadFile(startDir_ / "cvr50users.csv").find("Staff Member 149999"),
              std::string::npos);
    EXPECT_EQ(EndByMenu(form), 0);
}

// The close box during a long run stops it at once, as a stop signal does: the earlier files
// stay exactly as they were, nothing of the run is left, no box asks anything, and the
// program ends.
TEST_F(WindowProgramTest, ClosingTheWindowDuringARunStopsItAndLeavesTheEarlierFiles) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const std::string example = otherDir_ / "cfgtxtfile";
    WriteFile(example, ExampleConfig());
    OpenLocalFile(form, example, L"cfgtxt*.*");
    ExpectExampleOutputs(startDir_.path());
    const auto earlier = OutputFilesIn(startDir_.path());

    const std::string large = otherDir_ / "large";
    WriteFile(large, LargeConfig(300000));
    ChooseMenuItem(form, menu::Open1);
    const HWND dialog = WaitForWindow(Pid(), DialogClass, L"");
    ASSERT_NE(dialog, nullptr);
    OpenDialogName(dialog, Wide(WindowsPath(example)));
    ASSERT_TRUE(ConfirmOpenDialog(dialog, Wide(WindowsPath(large))));
    const HWND processing = Box(L"cvr30conv");
    ASSERT_NE(processing, nullptr);
    ASSERT_TRUE(CloseBox(processing, IDOK));
    // Once the run is under way (its lines come), the close box.
    const HWND memo = Memo1(form);
    ASSERT_TRUE(WaitUntil([&] { return ListViewCount(memo) > 46 + 1000; }));
    const auto closed = std::chrono::steady_clock::now();
    ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(::WaitForSingleObject(process_.hProcess, 20000), WAIT_OBJECT_0);
    std::printf("the program ended %.2f s after the close\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count());
    DWORD code = 1;
    ::GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(FileNames(startDir_.path()), OutputNames);
    EXPECT_EQ(OutputFilesIn(startDir_.path()), earlier);
}

// The window with the tests' stand-in tftp.exe on its PATH, which hands out the example.
class WindowConnectTest : public WindowProgramTest {
protected:
    void SetUp() override {
        client_.SetDownload(ExampleConfig());
        WindowProgramTest::SetUp();
    }

    FakeTftpOnPath client_;  // made before the program starts, which inherits its PATH
};

// Connect where the client is installed. A mistyped address first: one box that says so, with
// the same line in the log, and no client runs. Then a good one: the client run with the
// address typed, its wait handled by the window, and the fetched file converted into the
// start-up folder.
TEST_F(WindowConnectTest, ConnectChecksTheAddressThenFetchesWithTheClientAndConverts) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    const auto connectTo = [&](const std::wstring& address) {
        ChooseMenuItem(form, menu::Connect1);
        const HWND input = Box(Wide(AddressCaption));
        ASSERT_NE(input, nullptr);
        const HWND edit = ChildOfClass(input, L"Edit");
        EXPECT_EQ(TextOf(edit), Wide(SkipAddress));
        SetText(edit, address);
        EXPECT_TRUE(CloseBox(input, IDOK));
    };

    connectTo(L"192.168.1.300 ");
    const std::string said = "Not an IP address or a known host name: \"192.168.1.300\"";
    const HWND box = Box(L"cvr30conv");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxMessage(box), Wide(said));
    EXPECT_EQ(LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path()), "Data\n" + said + "\n");
    EXPECT_TRUE(CloseBox(box, IDOK));
    WaitForTheCommandsEnd(form);
    EXPECT_EQ(FindVisibleWindow(Pid(), DialogClass, L""), nullptr) << "a second box";
    EXPECT_FALSE(client_.HasRun());
    EXPECT_TRUE(FileNames(startDir_.path()).empty());

    connectTo(L"192.0.2.7");
    // The window handles its messages while it waits for the client: the command has ended
    // once the log says where the files went.
    ASSERT_TRUE(WaitUntil([&] {
        return LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path())
                   .find("Files written to") != std::string::npos;
    })) << win32::Narrow(ListViewText(Memo1(form)));
    WaitForTheCommandsEnd(form);
    EXPECT_EQ(FindVisibleWindow(Pid(), DialogClass, L""), nullptr) << "a box is open";
    const std::vector<std::string> arguments = client_.RecordedArguments();
    ASSERT_GE(arguments.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 4),
              (std::vector<std::string>{"-i", "192.0.2.7", "get", "cfgtxtfile"}));
    ExpectExampleOutputs(startDir_.path());
    EXPECT_EQ(TextOf(ChildOfClass(form, L"Button")), L"CV740");
    EXPECT_EQ(EndByMenu(form), 0);
}

// The stand-in client waits 30 s, as one does on a device that does not answer.
class WindowSlowClientTest : public WindowConnectTest {
protected:
    void SetUp() override {
        client_.HangFor(30);
        WindowConnectTest::SetUp();
    }
};

// While the client runs, the log says so, an Open is refused with a box, and Escape in the log
// ends the client at once and leaves the folder as it was.
TEST_F(WindowSlowClientTest, WhileTheClientRunsOpenIsRefusedAndEscapeEndsIt) {
    WriteFile(startDir_ / "cfgtxtfile", ExampleConfig());
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    ChooseMenuItem(form, menu::Connect1);
    const HWND input = Box(Wide(AddressCaption));
    ASSERT_NE(input, nullptr);
    SetText(ChildOfClass(input, L"Edit"), L"192.0.2.7");
    EXPECT_TRUE(CloseBox(input, IDOK));
    const long client = client_.AwaitStart();
    ASSERT_NE(client, 0) << "the client did not start";
    EXPECT_EQ(LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path()),
              "Data\nFetching cfgtxtfile from 192.0.2.7 (up to 25 s)...\n");

    ChooseMenuItem(form, menu::Open1);
    const HWND refused = Box(L"cvr30conv");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(BoxMessage(refused), BoxText(BusyFetchingMessage));
    EXPECT_TRUE(CloseBox(refused, IDOK));

    TypeKeys(form, {{VK_ESCAPE}});
    ASSERT_TRUE(WaitUntil([&] { return ListViewCount(Memo1(form)) == 3; }));
    EXPECT_EQ(LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path()),
              "Data\nFetching cfgtxtfile from 192.0.2.7 (up to 25 s)...\n"
              "Fetch stopped; nothing was changed in <start folder>\n");
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(client));
    if (process != nullptr) {
        EXPECT_EQ(::WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "the client still runs";
        ::CloseHandle(process);
    }
    WaitForTheCommandsEnd(form);
    EXPECT_EQ(FindVisibleWindow(Pid(), DialogClass, L""), nullptr) << "a box is open";
    EXPECT_EQ(FileNames(startDir_.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(ReadFile(startDir_ / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(EndByMenu(form), 0);
}

// Connect where no tftp.exe can be found: only the box that says what to turn on.
class WindowWithoutTftpTest : public WindowConnectTest {
protected:
    void SetUp() override {
        client_.EmptyPath();
        WindowProgramTest::SetUp();
    }
};

// One box, whose text the log shows as well once the box is open.
TEST_F(WindowWithoutTftpTest, ConnectOnlySaysWhatToTurnOn) {
    const HWND form = PastTheHelpBox();
    ASSERT_NE(form, nullptr);
    ChooseMenuItem(form, menu::Connect1);
    const HWND box = Box(L"Information");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxMessage(box), BoxText(ConnectNotAvailableText));
    std::string explanation = ConnectNotAvailableText;
    std::replace(explanation.begin(), explanation.end(), '\r', '\n');
    EXPECT_EQ(LogAsQtReadsIt(ListViewText(Memo1(form)), startDir_.path()),
              "Data\n" + explanation + "\n");
    EXPECT_TRUE(CloseBox(box, IDOK));
    WaitForTheCommandsEnd(form);
    EXPECT_FALSE(client_.HasRun());
    EXPECT_EQ(FindVisibleWindow(Pid(), DialogClass, L""), nullptr) << "a second box";
    EXPECT_EQ(EndByMenu(form), 0);
}

}  // namespace
}  // namespace cvr30::test
