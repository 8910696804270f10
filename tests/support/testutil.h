// Helpers that the tests share: a private temporary folder, file contents, running a program,
// a view that records every call, the bundled example and the current directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "platform/files.h"
#include "platform/process.h"

namespace cvr30::test {

/// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return JoinPath(path_, name); }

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
/// from /dev/null (NUL on Windows), and waits for it.
ProgramOutcome RunProgram(const std::vector<std::string>& arguments, const std::string& dir);

/// Runs the built cvr30convert with the arguments in the folder dir, as RunProgram does.
ProgramOutcome RunConverter(const std::vector<std::string>& arguments, const std::string& dir);

/// Waits until a child that SpawnProgram started has ended and gives its exit code as PollExit
/// does (ExitUnknown for a process that is no child of this one).
int WaitForExit(ChildProcess child);

/// A program started by StartProgram, not yet waited for.
struct StartedProgram {
    long pid = -1;
    std::intptr_t process = -1;  ///< Windows: the handle of the process, until it is waited for
    std::string outPath;         ///< where its standard output goes
    std::string errPath;         ///< where its standard error goes
};

/// Starts the program as RunProgram does, its output and error going to files in streamsDir.
StartedProgram StartProgram(const std::vector<std::string>& arguments, const std::string& dir,
                            const std::string& streamsDir);
/// Waits for a started program and collects what it wrote.
ProgramOutcome FinishProgram(const StartedProgram& program);

/// A configuration file of a model with two administrator accounts (CV310) and `entries`
/// phonebook entries, each on one line; tag goes into every value, so that two phonebooks of
/// different tags give different outputs.
std::string GeneratedConfig(int entries, const std::string& tag = "p");

/// A configuration file whose check has findings of every kind: a model code outside the table
/// (so two administrator entries, both of the type User), a count announced one too high, a
/// name in UTF-8, and rounds times an entry of each other kind. Its values hold commas, double
/// quotes, control bytes and texts that begin as a spreadsheet's formula does; every password
/// begins with "Secret".
std::string ConfigWithFindings(int rounds);

/// The rows of a CSV text as RFC 4180 has it (CR LF after every row, a field with a comma, a
/// double quote or a line break in double quotes, a double quote in it doubled), each as its
/// fields; throws std::runtime_error for a text that does not keep to it.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text);

void WriteFile(const std::string& path, const std::string& bytes);
/// Creates a folder that only its owner may enter; throws when the system refuses.
void MakeFolder(const std::string& path);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

/// A ConversionView that records what the run told it.
class RecordingView : public ConversionView {
public:
    void SetStatusCaption(const std::string& text) override { captions.push_back(text); }
    void AddLogLine(const std::string& text) override { log.push_back(text); }
    void SetProgressMax(int n) override;
    void SetProgressStep(int n) override { progressStep = n; }
    void ResetProgress() override {
        ++progressResets;
        steps = 0;
    }
    void StepProgress() override { ++steps; }
    void ShowWarning(const std::string& text, const std::string& detail) override {
        warnings.push_back(text);
        warningDetails.push_back(detail);
    }

    /// The findings of the runs with this view (Convert), as the lines that a front end shows.
    std::vector<std::string> FindingLines() const;

