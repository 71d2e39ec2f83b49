/*
 * Tests the LxDateTime day scale, which counts days from 30 December 1899 and holds the time as
 * the fraction. It converts known dates both ways, refuses invalid parts, and leaves values
 * outside the years 100 to 9999 without parts.
 */
#include "LxDateTime.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LxDateTime, KnownDaysOfTheScale)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        double days;
    };
    // The fraction carries the time away from day 0, so 06:00 on 29 December 1899 is -1 - 0.25 =
    // -1.25, not -0.75. The time 9:30 is 9.5/24 = 0.395833 of a day.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 0, 2.0},
        {2007, 12, 31, 9, 30, 0, 39447.395833333336}, {1899, 12, 29, 6, 0, 0, -1.25},
        {2000, 2, 29, 12, 0, 0, 36585.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.days);
        LxDateTime t;
        ASSERT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 0);
        EXPECT_NEAR(t.GetDays(), c.days, 1e-9);
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
    }
}

TEST(LxDateTime, InvalidPartsGiveInvalidValue)
{
    LxDateTime t(2001, 2, 29, 0, 0, 0);
    EXPECT_FALSE(t.IsValid());
    // An invalid value reports -1 for its parts, and SetDateTime returns 1 rather than 0 when a
    // part is out of range.
    EXPECT_EQ(t.GetYear(), -1);
    EXPECT_EQ(t.SetDateTime(2001, 13, 1, 0, 0, 0), 1);
    EXPECT_EQ(t.SetDateTime(2001, 1, 1, 24, 0, 0), 1);
    EXPECT_FALSE(LxDateTime().IsValid());
    EXPECT_TRUE(LxDateTime::GetCurrentTime().IsValid());
}

// Days read from a file may be anything: a value beyond the years 100 to 9999
// has no parts (converting it to whole days would overflow).
TEST(LxDateTime, DaysOutOfTheYearsHaveNoParts)
{
    struct Case
    {
        double days;
        int year; // -1: no parts
        int month, day, hour;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The edges are -657434, which is 1 January 100, and 2958465.5, which is noon on 31 December
    // 9999. One more day either way, huge values, NaN and the infinities all give -1 parts.
    const Case cases[] = {
        {-657434.0, 100, 1, 1, 0},   {-657434.5, 100, 1, 1, 12},  {2958465.5, 9999, 12, 31, 12},
        {-657435.0, -1, -1, -1, -1}, {2958466.0, -1, -1, -1, -1}, {1e300, -1, -1, -1, -1},
        {-1e300, -1, -1, -1, -1},    {nan, -1, -1, -1, -1},       {inf, -1, -1, -1, -1},
        {-inf, -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.days);
        const LxDateTime t(c.days);
        EXPECT_EQ(LxDateTime::HoldsDays(c.days), c.year != -1);
        EXPECT_EQ(t.GetYear(), c.year);
        EXPECT_EQ(t.GetMonth(), c.month);
        EXPECT_EQ(t.GetDay(), c.day);
        EXPECT_EQ(t.GetHour(), c.hour);
    }
    EXPECT_EQ(LxDateTime(100, 1, 1, 0, 0, 0).GetDays(), -657434.0);
    EXPECT_EQ(LxDateTime(9999, 12, 31, 0, 0, 0).GetDays(), 2958465.0);
}
