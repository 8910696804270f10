// Benchmark of the Windows window, cvr30conv.exe itself, driven as a user drives it (run it
// under wine on an X server with a window manager, tests/support/on-xvfb.sh).
//
// It writes a phonebook of 50,000 entries of three lines each, opens it from the window a few
// times, and prints for each run: the time from the box "Processing of your config file is
// beginning" closed to the three files in place, from the files in place to the window back
// (its log ends with the run's last line and it answers a message), and the program's private
// memory that the run added per log line. Then it opens a phonebook of 1,000,000 entries,
// closes the window once the run is under way, and prints how long the program took to end and
// whether the earlier files stayed as they were. Targets: back within 2 s, under 200 bytes a
// line, no growth from run to run beyond the log's own lines, ended within 1 s.
//
//   cvr30_bench_window.exe [--entries N] [--close-entries N] [--repetitions R]
#include "platform/win32.h"
// after windows.h, which they need
#include <commctrl.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "mainunit/win32/menuids.h"
#include "platform/files.h"
#include "platform/win32text.h"
#include "support/largeconfig.h"
#include "support/testutil.h"
#include "support/windowdriver_win32.h"

namespace {

using Clock = std::chrono::steady_clock;
using cvr30::test::DialogClass;
using cvr30::test::Wide;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string WindowsPath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::size_t PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    // The commit charge of its private memory (wine leaves PrivateUsage at 0).
    return ::GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

/// The window program, started in startDir, past its help box.
class Window {
public:
    explicit Window(const std::string& startDir) {
        std::wstring commandLine = L"\"" + Wide(WindowsPath(CVR30_WINDOW)) + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              Wide(startDir).c_str(), &startup, &process_)) {
            throw std::runtime_error("cannot start " + std::string(CVR30_WINDOW));
        }
        ::CloseHandle(process_.hThread);
        const HWND help = cvr30::test::WaitForWindow(Pid(), DialogClass, L"Information");
        if (help == nullptr || !cvr30::test::CloseBox(help, IDOK)) {
            throw std::runtime_error("no help box");
        }
        form_ = cvr30::test::WaitForWindow(Pid(), L"TCVR30Conv", L"");
        if (form_ == nullptr) {
            throw std::runtime_error("no window");
        }
        log_ = cvr30::test::ChildOfClass(cvr30::test::ChildOfClass(form_, L"Button"), WC_LISTVIEWW);
    }
    ~Window() {
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.hProcess, 1);
        }
        ::CloseHandle(process_.hProcess);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    DWORD Pid() const { return process_.dwProcessId; }
    HANDLE Process() const { return process_.hProcess; }
    HWND Form() const { return form_; }
    int LogLines() const { return cvr30::test::ListViewCount(log_); }
    std::wstring LastLine() const { return cvr30::test::ListViewText(log_, LogLines() - 1, 1); }

    /// File, Open local file with path, up to the moment the box "Processing of your config
    /// file is beginning" has gone: the run starts then.
    Clock::time_point Open(const std::string& path) const {
        cvr30::test::ChooseMenuItem(form_, cvr30::menu::Open1);
        const HWND dialog = cvr30::test::WaitForWindow(Pid(), DialogClass, L"");
        if (dialog == nullptr || !cvr30::test::ConfirmOpenDialog(dialog, Wide(WindowsPath(path)))) {
            throw std::runtime_error("no open dialog");
        }
        const HWND processing = cvr30::test::WaitForWindow(Pid(), DialogClass, L"cvr30conv");
        if (processing == nullptr) {
            throw std::runtime_error("no box before the run");
        }
        cvr30::test::PressButton(processing, IDOK);
        while (::IsWindow(processing)) {
            ::Sleep(1);
        }
        return Clock::now();
    }

private:
    PROCESS_INFORMATION process_ = {};
    HWND form_ = nullptr;
    HWND log_ = nullptr;
};

