// The converter on what only POSIX systems have: FIFOs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cli/clitest.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace clitest;

// mkfifo p; cvr30convert -o out p must not hang: the file is refused before anything is
// created, and the message says what it is.
TEST_F(CliTest, AFifoIsRefusedAtOnceAndTouchesNothing) {
    ASSERT_EQ(::mkfifo((work_ / "p").c_str(), 0600), 0);
    const Outcome outcome = Run({"-o", elsewhere_.path(), "p"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "cvr30convert: error: p: not a regular file\n");
    EXPECT_TRUE(test::FileNames(elsewhere_.path()).empty());
}

}  // namespace
}  // namespace cvr30
