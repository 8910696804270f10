// Helpers for the conversion tests: a private temporary folder, file contents, and a view that
// records every call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion.h"

namespace cvr30::test {

/// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// What a program that ran to its end did: its exit code (128 + the signal when a signal ended
/// it) and what it wrote to its standard output and standard error.
struct ProgramOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Runs the program arguments[0] (a path) with the arguments in the folder dir, standard input
/// from /dev/null, and waits for it.
ProgramOutcome RunProgram(const std::vector<std::string>& arguments, const std::string& dir);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

/// A ConversionView that records what the run told it.
class RecordingView : public ConversionView {
public:
    void SetStatusCaption(const std::string& text) override { captions.push_back(text); }
    void AddLogLine(const std::string& text) override { log.push_back(text); }
    void SetProgressMax(int n) override;
    int GetProgressMax() const override { return progressMax; }
    void SetProgressStep(int n) override { progressStep = n; }
    void StepProgress() override { ++steps; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }

    std::vector<std::string> captions;
    std::vector<std::string> log;
    std::vector<std::string> warnings;
    int progressMax = 100;
    int progressStep = 1;
    int steps = 0;
};

}  // namespace cvr30::test
