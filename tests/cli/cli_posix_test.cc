// The converter on what only POSIX systems have: FIFOs, the system's path limits, core dumps,
// cat -v to compare the log with, and the signal of a terminal that changes its size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

// A FILE that the system cannot look up says why: a name or a path beyond the system's limits
// is "File name too long", not a file that is missing.
TEST_F(CliTest, ANameThatCannotBeLookedUpSaysWhy) {
    std::string deep;
    while (deep.size() < 5000) {
        deep += "folder/";
    }
    const std::pair<std::string, std::string> cases[] = {
        {std::string(300, 'n'), "File name too long"},
        {deep + "cfgtxtfile", "File name too long"},
        {"missing", "no such file"},
    };
    for (const auto& [file, reason] : cases) {
        const Outcome outcome = Run({"-o", elsewhere_.path(), file});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "cvr30convert: error: " + file + ": " + reason + "\n");
    }
    EXPECT_TRUE(test::FileNames(elsewhere_.path()).empty());
}

// A run's memory holds every password it read: a signal whose default action dumps core (here
// while the run waits for its standard input) ends it without a core file, even where core
// files are allowed.
TEST_F(CliTest, ASignalThatDumpsCoreLeavesNoCoreFile) {
    if (!test::CoreFilesAreWritten()) {
        GTEST_SKIP() << "this system writes no core files at all";
    }
    const int status =
        test::QuitWhenRunning({CVR30CONVERT, "-o", elsewhere_.path(), "-"}, work_.path());
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(test::FileNames(work_.path()).empty());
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
