// The output files on Windows: existing files replaced, and share modes in place of locks.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion.h"
#include "conversion/outputfilestest.h"
#include "platform/win32text.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace outputfilestest;

TEST_F(OutputFilesTest, ExistingFilesAreReplaced) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(dir_ / name, "old content that must go, and it is longer than the new\n");
    }
    OutputFiles files;
    files.OpenOutputFiles(dir_.path(), view_);
    files.CloseOutputFiles();
    EXPECT_TRUE(view_.warnings.empty());
    EXPECT_EQ(Users(), std::string(UsersHeader) + "\n");
    EXPECT_EQ(Routes(), std::string(RoutesHeader) + "\n");
    EXPECT_EQ(Admins(), std::string(AdminNote) + "\r\n" + UsersHeader + "\r\n");
}

TEST_F(OutputFilesTest, AFileThatAnotherProgramWritesIsLeftAsItIs) {
    const std::string held = dir_ / RoutesFileName;
    test::WriteFile(held, "another program's routes\n");
    const HANDLE writer =
        ::CreateFileW(win32::Widen(held).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    OutputFiles files;
    try {
        files.OpenOutputFiles(dir_.path(), view_);
        ADD_FAILURE() << "no error";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), 103);  // at the routes header
    }
    ::CloseHandle(writer);
    EXPECT_EQ(view_.warnings, std::vector<std::string>{"File access error"});
    EXPECT_EQ(test::ReadFile(held), "another program's routes\n");
}

}  // namespace
}  // namespace cvr30
