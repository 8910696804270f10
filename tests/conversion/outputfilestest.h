// What the output files' test files share: an entry from its values, and a fixture with a
// folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "conversion/conversion.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace cvr30::outputfilestest {

/// The system's reason for an output name that cannot be replaced because a folder stands
/// there.
#ifdef _WIN32
inline const std::string FolderAtNameReason = SystemErrorText(5);  // ERROR_ACCESS_DENIED
#else
inline const std::string FolderAtNameReason = SystemErrorText(EISDIR);
#endif

inline EntryFields Entry(const std::string& name, const std::string& phonenumber,
                         const std::string& email, const std::string& userid,
                         const std::string& password, const std::string& security,
                         const std::string& extension) {
    EntryFields entry;
    entry.name = name;
    entry.phonenumber = phonenumber;
    entry.emailaddress = email;
    entry.userid = userid;
    entry.password = password;
    entry.security = security;
    entry.phoneextension = extension;
    return entry;
}

class OutputFilesTest : public ::testing::Test {
protected:
    std::string Users() const { return test::ReadFile(dir_ / UsersFileName); }
    std::string Routes() const { return test::ReadFile(dir_ / RoutesFileName); }
    std::string Admins() const { return test::ReadFile(dir_ / AdminsFileName); }

    test::TempDir dir_;
    test::RecordingView view_;
};

}  // namespace cvr30::outputfilestest
