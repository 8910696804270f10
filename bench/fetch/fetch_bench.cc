// Processor time of the tool while it waits for the TFTP client.
//
//   cvr30_bench_fetch [SECONDS]
//
// A stand-in client named "tftp", put first on PATH, sleeps SECONDS (default 5) and then writes
// the local file. The fetch runs through the same code as the Connect command, once with the
// command-line converter's blocking wait and once with the window's event-loop wait (offscreen
// platform), and the processor time that the tool itself spent (getrusage, user plus system)
// is printed next to the target of 0.25 s for a 5-second client. Exit status 1 when a wait
// costs more than that or a fetch fails.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "devicefetch/fetch.h"
#include "platform/process.h"

#ifdef CVR30_BENCH_QT
#include <QApplication>
#include <QWidget>

#include "platform/qt/eventloopwaiter.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr double TargetSeconds = 0.25;
constexpr double TargetClientSeconds = 5.0;

double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Fetches once through waiter and prints what it cost; false when over the target or failed.
bool Measure(const char* name, cvr30::ProcessWaiter& waiter, double clientSeconds) {
    fs::remove("cfgtxtfile");
    cvr30::SystemTftpClient client(waiter);
    const double processorBefore = ProcessorSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const cvr30::FetchOutcome outcome =
        cvr30::FetchFromDevice("127.0.0.1", fs::current_path().string(), client,
                               [](const std::string& text) { std::printf("  %s\n", text.c_str()); })
            .outcome;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double processor = ProcessorSeconds() - processorBefore;
    const double target = TargetSeconds * clientSeconds / TargetClientSeconds;
    const bool fetched = outcome == cvr30::FetchOutcome::Fetched;
    std::printf("%-16s client %.2f s, tool processor time %.4f s (target at most %.2f s)%s\n", name,
                wall, processor, target,
                !fetched             ? "  FETCH FAILED"
                : processor > target ? "  OVER TARGET"
                                     : "");
    return fetched && processor <= target;
}

}  // namespace

int main(int argc, char** argv) {
    const double clientSeconds = argc > 1 ? std::atof(argv[1]) : TargetClientSeconds;
    if (clientSeconds <= 0) {
        std::fprintf(stderr, "usage: cvr30_bench_fetch [SECONDS]\n");
        return 2;
    }
    std::string dir = (fs::temp_directory_path() / "cvr30fetchbench.XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path bin = fs::path(dir) / "bin";
    const fs::path work = fs::path(dir) / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    {
        std::FILE* script = std::fopen((bin / "tftp").c_str(), "w");
        if (script == nullptr) {
            std::perror("cannot write the stand-in client");
            return 1;
        }
        // The least that counts as a whole file: the phonebook's end line.
        std::fprintf(script,
                     "#!/bin/sh\nsleep %g\nfor last; do :; done\n"
                     "echo '@End=\"phonebook\"' > \"$last\"\n",
                     clientSeconds);
        std::fclose(script);
    }
    fs::permissions(bin / "tftp", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + (path ? path : "")).c_str(), 1);
    fs::current_path(work);

    bool good = true;
    cvr30::BlockingWaiter blocking;
    good &= Measure("blocking wait", blocking, clientSeconds);
#ifdef CVR30_BENCH_QT
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QWidget window;
    window.resize(736, 541);
    window.show();
    cvr30::EventLoopWaiter eventLoop;
    good &= Measure("event-loop wait", eventLoop, clientSeconds);
#endif

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return good ? 0 : 1;
}
