/*
 * Checks the built-in colour schemes against a table of expected names, key positions and pinned
 * colours. Each case fills a fresh RGB lookup-table definition through LxColorScheme::FillLUT and
 * reads it back with the Keys and Colour helpers. Further tests cover ids outside the table, which
 * fill black to white and have an empty name, and repeated fills, which append rather than
 * replace. The last test covers the id set through GetType and copied by assignment. The table's
 * size is asserted against LxColorScheme::kSchemesCount, so each new scheme needs a case here.
 */
#include "LxColorScheme.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Lets gtest print a failing colour as its three components instead of a byte dump, which makes
// the pinned-colour comparisons readable.
static void PrintTo(const LxColor_RGB& c, std::ostream* os)
{
    *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

namespace
{
using RgbDefinition = LxLUTDefinitionTyped<double, LxColor_RGB>;
using Region = LxRegionTemplate<LxTuple2D<double>>;

// Converts a 0 … 255 channel to the 0 … 1 scale, e.g. B(31) = 31/255. The comparisons below are
// exact, so this division has to produce the same double as the scheme's own value.
constexpr double B(int n) { return n / 255.0; }

// One colour expected at a given key of the filled table; only some keys of each scheme are
// pinned.
struct Point
{
    // Position in the table's key list (0 … keys.size() − 1), not a value on the 0 … 1 scale.
    unsigned index;
    LxColor_RGB colour;
};

// Expected content of one scheme: the id to construct it from, its display name, its full key list
// and a subset of its colours.
struct Case
{
    // Cast straight to LxColorSchemeType, so it has to equal the enum's numeric value.
    int id;
    const wchar_t* name;
    // Compared whole and in order with the filled keys, so a missing, extra or reordered key
    // fails.
    std::vector<double> keys;
    std::vector<Point> points; // some points pinned by colour, the first and last among them
};

// Built once, on the first call, and handed out by reference, so every test shares one table.
const std::vector<Case>& Cases()
{
    // Ids run 1 to 16 without gaps; the unknown-id test uses 0 and 17, the values just outside
    // this range.
    static const std::vector<Case> cases = {
        {1, L"Black White", {0, 1}, {{0, {0, 0, 0}}, {1, {1, 1, 1}}}},
        {2, L"White Black", {0, 1}, {{0, {1, 1, 1}}, {1, {0, 0, 0}}}},
        {3, L"Black Body", {0, 0.33, 0.66, 1}, {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {1, 1, 0}}, {3, {1, 1, 1}}}},
        {4, L"Cardiac", {0, 0.33, 0.66, 1}, {{0, {0, 1, 0}}, {1, {0, 0, 1}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}}},
        {5, L"Flow", {0, 0.25, 0.5, 0.75, 1}, {{0, {0.2, 0.2, 1}}, {2, {0, 0, 0}}, {4, {1, 0.3, 0.3}}}},
        {6, L"GE Color", {0, 0.25, 0.5, 0.75, 1}, {{0, {0, 0, 0}}, {2, {0.5, 0, 1}}, {3, {1, 0.5, 0}}, {4, {1, 1, 1}}}},
        {7, L"Gold", {0, 0.25, 0.5, 0.75, 1}, {{0, {0, 0, 0}}, {1, {0.41, 0.23, 0.04}}, {3, {0.94, 0.75, 0.44}}, {4, {1, 1, 1}}}},
        {8, L"Hot Iron", {0, 0.25, 0.5, 0.75, 1}, {{0, {0, 0, 0}}, {1, {0.5, 0, 0}}, {3, {1, 0.5, 0}}, {4, {1, 1, 1}}}},
        {9, L"Hot Metal", {0, 0.25, 0.5, 0.75, 1}, {{0, {0, 0, 0}}, {1, {0.125, 0, 0.75}}, {2, {0.9, 0.16, 0}}, {4, {1, 1, 1}}}},
        {10, L"NIH", {0, 0.0625, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1},
         {{0, {0, 0, 0}}, {1, {0.31, 0, 0.625}}, {4, {0, 0.65, 0.68}}, {7, {1, 0.3, 0}}, {9, {0.67, 0, 0}}}},
        {11, L"NIH Fire", {0, 0.0625, 0.125, 0.187, 0.25, 0.3125, 0.375, 0.4375, 0.5, 1},
         {{0, {0, 0, 0}}, {3, {0.33, 0, 0.82}}, {7, {0.831, 0.101, 0.184}}, {8, {0.906, 0.239, 0}}, {9, {1, 1, 1}}}},
        {12, L"NIH Ice", {0, 0.125, 0.187, 0.25, 0.3125, 0.375, 0.4375, 0.5, 0.5625, 0.625, 1},
         {{0, {0, 0, 0}}, {1, {0, 0.733, 0.659}}, {6, {0.67, 0.337, 1}}, {9, {0.98, 0.365, 0.816}}, {10, {0.902, 0, 0.114}}}},
        {13, L"Rain Ramp",
         {0, 0.0625, 0.125, 0.187, 0.25, 0.3125, 0.375, 0.4375, 0.5, 0.5625, 0.625, 0.6875, 0.75, 0.8125, 0.8725, 0.9375, 1},
         {{0, {0, 0, 0}}, {1, {B(31), 0, B(31)}}, {5, {B(45), B(24), B(181)}}, {14, {1, B(62), B(151)}}, {16, {1, 1, 1}}}},
        {14, L"Spectrum",
         {0, 0.0625, 0.125, 0.187, 0.25, 0.3125, 0.375, 0.4375, 0.5, 0.5625, 0.625, 0.6875, 0.75, 0.8125, 0.8725, 0.9375, 1},
         {{0, {B(199), B(39), B(199)}}, {3, {B(23), 0, B(252)}}, {8, {0, 1, B(127)}}, {13, {1, B(229), 0}},
          {16, {B(185), B(30), B(25)}}}},
        {15, L"X Hot", {0, 0.5, 0.75, 1}, {{0, {0, 0, 0}}, {1, {B(179), 0, 0}}, {2, {1, B(180), 0}}, {3, {1, 1, 1}}}},
        {16, L"X Rain", {0, 0.125, 0.187, 0.25, 0.3125, 0.375, 0.4375, 0.5, 0.5625, 0.625, 0.6875, 1},
         {{0, {0, 0, 0}}, {2, {B(57), 0, B(112)}}, {5, {0, B(109), B(145)}}, {9, {B(194), 1, 0}}, {11, {1, 0, 0}}}},
    };
    return cases;
}

// Reads keys 0 … GetKeysCount() − 1 into a vector so that a whole key list can be compared, and
// printed on failure, in one expectation.
std::vector<double> Keys(const RgbDefinition& d)
{
    std::vector<double> keys;
    for (unsigned i = 0; i < d.GetKeysCount(); ++i)
        keys.push_back(d.GetKey(i));
    return keys;
}

// Channels 0, 1 and 2 of key i are taken as red, green and blue.
LxColor_RGB Colour(const RgbDefinition& d, unsigned i) { return {d.GetValue(i, 0), d.GetValue(i, 1), d.GetValue(i, 2)}; }

// Goes through wxString to UTF-8, so names compare as std::string and print readably in failures.
std::string Text(const wchar_t* w) { return std::string(wxString(w).utf8_str()); }
} // namespace

