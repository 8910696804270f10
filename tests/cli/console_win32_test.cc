// The converter on a real console (wine's, on an X display of the test's own), read back from
// the console's screen as a person sees it: the progress bar and the log lines that take its
// place leave no escape sequence and nothing of an earlier bar behind, and Ctrl+C stops a run
// that waits for its standard input at once.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/consoleview.h"
#include "platform/files.h"
#include "platform/win32text.h"
#include "support/console_win32.h"
#include "support/testutil.h"
#include "support/windowdriver_win32.h"

namespace cvr30 {
namespace {

using test::ConsoleBuffer;

// The view's bar on the console, and log lines shorter and longer than it: each log line
// takes the bar's row whole, and the bar comes back below it.
TEST(ConsoleViewOnAConsoleTest, ALogLineTakesTheBarsRowAndLeavesNothingOfIt) {
    ConsoleBuffer console;
    if (!console.Made()) {
        GTEST_SKIP() << "no console could be made here";
    }
    ASSERT_GE(console.Width(), 60);
    {
        ConsoleView view(true, console.Stream(), console.Stream(), true, true, true, true);
        view.SetStatusCaption("CV310");
        view.SetProgressMax(4);
        view.StepProgress();
        view.AddLogLine("a");
        view.StepProgress();
        view.AddLogLine("name=\"M\xfcller\"");
        view.StepProgress();
        view.StepProgress();
        view.Finish(false);
    }
    std::fflush(console.Stream());  // the bar's line end, written through the stream
    EXPECT_EQ(console.Screen(),
              L"a\nname=\"M\u00fcller\"\nCV310 [" + std::wstring(40, L'#') + L"] 100%\n\n");
}

// More lines than a block holds, with the bar below them: every line on the screen in its
// order, whether the bar's figure changes often (a block goes out before each new figure) or
// never (only full blocks go out, each in the bar's place), and the full bar below the last.
TEST(ConsoleViewOnAConsoleTest, LinesOfManyBlocksComeAboveTheBarInTheirOrder) {
    constexpr int Lines = 1500;
    for (const int maximum : {Lines, 1000000}) {
        ConsoleBuffer console;
        if (!console.Made()) {
            GTEST_SKIP() << "no console could be made here";
        }
        std::string shown;
        {
            ConsoleView view(true, console.Stream(), console.Stream(), true, true, true, true);
            view.SetStatusCaption("CV310");
            view.SetProgressMax(maximum);
            for (int i = 0; i < Lines; ++i) {
                const std::string tail(static_cast<std::size_t>(40 + i % 7), 'x');
                view.AddLogLine("entry " + std::to_string(i) + " name=\"M\xfcller\" " + tail);
                shown += "entry " + std::to_string(i) + " name=\"M\xc3\xbcller\" " + tail + "\n";
                view.StepProgress();
            }
            ASSERT_GT(shown.size(), TextBlocks::BlockSize);
            EXPECT_TRUE(view.Finish(true));
        }
        std::fflush(console.Stream());
        EXPECT_EQ(console.Screen(),
                  console.RowsOf(shown + "CV310 [" + std::string(40, '#') + "] 100%\n") + L"\n")
            << maximum;
    }
}

/// Runs cvr30convert with the arguments in dir on the test's console: its standard streams are
/// the console unless given, and it gets the console's Ctrl+C.
class ProgramOnConsole {
public:
    ProgramOnConsole(const ConsoleBuffer& console, const std::vector<std::string>& arguments,
                     const std::string& dir, HANDLE input, HANDLE output) {
        std::wstring line = L"\"" + win32::Widen(CVR30CONVERT) + L"\"";
        for (const std::string& argument : arguments) {
            line += L" \"" + win32::Widen(argument) + L"\"";
        }
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output != nullptr ? output : console.Output();
        startup.hStdError = output != nullptr ? output : console.Output();
        PROCESS_INFORMATION started = {};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              win32::Widen(dir).c_str(), &startup, &started)) {
            ADD_FAILURE() << "cannot start " << CVR30CONVERT << ": " << ::GetLastError();
            return;
        }
        ::CloseHandle(started.hThread);
        process_ = started.hProcess;
    }
    ~ProgramOnConsole() {
        if (process_ != nullptr) {
            ::TerminateProcess(process_, 1);
            ::CloseHandle(process_);
        }
    }
    ProgramOnConsole(const ProgramOnConsole&) = delete;
    ProgramOnConsole& operator=(const ProgramOnConsole&) = delete;

