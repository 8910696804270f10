// cvr30convert: converts a CVR30 configuration file into the three CVR50 import files.
//
//   cvr30convert [-v|--verbose] [--strict] [-n|--dry-run] [-o|--output-dir DIR]
//                [--report REPORT] FILE
//   cvr30convert [-v|--verbose] [--strict] [-o|--output-dir DIR] [--report REPORT]
//                --fetch ADDRESS
//
// A FILE of "-" is standard input, converted as it is read, never copied. --fetch
// first copies "cfgtxtfile" from the device at ADDRESS into the current directory with the
// system's TFTP client, as the window's Connect command does, and then converts it. SIGINT,
// SIGTERM or SIGHUP during the wait for the client end the client and then the program, by that
// signal, with the older "cfgtxtfile" as it was.
//
// After the summary line, every finding of the run's check (what could not be carried over as
// the device held it) follows on stderr, one line each. --report writes them as CSV into
// REPORT (standard output for "-", the summary line then going to stderr).
//
// Exit status: 0 when the run finished, 1 when it stopped with an error, FILE is missing or not
// a regular file, or the fetch failed, 2 on a usage error, 3 with --strict when the run finished
// with findings, 4 when the run finished but its folder needs a look (an earlier file that could
// not be removed, files that an earlier run left, a name that no longer holds the run's file).
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/consoleview.h"
#include "conversion/conversion.h"
#include "conversion/errorreport.h"
#include "conversion/report.h"
#include "cvr30conv/version.h"
#include "devicefetch/deviceaddress.h"
#include "devicefetch/fetch.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace {

constexpr const char* Program = "cvr30convert";
constexpr const char* Usage =
    "usage: cvr30convert [-v|--verbose] [--strict] [-n|--dry-run] [-o|--output-dir DIR] "
    "[--report REPORT] FILE\n"
    "       cvr30convert [-v|--verbose] [--strict] [-o|--output-dir DIR] [--report REPORT] "
    "--fetch ADDRESS\n";

// The exit status of a run that finished with findings under --strict.
constexpr int FindingsStatus = 3;
// The exit status of a run that finished but whose folder (or its report's) needs a look; it
// goes before FindingsStatus, as what it tells holds passwords.
constexpr int FolderNeedsALookStatus = 4;

struct Options {
    bool verbose = false;
    bool strict = false;
    bool dryRun = false;  ///< convert and check, write no file
    std::string outputDir;
    bool outputDirGiven = false;  ///< by -o, rather than the current directory
    std::string file;
    std::optional<std::string> fetchAddress;
    std::optional<std::string> report;  ///< where the check's report goes; "-": stdout
    /// The report goes to stdout, so the summary line goes to stderr.
    bool ReportToStdout() const { return report && *report == "-"; }
};

// Every text goes out through WriteText: on a Windows console its characters show as they are.
bool Print(std::FILE* stream, const std::string& text) {
    return cvr30::WriteText(stream, text);
}

void PrintHelp() {
    Print(stdout, Usage);
    Print(
        stdout,
        "\n"
        "Converts the phonebook of a CVR30 configuration file (cfgtxtfile) into\n"
        "cvr50users.csv, cvr50inboundroutes.csv and cvr50Administrators.txt.\n"
        "\n"
        "With FILE -, the configuration file is read from standard input.\n"
        "\n"
        "  -o, --output-dir DIR  write the three files into DIR (default: the current directory)\n"
        "      --fetch ADDRESS   first fetch cfgtxtfile from the device at ADDRESS into the\n"
        "                        current directory (TFTP), then convert it\n"
        "  -v, --verbose         print every phonebook line as it is read (passwords masked)\n"
        "      --strict          exit with 3 when the check has findings\n"
        "      --report REPORT   write the check's findings into REPORT as CSV (- for\n"
        "                        standard output; the summary line then goes to stderr)\n"
        "  -n, --dry-run         convert and check as a run does, but write no file (and take\n"
        "                        no lock): the summary says what would be written\n"
        "  -h, --help            show this help and exit\n"
        "      --version         show the version and exit\n"
        "\n"
        "The check: after the summary line, each entry that could not be carried over as the\n"
        "device held it gets a line on stderr (\"cvr30convert: check: entry N (userid U): ...\"):\n"
        "a value cut at 50 characters or emptied by \"#$A\", characters dropped, byte 31 or 127\n"
        "kept, an attribute missing, a phone extension replaced by \"0000\", a userid or phone\n"
        "number that an earlier entry has, an e-mail address without \"@\", an administrator\n"
        "entry of the type User; a model code that this tool does not know (2 administrator\n"
        "entries are then taken), values that an editor re-encoded as UTF-8, and a phonebook\n"
        "that announces more or fewer entries than were converted. A last line counts the\n"
        "findings per kind.\n"
        "\n"
        "Exit status: 0 converted, 1 stopped with an error, FILE missing or fetch failed,\n"
        "2 usage error, 3 converted with findings (with --strict only), 4 converted but the\n"
        "output folder, or the report's folder, needs a look (a warning says why: an earlier\n"
        "file that could not be removed, files that an earlier run left).\n");
}

