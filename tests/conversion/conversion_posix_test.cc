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

// Nobody's lock keeps a run from its input: a program that holds an exclusive lock on it (or
// reads it with flock -s) does not stop the conversion.
TEST_F(ConversionTest, AnInputThatAnotherProgramLocksIsConverted) {
    input_ = in_ / "cfgtxtfile";
    test::WriteFile(input_, WithTwoAdmins({Entry(3)}));
    const int fd = ::open(input_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(test::Convert(input_, out_.path(), view_).converted);
    EXPECT_EQ(OnlyUsersLine(), UsersOf(3) + "\n");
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
