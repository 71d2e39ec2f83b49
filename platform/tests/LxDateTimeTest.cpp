#include "LxDateTime.h"

#include <gtest/gtest.h>

TEST(LxDateTime, KnownDaysOfTheScale)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        double days;
    };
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
    EXPECT_EQ(t.GetYear(), -1);
    EXPECT_EQ(t.SetDateTime(2001, 13, 1, 0, 0, 0), 1);
    EXPECT_EQ(t.SetDateTime(2001, 1, 1, 24, 0, 0), 1);
    EXPECT_FALSE(LxDateTime().IsValid());
    EXPECT_TRUE(LxDateTime::GetCurrentTime().IsValid());
}