int UsageError(const std::string& message) {
    Print(stderr, std::string(Program) + ": " + message + "\n" + Usage);
    return 2;
}

int Fail(const std::string& message) {
    Print(stderr, std::string(Program) + ": error: " + message + "\n");
    return 1;
}

// The check's findings, one line each, and the count per kind, in blocks of 64 KiB: stderr has
// no buffer of its own. A finding quotes values of the file; on a terminal their bytes of 128 and
// above are shown visibly, as the log's are (the finding itself already shows control bytes by
// their code).
void PrintFindings(const cvr30::Findings& findings) {
    const std::string prefix = std::string(Program) + ": check: ";
    cvr30::WriteFindings(findings, prefix, cvr30::IsTerminal(stderr), cvr30::TerminalShowsUtf8(),
                         [](std::string_view block) { cvr30::WriteText(stderr, block); });
}

/// Fetches "cfgtxtfile" into the current directory with the system's TFTP client, waiting for
/// it without a window; the fetch's messages go to stderr. The current directory never moves
/// here, so "." names it, however long its path. A stop signal during the wait ends the client,
/// and the fetch removes its temporary file; the program then ends by the signal. The fetched
/// file, open as the fetch checked it, or nothing when the fetch failed.
std::unique_ptr<cvr30::FileInput> FetchIntoCurrentDirectory(const std::string& address) {
    cvr30::BlockingWaiter waiter;
    cvr30::SystemTftpClient client(waiter);
    cvr30::FetchResult fetch =
        cvr30::FetchFromDevice(address, ".", client, [](const std::string& text) {
            Print(stderr, std::string(Program) + ": error: " + text + "\n");
        });
    if (const int signal = cvr30::StopSignalReceived()) {
        cvr30::EndBySignal(signal);
    }
    return fetch.outcome == cvr30::FetchOutcome::Fetched ? std::move(fetch.file) : nullptr;
}

// The long options get codes of their own, above every character, so that getopt's optopt
// tells a fault in a long option from one in a short option.
enum LongCode {
    LongVerbose = 256,
    LongOutputDir,
    LongHelp,
    LongVersion,
    LongFetch,
    LongStrict,
    LongDryRun,
    LongReport
};

const option LongOptions[] = {
    {"verbose", no_argument, nullptr, LongVerbose},
    {"output-dir", required_argument, nullptr, LongOutputDir},
    {"help", no_argument, nullptr, LongHelp},
    {"version", no_argument, nullptr, LongVersion},
    {"fetch", required_argument, nullptr, LongFetch},
    {"strict", no_argument, nullptr, LongStrict},
    {"dry-run", no_argument, nullptr, LongDryRun},
    {"report", required_argument, nullptr, LongReport},
    {nullptr, 0, nullptr, 0},
};

/// The usage error for what getopt_long refused. argument is the word it was reading when the
/// refused option was a long one (getopt has then moved past it).
int OptionError(int code, bool missingValue, const char* argument) {
    if (code > 0 && code < 256) {  // a short option, perhaps inside a cluster such as -vx
        const std::string name = std::string("-") + static_cast<char>(code);
        return UsageError(missingValue ? "option needs a value: " + name
                                       : "unknown option: " + name);
    }
    if (code >= 256) {  // a known long option with a value missing, or one it does not take
        const option& known = LongOptions[code - LongVerbose];
        const std::string name = std::string("--") + known.name;
        // Some getopt_long (MinGW's) report a value given to an option without one as ':'.
        missingValue = missingValue && known.has_arg != no_argument;
        return UsageError((missingValue ? "option needs a value: " : "option takes no value: ") +
                          name);
    }
    std::string name(argument);  // an unknown or ambiguous long option, as it was typed
    name = name.substr(0, name.find('='));
    std::vector<std::string> candidates;
    for (const option* o = LongOptions; o->name != nullptr; ++o) {
        if (std::strncmp(o->name, name.c_str() + 2, name.size() - 2) == 0) {
            candidates.push_back(std::string("--") + o->name);
        }
    }
    if (candidates.size() < 2) {
        return UsageError("unknown option: " + name);
    }
    std::string possible = candidates[0];
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        possible += (i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
    }
    return UsageError("ambiguous option: " + name + " (" + possible + ")");
}

