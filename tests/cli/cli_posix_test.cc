// The converter on what only POSIX systems have: FIFOs, and cat -v to compare the log with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cli/clitest.h"
#include "cli/consoleview.h"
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

// Every byte value, against the system's own cat -v.
TEST(ConsoleViewTest, VisibleTextAgreesWithCatDashVOnEveryByte) {
    test::TempDir dir;
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    test::WriteFile(dir / "bytes", every);
    const test::ProgramOutcome cat =
        test::RunProgram({"/bin/cat", "-v", dir / "bytes"}, dir.path());
    ASSERT_EQ(cat.exitCode, 0) << cat.err;
    EXPECT_EQ(ConsoleView::VisibleText(every), cat.out);
}

}  // namespace
}  // namespace cvr30
