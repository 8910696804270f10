// libFuzzer target: one conversion run of arbitrary bytes taken as the configuration file.
//
// Each input is written to "cfgtxtfile" in a private temporary folder and converted into that
// folder. A run that stops with ConversionError is an expected outcome; any other exception, a
// sanitizer report or a broken invariant below is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "conversion/conversion.h"

namespace {

// Shows nothing; it only checks what the run asks of the window.
class SilentView : public cvr30::ConversionView {
public:
    void SetStatusCaption(const std::string&) override {}
    void AddLogLine(const std::string&) override {}
    void SetProgressMax(int n) override {
        // The run clamps the count to 0, so the progress bar never sees a negative maximum.
        if (n < 0) {
            Fail("negative progress maximum");
        }
    }
    void SetProgressStep(int) override {}
    void ResetProgress() override {}
    void StepProgress() override { ++steps_; }
    void ShowWarning(const std::string&, const std::string&) override {}

    int steps() const { return steps_; }

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "conversion_fuzzer: %s\n", what);
        std::abort();
    }

private:
    int steps_ = 0;
};

// The private folder of this process, removed at exit.
const std::filesystem::path& WorkFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cvr30fuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("conversion_fuzzer: mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(WorkFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path input = WorkFolder() / cvr30::ConfigFileName;
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) {
            SilentView::Fail("cannot write the input file");
        }
    }

    SilentView view;
    try {
        cvr30::ConversionSummary summary;
        cvr30::ConvertConfigFile(input.string(), WorkFolder().string(), view, summary);
        if (!summary.converted) {
            SilentView::Fail("an existing input file was not converted");
        }
        // Every completed entry is written once and steps the progress bar once.
        if (summary.adminEntries + summary.ordinaryEntries != view.steps()) {
            SilentView::Fail("entries written and progress steps differ");
        }
    } catch (const cvr30::ConversionError&) {
        // An expected outcome: overflow, an input ending early, and the like.
    }
    return 0;
}
