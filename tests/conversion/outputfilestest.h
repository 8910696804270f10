// What the output files' test files share: an entry from its values, and a fixture with a
// folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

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

/// The names in dir beside a run that is still writing there: all of them where the system has
/// files without names for the run (Linux); on Windows less the run's own new files
/// (".NAME.RANDOM") and its lock file, which are files with names there.
inline std::vector<std::string> NamesBesideARun(const std::string& dir) {
    std::vector<std::string> names = test::FileNames(dir);
#ifdef _WIN32
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return name.rfind('.', 0) == 0; }),
                names.end());
#endif
    return names;
}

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
