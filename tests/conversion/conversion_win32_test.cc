// Conversions that meet what Windows has: devices in every folder, share modes, and inode
// numbers that are always 0.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion.h"
#include "conversion/conversiontest.h"
#include "platform/win32text.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace conversiontest;

// The file to convert beside the outputs, converted again and again: with the C run-time's
// inode numbers (always 0) the second run would take it for one of its own output files.
TEST_F(ConversionTest, AFileBesideTheOutputsIsConvertedEveryTime) {
    input_ = out_ / "cfgtxtfile";
    test::WriteFile(input_, WithTwoAdmins({Entry(3)}));
    for (int run = 1; run <= 3; ++run) {
        EXPECT_TRUE(test::Convert(input_, out_.path(), view_).converted) << run;
        EXPECT_EQ(Users(), UsersHead() + UsersOf(3) + "\n") << run;
    }
    // One of the outputs itself is still refused.
    EXPECT_THROW(test::Convert(out_ / UsersFileName, out_.path(), view_), ConversionError);
}

TEST_F(ConversionTest, AnythingButARegularFileIsRefusedWithTheOutputsUntouched) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(out_ / name, "earlier run\n");
    }
    test::MakeFolder(in_ / "folder");
    for (const std::string& path :
         {in_ / "folder", std::string("NUL"), in_ / "nul", in_ / "gone"}) {
        EXPECT_FALSE(test::Convert(path, out_.path(), view_).converted) << path;
    }
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        EXPECT_EQ(test::ReadFile(out_ / name), "earlier run\n") << name;
    }
    EXPECT_TRUE(view_.log.empty());
    EXPECT_TRUE(view_.warnings.empty());
}

TEST_F(ConversionTest, AnInputThatAnotherProgramWritesIsNotRead) {
    input_ = in_ / "cfgtxtfile";
    test::WriteFile(input_, WithTwoAdmins({Entry(3)}));
    const HANDLE writer = ::CreateFileW(win32::Widen(input_).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    try {
        test::Convert(input_, out_.path(), view_);
        ADD_FAILURE() << "no error";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), 5);
        EXPECT_STREQ(error.what(), "File access denied");
    }
    ::CloseHandle(writer);
}

}  // namespace
}  // namespace cvr30
