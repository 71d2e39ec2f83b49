/*
 * Checks the numeric, text, geometry and unit helpers of LxTools against fixed expected values,
 * including their edge cases. These cover NaN, overflow, half-way rounding, bad text, an empty
 * name, null drawing contexts and a comma-decimal locale.
 */
#include "LxTools.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "LxMemDC.h"
#include "LxTestLocale.h"

TEST(LxTools, ClampAndRound)
{
    EXPECT_EQ(LxTools::ClampTo_0_1(1.5), 1.0);
    // Negative zero comes back as positive zero; the signbit check catches it because -0.0 == 0.0
    // compares true.
    EXPECT_EQ(LxTools::ClampTo_0_1(-0.0), 0.0);
    EXPECT_FALSE(std::signbit(LxTools::ClampTo_0_1(-0.0)));
    EXPECT_EQ(LxTools::ClampTo_0_1(0.25), 0.25);
    EXPECT_TRUE(std::isnan(LxTools::ClampTo_0_1(std::nan(""))));
    EXPECT_EQ(LxTools::DoubleToInt(-2.5), -2);
    // Halves round away from zero in both directions: -2.5 gives -2 only if it truncates toward
    // zero. The expectations fix -2.5 to -2 and 2.5 to 3, and values beyond the int range
    // saturate.
    EXPECT_EQ(LxTools::DoubleToInt(2.5), 3);
    EXPECT_EQ(LxTools::DoubleToInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(LxTools::DoubleToInt(std::nan("")), 0);
    // A value within a tiny distance of a whole number snaps to it, while 2.9 is far enough away
    // to stay unchanged.
    EXPECT_EQ(LxTools::FixRoundingEror(2.99995), 3.0);
    EXPECT_EQ(LxTools::FixRoundingEror(2.9), 2.9);
    EXPECT_EQ(LxTools::FixRoundingEror(3.0), 3.0);
    // The tolerance test is strict: equal values with a zero tolerance are not similar, and NaN is
    // never similar to anything.
    EXPECT_FALSE(LxTools::AreDoublesSimilar(1.0, 1.0, 0.0));
    EXPECT_TRUE(LxTools::AreDoublesSimilar(1.0, 1.05, 0.1));
    EXPECT_FALSE(LxTools::AreDoublesSimilar(std::nan(""), 1.0, 10.0));
}

TEST(LxTools, TextConversions)
{
    // The integer reader parses a leading number, skips leading blanks and ignores trailing text.
    // When there is no number at all it returns the given default.
    EXPECT_EQ(LxTools::FromString(wxString(L"abc"), 7), 7);
    EXPECT_EQ(LxTools::FromString(wxString(L"12abc"), 7), 12);
    EXPECT_EQ(LxTools::FromString(wxString(L"  -4"), 7), -4);
    // Unlike the integer case, the floating-point reader yields 0.0 rather than the default when
    // nothing parses.
    EXPECT_EQ(LxTools::FromString(wxString(L"abc"), 5.5), 0.0);
    EXPECT_EQ(LxTools::FromString(wxString(L"2.75mm"), 5.5), 2.75);
    EXPECT_EQ(LxTools::FromString(wxString(L"65537"), short(1)), short(1)); // truncated to 16 bits
    // 300 does not fit a char and wraps modulo 256, which gives 44.
    EXPECT_EQ(LxTools::FromString(wxString(L"300"), char(0)), char(44));
    EXPECT_EQ(LxTools::String16ToInt(L"ff", 0), 255);
    // Hex parsing returns the default both for an empty string and for text with no hex digits.
    EXPECT_EQ(LxTools::String16ToInt(L"", 5), 5);
    EXPECT_EQ(LxTools::String16ToInt(L"zz", 5), 5);
    EXPECT_EQ(LxTools::ToIntString16(255), wxString(L"ff"));
    EXPECT_EQ(LxTools::ToString(-12), wxString(L"-12"));
    EXPECT_EQ(LxTools::ToString(char(65)), wxString(L"65"));
    // Floating-point output is scientific notation with five decimals and a leading blank in the
    // sign position, for float as well as double.
    EXPECT_EQ(LxTools::ToString(1234.5678), wxString(L" 1.23457e+03"));
    EXPECT_EQ(LxTools::ToString(1.5f), wxString(L" 1.50000e+00"));
}

TEST(LxTools, NumbersIgnoreTheProcessLocale)
{
    // Switches the process to a locale whose decimal separator is a comma. The text must still use
    // a point, and it must read back to the same exact value.
    LX_ENTER_COMMA_LOCALE();
    const wxString text = LxTools::ToString(0.125);
    const double back = LxTools::FromString(text, 0.0);
    EXPECT_EQ(text, wxString(L" 1.25000e-01"));
    EXPECT_EQ(back, 0.125);
}

TEST(LxTools, IncrementName)
{
    const struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"a", L"a1"}, {L"a8", L"a9"}, {L"a9", L"a10"}, {L"a19", L"a110"}, {L"Scan9", L"Scan10"}};
    for (const auto& c : cases)
    {
        wxString name = c.in;
        LxTools::IncrementName(name);
        EXPECT_EQ(name, wxString(c.out)) << c.in;
    }
    wxString empty;
    // An empty name has no last character to increment and is rejected with an exception.
    EXPECT_THROW(LxTools::IncrementName(empty), std::invalid_argument);
}