bool AllThere(const std::string& folder) {
    for (const std::string& name : cvr30::test::OutputNames) {
        if (!cvr30::test::Exists(folder + "\\" + name)) {
            return false;
        }
    }
    return true;
}

void RemoveOutputs(const std::string& folder) {
    for (const std::string& name : cvr30::test::OutputNames) {
        ::DeleteFileW(Wide(folder + "\\" + name).c_str());
    }
}

struct RunFigures {
    double toFiles = 0;
    double filesToBack = 0;
    double bytesPerLine = 0;
};

RunFigures TimeARun(const Window& window, const std::string& startDir, const std::string& path,
                    int entries) {
    RemoveOutputs(startDir);
    const std::size_t before = PrivateBytes(window.Process());
    const int lines = window.LogLines();
    const Clock::time_point started = window.Open(path);
    while (!AllThere(startDir)) {
        ::Sleep(1);
    }
    const Clock::time_point inPlace = Clock::now();
    const std::wstring last = L"  cvr50inboundroutes.csv: " + std::to_wstring(entries - 3);
    for (;;) {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window.Form(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
        if (window.LastLine() == last + L" entries\r\n") {
            break;
        }
        ::Sleep(1);
    }
    const Clock::time_point back = Clock::now();
    const int added = window.LogLines() - lines;
    const std::size_t after = PrivateBytes(window.Process());
    RunFigures figures;
    figures.toFiles = Seconds(started, inPlace);
    figures.filesToBack = Seconds(inPlace, back);
    figures.bytesPerLine = after > before ? static_cast<double>(after - before) / added : 0;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    int entries = 50000;
    int closeEntries = 1000000;
    int repetitions = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0) {
            entries = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--close-entries") == 0) {
            closeEntries = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--repetitions") == 0) {
            repetitions = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    try {
        const cvr30::test::TempDir startDir;
        const cvr30::test::TempDir otherDir;
        const std::string config = otherDir / "cfgtxtfile";
        cvr30::test::WriteFile(config, cvr30::test::LargeConfig(entries));
        const std::string large = otherDir / "large";
        cvr30::test::WriteFile(large, cvr30::test::LargeConfig(closeEntries));

        Window window(startDir.path());
        std::printf("Windows window, %d entries (%ld log lines) a run:\n", entries,
                    cvr30::test::LargeConfigLogLines(entries));
        std::printf("run  to the files in place  files to the window back  bytes a log line\n");
        for (int run = 1; run <= repetitions; ++run) {
            const RunFigures figures = TimeARun(window, startDir.path(), config, entries);
            std::printf("%3d  %19.3f s  %22.3f s  %16.1f\n", run, figures.toFiles,
                        figures.filesToBack, figures.bytesPerLine);
        }

        // The earlier set, then a close during a long run.
        std::vector<std::string> earlier;
        for (const std::string& name : cvr30::test::OutputNames) {
            earlier.push_back(cvr30::test::ReadFile(startDir / name));
        }
        const int lines = window.LogLines();
        window.Open(large);
        while (window.LogLines() < lines + 30000) {
            ::Sleep(1);
        }
        const Clock::time_point closed = Clock::now();
        ::PostMessageW(window.Form(), WM_SYSCOMMAND, SC_CLOSE, 0);
        if (::WaitForSingleObject(window.Process(), 30000) != WAIT_OBJECT_0) {
            throw std::runtime_error("the program did not end after the close");
        }
        const double toEnd = Seconds(closed, Clock::now());
        bool whole = cvr30::test::FileNames(startDir.path()) == cvr30::test::OutputNames;
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            whole = whole &&
                    cvr30::test::ReadFile(startDir / cvr30::test::OutputNames[i]) == earlier[i];
        }
        std::printf(
            "close during a %d-entry run: the program ended %.3f s after it; the earlier "
            "files %s\n",
            closeEntries, toEnd, whole ? "stayed as they were" : "CHANGED");
        return whole ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cvr30_bench_window: %s\n", error.what());
        return 1;
    }
}