    /// Its exit code once it has ended within the seconds given; nothing when it still runs.
    std::optional<DWORD> Ended(DWORD seconds) const {
        DWORD code = 0;
        if (process_ == nullptr || ::WaitForSingleObject(process_, seconds * 1000) != 0 ||
            !::GetExitCodeProcess(process_, &code)) {
            return std::nullopt;
        }
        return code;
    }

private:
    HANDLE process_ = nullptr;
};

HANDLE InheritedFile(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(win32::Widen(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The console shows what the same run writes into a file, with the bar, redrawn below each log
// line and cleared for the next, once at its end: no escape sequence and no piece of a bar.
TEST(ConverterOnAConsoleTest, ShowsItsLogAndBarAsTheyAreWritten) {
    ConsoleBuffer console;
    if (!console.Made()) {
        GTEST_SKIP() << "no console could be made here";
    }
    test::TempDir work;
    const std::string example = test::ExamplePath();
    const test::ProgramOutcome inFiles = test::RunConverter({"-v", "-n", example}, work.path());
    ASSERT_EQ(inFiles.exitCode, 0) << inFiles.err;

    {
        const HANDLE nothing = InheritedFile("NUL", false);
        const ProgramOnConsole run(console, {"-v", "-n", example}, work.path(), nothing, nullptr);
        EXPECT_EQ(run.Ended(60), 0u);
        ::CloseHandle(nothing);
    }
    const std::string summary = inFiles.out.substr(inFiles.out.rfind("Model "));
    const std::string log = inFiles.out.substr(0, inFiles.out.size() - summary.size());
    const std::string bar = "CV740 [" + std::string(40, '#') + "] 100%\n";
    const std::wstring screen = console.Screen();
    EXPECT_EQ(screen, console.RowsOf(log + bar + summary + inFiles.err) + L"\n");
    EXPECT_EQ(screen.find(L'\x1b'), std::wstring::npos);
    EXPECT_EQ(screen.find(L"[K"), std::wstring::npos);
}

BOOL WINAPI TakeCtrlC(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// Ctrl+C while the run waits for more of its standard input, which stays open: the run ends at
// once, says so, ends as a program that Ctrl+C ended does, and the earlier files stay whole.
TEST(ConverterOnAConsoleTest, CtrlCStopsARunThatWaitsForItsInput) {
    ConsoleBuffer console;
    if (!console.Made()) {
        GTEST_SKIP() << "no console could be made here";
    }
    // The test itself takes the Ctrl+C that goes to every program on the console.
    ::SetConsoleCtrlHandler(TakeCtrlC, TRUE);
    test::TempDir work;
    test::TempDir out;
    ASSERT_EQ(test::RunConverter({"-o", out.path(), test::ExamplePath()}, work.path()).exitCode, 0);
    const auto earlier = test::OutputFilesIn(out.path());

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    ASSERT_TRUE(::CreatePipe(&reading, &writing, &inherit, 0));
    ::SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
    const HANDLE streams = InheritedFile(work / "streams", true);
    const ProgramOnConsole run(console, {"-o", out.path(), "-"}, work.path(), reading, streams);
    ::CloseHandle(reading);
    ::CloseHandle(streams);
    // Half of the example: the run has begun, and waits for the rest.
    const std::string config = test::ExampleConfig();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writing, config.data(), static_cast<DWORD>(config.size() / 2), &written,
                            nullptr));
    ASSERT_TRUE(test::WaitUntil([&] { return test::Exists(out / ".cvr30conv-run.lock"); }));
    ::Sleep(200);  // it reads what was written and waits

    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    const std::optional<DWORD> code = run.Ended(10);
    ::CloseHandle(writing);
    ASSERT_TRUE(code.has_value()) << "the run still waits for its input";
    EXPECT_EQ(*code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(test::ReadFile(work / "streams"), "cvr30convert: Interrupted; the files in " +
                                                    out.path() + " were left as they were\n");
    EXPECT_EQ(test::OutputFilesIn(out.path()), earlier);
}

}  // namespace
}  // namespace cvr30
