/*
 * Checks that converting between numbers and text ignores the process locale and accepts only
 * whole texts. Doubles written under a comma-decimal locale come back bit-exact with their sign,
 * and a text with a comma or trailing junk is refused without touching the output. Integer parses
 * refuse values out of range or with a fraction.
 */
#include "LxNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LxTestLocale.h"


TEST(LxNumbers, RoundTripsUnderCommaDecimalLocale)
{
    LX_ENTER_COMMA_LOCALE();
    // The locale really uses a comma: printf shows it.
    char probe[32];
    // This probe proves the locale switch took effect, so the dots checked below show the
    // conversions ignore it.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");

    const double values[] = {0.0, -0.0, 1.5, -2.25, 3.141592653589793, 1e-300, 6.02214076e23,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
    for (double v : values)
    {
        const std::string text = LxNumberToText(v);
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        // 42 is not among the values, so a parse that reported success without writing fails the
        // equality.
        double back = 42;
        ASSERT_TRUE(LxTextToNumber(text, back)) << text;
        EXPECT_EQ(back, v) << text;
        // -0.0 == 0.0 holds, so only signbit shows whether the sign survived the trip.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    EXPECT_EQ(LxNumberToText(1.5, std::chars_format::fixed, 3), "1.500");
    double wide = 0;
    ASSERT_TRUE(LxWTextToNumber(LxNumberToWText(0.1), wide));
    EXPECT_EQ(wide, 0.1);
}

TEST(LxNumbers, ParsesWholeTextsOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5},  {"  -3 ", true, -3.0}, {"+4.25", true, 4.25}, {"1,5", false, 0},
        {"", false, 0},        {"abc", false, 0},     {"1.5x", false, 0},    {"1e3", true, 1000.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // -77 is a sentinel: a refused parse must leave it as it was.
        double v = -77;
        EXPECT_EQ(LxTextToNumber(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : -77);
    }
}

TEST(LxNumbers, IntegersRejectOverflowAndFractions)
{
    int i = 9;
    EXPECT_TRUE(LxTextToNumber("-2147483648", i));
    EXPECT_EQ(i, -2147483648);
    EXPECT_FALSE(LxTextToNumber("2147483648", i));
    EXPECT_FALSE(LxTextToNumber("3.5", i));
    EXPECT_EQ(i, -2147483648);
    long long ll = 0;
    EXPECT_TRUE(LxTextToNumber("9000000000", ll));
    EXPECT_EQ(ll, 9000000000LL);
    EXPECT_EQ(LxNumberToText(-17), "-17");
}
