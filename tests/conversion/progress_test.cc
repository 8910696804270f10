// The progress bar's rule that both views share.
#include "conversion/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "conversion/errors.h"

namespace cvr30 {
namespace {

struct ProgressCase {
    const char* name;
    int max;
    int step;
    int steps;
    int position;  // after the steps
    // The position as a share of max: 1 of 2 gives 50. An empty range gives 0, so max 0 must not
    // end in a division by zero.
    int percent;
};

class ProgressTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, PositionAfterSteps) {
    Progress progress;
    progress.SetMax(GetParam().max);
    progress.SetStep(GetParam().step);
    for (int i = 0; i < GetParam().steps; ++i) {
        progress.Step();
    }
    EXPECT_EQ(progress.Position(), GetParam().position);
    EXPECT_EQ(progress.Percent(), GetParam().percent);
}

// A step that lands on the maximum stays there, and one that would leave the range sets the
// position to 0 instead of carrying the excess over. With maximum 2, four steps go 1, 2, 0, 1, and
// a step of 7 in a range of 5 gives 0, not 2. A negative step from 0 ends at 0 as well.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressTest,
    testing::Values(ProgressCase{"twelve_steps_fill_twelve", 12, 1, 12, 12, 100},
                    ProgressCase{"a_thirteenth_starts_over", 12, 1, 13, 0, 0},
                    ProgressCase{"three_steps_at_maximum_two", 2, 1, 3, 0, 0},
                    ProgressCase{"four_steps_at_maximum_two", 2, 1, 4, 1, 50},
                    ProgressCase{"half_way", 10, 1, 5, 5, 50},
                    ProgressCase{"step_larger_than_range", 5, 7, 1, 0, 0},
                    ProgressCase{"empty_range", 0, 1, 3, 0, 0},
                    ProgressCase{"negative_step_starts_over", 10, -1, 1, 0, 0},
                    ProgressCase{"no_steps", 100, 1, 0, 0, 0}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST(ProgressTest, NegativeMaximumIsRefusedAndTheRangeKept) {
    Progress progress;
    progress.SetMax(12);
    try {
        progress.SetMax(-1);
        FAIL() << "a negative maximum was taken";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "TProgressBar property out of range");
    }
    // The refused call must throw before it stores anything, so the 12 set earlier is still in
    // force.
    EXPECT_EQ(progress.Max(), 12);
}

TEST(ProgressTest, AMaximumBelowThePositionPullsItDown) {
    Progress progress;
    progress.SetMax(10);
    for (int i = 0; i < 8; ++i) {
        progress.Step();
    }
    // The position is 8 here, so the new maximum cuts it to 5. Raising the maximum to 20
    // afterwards does not bring the 8 back.
    progress.SetMax(5);
    EXPECT_EQ(progress.Position(), 5);
    progress.SetMax(20);
    EXPECT_EQ(progress.Position(), 5);
}

}  // namespace
}  // namespace cvr30