/// The usage error of a --report that would take the place of what the run reads or writes.
std::optional<int> CheckReportOption(const Options& options) {
    if (!options.report) {
        return std::nullopt;
    }
    if (options.report->empty()) {
        return UsageError("--report needs a file name, or - for standard output");
    }
    if (options.ReportToStdout()) {
        if (options.verbose) {
            return UsageError("--report - and --verbose both write to standard output");
        }
        return std::nullopt;
    }
    const std::string name = cvr30::FileNameOf(*options.report);
    if (cvr30::IsReservedReportName(name)) {
        return UsageError("--report may not be named " + name +
                          ", the name of a file that the run reads or writes");
    }
    if (options.file != "-" && cvr30::IsSameFile(*options.report, options.file)) {
        return UsageError("--report names the file to convert: " + *options.report);
    }
    return std::nullopt;
}

/// Reads the options and the operand into options. Returns the exit status when the program
/// is to end at once (--help, --version, a usage error), nothing when it is to run.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":vo:hn", LongOptions, nullptr)) != -1;) {
        switch (c) {
            case 'v':
            case LongVerbose:
                options.verbose = true;
                break;
            case 'o':
                // "-o=DIR" would write into a folder named "=DIR": a mistake for
                // --output-dir=DIR. "-o =DIR", with the value as a word of its own, is taken.
                if (optarg[0] == '=' && optarg != argv[optind - 1]) {
                    return UsageError(std::string("-o") + optarg +
                                      ": write -o DIR or --output-dir=DIR (no \"=\" after -o)");
                }
                [[fallthrough]];
            case LongOutputDir:
                options.outputDir = optarg;
                options.outputDirGiven = true;
                break;
            case 'h':
            case LongHelp:
                PrintHelp();
                return 0;
            case LongFetch:
                options.fetchAddress = optarg;
                break;
            case LongStrict:
                options.strict = true;
                break;
            case 'n':
            case LongDryRun:
                options.dryRun = true;
                break;
            case LongReport:
                options.report = optarg;
                break;
            case LongVersion:
                Print(stdout,
                      std::string(Program) + " " + CVR30_VERSION + "\n" + CVR30_VERSION_NOTICE);
                return 0;
            default:
                return OptionError(optopt, c == ':', argv[optind - 1]);
        }
    }
    if (options.fetchAddress) {
        if (optind != argc) {
            return UsageError("FILE and --fetch exclude each other");
        }
        if (options.dryRun) {
            // The fetch writes cfgtxtfile, with every password: a dry run writes nothing.
            return UsageError("--dry-run and --fetch exclude each other");
        }
        // Checked as the window checks it, before any client starts; blanks around it go. A
        // host name is looked up on a thread of its own, so that a stop signal ends the wait for
        // a name server that does not answer, and the program with it.
        cvr30::BlockingSignalWaiter waiter;
        const cvr30::DeviceAddress device =
            cvr30::CheckDeviceAddress(*options.fetchAddress, [&waiter](const std::string& name) {
                return cvr30::LookUpOffThread(name, std::make_shared<cvr30::SystemResolver>(),
                                              waiter);
            });
        if (device.problem == cvr30::AddressProblem::Abandoned) {
            cvr30::EndBySignal(cvr30::StopSignalReceived());
        }
        if (device.problem == cvr30::AddressProblem::ThisMachine) {
            return UsageError("--fetch needs the device's address, not " + device.address +
                              ", which means this machine");
        }
        if (device.problem == cvr30::AddressProblem::Unknown) {
            return Fail(cvr30::AddressProblemText(device));
        }
        options.fetchAddress = device.address;
        options.file = cvr30::ConfigFileName;
    } else if (optind != argc - 1) {
        return UsageError(optind == argc ? "no FILE given" : "more than one FILE given");
    } else {
        options.file = argv[optind];
    }
    if (const std::optional<int> status = CheckReportOption(options)) {
        return status;
    }
    if (options.outputDir.empty()) {
        // The current directory by name where the system can give one, "." where not.
        options.outputDir = cvr30::CurrentDirectory();
        if (options.outputDir.empty()) {
            options.outputDir = ".";
        }
    }
    return std::nullopt;
}

