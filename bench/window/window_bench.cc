// Benchmark of the window's log on a long phonebook.
//
// It writes a configuration file of 20,000 entries, converts it from the window with the Open
// local file command (offscreen, the window shown, a scripted stand-in answering the dialog)
// and by `cvr30convert -v` with its log going into a file, and prints the best time of each and
// their ratio. Target: the window takes at most 3 times as long.
//
//   cvr30_bench_window [--entries N] [--repetitions R]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "mainunit/qt/mainform.h"
#include "support/fakedesktop.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A configuration file as a CV520 writes it: header, a settings block, then the phonebook with
// three CR LF lines per entry. Its three administrator entries have the security 1, so that the
// check finds nothing and the run shows no warning box.
void WriteConfigFile(const fs::path& path, int entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "model=\"CV520\" fwversion=\"4.10.02\" serial=\"R30A5200417\" nmodems=3\r\n"
           "cmd=\"smtp\" nentries=1\r\n"
           "server=\"mail.example.com\" port=25 sender=\"fax@example.com\"\r\n"
           "@End=\"smtp\"\r\n"
           "cmd=\"phonebook\" nentries="
        << entries << "\r\n";
    for (int i = 0; i < entries; ++i) {
        const std::string id = std::to_string(100000 + i);
        out << "name=\"Staff Member " << id << "\" phonenumber=\"555" << id << "\"\r\n"
            << "emailaddress=\"staff" << id << "@example.com\" userid=\"s" << id << "\"\r\n"
            << "password=\"pw" << id << "x\" security=" << (i < 3 || i % 7 == 0 ? 1 : 0)
            << " phoneextension=\"" << 2000 + i % 8000 << "\"\r\n";
    }
    out << "@End=\"phonebook\"\r\n";
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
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

// The Open local file command on a fresh window, up to the log drawn after the run.
double RunWindow(const fs::path& input, const fs::path& outputs, int entries) {
    cvr30::test::FakeDesktop desktop;
    desktop.currentDir = outputs.string();
    cvr30::TCVR30Conv form(desktop);
    form.show();
    QApplication::processEvents();
    desktop.openAnswers.push_back(input.string());
    const double seconds = Seconds([&] {
        form.findChild<QAction*>(QStringLiteral("Open1"))->trigger();
        QApplication::processEvents();
    });
    const qsizetype lines = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
                                ->toPlainText()
                                .count(QLatin1Char('\n'));
    if (desktop.boxes.size() != 2 || lines < 3 * static_cast<qsizetype>(entries)) {
        throw std::runtime_error("the window did not convert " + input.string());
    }
    return seconds;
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
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cvr30_bench_window: %s\n", error.what());
        result = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