TEST(LxColorScheme, EverySchemeHasItsNameAndKeyPoints)
{
    // ASSERT rather than EXPECT: if the table and the enum count disagree, the per-scheme checks
    // stop here.
    ASSERT_EQ(Cases().size(), size_t(LxColorScheme::kSchemesCount));
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(Text(c.name));
        const auto id = static_cast<LxColorSchemeType>(c.id);
        EXPECT_EQ(Text(LxColorScheme::GetName(id)), Text(c.name));
        // A new definition per scheme, because FillLUT appends to what is already there.
        RgbDefinition lut(LxLUTType::LxLUTRGB);
        LxColorScheme(id).FillLUT(lut);
        // Exact: n/255 must be the nearest double, and 0.187 and 0.8725 stay as written.
        EXPECT_EQ(Keys(lut), c.keys);
        // Only the listed indices are checked; the other keys of a scheme are covered by the key
        // list alone.
        for (const Point& p : c.points)
        {
            SCOPED_TRACE(p.index);
            EXPECT_EQ(Colour(lut, p.index), p.colour);
        }
        // Every value lies in [0, 1], so the region stays the unit square.
        EXPECT_EQ(lut.LUTRegion(), Region(LxTuple2D<double>(0, 0), LxTuple2D<double>(1, 1)));
    }
}

TEST(LxColorScheme, UnknownIdFillsBlackWhiteAndHasNoName)
{
    // 0 lies below the first id, 17 just past the last and −3 is negative.
    for (int id : {0, 17, -3})
    {
        SCOPED_TRACE(id);
        RgbDefinition lut(LxLUTType::LxLUTRGB);
        LxColorScheme(static_cast<LxColorSchemeType>(id)).FillLUT(lut);
        // The fallback has two keys, black at 0 and white at 1.
        EXPECT_EQ(Keys(lut), (std::vector<double>{0, 1}));
        EXPECT_EQ(Colour(lut, 0), LxColor_RGB(0, 0, 0));
        EXPECT_EQ(Colour(lut, 1), LxColor_RGB(1, 1, 1));
        EXPECT_EQ(Text(LxColorScheme::GetName(static_cast<LxColorSchemeType>(id))), "");
    }
}

// Two fills of X Hot, with four keys each, give eight keys, the second run following the first.
TEST(LxColorScheme, FillAppendsWithoutClearing)
{
    RgbDefinition lut(LxLUTType::LxLUTRGB);
    const LxColorScheme scheme(LxColorSchemeXHot);
    scheme.FillLUT(lut);
    scheme.FillLUT(lut);
    EXPECT_EQ(Keys(lut), (std::vector<double>{0, 0.5, 0.75, 1, 0, 0.5, 0.75, 1}));
}

TEST(LxColorScheme, IdIsSetByTheSetterAndCopied)
{
    LxColorScheme scheme(LxColorSchemeBlackWhite);
    // GetType with an argument sets the id here; without one it reads it back.
    scheme.GetType(LxColorSchemeFlow);
    EXPECT_EQ(scheme.GetType(), LxColorSchemeFlow);
    LxColorScheme other(LxColorSchemeGold);
    other = scheme;
    // 5 is Flow's id in the case table, so the assignment replaced the Gold id that other was
    // built with.
    EXPECT_EQ(other.GetType(), 5);
    RgbDefinition lut(LxLUTType::LxLUTRGB);
    other.FillLUT(lut);
    // Flow has five keys.
    EXPECT_EQ(lut.GetKeysCount(), 5u);
}
