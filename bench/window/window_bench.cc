// Benchmark of the Qt window's log and its keeping up, offscreen, the window shown, a scripted
// stand-in answering the dialog.
//
// 1. A configuration file of 20,000 entries converted with the Open local file command and by
//    `cvr30convert -v` with its log going into a file: the best time of each and their ratio.
//    Target: the window takes at most 3 times as long.
// 2. Runs of 50,000 entries (150,009 log lines) from one window: the time of each run and the
//    heap that it added per log line. Target: under 200 bytes a line, no growth from run to run
//    beyond the log's own lines.
// 3. A close of the window once a 1,000,000-entry run is under way: the time until the window
//    has closed, and whether the earlier files stayed as they were. Target: within 1 s.
// (cvr30_bench_window.exe measures the Windows window the same way, under wine.)
//
//   cvr30_bench_window [--entries N] [--repetitions R]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "mainunit/qt/mainform.h"
#include "support/fakedesktop.h"
#include "support/largeconfig.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void WriteConfigFile(const fs::path& path, int entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << cvr30::test::LargeConfig(entries);
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::size_t HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double BestSeconds(int repetitions, const std::function<double()>& run) {
    double best = run();
    for (int i = 1; i < repetitions; ++i) {
        best = std::min(best, run());
    }
    return best;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// cvr30convert -v -o outputs input, its standard output into log.
void RunCli(const fs::path& input, const fs::path& outputs, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = CVR30CONVERT_PATH;
    const char* const argv[] = {program.c_str(), "-v",          "-o",
                                outputs.c_str(), input.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                   const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " did not convert " + input.string());
    }
}

// A fresh window started in outputs, shown, past its start-up.
std::unique_ptr<cvr30::TCVR30Conv> ShownWindow(cvr30::test::FakeDesktop& desktop,
                                               const fs::path& outputs) {
    desktop.currentDir = outputs.string();
    auto form = std::make_unique<cvr30::TCVR30Conv>(desktop);
    form->show();
    QApplication::processEvents();
    return form;
}

// The Open local file command of input, up to the log drawn after the run: its seconds.
double TimedOpen(cvr30::TCVR30Conv& form, cvr30::test::FakeDesktop& desktop,
                 const fs::path& input) {
    desktop.openAnswers.push_back(input.string());
    return Seconds([&] {
        form.findChild<QAction*>(QStringLiteral("Open1"))->trigger();
        QApplication::processEvents();
    });
}

// The Open local file command on a fresh window, up to the log drawn after the run.
double RunWindow(const fs::path& input, const fs::path& outputs, int entries) {
    cvr30::test::FakeDesktop desktop;
    const auto form = ShownWindow(desktop, outputs);
    const double seconds = TimedOpen(*form, desktop, input);
    const auto lines = static_cast<long>(form->Commands().Log().LineCount());
    if (desktop.boxes.size() != 2 || lines < 1 + cvr30::test::LargeConfigLogLines(entries)) {
        throw std::runtime_error("the window did not convert " + input.string());
    }
    return seconds;
}

// Runs of the same file from one window: the time and the heap per log line of each.
void RunsFromOneWindow(const fs::path& input, const fs::path& outputs, int entries, int runs) {
    cvr30::test::FakeDesktop desktop;
    const auto form = ShownWindow(desktop, outputs);
    std::printf("run  seconds  bytes a log line\n");
    for (int run = 1; run <= runs; ++run) {
        const std::size_t lines = form->Commands().Log().LineCount();
        const std::size_t before = HeapInUse();
        const double seconds = TimedOpen(*form, desktop, input);
        const std::size_t added = form->Commands().Log().LineCount() - lines;
        if (added != static_cast<std::size_t>(cvr30::test::LargeConfigLogLines(entries))) {
            throw std::runtime_error("the window did not convert " + input.string());
        }
        const std::size_t after = HeapInUse();
        std::printf("%3d  %7.3f  %16.1f\n", run, seconds,
                    after > before
                        ? static_cast<double>(after - before) / static_cast<double>(added)
                        : 0.0);
    }
}

// A close once the run is some 30,000 lines in: the seconds until the window has closed, and
// whether the files in outputs (from an earlier run) stayed as they were.
void CloseDuringARun(const fs::path& input, const fs::path& outputs) {
    const std::string earlier = ReadAll(outputs / "cvr50users.csv");
    cvr30::test::FakeDesktop desktop;
    const auto shown = ShownWindow(desktop, outputs);
    cvr30::TCVR30Conv& form = *shown;
    desktop.openAnswers.push_back(input.string());
    std::chrono::steady_clock::time_point closed;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form.Commands().Log().LineCount() > 30000) {
            closer.stop();
            closed = std::chrono::steady_clock::now();
            form.close();
        }
    });
    closer.start(1);
    form.findChild<QAction*>(QStringLiteral("Open1"))->trigger();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    const bool whole = ReadAll(outputs / "cvr50users.csv") == earlier && !form.isVisible();
    std::printf("close during the run: the window closed %.3f s after it; the earlier files %s\n",
                seconds, whole ? "stayed as they were" : "CHANGED");
    if (!whole) {
        throw std::runtime_error("a close during a run changed the earlier files");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int entries = 20000;
    int repetitions = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0) {
            entries = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--repetitions") == 0) {
            repetitions = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    std::string pattern = (fs::temp_directory_path() / "cvr30benchwindow.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    int result = 0;
    try {
        const fs::path input = folder / "cfgtxtfile";
        WriteConfigFile(input, entries);
        const double cli = BestSeconds(repetitions, [&] {
            return Seconds([&] { RunCli(input, folder, folder / "cli.log"); });
        });
        const double window =
            BestSeconds(repetitions, [&] { return RunWindow(input, folder, entries); });
        std::printf("%d entries, best of %d runs\n", entries, repetitions);
        std::printf("cvr30convert -v into a file: %8.3f s\n", cli);
        std::printf("window (offscreen):          %8.3f s\n", window);
        std::printf("ratio window / cvr30convert: %8.2f (target: at most 3)\n", window / cli);

        const fs::path fifty = folder / "fifty";
        WriteConfigFile(fifty, 50000);
        std::printf("\n50000 entries (%ld log lines) a run, from one window:\n",
                    cvr30::test::LargeConfigLogLines(50000));
        RunsFromOneWindow(fifty, folder, 50000, repetitions);

        const fs::path million = folder / "million";
        WriteConfigFile(million, 1000000);
        std::printf("\n1000000 entries:\n");
        CloseDuringARun(million, folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cvr30_bench_window: %s\n", error.what());
        result = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
