// Conversions that meet what only POSIX systems have: advisory locks, FIFOs and devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "conversion/conversion.h"
#include "conversion/conversiontest.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace conversiontest;

TEST_F(ConversionTest, AnInputHeldByAnotherProgramIsNotRead) {
    input_ = in_ / "cfgtxtfile";
    test::WriteFile(input_, WithTwoAdmins({Entry(3)}));
    const int fd = ::open(input_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    try {
        test::Convert(input_, out_.path(), view_);
        FAIL() << "no error";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), 5);
        EXPECT_STREQ(error.what(), "File access denied");
    }
    ::close(fd);
}

// Only a regular file is converted: a FIFO would block the run (after the outputs were
// emptied), and a folder or a device is no configuration file. The run returns at once and
// the outputs of an earlier run stay as they were.
TEST_F(ConversionTest, AnythingButARegularFileIsRefusedWithTheOutputsUntouched) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(out_ / name, "earlier run\n");
    }
    ASSERT_EQ(::mkfifo((in_ / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((in_ / "folder").c_str(), 0700), 0);
    for (const std::string& path :
         {in_ / "fifo", in_ / "folder", std::string("/dev/null"), in_ / "missing"}) {
        EXPECT_FALSE(test::Convert(path, out_.path(), view_).converted) << path;
    }
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        EXPECT_EQ(test::ReadFile(out_ / name), "earlier run\n") << name;
    }
    EXPECT_TRUE(view_.log.empty());
    EXPECT_TRUE(view_.warnings.empty());
}

}  // namespace
}  // namespace cvr30
