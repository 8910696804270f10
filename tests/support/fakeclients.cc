#include "support/fakeclients.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace cvr30::test {

ClientRun ScriptedClient::Run(const TftpRequest& request) {
    requests.push_back(request);
    const std::string local =
        request.folder.empty() ? request.localName : request.folder + "/" + request.localName;
    if (end == ClientRun::End::NotStarted) {
        return {end, exitCode};
    }
    if (act) {
        act(local);
    } else if (download) {
        WriteFile(local, *download);
    }
    return {end, exitCode, advice};
}

FakeTftpOnPath::FakeTftpOnPath() {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    const std::string script =
        std::string("#!/bin/sh\n") +
        "printf '%s\\0' \"$@\" > \"$FAKE_TFTP_RECORD\"\n"
        "echo $$ > \"$FAKE_TFTP_RECORD.pid\"\n"
        "echo " +
        Chatter + "\n" +
        "if [ -n \"$FAKE_TFTP_GATE\" ]; then\n"
        "  while [ ! -e \"$FAKE_TFTP_GATE\" ]; do sleep 0.02; done\n"
        "fi\n"
        "[ \"$FAKE_TFTP_SECONDS\" = 0 ] || exec sleep \"$FAKE_TFTP_SECONDS\"\n"
        "for last; do :; done\n"
        "cat \"$FAKE_TFTP_DOWNLOAD\" > \"$last\"\n"
        "exit \"$FAKE_TFTP_EXIT\"\n";
    WriteFile(bin_ / "tftp", script);
    if (::chmod((bin_ / "tftp").c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make the stand-in client executable");
    }
    ::setenv("PATH", (bin_.path() + ":" + savedPath_).c_str(), 1);
    ::setenv("FAKE_TFTP_RECORD", (bin_ / "arguments").c_str(), 1);
    SetExitCode(0);
    SetDownload("fetched\n");
    HangFor(0);
}

FakeTftpOnPath::~FakeTftpOnPath() {
    Release();
    ::setenv("PATH", savedPath_.c_str(), 1);
    for (const char* name : {"FAKE_TFTP_RECORD", "FAKE_TFTP_DOWNLOAD", "FAKE_TFTP_EXIT",
                             "FAKE_TFTP_SECONDS", "FAKE_TFTP_GATE"}) {
        ::unsetenv(name);
    }
}

void FakeTftpOnPath::SetExitCode(int code) {
    ::setenv("FAKE_TFTP_EXIT", std::to_string(code).c_str(), 1);
}

void FakeTftpOnPath::SetDownload(const std::string& bytes) {
    WriteFile(bin_ / "download", bytes);
    ::setenv("FAKE_TFTP_DOWNLOAD", (bin_ / "download").c_str(), 1);
}

void FakeTftpOnPath::HangFor(int seconds) {
    ::setenv("FAKE_TFTP_SECONDS", std::to_string(seconds).c_str(), 1);
}

void FakeTftpOnPath::HoldUntilReleased() {
    ::setenv("FAKE_TFTP_GATE", (bin_ / "released").c_str(), 1);
}

void FakeTftpOnPath::Release() {
    if (!Exists(bin_ / "released")) {
        WriteFile(bin_ / "released", "");
    }
}

long FakeTftpOnPath::AwaitStart() const {
    for (int tries = 0; tries < 500; ++tries) {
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
    ::mkdir(empty.c_str(), 0700);
    ::setenv("PATH", empty.c_str(), 1);
}

std::vector<std::string> FakeTftpOnPath::RecordedArguments() const {
    const std::string record = ReadFile(bin_ / "arguments");
    std::vector<std::string> arguments;
    for (std::size_t start = 0, end; (end = record.find('\0', start)) != std::string::npos;
         start = end + 1) {
        arguments.push_back(record.substr(start, end - start));
    }
    return arguments;
}

}  // namespace cvr30::test
