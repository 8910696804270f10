// The Win32 branch of the stand-in client on PATH: a copy of the tests' own tftp.exe
// (standin_tftp_win32.cc), which records its command line as the system handed it over.
#include "platform/win32.h"

#include <stdexcept>

#include "platform/win32text.h"
#include "support/fakeclients.h"

namespace cvr30::test {

const char FakeTftpOnPath::PathSeparator = ';';

void FakeTftpOnPath::InstallStandIn(const std::string& folder) {
    if (!::CopyFileW(win32::Widen(CVR30_STANDIN_TFTP).c_str(),
                     win32::Widen(JoinPath(folder, "tftp.exe")).c_str(), TRUE)) {
        throw std::runtime_error(std::string("cannot copy the stand-in client ") +
                                 CVR30_STANDIN_TFTP);
    }
}

std::string FakeTftpOnPath::RecordedCommandLine() const {
    return ReadFile(bin_ / "arguments.cmdline");
}

}  // namespace cvr30::test
