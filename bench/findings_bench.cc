// Benchmark of the window's findings' table: how long a sort by each column, and the filter's
// each choice, take on the findings of a large run.
//
// It converts generated phonebooks in a dry run (nothing written) whose every entry has one or
// two findings of several kinds, gives the findings to the table, and prints for each size the
// slowest sort of any column either way and the slowest choice of the filter, the best of a few
// repetitions each. Target: at most 100 ms for a few thousand findings, below what a user sees
// as a wait after a click.
//
//   cvr30_bench_findings [--findings N] [--repetitions R]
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
#include <vector>

#include "conversion/conversion.h"
#include "conversion/outputfiles.h"
#include "mainunit/findingstable.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A view that shows nothing: the run's texts are not what is measured.
class QuietView final : public cvr30::ConversionView {
public:
    void SetStatusCaption(const std::string&) override {}
    void AddLogLine(const std::string&) override {}
    bool ShowsPhonebookLines() const override { return false; }
    void SetProgressMax(int) override {}
    void ResetProgress() override {}
    void SetProgressStep(int) override {}
    void StepProgress() override {}
    void ShowWarning(const std::string&, const std::string&) override {}
};

// A phonebook of a CV310 whose entries have about findings findings: an address without "@" in
// every entry, and every third one's extension replaced, every fifth one's name with a byte
// that the scan drops, every seventh one's userid an earlier one's.
void WriteConfigFile(const fs::path& path, long findings) {
    const long entries = findings * 100 / 176;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=" << entries << "\r\n";
    for (long i = 0; i < entries; ++i) {
        const std::string id = std::to_string(100000 + i);
        out << "name=\"Staff " << (i % 5 == 0 ? "M\xfc" : "Mu") << "ller " << id
            << "\" phonenumber=\"555" << id << "\" emailaddress=\"staff" << id
            << ".example.com\" userid=\"s" << (i % 7 == 6 ? std::to_string(100000 + i / 2) : id)
            << "\" password=\"pw" << id << "\" security=" << (i < 2 ? 1 : 0) << " phoneextension=\""
            << (i % 3 == 0 ? "x" : "") << 2000 + i % 8000 << "\"\r\n";
    }
    out << "@End=\"phonebook\"\r\n";
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

double Milliseconds(const std::function<void()>& work, int repetitions) {
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = Clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    int repetitions = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--findings") == 0 && i + 1 < argc) {
            sizes.push_back(std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: cvr30_bench_findings [--findings N] [--repetitions R]\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        sizes = {5000, 100000};
    }
    const fs::path dir =
        fs::temp_directory_path() /
        ("cvr30-bench-findings-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    bool allWithin = true;
    for (const long size : sizes) {
        const fs::path config = dir / "cfgtxtfile";
        WriteConfigFile(config, size);
        QuietView view;
        cvr30::ConversionSummary summary;
        cvr30::DryRunSink dryRun;
        cvr30::ConvertConfigFile(config.string(), dir.string(), view, summary, &dryRun);
        const std::size_t found = summary.findings.size();
        cvr30::FindingsTable table;
        table.Reset(std::move(summary.findings), {});
        double sort = 0;
        for (std::size_t column = 0; column < cvr30::FindingsTable::ColumnCount; ++column) {
            for (const bool ascending : {true, false}) {
                sort = std::max(sort, Milliseconds(
                                          [&] {
                                              table.SortBy(
                                                  static_cast<cvr30::FindingsTable::Column>(column),
                                                  ascending);
                                          },
                                          repetitions));
            }
        }
        double filter = 0;
        for (std::size_t choice = 0; choice < table.FilterChoices().size(); ++choice) {
            filter = std::max(filter, Milliseconds([&] { table.SetFilter(choice); }, repetitions));
        }
        std::printf("%zu findings: slowest sort %.1f ms, slowest filter %.1f ms\n", found, sort,
                    filter);
        if (found <= 10000 && std::max(sort, filter) > 100) {
            allWithin = false;
        }
    }
    fs::remove_all(dir);
    return allWithin ? 0 : 1;
}
