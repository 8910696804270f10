// The POSIX branch of the stand-in client on PATH: a shell script.
#include <sys/stat.h>

#include <stdexcept>

#include "support/fakeclients.h"

namespace cvr30::test {

const char FakeTftpOnPath::PathSeparator = ':';

void FakeTftpOnPath::InstallStandIn(const std::string& folder) {
    // The arguments are recorded before the process id, and both before the script talks, waits or
    // sleeps. Each argument ends in a NUL, so one with spaces or line breaks stays whole. The
    // empty for loop leaves the last argument in `last`, where the download goes.
    const std::string script =
        std::string("#!/bin/sh\n") +
        "printf '%s\\0' \"$@\" > \"$FAKE_TFTP_RECORD\"\n"
        "echo $$ > \"$FAKE_TFTP_RECORD.pid\"\n"
        "printf '%s\\n' \"${FAKE_TFTP_SAY:-" +
        Chatter + "}\"\n" +
        "if [ -n \"$FAKE_TFTP_GATE\" ]; then\n"
        "  while [ ! -e \"$FAKE_TFTP_GATE\" ]; do sleep 0.02; done\n"
        "fi\n"
        "[ \"$FAKE_TFTP_SECONDS\" = 0 ] || exec sleep \"$FAKE_TFTP_SECONDS\"\n"
        "for last; do :; done\n"
        "cat \"$FAKE_TFTP_DOWNLOAD\" > \"$last\"\n"
        "exit \"$FAKE_TFTP_EXIT\"\n";
    const std::string program = JoinPath(folder, "tftp");
    WriteFile(program, script);
    // The shell passes over a file on PATH without execute permission.
    if (::chmod(program.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make the stand-in client executable");
    }
}

}  // namespace cvr30::test
