// The window program itself, started as a user starts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "support/testutil.h"

namespace cvr30::test {
namespace {

// A run's memory holds every password it read: a signal whose default action dumps core (here
// while the help box waits at the start) ends the window program without a core file, even
// where core files are allowed.
TEST(WindowProgramTest, ASignalThatDumpsCoreLeavesNoCoreFile) {
    if (!CoreFilesAreWritten()) {
        GTEST_SKIP() << "this system writes no core files at all";
    }
    TempDir dir;
    const int status =
        QuitWhenRunning({CVR30CONV_PROGRAM}, dir.path(), {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(FileNames(dir.path()).empty());
}

}  // namespace
}  // namespace cvr30::test