    std::vector<std::string> captions;
    std::vector<std::string> log;
    std::vector<std::string> warnings;
    std::vector<std::string> warningDetails;
    std::vector<Finding> findings;  ///< of every run that Convert made with this view
    int progressMax = 100;
    int progressStep = 1;
    int progressResets = 0;  ///< ResetProgress calls; each sets steps back to 0
    int steps = 0;
};

/// Converts inputFileName into startDir as ConvertConfigFile does (or opened, the file already
/// open, as a fetched one is handed over), and gives back the run's summary; the run's findings
/// are added to the view's (also when the run stops with an error, which is then thrown on).
ConversionSummary Convert(const std::string& inputFileName, const std::string& startDir,
                          RecordingView& view, InputSource* opened = nullptr);

/// The bundled example configuration (model CV740, twelve phonebook entries).
std::string ExampleConfig();
/// A path of the bundled example for this test program alone.
std::string ExamplePath();

/// Expects the three files in outputDir to hold exactly the committed conversion of the bundled
/// example (examples/expected/).
void ExpectExampleOutputs(const std::string& outputDir);

/// A window's log as examples/expected/window-log.txt holds it: the file it opened written as
/// "<example>" (when one is given) and the start-up folder as "<start folder>".
std::string LogWithMarks(std::string log, const std::string& opened, const std::string& startDir);

/// The names of the three output files, sorted.
inline const std::vector<std::string> OutputNames = {"cvr50Administrators.txt",
                                                     "cvr50inboundroutes.csv", "cvr50users.csv"};

/// The three output files in dir by name, with their bytes; a missing one's are empty.
std::map<std::string, std::string> OutputFilesIn(const std::string& dir);

/// Expects the three files in outputDir to hold the bytes of a conversion of configFile straight
/// from disk; returns the log of that conversion.
std::vector<std::string> ExpectOutputsOfConverting(const std::string& configFile,
                                                   const std::string& outputDir);

/// Makes dir the current directory until the guard goes.
class CurrentDirectoryGuard {
public:
    explicit CurrentDirectoryGuard(const std::string& dir);
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    std::string previous_;
};

/// A stream of the C library whose bytes a test reads back: a binary file of a folder of its own.
class CapturedStream {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* stream() const { return stream_; }
    /// Everything written so far.
    std::string Text() const;

private:
    TempDir dir_;
    std::FILE* stream_;
};

/// The value of an environment variable, or the empty text; setting and removing one. What is
/// set here reaches the child processes that the test starts.
std::string GetEnvironment(const std::string& name);
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

/// Removes the file at path, if there is one.
void RemoveFile(const std::string& path);

/// Renames from to to, replacing what stands there as a name; false when the system refuses.
bool MoveOverName(const std::string& from, const std::string& to);

/// The names in dir, sorted.
std::vector<std::string> FileNames(const std::string& dir);
/// The names in dir that begin with prefix, sorted.
std::vector<std::string> NamesBeginningWith(const std::string& dir, const std::string& prefix);

#ifndef _WIN32
/// True once the process pid has ended: gone, or a zombie that nobody collects (a container's
/// first process may not); waits a few seconds at most.
bool AwaitProcessEnd(long pid);

/// True when a program that a signal ends with a core dump (SIGQUIT) under an unlimited core
/// size gets one here: the system writes core files at all. A forked copy of the test shows it,
/// in a folder of its own that goes with its core file.
bool CoreFilesAreWritten();

/// Runs the program with the arguments (and stdin from a pipe that stays open, so that a
/// converter reading "-" waits) under an unlimited core size, sends it SIGQUIT once it has
/// turned core dumps off (its core size limit reads 0) or after ten seconds, and returns its
/// wait status. extraEnvironment holds NAME=VALUE entries added to this process's environment.
int QuitWhenRunning(const std::vector<std::string>& arguments, const std::string& dir,
                    const std::vector<std::string>& extraEnvironment = {});

/// Runs the built cvr30convert with the arguments under ptrace until it enters the system call
/// number call for the nth time (from 1), calls atCall with its process id right there, while
/// it waits at that step (to send it a signal, or to change the folder behind its back), and
/// lets it run on untraced; its output and error go to files in streams. Root only, as the
/// program keeps others from tracing it.
ProgramOutcome RunAndStopAtCall(const std::vector<std::string>& arguments, long call, int nth,
                                const std::function<void(long pid)>& atCall,
                                const std::string& streams);

/// For as long as the object lives, the programs that the test starts run with
/// tests/support/syscallshim.cc preloaded and its rules set (see there): a file system without
/// exchanges or second names, calls that fail as on a failing disk.
class PreloadedShim {
public:
    explicit PreloadedShim(const std::string& rules);
    ~PreloadedShim();
    PreloadedShim(const PreloadedShim&) = delete;
    PreloadedShim& operator=(const PreloadedShim&) = delete;

private:
    std::string savedAsanOptions_;
};

/// A file system of its own mounted over a folder, in a mount namespace of the test process's
/// own, so that nothing outside the process sees it (root only). Unmounted when the object
/// goes.
class PrivateMount {
public:
    /// A file system of type with options as mount(8) takes them ("tmpfs", "size=256k").
    static std::unique_ptr<PrivateMount> Make(const std::string& type, const std::string& dir,
                                              const std::string& options, std::string& whyNot);
    /// The folder source shown at dir through bindfs (FUSE), which has neither unnamed files
    /// nor renames that exchange two names.
    static std::unique_ptr<PrivateMount> Bindfs(const std::string& source, const std::string& dir,
                                                std::string& whyNot);
    /// The file source shown at the path of another file, target ("/etc/resolv.conf"), for this
    /// process and the programs it starts.
    static std::unique_ptr<PrivateMount> BindFile(const std::string& source,
                                                  const std::string& target, std::string& whyNot);
    ~PrivateMount();
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

private:
    explicit PrivateMount(std::string dir) : dir_(std::move(dir)) {}
    std::string dir_;
};
#endif

}  // namespace cvr30::test
