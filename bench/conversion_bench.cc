// Benchmark of conversion runs of large phonebooks.
//
// For each size (50,000 and 1,000,000 entries unless --entries names others) it generates a
// configuration file of realistic entries, all of whose userids and phone numbers differ, on a
// memory file system (/dev/shm where there is one, so that the disk hides nothing), converts it
// once through the library (the check must find nothing), then times cvr30convert against the
// floor of what any converter must do: copying the input file, plus writing as many bytes as the
// three output files hold in blocks of 64 KiB with an fsync of each file (as `dd bs=64K
// conv=fsync` does), in wall time and in processor time, and counts the instructions that one
// conversion takes per entry (the machine's own counter where it has one, otherwise callgrind's
// count, which the load of the machine does not move). It also runs single conversions through
// the library in child processes and prints their peak resident memory: the run streams, and only
// the check keeps a few bytes per entry (the values it compares).
//
//   cvr30_bench_conversion [--entries N]... [--repetitions R] [--program CVR30CONVERT]
//                          [--busy N] [--no-instructions]
//   cvr30_bench_conversion --write N FILE   (only writes the phonebook of N entries to FILE)
//
// --busy N keeps N processes spinning beside the timed runs, for the figures of a loaded
// machine (N = the number of cores: every core busy).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/perf_event.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/conversion.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* OutputNames[] = {cvr30::UsersFileName, cvr30::RoutesFileName,
                                       cvr30::AdminsFileName};

class SilentView : public cvr30::ConversionView {
public:
    void SetStatusCaption(const std::string&) override {}
    void AddLogLine(const std::string&) override {}
    void SetProgressMax(int) override {}
    void SetProgressStep(int) override {}
    void ResetProgress() override {}
    void StepProgress() override {}
    void ShowWarning(const std::string&, const std::string&) override {}
};

[[noreturn]] void SystemFailure(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A folder of its own below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "cvr30bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            SystemFailure("mkdtemp");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Writes a configuration file as a CV740 device does: a header line, settings blocks, then the
// phonebook, three lines per entry, the first five entries being the modems' administrators.
void WriteConfigFile(const fs::path& path, int entries) {
    static constexpr const char* First[] = {
        "Alice", "Carlos", "Dana",  "Erik",   "Fatima", "Grace", "Hiroshi", "Ines",
        "Jonas", "Keiko",  "Liam",  "Maria",  "Nadia",  "Omar",  "Paula",   "Quentin",
        "Rosa",  "Samuel", "Tanja", "Ulrich", "Vera",   "Wei",   "Yusuf",   "Zoe"};
    static constexpr const char* Last[] = {
        "Brown",  "Mendes", "ONeill",  "Johansson", "Haddad",   "Lee",    "Tanaka", "Ferreira",
        "Weber",  "Sato",   "Murphy",  "Rossi",     "Kowalski", "Farouk", "Costa",  "Dubois",
        "Garcia", "Novak",  "Schmidt", "Larsen",    "Petrova",  "Chen",   "Demir",  "Walsh"};
    constexpr int FirstCount = sizeof(First) / sizeof(First[0]);
    constexpr int LastCount = sizeof(Last) / sizeof(Last[0]);
    constexpr const char* Alphabet =
        "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no 0/O, 1/l/I

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "model=\"CV740\" fwversion=\"4.12.07\" serial=\"R30A7401883\" nmodems=5\r\n"
           "cmd=\"network\" nentries=1\r\n"
           "hostname=\"corvfax01\" ipaddress=\"192.0.2.40\" netmask=\"255.255.255.0\"\r\n"
           "@End=\"network\"\r\n"
           "cmd=\"phonebook\" nentries="
        << entries << "\r\n";

    unsigned seed = 12345;  // a fixed sequence, so every run converts the same file
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int i = 0; i < entries; ++i) {
        std::string name, email, userid;
        if (i < 5) {
            name = "Modem " + std::to_string(i + 1) + " Admin";
            email = "faxadmin@example.com";
            userid = "m" + std::to_string(i + 1) + "admin";
        } else {
            const std::string first = First[next() % FirstCount];
            const std::string last = Last[next() % LastCount];
            name = first + " " + last;
            email = first + "." + last + std::to_string(i) +
                    (i % 3 == 0 ? "@example.org" : "@example.com");
            userid = first.substr(0, 1) + last + std::to_string(i);
            std::transform(email.begin(), email.end(), email.begin(), ::tolower);
            std::transform(userid.begin(), userid.end(), userid.begin(), ::tolower);
        }
        std::string password(8 + next() % 5, ' ');
        for (char& c : password) {
            c = Alphabet[next() % std::strlen(Alphabet)];
        }
        char phone[16];
        std::snprintf(phone, sizeof phone, "%03d555%04d", 201 + i / 10000, i % 10000);
        const bool admin = i < 5 || next() % 40 == 0;
        out << "name=\"" << name << "\" phonenumber=\"" << phone << "\"\r\n"
            << "emailaddress=\"" << email << "\" userid=\"" << userid << "\"\r\n"
            << "password=\"" << password << "\" security=" << (admin ? 1 : 0)
            << " phoneextension=\"" << 1000 + i << "\"\r\n";
    }
    out << "@End=\"phonebook\"\r\n"
           "cmd=\"logging\" nentries=1\r\n"
           "level=2 keepdays=30 notify=\"faxadmin@example.com\"\r\n"
           "@End=\"logging\"\r\n";
    if (!out.flush()) {
        SystemFailure("writing " + path.string());
    }
}

