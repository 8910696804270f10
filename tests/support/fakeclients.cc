#include "support/fakeclients.h"

#include <chrono>
#include <thread>

namespace cvr30::test {

ClientRun ScriptedClient::Run(const TftpRequest& request) {
    requests.push_back(request);
    const std::string local =
        request.folder.empty() ? request.localName : JoinPath(request.folder, request.localName);
    // The request is already recorded, but a client that did not start leaves no files; only this
    // result carries the advice.
    if (end == ClientRun::End::NotStarted) {
        return {end, exitCode, advice};
    }
    // A set action takes the place of the download, so it must write the local file itself if one
    // is wanted.
    if (act) {
        act(local);
    } else if (download) {
        WriteFile(local, *download);
    }
    if (messages && !request.messagesName.empty()) {
        WriteFile(JoinPath(request.folder, request.messagesName), *messages);
    }
    return {end, exitCode, ""};
}

FakeTftpOnPath::FakeTftpOnPath() {
    savedPath_ = GetEnvironment("PATH");
    InstallStandIn(bin_.path());
    SetEnvironment("PATH", bin_.path() + PathSeparator + savedPath_);
    SetEnvironment("FAKE_TFTP_RECORD", bin_ / "arguments");
    SetExitCode(0);
    SetDownload("fetched\n");
    HangFor(0);
}

FakeTftpOnPath::~FakeTftpOnPath() {
    // Comes first so that a program still held at the gate can go on.
    Release();
    SetEnvironment("PATH", savedPath_);
    for (const char* name : {"FAKE_TFTP_RECORD", "FAKE_TFTP_DOWNLOAD", "FAKE_TFTP_EXIT",
                             "FAKE_TFTP_SECONDS", "FAKE_TFTP_GATE", "FAKE_TFTP_SAY"}) {
        UnsetEnvironment(name);
    }
}

void FakeTftpOnPath::SetExitCode(int code) {
    SetEnvironment("FAKE_TFTP_EXIT", std::to_string(code));
}

void FakeTftpOnPath::SetDownload(const std::string& bytes) {
    WriteFile(bin_ / "download", bytes);
    SetEnvironment("FAKE_TFTP_DOWNLOAD", bin_ / "download");
}

void FakeTftpOnPath::Say(const std::string& line) {
    SetEnvironment("FAKE_TFTP_SAY", line);
}

void FakeTftpOnPath::HangFor(int seconds) {
    SetEnvironment("FAKE_TFTP_SECONDS", std::to_string(seconds));
}

void FakeTftpOnPath::HoldUntilReleased() {
    SetEnvironment("FAKE_TFTP_GATE", bin_ / "released");
}

void FakeTftpOnPath::Release() {
    if (!Exists(bin_ / "released")) {
        WriteFile(bin_ / "released", "");
    }
}

long FakeTftpOnPath::AwaitStart() const {
    for (int tries = 0; tries < 2000; ++tries) {
        if (HasRun()) {
            const std::string pid = ReadFile(bin_ / "arguments.pid");
            if (!pid.empty() && pid.back() == '\n') {
                return std::stol(pid);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

bool FakeTftpOnPath::HasRun() const {
    return Exists(bin_ / "arguments.pid");
}

long FakeTftpOnPath::RecordedPid() const {
    return (std::stol(ReadFile(bin_ / "arguments.pid")));
}

void FakeTftpOnPath::EmptyPath() {
    const std::string empty = bin_ / "empty";
    MakeFolder(empty);
    SetEnvironment("PATH", empty);
}

std::vector<std::string> FakeTftpOnPath::RecordedArguments() const {
    const std::string record = ReadFile(bin_ / "arguments");
    std::vector<std::string> arguments;
    // Each argument ends in a NUL, so "get\0\0" gives "get" and an empty argument; text after the
    // last NUL is ignored.
    for (std::size_t start = 0, end; (end = record.find('\0', start)) != std::string::npos;
         start = end + 1) {
        arguments.push_back(record.substr(start, end - start));
    }
    return arguments;
}

}  // namespace cvr30::test
