// cvr30convert: converts a CVR30 configuration file into the three CVR50 import files.
//
//   cvr30convert [-v|--verbose] [-o|--output-dir DIR] FILE
//   cvr30convert [-v|--verbose] [-o|--output-dir DIR] --fetch ADDRESS
//
// --fetch first copies "cfgtxtfile" from the device at ADDRESS into the current directory with
// the system's TFTP client, as the window's Connect command does, and then converts it.
//
// Exit status: 0 when the run finished, 1 when it stopped with an error, FILE does not exist or
// the fetch failed, 2 on a usage error.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "cli/consoleview.h"
#include "conversion/conversion.h"
#include "cvr30conv/version.h"
#include "devicefetch/fetch.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace {

constexpr const char* Program = "cvr30convert";
constexpr const char* Usage =
    "usage: cvr30convert [-v|--verbose] [-o|--output-dir DIR] FILE\n"
    "       cvr30convert [-v|--verbose] [-o|--output-dir DIR] --fetch ADDRESS\n";

struct Options {
    bool verbose = false;
    std::string outputDir;
    std::string file;
    std::optional<std::string> fetchAddress;
};

void PrintHelp() {
    std::fputs(Usage, stdout);
    std::fputs(
        "\n"
        "Converts the phonebook of a CVR30 configuration file (cfgtxtfile) into\n"
        "cvr50users.csv, cvr50inboundroutes.csv and cvr50Administrators.txt.\n"
        "\n"
        "  -o, --output-dir DIR  write the three files into DIR (default: the current directory)\n"
        "      --fetch ADDRESS   first fetch cfgtxtfile from the device at ADDRESS into the\n"
        "                        current directory (TFTP), then convert it\n"
        "  -v, --verbose         print every phonebook line as it is read (passwords masked)\n"
        "  -h, --help            show this help and exit\n"
        "      --version         show the version and exit\n"
        "\n"
        "Exit status: 0 converted, 1 stopped with an error, FILE missing or fetch failed,\n"
        "2 usage error.\n",
        stdout);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", Program, message.c_str(), Usage);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", Program, message.c_str());
    return 1;
}

/// Fetches "cfgtxtfile" into the current directory with the system's TFTP client, waiting for
/// it without a window; the fetch's messages go to stderr.
bool FetchIntoCurrentDirectory(const std::string& address) {
    cvr30::BlockingWaiter waiter;
    cvr30::SystemTftpClient client(waiter);
    return cvr30::FetchFromDevice(address, client, [](const std::string& text) {
               std::fprintf(stderr, "%s: error: %s\n", Program, text.c_str());
           }) == cvr30::FetchOutcome::Fetched;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed stdout or stderr must never become an output file.
    cvr30::EnsureStandardStreams();
    cvr30::IgnoreWriteSignals();
    cvr30::InstallStopSignals();

    static const option LongOptions[] = {
        {"verbose", no_argument, nullptr, 'v'},     {"output-dir", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},        {"version", no_argument, nullptr, 'V'},
        {"fetch", required_argument, nullptr, 'f'}, {nullptr, 0, nullptr, 0},
    };
    Options options;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":vo:h", LongOptions, nullptr)) != -1;) {
        switch (c) {
            case 'v':
                options.verbose = true;
                break;
            case 'o':
                options.outputDir = optarg;
                break;
            case 'h':
                PrintHelp();
                return 0;
            case 'f':
                options.fetchAddress = optarg;
                break;
            case 'V':
                std::printf("%s %s\n", Program, CVR30_VERSION);
                return 0;
            case ':':
                return UsageError(std::string("option needs a value: ") + argv[optind - 1]);
            default:
                return UsageError(std::string("unknown option: ") + argv[optind - 1]);
        }
    }
    if (options.fetchAddress) {
        if (optind != argc) {
            return UsageError("FILE and --fetch exclude each other");
        }
        options.file = cvr30::ConfigFileName;
    } else if (optind != argc - 1) {
        return UsageError(optind == argc ? "no FILE given" : "more than one FILE given");
    } else {
        options.file = argv[optind];
    }
    if (options.outputDir.empty()) {
        // The current directory by name where the system can give one, "." where not.
        options.outputDir = cvr30::CurrentDirectory();
        if (options.outputDir.empty()) {
            options.outputDir = ".";
        }
    }

    if (options.fetchAddress && !FetchIntoCurrentDirectory(*options.fetchAddress)) {
        return 1;
    }

    // A progress bar only where a person watches stderr.
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    cvr30::ConsoleView view(options.verbose, stdout, stderr, showProgress,
                            showProgress && isatty(STDOUT_FILENO) != 0);
    try {
        const cvr30::ConversionSummary summary =
            cvr30::ConvertConfigFile(options.file, options.outputDir, view);
        view.FinishProgress();
        if (!summary.converted) {
            return Fail(options.file + (cvr30::KindOf(options.file) == cvr30::FileKind::Missing
                                            ? ": no such file"
                                            : ": not a regular file"));
        }
        std::printf(
            "Model %s: %d administrator entries, %d ordinary entries; files written to %s\n",
            summary.modelCode.c_str(), summary.adminEntries, summary.ordinaryEntries,
            options.outputDir.c_str());
    } catch (const cvr30::RunInterrupted& interrupted) {
        // The run removed its new files; the earlier outputs are as they were.
        view.FinishProgress();
        std::fprintf(stderr, "%s: %s\n", Program, interrupted.what());
        cvr30::EndBySignal(cvr30::StopSignalReceived());
    } catch (const cvr30::IoError& error) {
        view.FinishProgress();
        std::fflush(stdout);
        return Fail(error.detail().empty()
                        ? std::string(error.what())
                        : std::string(error.what()) + " (" + error.detail() + ")");
    } catch (const std::exception& error) {
        view.FinishProgress();
        std::fflush(stdout);
        return Fail(error.what());
    }
    const bool written = std::fflush(stdout) == 0;
    if (const int signal = cvr30::StopSignalReceived()) {
        cvr30::EndBySignal(signal);  // arrived after the files were in place
    }
    return written ? 0 : Fail("cannot write to standard output");
}
