// Scripted stand-ins for the fetch's tests: a desktop that answers the input box as told and
// records every box in order, a TFTP client that plays a scripted run, and a guard that makes a
// folder the current directory for the length of a test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "devicefetch/tftpclient.h"
#include "platform/desktop.h"
#include "testutil.h"

namespace cvr30::test {

/// The entries of ScriptedDesktop::shown that the Connect command produces.
inline const std::string AskedForAddress =
    "InputBox: IP Address | Enter the IP Address of your Corvindex CVR30 product | 0.0.0.0";
inline const std::string ProblemAborted = "Message: Problem. Aborted.";
inline const std::string NotCopied =
    "Message: The connection to your Corvindex failed. The file was not copied.";

class ScriptedDesktop : public Desktop {
public:
    /// What InputBox answers; nothing stands for Cancel (the default comes back).
    std::optional<std::string> answer;
    /// Every box shown, in order: "Information: TEXT", "Message: TEXT",
    /// "InputBox: CAPTION | PROMPT | DEFAULT", and so on.
    std::vector<std::string> shown;

    void ShowInformation(const std::string& text) override {
        shown.push_back("Information: " + text);
    }
    void ShowWarning(const std::string& text) override { shown.push_back("Warning: " + text); }
    void ShowMessage(const std::string& text) override { shown.push_back("Message: " + text); }
    void ShowApplicationError(const std::string& text) override {
        shown.push_back("Error: " + text);
    }
    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;
    std::optional<std::string> RunOpenDialog(const std::string&) override { return std::nullopt; }
    int osMajorVersion = 0;
    int OsMajorVersion() override { return osMajorVersion; }
    std::string CurrentDirectory() override;
    bool SetCurrentDirectory(const std::string& dir) override;
    bool FileExists(const std::string& path) override;
};

/// Plays one scripted run per call: writes `download` (when set) into the request's local file,
/// as the real client would, and ends as `end` and `exitCode` say.
class ScriptedClient : public TftpClient {
public:
    ClientRun::End end = ClientRun::End::Exited;
    int exitCode = 0;
    std::optional<std::string> download;

    std::vector<TftpRequest> requests;

    ClientRun Run(const TftpRequest& request) override;
};

/// A "tftp" put first on PATH for as long as the object lives. It records its arguments and its
/// process id, writes one line to its standard output, writes the download (by default
/// "fetched\n") into its last argument, the local file, and exits with the exit code.
class FakeTftpOnPath {
public:
    FakeTftpOnPath();
    ~FakeTftpOnPath();
    FakeTftpOnPath(const FakeTftpOnPath&) = delete;
    FakeTftpOnPath& operator=(const FakeTftpOnPath&) = delete;

    /// The line that the stand-in writes to its standard output.
    static constexpr const char* Chatter = "tftp stand-in talking on stdout";

    void SetExitCode(int code);
    void SetDownload(const std::string& bytes);
    /// From now on the stand-in only sleeps that long after its line, as a client that waits on
    /// a device that does not answer, and then ends without writing anything. It stays one
    /// process, so that killing its process id ends it.
    void HangFor(int seconds);
    /// Leaves on PATH only an empty folder, so that no "tftp" at all can be found.
    void EmptyPath();

    /// The arguments of the last run, without the program name.
    std::vector<std::string> RecordedArguments() const;
    /// True once the stand-in has been started.
    bool HasRun() const;
    /// The process id of the last run.
    pid_t RecordedPid() const;

private:
    TempDir bin_;
    std::string savedPath_;
};

/// The bundled example configuration (model CV740, twelve phonebook entries).
std::string ExampleConfig();

/// The names of the three output files, sorted.
inline const std::vector<std::string> OutputNames = {"cvr50Administrators.txt",
                                                     "cvr50inboundroutes.csv", "cvr50users.csv"};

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

/// The names in dir, sorted.
std::vector<std::string> FileNames(const std::string& dir);

}  // namespace cvr30::test