// Converts input; the generated phonebook is clean, so a finding means the check went wrong.
void Convert(const fs::path& input, const fs::path& outputFolder) {
    SilentView view;
    cvr30::ConversionSummary summary;
    cvr30::ConvertConfigFile(input.string(), outputFolder.string(), view, summary);
    if (!summary.findings.empty()) {
        throw std::runtime_error(
            "the check found " + std::to_string(summary.findings.size()) +
            " things in a clean phonebook, first: " + summary.findings[0].Text());
    }
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double ProcessorSeconds(const rusage& usage) {
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// One run of the converter program, as a user starts it; returns the processor time it took (in
// the program and in the system for it).
double RunProgram(const std::string& program, const fs::path& input, const fs::path& outputFolder) {
    const pid_t child = fork();
    if (child < 0) {
        SystemFailure("fork");
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(program.c_str(), program.c_str(), "-o", outputFolder.c_str(), input.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " failed");
    }
    return ProcessorSeconds(usage);
}

// Several runs of work, each in wall time and in processor time, in order, and the fastest.
struct Timing {
    double best = 0;
    std::vector<double> runs;
    std::vector<double> processor;
    // work returns the processor time it took.
    void Measure(const std::function<double()>& work) {
        const auto start = std::chrono::steady_clock::now();
        const double processorTime = work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = best == 0 ? took.count() : std::min(best, took.count());
        runs.push_back(took.count());
        processor.push_back(processorTime);
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the ratios of runs taken side by side: the machine's speed drifts over
// seconds, and a pair sees the same drift.
double MedianPairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        ratios.push_back(a[i] / b[i]);
    }
    return Median(ratios);
}

// The lowest and the highest of the ratios of pairs, for their spread.
std::pair<double, double> PairedRatioRange(const std::vector<double>& a,
                                           const std::vector<double>& b) {
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double ratio = a[i] / b[i];
        low = i == 0 ? ratio : std::min(low, ratio);
        high = i == 0 ? ratio : std::max(high, ratio);
    }
    return {low, high};
}

// Runs program with arguments, its output thrown away; returns its exit status. ready, when
// set, is called with the child's process id before the child goes on to run the program.
int RunWithArguments(const std::vector<std::string>& arguments, int errorOutput,
                     const std::function<void(pid_t)>& ready = nullptr) {
    int gate[2];
    if (pipe(gate) != 0) {
        SystemFailure("pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        SystemFailure("fork");
    }
    if (child == 0) {
        close(gate[1]);
        char go;
        if (read(gate[0], &go, 1) != 1) {
            _exit(126);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(errorOutput >= 0 ? errorOutput : null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(gate[0]);
    if (ready) {
        ready(child);
    }
    const char go = 1;
    if (write(gate[1], &go, 1) != 1) {
        SystemFailure("write");
    }
    close(gate[1]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        SystemFailure("waitpid");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The instructions that one run of program with arguments takes in user space, by the
// machine's own counter; -1 where the machine has none (a virtual machine, a container).
long long CountedByTheMachine(const std::vector<std::string>& arguments) {
#ifdef __linux__
    long long count = -1;
    int counter = -1;
    RunWithArguments(arguments, -1, [&](pid_t child) {
        perf_event_attr attributes{};
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        attributes.disabled = 1;
        attributes.enable_on_exec = 1;
        attributes.inherit = 1;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        counter = static_cast<int>(syscall(SYS_perf_event_open, &attributes, child, -1, -1, 0));
    });
    if (counter >= 0) {
        if (read(counter, &count, sizeof count) != sizeof count || count <= 0) {
            count = -1;
        }
        close(counter);
    }
    return count;
#else
    (void)arguments;
    return -1;
#endif
}

// The same by callgrind (valgrind --tool=callgrind): the count of its "Collected" line; -1
// without valgrind.
long long CountedByCallgrind(const std::vector<std::string>& arguments) {
    char pattern[] = "/tmp/cvr30bench-callgrind.XXXXXX";
    const int log = mkstemp(pattern);
    if (log < 0) {
        SystemFailure("mkstemp");
    }
    unlink(pattern);
    std::vector<std::string> command = {"valgrind", "--tool=callgrind",
                                        "--callgrind-out-file=/dev/null"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    RunWithArguments(command, log);
    std::string text;
    char buffer[4096];
    lseek(log, 0, SEEK_SET);
    for (ssize_t got; (got = read(log, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(log);
    const std::size_t at = text.find("Collected : ");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + 12);
}

// The instructions per entry of converting input (entries of them) with program, beyond those
// of a start that converts nothing; what counted them, or an empty name where nothing could.
std::pair<double, std::string> InstructionsPerEntry(const std::string& program,
                                                    const fs::path& input,
                                                    const fs::path& outputFolder, int entries) {
    const std::vector<std::string> run = {program, "-o", outputFolder.string(), input.string()};
    const std::vector<std::string> none = {program, "-o", outputFolder.string(),
                                           (outputFolder / "missing").string()};
    for (const auto& [count, name] : {std::pair{&CountedByTheMachine, "the machine's counter"},
                                      std::pair{&CountedByCallgrind, "callgrind"}}) {
        const long long all = count(run);
        const long long start = all < 0 ? -1 : count(none);
        if (all > 0 && start > 0) {
            return {static_cast<double>(all - start) / entries, name};
        }
    }
    return {0, ""};
}

class Fd {
public:
    Fd(const fs::path& path, int flags) : fd_(open(path.c_str(), flags, 0600)) {
        if (fd_ < 0) {
            SystemFailure("open " + path.string());
        }
    }
    ~Fd() { close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            SystemFailure("write");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The floor: the input copied in blocks of 64 KiB, then each output's size written to a file of
// its own in blocks of 64 KiB (the last block may be shorter) and forced to disk.
double CopyAndWriteBlocks(const fs::path& input, const fs::path& folder,
                          const std::array<std::uintmax_t, 3>& outputSizes) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    static std::vector<char> buffer(64 * 1024);
    {
        Fd from(input, O_RDONLY);
        Fd to(folder / "floor-copy", O_WRONLY | O_CREAT | O_TRUNC);
        for (;;) {
            const ssize_t got = read(from.get(), buffer.data(), buffer.size());
            if (got < 0) {
                SystemFailure("read");
            }
            if (got == 0) {
                break;
            }
            WriteAll(to.get(), buffer.data(), static_cast<std::size_t>(got));
        }
    }
    static const std::vector<char> block(cvr30::OutputFile::BufferSize);
    for (std::size_t i = 0; i < outputSizes.size(); ++i) {
        Fd to(folder / ("floor-" + std::to_string(i)), O_WRONLY | O_CREAT | O_TRUNC);
        for (std::uintmax_t left = outputSizes[i]; left > 0;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
            WriteAll(to.get(), block.data(), size);
            left -= size;
        }
        if (fsync(to.get()) != 0) {
            SystemFailure("fsync");
        }
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return ProcessorSeconds(after) - ProcessorSeconds(before);
}

// Peak resident memory in KiB of a child process that runs one conversion of input.
long PeakMemoryOfOneRunKiB(const fs::path& input, const fs::path& outputFolder) {
    const pid_t child = fork();
    if (child < 0) {
        SystemFailure("fork");
    }
    if (child == 0) {
        // A fresh program image, so the child holds nothing but the conversion.
        execl("/proc/self/exe", "cvr30_bench_conversion", "--convert-once", input.c_str(),
              outputFolder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        SystemFailure("wait4");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the conversion in the child process failed");
    }
    return usage.ru_maxrss;
}

double MiB(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// The figures of one phonebook size against the floor.
struct SizeFigures {
    int entries = 0;
    double wallRatio = 0;
    double processorRatio = 0;
    double instructionsPerEntry = 0;  // 0 where nothing could count them
};

// The paired timing of one phonebook size, and its instructions: prints the figures.
SizeFigures MeasureSize(const fs::path& folder, int entries, int repetitions,
                        const std::string& program, bool countInstructions) {
    const fs::path input = folder / ("entries-" + std::to_string(entries)) / cvr30::ConfigFileName;
    const fs::path out = input.parent_path();
    fs::create_directories(out);
    WriteConfigFile(input, entries);

    // The output sizes that the floor writes come from a first conversion, which also shows
    // that the check finds nothing in the clean phonebook.
    Convert(input, out);
    std::array<std::uintmax_t, 3> outputSizes{};
    std::uintmax_t outputBytes = 0;
    for (std::size_t i = 0; i < outputSizes.size(); ++i) {
        outputSizes[i] = fs::file_size(out / OutputNames[i]);
        outputBytes += outputSizes[i];
    }
    // Conversion and floor take turns, so that both see the same load of the machine.
    Timing conversionTime, floorTime;
    for (int i = 0; i < repetitions; ++i) {
        conversionTime.Measure([&] { return RunProgram(program, input, out); });
        floorTime.Measure([&] { return CopyAndWriteBlocks(input, out, outputSizes); });
    }
    SizeFigures figures;
    figures.entries = entries;
    figures.wallRatio = MedianPairedRatio(conversionTime.runs, floorTime.runs);
    figures.processorRatio = MedianPairedRatio(conversionTime.processor, floorTime.processor);
    const auto [lowest, highest] = PairedRatioRange(conversionTime.runs, floorTime.runs);
    std::printf("Conversion of %d entries: input %.2f MiB, outputs %.2f MiB in three files\n",
                entries, MiB(static_cast<double>(fs::file_size(input))),
                MiB(static_cast<double>(outputBytes)));
    std::printf("  %s, best of %d: %8.4f s, processor %8.4f s (median)\n", program.c_str(),
                repetitions, conversionTime.best, Median(conversionTime.processor));
    std::printf(
        "  floor (copy input, 64 KiB writes, fsync), best of %d: %8.4f s, processor %8.4f s"
        " (median)\n",
        repetitions, floorTime.best, Median(floorTime.processor));
    std::printf(
        "  wall time / floor, median of %d pairs:      %8.2f (pairs %.2f to %.2f; target: "
        "at most 2)\n",
        repetitions, figures.wallRatio, lowest, highest);
    std::printf("  processor time / floor, median of %d pairs: %8.2f\n", repetitions,
                figures.processorRatio);
    if (countInstructions) {
        const auto [perEntry, countedBy] = InstructionsPerEntry(program, input, out, entries);
        figures.instructionsPerEntry = perEntry;
        if (countedBy.empty()) {
            std::printf(
                "  instructions per entry: not counted (no counter in this machine, no "
                "valgrind)\n");
        } else {
            std::printf("  instructions per entry (%s):   %8.0f\n", countedBy.c_str(), perEntry);
        }
    }
    fs::remove_all(out);  // a large phonebook takes much of the memory file system
    return figures;
}

// Processes that keep the processor busy until they are ended, one per core asked for.
class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child < 0) {
                SystemFailure("fork");
            }
            if (child == 0) {
                for (volatile unsigned spin = 0;; spin = spin + 1) {
                }
            }
            children_.push_back(child);
        }
    }
    ~BusyProcesses() {
        for (const pid_t child : children_) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> children_;
};

int Run(const std::vector<int>& sizes, int repetitions, const std::string& program, int busy,
        bool countInstructions) {
    TempFolder folder;
    std::printf("in %s\n", folder.path().c_str());

    // Memory first, while this process is still small: a child's peak counts what it inherits.
    // A child whose run stops at the guard shows what the program takes without converting.
    std::vector<int> memorySizes = {5000};
    memorySizes.insert(memorySizes.end(), sizes.begin(), sizes.end());
    std::printf("Peak resident memory of one conversion (child process):\n");
    std::printf("  no conversion:    %7.1f MiB\n", static_cast<double>(PeakMemoryOfOneRunKiB(
                                                       folder.path() / "missing", folder.path())) /
                                                       1024.0);
    long firstKiB = 0;
    for (const int entries : memorySizes) {
        const fs::path input = folder.path() / "memory" / cvr30::ConfigFileName;
        fs::create_directories(input.parent_path());
        WriteConfigFile(input, entries);
        const long kib = PeakMemoryOfOneRunKiB(input, input.parent_path());
        fs::remove_all(input.parent_path());
        if (entries == memorySizes.front()) {
            firstKiB = kib;
            std::printf("  %8d entries: %7.1f MiB\n", entries, static_cast<double>(kib) / 1024.0);
        } else {
            // What each entry beyond the first size adds.
            std::printf(
                "  %8d entries: %7.1f MiB (%+.1f bytes per further entry)\n", entries,
                static_cast<double>(kib) / 1024.0,
                static_cast<double>(kib - firstKiB) * 1024.0 / (entries - memorySizes.front()));
        }
    }

    std::vector<SizeFigures> figures;
    {
        const BusyProcesses load(busy);
        if (busy > 0) {
            std::printf("With %d busy processes beside the runs\n", busy);
        }
        for (const int entries : sizes) {
            figures.push_back(
                MeasureSize(folder.path(), entries, repetitions, program, countInstructions));
        }
    }
    std::printf(
        "Against the floor (median of %d pairs; target: wall time at most 2), %d busy "
        "processes beside:\n",
        repetitions, busy);
    for (const SizeFigures& size : figures) {
        std::printf("  %8d entries: wall time %.2f, processor time %.2f", size.entries,
                    size.wallRatio, size.processorRatio);
        if (size.instructionsPerEntry > 0) {
            std::printf(", %.0f instructions per entry", size.instructionsPerEntry);
        }
        std::printf("\n");
    }
    return 0;
}

// Phone numbers and userids stay distinct up to here (WriteConfigFile).
constexpr long MaxEntries = 99999999;

int PositiveArgument(const char* text, long most) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 1 || value > most) {
        throw std::invalid_argument("not a count from 1 to " + std::to_string(most) + ": " + text);
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::strcmp(argv[1], "--convert-once") == 0) {
            Convert(argv[2], argv[3]);
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
            // The phonebook alone, for a profiler's runs of cvr30convert.
            WriteConfigFile(argv[3], PositiveArgument(argv[2], MaxEntries));
            return 0;
        }
        std::vector<int> sizes;
        int repetitions = 15;
        int busy = 0;
        bool countInstructions = true;
        std::string program = CVR30CONVERT_PATH;
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--entries" && i + 1 < argc) {
                sizes.push_back(PositiveArgument(argv[++i], MaxEntries));
            } else if (option == "--repetitions" && i + 1 < argc) {
                repetitions = PositiveArgument(argv[++i], 999);
            } else if (option == "--program" && i + 1 < argc) {
                program = argv[++i];
            } else if (option == "--busy" && i + 1 < argc) {
                busy = PositiveArgument(argv[++i], 4096);
            } else if (option == "--no-instructions") {
                countInstructions = false;
            } else {
                std::fprintf(stderr,
                             "usage: %s [--entries N]... [--repetitions R] "
                             "[--program CVR30CONVERT] [--busy N] [--no-instructions]\n",
                             argv[0]);
                return 2;
            }
        }
        if (sizes.empty()) {
            sizes = {50000, 1000000};
        }
        return Run(sizes, repetitions, program, busy, countInstructions);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cvr30_bench_conversion: %s\n", e.what());
        return 1;
    }
}