/// The message for an output folder given with -o that cannot be opened as a run opens it,
/// before anything is done, with the system's reason; nothing for one that opens. A folder that
/// cannot be written is left to the run, which names each file.
std::optional<int> CheckOutputFolder(const Options& options) {
    if (!options.outputDirGiven) {
        return std::nullopt;  // the current directory
    }
    int error = 0;
    switch (cvr30::FolderAt(options.outputDir, error)) {
        case cvr30::FileKind::Folder:
            return std::nullopt;
        case cvr30::FileKind::Missing:
            return Fail(
                options.outputDir + ": " +
                (error == 0 ? std::string("no such folder") : cvr30::SystemErrorText(error)));
        default:
            return Fail(options.outputDir + ": not a folder");
    }
}

/// The message of a run that could not be started because FILE names no regular file.
int NoFileToConvert(const Options& options) {
    int error = 0;
    switch (cvr30::KindOf(options.file, &error)) {
        case cvr30::FileKind::Missing:
            // Nothing there, or a path that cannot be looked at: say which.
            return Fail(
                options.file + ": " +
                (error == ENOENT ? std::string("no such file") : cvr30::SystemErrorText(error)));
        case cvr30::FileKind::Folder:
            return Fail(options.file + ": is a folder, not a file");
        default:
            return Fail(options.file + ": not a regular file");
    }
}

/// How the report of --report came out.
enum class ReportOutcome {
    Written,     ///< or none was asked for
    NeedsALook,  ///< written, but its folder needs a look: a warning said why
    NotWritten,  ///< an error said why
};

/// Writes the check's report where --report says, if it says; run: how the run ended. Says why
/// when it could not be written, and warns of what its folder needs a look for.
ReportOutcome WriteReport(const Options& options, const cvr30::ConversionSummary& summary,
                          const std::string& run) {
    if (!options.report) {
        return ReportOutcome::Written;
    }
    const cvr30::ReportHeading heading{summary.modelCode,
                                       options.file == "-" ? "standard input" : options.file,
                                       cvr30::ReportDate(), run};
    if (options.ReportToStdout()) {
        bool written = true;
        cvr30::WriteFindingsReport(summary.findings, heading, [&written](std::string_view block) {
            written = written && cvr30::WriteText(stdout, block);
        });
        if (!(written && std::fflush(stdout) == 0)) {
            Fail("the report was not written: cannot write to standard output");
            return ReportOutcome::NotWritten;
        }
        return ReportOutcome::Written;
    }
    std::vector<std::string> warnings;
    try {
        warnings = cvr30::WriteReportFile(*options.report, summary.findings, heading);
    } catch (const cvr30::IoError& error) {
        Fail(std::string("the report was not written: ") + error.what() + " (" + error.detail() +
             ")");
        return ReportOutcome::NotWritten;
    }
    for (const std::string& warning : warnings) {
        Print(stderr, std::string(Program) + ": warning: " + warning + "\n");
    }
    return warnings.empty() ? ReportOutcome::Written : ReportOutcome::NeedsALook;
}

/// The end of a run that an error stopped: the error with its detail and where the files
/// stand (a dry run made none, and says so), then what the check saw up to the stop, and the
/// report. A stop signal ends the program by that signal instead, after saying so.
int ReportError(const Options& options, const std::exception& error,
                const cvr30::ConversionSummary& summary) {
    cvr30::ErrorReport report = cvr30::ReportOf(error, summary.files);
    if (options.dryRun) {
        report.files = "nothing was written (dry run)";
    }
    if (dynamic_cast<const cvr30::RunInterrupted*>(&error) != nullptr) {
        Print(stderr, std::string(Program) + ": " + report.Line() + "\n");
        cvr30::EndBySignal(cvr30::StopSignalReceived());
    }
    std::fflush(stdout);
    const int status = Fail(report.Line());
    PrintFindings(summary.findings);
    WriteReport(options, summary, "stopped: " + report.Line());
    return status;
}

/// Each warning about the output folder of a finished run, on stderr.
void PrintFolderWarnings(const cvr30::FilesState& files) {
    for (const std::string& warning : files.warnings) {
        Print(stderr, std::string(Program) + ": warning: " + warning + "\n");
    }
}

/// Standard input, whose lines may come slowly (typed, or from a device): the log's lines held
/// so far are written before each read, which may wait, so that every line of what has come
/// shows.
class LogShownBeforeEachRead final : public cvr30::InputSource {
public:
    explicit LogShownBeforeEachRead(cvr30::ConsoleView& view) : view_(view) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        view_.FlushLog();
        return input_.Read(buffer, size);
    }

private:
    cvr30::ConsoleView& view_;
    cvr30::StandardInput input_;
};