TEST(LxTools, AdjustPointToRectReachesRightAndBottom)
{
    const LxRect r(0, 0, 10, 20);
    // Points outside the rectangle are clamped to its edges, and the right and bottom edges (10
    // and 20) are themselves reachable values.
    EXPECT_EQ(LxTools::AdjustPointToRect({50, -3}, r), LxPoint(10, 0));
    EXPECT_EQ(LxTools::AdjustPointToRect({4, 40}, r), LxPoint(4, 20));
}

TEST(LxTools, TwipsOfNullContextAreZero)
{
    // A null context of either type gives zero in both directions whatever the input, so callers
    // need not check the pointer themselves.
    EXPECT_EQ(LxTools::PixelsToTwips(static_cast<const wxDC*>(nullptr), 96, 0), 0);
    EXPECT_EQ(LxTools::TwipsToPixels(static_cast<const wxDC*>(nullptr), 1440, 1), 0);
    EXPECT_EQ(LxTools::PixelsToTwips(static_cast<const LxMemDC*>(nullptr), 96, 0), 0);
    EXPECT_EQ(LxTools::TwipsToPixels(static_cast<const LxMemDC*>(nullptr), 1440, 1), 0);
}

TEST(LxTools, TwipsOnTheDrawingSurfaceFollowItsResolution)
{
    // Annotation handles are measured in twips and drawn on the surface, with or without pixels.
    LxMemDC surface;
    ASSERT_EQ(surface.GetPPI(), LxSize(96, 96));
    struct Case
    {
        int twips, pixels, axis;
    };
    // 1440 twips an inch at 96 pixels an inch: 15 twips a pixel.
    const Case toPixels[] = {{1440, 96, 0}, {1440, 96, 1}, {150, 10, 0}, {7, 0, 1}, {8, 1, 0}, {-8, -1, 1}, {0, 0, 0}};
    for (const Case& c : toPixels)
    {
        SCOPED_TRACE(testing::Message() << c.twips << " twips, axis " << c.axis);
        EXPECT_EQ(LxTools::TwipsToPixels(&surface, c.twips, c.axis), c.pixels);
    }
    const Case toTwips[] = {{1440, 96, 0}, {720, 48, 1}, {15, 1, 0}, {-30, -2, 1}};
    for (const Case& c : toTwips)
    {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, axis " << c.axis);
        EXPECT_EQ(LxTools::PixelsToTwips(&surface, c.pixels, c.axis), c.twips);
    }
}

TEST(LxTools, LastSystemErrorMessage)
{
    errno = 0;
    // With errno cleared there is no error to report, and the message is empty.
    EXPECT_TRUE(LxTools::GetLastSystemErrorMessage().empty());
    errno = ENOENT;
    const wxString text = LxTools::GetLastSystemErrorMessage();
    // ENOENT has the value 2 here. The message starts with the code and wraps the system's text in
    // parentheses.
    EXPECT_TRUE(text.StartsWith(L"Error code=2 (")) << text;
    EXPECT_TRUE(text.EndsWith(L").")) << text;
}
