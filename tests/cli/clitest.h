// What the converter's test files share: a fixture that runs the real cvr30convert in a folder
// of its own, and a small configuration.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/testutil.h"

namespace cvr30::clitest {

using namespace std::string_literals;

/// The system's reason for a file that cannot be made in a folder that does not exist.
#ifdef _WIN32
inline const std::string MissingFolderReason = SystemErrorText(3);  // ERROR_PATH_NOT_FOUND
#else
inline const std::string MissingFolderReason = SystemErrorText(ENOENT);
#endif

using Outcome = test::ProgramOutcome;

class CliTest : public ::testing::Test {
protected:
    // Runs cvr30convert with the arguments in the folder work_, stdin from /dev/null.
    Outcome Run(const std::vector<std::string>& args) {
        return test::RunConverter(args, work_.path());
    }

    std::string WriteConfig(const std::string& body, const std::string& name = "cfgtxtfile") {
        test::WriteFile(work_ / name, body);
        return work_ / name;
    }

    test::TempDir work_;
    test::TempDir elsewhere_;
};

inline const std::string SmallConfig =
    "<conf model=\"CV310\">\r\n"
    "cmd=\"phonebook\" nentries=3\r\n"
    "name=\"Ann Lee\" userid=\"ann\" password=\"a1\" phoneextension=\"10\"\r\n"
    "name=\"Bob Roe\" userid=\"bob\" password=\"b2\" phoneextension=\"11\"\n"
    "name=\"Cy Dee\" userid=\"cy\" password=\"c3\" phoneextension=\"12\" x\0y\r\r\n"
    "@End=\"phonebook\"\r\n"s;

}  // namespace cvr30::clitest
