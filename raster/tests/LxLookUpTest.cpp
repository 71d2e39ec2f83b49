/*
 * Tests for LxLookUp, a piecewise-linear map between parallel arrays of levels and values that it
 * reads through pointers. Check needs at least two points and both arrays. Convert interpolates
 * between points and clamps outside them. Level and Value read zero for indices outside the
 * points.
 */
#include "LxLookUp.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(LxLookUp, WindowOfTwoPoints)
{
    const double levels[] = {0, 100};
    const double values[] = {0, 255};
    const LxLookUp lookUp(2, levels, values);
    ASSERT_TRUE(lookUp.Check());
    struct Case
    {
        double v, expected;
    };
    // From 0 to 100 the output runs from 0 to 255, so 50 gives 127.5. Inputs below or above clamp
    // to the end values.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{50, 127.5}, Case{100, 255}, Case{1000, 255}})
    {
        SCOPED_TRACE(c.v);
        EXPECT_DOUBLE_EQ(lookUp.Convert(c.v), c.expected);
    }
    EXPECT_EQ(lookUp.Convert(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(LxLookUp, PointOnAnInnerEdgeBelongsToTheSegmentEndingThere)
{
    // Repeating level 10 makes a step: 10 itself maps through the first segment to 10, not 50,
    // while 15 lies halfway from 50 to 60.
    const double levels[] = {0, 10, 10, 20};
    const double values[] = {0, 10, 50, 60};
    const LxLookUp lookUp(4, levels, values);
    ASSERT_TRUE(lookUp.Check());
    EXPECT_DOUBLE_EQ(lookUp.Convert(10), 10);
    EXPECT_DOUBLE_EQ(lookUp.Convert(15), 55);
    EXPECT_DOUBLE_EQ(lookUp.Convert(5), 5);
}

TEST(LxLookUp, TooFewPointsOrMissingArraysFailCheck)
{
    const double one[] = {1};
    // Fewer than two points or a null array fails Check.
    EXPECT_FALSE(LxLookUp(1, one, one).Check());
    EXPECT_FALSE(LxLookUp(0, one, one).Check());
    EXPECT_FALSE(LxLookUp(2, nullptr, one).Check());
    EXPECT_FALSE(LxLookUp(2, one, nullptr).Check());
}

TEST(LxLookUp, LevelAndValueOutsideThePointsReadZero)
{
    const double levels[] = {1, 2};
    const double values[] = {3, 4};
    const LxLookUp lookUp(2, levels, values);
    EXPECT_EQ(lookUp.Levels(), 2);
    EXPECT_EQ(lookUp.Level(1), 2.0);
    EXPECT_EQ(lookUp.Value(0), 3.0);
    EXPECT_EQ(lookUp.Level(-1), 0.0);
    EXPECT_EQ(lookUp.Value(2), 0.0);
}

TEST(LxLookUp, CopiesShareThePointsButKeepTheirSlopes)
{
    // Not const, because the test changes a level after building the lookups.
    double levels[] = {0, 10};
    double values[] = {0, 100};
    const LxLookUp first(2, levels, values);
    const LxLookUp second(first); // NOLINT(performance-unnecessary-copy-initialization)
    levels[0] = 5;
    // Slope stays 10 in both; the start point moved for both.
    EXPECT_DOUBLE_EQ(first.Convert(7), 20);
    EXPECT_DOUBLE_EQ(second.Convert(7), 20);
    // 4 now lies below the moved first level 5, so it clamps to the first value 0.
    EXPECT_DOUBLE_EQ(second.Convert(4), 0);
}
