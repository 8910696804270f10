// Two runs of cvr30convert at once, on every system: into one folder the folder's lock keeps
// them apart; one input read by two runs into two folders is locked against neither.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/testutil.h"

namespace cvr30::test {
namespace {

// Two runs of different phonebooks into one folder at once, many times: the folder always holds
// one run's complete set, and a run that reports success finds its own.
TEST(ConcurrentRunsTest, AFolderNeverHoldsAMixOfTwoRuns) {
    TempDir work;
    const std::string a = work / "a.cfg";
    const std::string b = work / "b.cfg";
    WriteFile(a, GeneratedConfig(3000, "a"));
    WriteFile(b, GeneratedConfig(3000, "b"));
    MakeFolder(work / "alone-a");
    MakeFolder(work / "alone-b");
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", work / "alone-a", a}, work.path()).exitCode, 0);
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", work / "alone-b", b}, work.path()).exitCode, 0);
    const auto outputsOfA = OutputFilesIn(work / "alone-a");
    const auto outputsOfB = OutputFilesIn(work / "alone-b");
    ASSERT_NE(outputsOfA, outputsOfB);

    const std::string out = work / "out";
    MakeFolder(out);
    TempDir streamsA;
    TempDir streamsB;
    int bothSucceeded = 0;
    int oneRefused = 0;
    for (int pair = 0; pair < 25; ++pair) {
        const StartedProgram runA =
            StartProgram({CVR30CONVERT, "-o", out, a}, work.path(), streamsA.path());
        const StartedProgram runB =
            StartProgram({CVR30CONVERT, "-o", out, b}, work.path(), streamsB.path());
        const ProgramOutcome endA = FinishProgram(runA);
        const ProgramOutcome endB = FinishProgram(runB);
        ASSERT_TRUE(endA.exitCode == 0 || endB.exitCode == 0) << endA.err << endB.err;
        EXPECT_EQ(FileNames(out), OutputNames) << "pair " << pair;
        const auto now = OutputFilesIn(out);
        EXPECT_TRUE(now == outputsOfA || now == outputsOfB) << "pair " << pair << ": a mix";
        if (endA.exitCode == 0 && endB.exitCode != 0) {
            EXPECT_EQ(now, outputsOfA) << "pair " << pair;
        }
        if (endB.exitCode == 0 && endA.exitCode != 0) {
            EXPECT_EQ(now, outputsOfB) << "pair " << pair;
        }
        for (const ProgramOutcome* refused : {&endA, &endB}) {
            if (refused->exitCode != 0) {
                ++oneRefused;
                EXPECT_EQ(refused->exitCode, 1);
                EXPECT_NE(refused->err.find("another run is writing into this folder"),
                          std::string::npos)
                    << refused->err;
            }
        }
        bothSucceeded += endA.exitCode == 0 && endB.exitCode == 0;
    }
    std::printf("pairs: %d both succeeded one after the other, %d runs refused\n", bothSucceeded,
                oneRefused);
}

// One file converted by two runs at once into two folders: nobody locks the input, so both
// convert it whole, again and again.
TEST(ConcurrentRunsTest, TwoRunsOfOneFileIntoTwoFoldersBothConvertIt) {
    TempDir work;
    const std::string config = work / "cfgtxtfile";
    WriteFile(config, GeneratedConfig(20000));
    MakeFolder(work / "alone");
    ASSERT_EQ(RunProgram({CVR30CONVERT, "-o", work / "alone", config}, work.path()).exitCode, 0);
    const auto alone = OutputFilesIn(work / "alone");
    MakeFolder(work / "one");
    MakeFolder(work / "two");
    TempDir streamsOne;
    TempDir streamsTwo;
    for (int pair = 0; pair < 5; ++pair) {
        const StartedProgram one = StartProgram({CVR30CONVERT, "-o", work / "one", config},
                                                work.path(), streamsOne.path());
        const StartedProgram two = StartProgram({CVR30CONVERT, "-o", work / "two", config},
                                                work.path(), streamsTwo.path());
        const ProgramOutcome endOne = FinishProgram(one);
        const ProgramOutcome endTwo = FinishProgram(two);
        EXPECT_EQ(endOne.exitCode, 0) << endOne.err;
        EXPECT_EQ(endTwo.exitCode, 0) << endTwo.err;
        EXPECT_EQ(OutputFilesIn(work / "one"), alone) << "pair " << pair;
        EXPECT_EQ(OutputFilesIn(work / "two"), alone) << "pair " << pair;
    }
}

}  // namespace
}  // namespace cvr30::test
