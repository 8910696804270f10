// The output files on POSIX systems: the owner-only mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "conversion/conversion.h"
#include "conversion/outputfilestest.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace outputfilestest;

TEST_F(OutputFilesTest, ExistingFilesAreReplacedAndMadePrivate) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(dir_ / name, "old content that must go\n");
        // Set explicitly because the mode of a newly written file depends on the umask. Starting
        // from 0644 means the 0600 found below must come from the run.
        ASSERT_EQ(::chmod((dir_ / name).c_str(), 0644), 0);
    }
    OutputFiles files;
    files.OpenOutputFiles(dir_.path(), view_);
    // The names take the new files only here, so contents and modes are checked afterwards. No
    // entry was written, which leaves just the header line.
    files.CloseOutputFiles();
    EXPECT_EQ(Users(), std::string(UsersHeader) + "\n");
    EXPECT_EQ(Routes(), std::string(RoutesHeader) + "\n");
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        struct stat info {};
        ASSERT_EQ(::stat((dir_ / name).c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

}  // namespace
}  // namespace cvr30
