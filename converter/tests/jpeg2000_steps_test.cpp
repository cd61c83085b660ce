#include <gtest/gtest.h>

#include "jpeg2000.h"

namespace {

struct WorkedStep {
    int32_t lossy;
    int band;
    int32_t exponent;
    int32_t mantissa;
};

// 8-bit planes, six resolution levels: band 0 is LL at level 5, 13 is HL at level 0.
TEST(StepSizes, GiveTheWorkedValues)
{
    const WorkedStep cases[] = {
        {1, 0, 13, 1824},  // 2 / 33.84: s = 484
        {1, 13, 9, 2003},  // 2 / 2.022: s = 8102
        {1, 4, 12, 1796},  // HL level 3: floor(16384 / 17.04) = 961, odd
        {0, 0, 8, 0},      // reversible: s = 8192, exponent 8 + gain
        {0, 1, 9, 0},
        {0, 2, 9, 0},
        {0, 3, 10, 0},
        {0, 15, 10, 0},
    };
    Jpeg2000Step steps[16];
    for (const WorkedStep& c : cases) {
        ASSERT_EQ(compute_step_sizes(6, 8, c.lossy, steps), 16);
        EXPECT_EQ(steps[c.band].exponent, c.exponent) << "lossy " << c.lossy << " band " << c.band;
        EXPECT_EQ(steps[c.band].mantissa, c.mantissa) << "lossy " << c.lossy << " band " << c.band;
    }
}

TEST(StepSizes, ExponentFollowsPrecisionAndOnlyLossyOneQuantises)
{
    Jpeg2000Step eight[16], twelve[16], other[16];
    compute_step_sizes(6, 8, 1, eight);
    compute_step_sizes(6, 12, 1, twelve);
    compute_step_sizes(6, 8, 2, other);  // any value but 1 is reversible
    for (int b = 0; b < 16; ++b) {
        EXPECT_EQ(twelve[b].exponent, eight[b].exponent + 4);
        EXPECT_EQ(twelve[b].mantissa, eight[b].mantissa);
        EXPECT_EQ(other[b].mantissa, 0);
    }
}

TEST(StepSizes, RefusesOutOfRangeAndCoversDeepLevels)
{
    Jpeg2000Step steps[3 * kJpeg2000MaxResolutions - 2];
    EXPECT_EQ(compute_step_sizes(0, 8, 1, steps), -1);
    EXPECT_EQ(compute_step_sizes(kJpeg2000MaxResolutions + 1, 8, 1, steps), -1);
    EXPECT_EQ(compute_step_sizes(6, 8, 1, nullptr), -1);
    // Levels past the norm table reuse its deepest entry: LL at level 32 as at 9.
    ASSERT_EQ(compute_step_sizes(kJpeg2000MaxResolutions, 8, 1, steps), 97);
    Jpeg2000Step ten[28];
    ASSERT_EQ(compute_step_sizes(10, 8, 1, ten), 28);
    EXPECT_EQ(steps[0].exponent, ten[0].exponent);
    EXPECT_EQ(steps[0].mantissa, ten[0].mantissa);
    EXPECT_EQ(steps[1].exponent, ten[1].exponent);
}

}  // namespace
