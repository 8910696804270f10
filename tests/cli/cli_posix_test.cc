// The converter on what only POSIX systems have: FIFOs, cat -v to compare the log with, and
// the signal of a terminal that changes its size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "cli/clitest.h"
#include "cli/consoleview.h"
#include "platform/console.h"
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

// A terminal that gets narrower while a step stays within one percent: the bar is drawn anew
// at once, for the new width, after its old line is cleared.
TEST(ConsoleViewTest, ABarIsDrawnAnewWhenTheTerminalChangesItsSize) {
    const test::CapturedStream captured;
    int columns = 80;
    {
        ConsoleView view(false, stdout, captured.stream(), true);
        view.SetTerminalColumns([&columns] { return columns; });
        WatchTerminalSize();
        view.SetStatusCaption("CV310");
        view.SetProgressMax(1000);
        view.StepProgress();  // 0 %
        columns = 20;
        ASSERT_EQ(::raise(SIGWINCH), 0);
        view.StepProgress();  // still 0 %
    }
    const std::string wide = "\rCV310 [" + std::string(40, ' ') + "]   0%";
    const std::string narrow = "\r[" + std::string(12, ' ') + "]   0%";
    EXPECT_EQ(captured.Text(), wide + "\r\033[K" + narrow + "\n");
}

}  // namespace
}  // namespace cvr30