/// Converts the file of the options (fetched, when it is given: the fetched file as the fetch
/// checked it; standard input for "-") and reports the run.
int Run(const Options& options, cvr30::FileInput* fetched) {
    // A progress bar only where a person watches stderr; the file's texts shown with their
    // control bytes visible where a person reads stdout.
    const bool showProgress = cvr30::TerminalDrawsProgress(stderr);
    const bool outIsTerminal = cvr30::IsTerminal(stdout);
    const bool utf8 = cvr30::TerminalShowsUtf8();
    if (showProgress) {
        cvr30::WatchTerminalSize();  // the bar fits the terminal's width, also when it changes
    }
    cvr30::ConsoleView view(options.verbose, stdout, stderr, showProgress,
                            showProgress && outIsTerminal, outIsTerminal, utf8);
    cvr30::ConversionSummary summary;
    cvr30::DryRunSink dryRun;
    cvr30::OutputSink* const sink = options.dryRun ? &dryRun : nullptr;
    bool logWritten = true;
    try {
        if (fetched != nullptr) {
            cvr30::ConvertInput(*fetched, options.outputDir, view, summary, sink);
        } else if (options.file == "-") {
            LogShownBeforeEachRead input(view);
            cvr30::ConvertInput(input, options.outputDir, view, summary, sink);
        } else {
            cvr30::ConvertConfigFile(options.file, options.outputDir, view, summary, sink);
        }
        logWritten = view.Finish(summary.converted);
        if (!summary.converted) {
            return NoFileToConvert(options);
        }
    } catch (const std::exception& error) {
        view.Finish(false);
        const int status = ReportError(options, error, summary);
        PrintFolderWarnings(summary.files);
        return status;
    }
    const std::string model = outIsTerminal
                                  ? cvr30::ConsoleView::VisibleText(summary.modelCode, utf8)
                                  : summary.modelCode;
    // With the report on stdout, the summary goes where the findings go.
    std::FILE* const summaryStream = options.ReportToStdout() ? stderr : stdout;
    // Never a summary after a log that lacks its end.
    const bool written =
        logWritten &&
        Print(summaryStream,
              "Model " + model + ": " + std::to_string(summary.adminEntries) +
                  " administrator entries, " + std::to_string(summary.ordinaryEntries) +
                  " ordinary entries; " +
                  (options.dryRun ? "dry run, would write files to " : "files written to ") +
                  options.outputDir + "; " + summary.findings.CountText() + "\n") &&
        std::fflush(summaryStream) == 0;
    PrintFolderWarnings(summary.files);
    if (const int signal = cvr30::StopSignalReceived()) {
        cvr30::EndBySignal(signal);  // held back while the files were put in place
    }
    if (!written) {
        // The run itself finished: say what became of its files.
        return Fail("cannot write to standard output; " +
                    (options.dryRun ? std::string("the dry run wrote no file")
                                    : cvr30::FilesStateText(summary.files)));
    }
    PrintFindings(summary.findings);
    const ReportOutcome report =
        WriteReport(options, summary, options.dryRun ? "dry run" : "finished");
    if (report == ReportOutcome::NotWritten) {
        return 1;
    }
    if (summary.files.NeedsALook() || report == ReportOutcome::NeedsALook) {
        return FolderNeedsALookStatus;
    }
    return options.strict && !summary.findings.empty() ? FindingsStatus : 0;
}

}  // namespace

int main(int programArgc, char** programArgv) {
    // Before anything is read: the memory of a run holds every password.
    cvr30::TurnOffCoreDumps();
    // Before anything is opened: a closed stdout or stderr must never become an output file.
    cvr30::EnsureStandardStreams();
    cvr30::IgnoreWriteSignals();
    cvr30::InstallStopSignals();
    // The texts of this program are bytes: what it writes reaches its streams unchanged on
    // every system, and its arguments are UTF-8 like every path it hands to the file module.
    cvr30::WriteStandardStreamsAsBytes();
    // Standard output has no buffer of the library's: the log of -v goes in blocks of 64 KiB
    // of its own (ConsoleView), each in one write, and every other text is one write as well.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<std::string> arguments = cvr30::ProgramArguments(programArgc, programArgv);
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);

    Options options;
    if (const std::optional<int> status =
            ParseOptions(static_cast<int>(arguments.size()), argumentPointers.data(), options)) {
        return *status;
    }
    if (const std::optional<int> status = CheckOutputFolder(options)) {
        return *status;
    }
    std::unique_ptr<cvr30::FileInput> fetched;
    if (options.fetchAddress && !(fetched = FetchIntoCurrentDirectory(*options.fetchAddress))) {
        return 1;
    }
    return Run(options, fetched.get());
}
