// Benchmark of conversion runs of large phonebooks.
//
// For each size (50,000 and 1,000,000 entries unless --entries names others) it generates a
// configuration file of realistic entries, all of whose userids and phone numbers differ, on a
// memory file system (/dev/shm where there is one, so that the disk hides nothing), converts it
// once through the library (the check must find nothing), then times cvr30convert against the
// floor of what any converter must do: copying the input file, plus writing as many bytes as the
// three output files hold in blocks of 64 KiB with an fsync of each file (as `dd bs=64K
// conv=fsync` does). It also runs single conversions through the library in child processes and
// prints their peak resident memory: the run streams, and only the check keeps a few bytes per
// entry (the values it compares).
//
//   cvr30_bench_conversion [--entries N]... [--repetitions R] [--program CVR30CONVERT]
//   cvr30_bench_conversion --write N FILE   (only writes the phonebook of N entries to FILE)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// One run of the converter program, as a user starts it.
void RunProgram(const std::string& program, const fs::path& input, const fs::path& outputFolder) {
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
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " failed");
    }
}

// Seconds of several runs of work: the fastest, and every run in order.
struct Timing {
    double best = 0;
    std::vector<double> runs;
    void Measure(const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = best == 0 ? took.count() : std::min(best, took.count());
        runs.push_back(took.count());
    }
};

// The median of the ratios of runs taken side by side: the machine's speed drifts over
// seconds, and a pair sees the same drift.
double MedianPairedRatio(const Timing& a, const Timing& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i) {
        ratios.push_back(a.runs[i] / b.runs[i]);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    return n == 0 ? 0 : n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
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
void CopyAndWriteBlocks(const fs::path& input, const fs::path& folder,
                        const std::array<std::uintmax_t, 3>& outputSizes) {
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

// The paired timing of one phonebook size: prints the figures and returns the median ratio.
double MeasureSize(const fs::path& folder, int entries, int repetitions,
                   const std::string& program) {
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
        conversionTime.Measure([&] { RunProgram(program, input, out); });
        floorTime.Measure([&] { CopyAndWriteBlocks(input, out, outputSizes); });
    }
    const double ratio = MedianPairedRatio(conversionTime, floorTime);
    std::printf("Conversion of %d entries: input %.2f MiB, outputs %.2f MiB in three files\n",
                entries, MiB(static_cast<double>(fs::file_size(input))),
                MiB(static_cast<double>(outputBytes)));
    std::printf("  %s, best of %d: %8.4f s\n", program.c_str(), repetitions, conversionTime.best);
    std::printf("  floor (copy input, 64 KiB writes, fsync), best of %d: %8.4f s\n", repetitions,
                floorTime.best);
    std::printf("  ratio of the best times:                         %8.2f\n",
                conversionTime.best / floorTime.best);
    std::printf("  ratio conversion / floor, median of %d pairs:    %8.2f (target: at most 2)\n",
                repetitions, ratio);
    fs::remove_all(out);  // a large phonebook takes much of the memory file system
    return ratio;
}

int Run(const std::vector<int>& sizes, int repetitions, const std::string& program) {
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

    std::vector<std::pair<int, double>> ratios;
    for (const int entries : sizes) {
        ratios.emplace_back(entries, MeasureSize(folder.path(), entries, repetitions, program));
    }
    std::printf("Ratios conversion / floor (median of %d pairs, target: at most 2):", repetitions);
    for (const auto& [entries, ratio] : ratios) {
        std::printf("  %d entries %.2f", entries, ratio);
    }
    std::printf("\n");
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
        std::string program = CVR30CONVERT_PATH;
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--entries" && i + 1 < argc) {
                sizes.push_back(PositiveArgument(argv[++i], MaxEntries));
            } else if (option == "--repetitions" && i + 1 < argc) {
                repetitions = PositiveArgument(argv[++i], 999);
            } else if (option == "--program" && i + 1 < argc) {
                program = argv[++i];
            } else {
                std::fprintf(stderr,
                             "usage: %s [--entries N]... [--repetitions R] "
                             "[--program CVR30CONVERT]\n",
                             argv[0]);
                return 2;
            }
        }
        if (sizes.empty()) {
            sizes = {50000, 1000000};
        }
        return Run(sizes, repetitions, program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cvr30_bench_conversion: %s\n", e.what());
        return 1;
    }
}
