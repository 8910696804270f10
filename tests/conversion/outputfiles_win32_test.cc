// The output files on Windows: existing files replaced, and outputs that another program holds
// or that are read-only.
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

// An output that another program holds open (a spreadsheet showing it, say) cannot be replaced
// on Windows: the run stops when it ends, before any of the three names changes, so that the
// folder keeps the earlier run's set whole.
TEST_F(OutputFilesTest, AnOutputThatAnotherProgramHoldsStopsTheRunWithTheEarlierSetWhole) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(dir_ / name, "earlier run\n");
    }
    const std::string held = dir_ / RoutesFileName;
    const HANDLE holder =
        ::CreateFileW(win32::Widen(held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    {
        OutputFiles files;
        files.OpenOutputFiles(dir_.path(), view_);
        files.WriteEntry(Entry("N", "1", "e", "u", "p", "0", "1"));
        try {
            files.CloseOutputFiles();
            ADD_FAILURE() << "no error";
        } catch (const IoError& error) {
            EXPECT_EQ(error.code(), 5);
            EXPECT_EQ(error.detail(), "replacing " + held);
        }
    }
    ::CloseHandle(holder);
    EXPECT_TRUE(view_.warnings.empty());
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        EXPECT_EQ(test::ReadFile(dir_ / name), "earlier run\n") << name;
    }
    EXPECT_EQ(test::FileNames(dir_.path()),
              (std::vector<std::string>{AdminsFileName, RoutesFileName, UsersFileName}));
}

// A read-only earlier file that a rename may not replace is found out with the other steps
// that can fail, before the first name changes: the earlier set stays whole.
TEST_F(OutputFilesTest, AReadOnlyOutputStopsTheRunWithTheEarlierSetWhole) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(dir_ / name, "earlier run\n");
    }
    const std::string locked = dir_ / AdminsFileName;
    {
        OutputFiles files;
        files.OpenOutputFiles(dir_.path(), view_);
        files.WriteEntry(Entry("N", "1", "e", "u", "p", "0", "1"));
        ASSERT_TRUE(::SetFileAttributesW(win32::Widen(locked).c_str(), FILE_ATTRIBUTE_READONLY));
        try {
            files.CloseOutputFiles();
            ADD_FAILURE() << "no error";
        } catch (const IoError& error) {
            EXPECT_EQ(error.code(), 5);
            EXPECT_EQ(error.detail(), "replacing " + locked);
        }
        EXPECT_FALSE(files.State().AnyReplaced());
    }
    ::SetFileAttributesW(win32::Widen(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        EXPECT_EQ(test::ReadFile(dir_ / name), "earlier run\n") << name;
    }
    EXPECT_EQ(test::FileNames(dir_.path()),
              (std::vector<std::string>{AdminsFileName, RoutesFileName, UsersFileName}));
}

}  // namespace
}  // namespace cvr30
