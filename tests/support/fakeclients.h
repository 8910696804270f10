// Stand-ins for the TFTP client: one that plays a scripted run, and a "tftp" program on PATH.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devicefetch/tftpclient.h"
#include "support/standin_tftp.h"
#include "support/testutil.h"

namespace cvr30::test {

/// Plays one scripted run per call: writes `download` (when set) into the request's local file
/// in the request's folder, as the real client would, or leaves that file to `act`, and ends as
/// `end` and `exitCode` say.
class ScriptedClient : public TftpClient {
public:
    ClientRun::End end = ClientRun::End::Exited;
    int exitCode = 0;
    std::string advice;  ///< of a run that did not start
    std::optional<std::string> download;
    /// What the client says, written into the request's messages file when there is one.
    std::optional<std::string> messages;
    /// When set, called with the local file's path instead of writing the download.
    std::function<void(const std::string& localPath)> act;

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
    static constexpr const char* Chatter = StandInTftpChatter;

    void SetExitCode(int code);
    void SetDownload(const std::string& bytes);
    /// From now on the stand-in writes this line instead of Chatter (ASCII).
    void Say(const std::string& line);
    /// From now on the stand-in only sleeps that long after its line, as a client that waits on
    /// a device that does not answer, and then ends without writing anything. It stays one
    /// process, so that killing its process id ends it.
    void HangFor(int seconds);
    /// From now on the stand-in waits after its line until Release is called, and then goes on
    /// as set. A stand-in that still waits when the object goes stops waiting then.
    void HoldUntilReleased();
    void Release();
    /// Leaves on PATH only an empty folder, so that no "tftp" at all can be found.
    void EmptyPath();

    /// The arguments of the last run, without the program name.
    std::vector<std::string> RecordedArguments() const;
    /// True once the stand-in has been started.
    bool HasRun() const;
    /// The process id of the last run.
    long RecordedPid() const;
    /// Waits 20 s at most (a program started under wine on a busy machine may take seconds)
    /// until the stand-in has started and recorded its process id, a line of its own; that id,
    /// or 0 when it has not.
    long AwaitStart() const;
#ifdef _WIN32
    /// The whole command line of the last run, as the system handed it over: on Windows a
    /// program splits it into arguments itself.
    std::string RecordedCommandLine() const;
#endif

private:
    /// Puts the stand-in program into folder as "tftp" ("tftp.exe" on Windows).
    static void InstallStandIn(const std::string& folder);
    /// The separator between the folders of PATH.
    static const char PathSeparator;

    TempDir bin_;
    std::string savedPath_;
};

}  // namespace cvr30::test
