/*
 * Checks LxLUTPosition<Src, Trg>, which renders a LUT definition onto a window. Each key is mapped
 * from the definition region's x range onto the window's x range, and each channel value from the
 * region's y range onto the window's y range. Keys are then quantised to Src and values to Trg,
 * and end keys −65536 and 65536 are added, carrying the first and last point's values. The
 * position keeps a pointer to a definition it does not own and owns the LxLUTRendered table it
 * renders into: each Render reads the definition afresh and replaces the table, and Free releases
 * it. KeysOf and ValuesOf copy the rendered arrays through the type-erased base, and Make builds a
 * factory for each type pair.
 */
#include "LxLUTPosition.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "LxLUTDefinitionTyped.h"

namespace
{
using Region = LxRegionTemplate<LxTuple2D<double>>;
using GreyDefinition = LxLUTDefinitionTyped<double, LxTuple<double, 1>>;
using RgbDefinition = LxLUTDefinitionTyped<double, LxColor_RGB>;

// Builds a window from its low corner (x0, y0) and high corner (x1, y1): x is the range the keys
// fill, y the range the values fill.
Region Window(double x0, double y0, double x1, double y1)
{
    return Region(LxTuple2D<double>(x0, y0), LxTuple2D<double>(x1, y1));
}

// The arrays are read as doubles for every type pair here; a null array, as before Render or after
// Free, gives an empty vector.
std::vector<double> KeysOf(const LxLUTPositionBase& p)
{
    const auto* keys = static_cast<const double*>(p.GetKeys());
    return keys ? std::vector<double>(keys, keys + p.GetKeysCount()) : std::vector<double>();
}

// A channel past the last gives a null array and so an empty vector.
std::vector<double> ValuesOf(const LxLUTPositionBase& p, unsigned channel)
{
    const auto* values = static_cast<const double*>(p.GetChannelValues(channel));
    return values ? std::vector<double>(values, values + p.GetKeysCount()) : std::vector<double>();
}

using Factory = std::function<std::unique_ptr<LxLUTPositionBase>(LxLUTDefinitionBase*, const Region&)>;
// The lambda captures nothing, so one factory serves every definition and window passed to it.
template <class Src, class Trg> Factory Make()
{
    return [](LxLUTDefinitionBase* d, const Region& w) { return std::make_unique<LxLUTPosition<Src, Trg>>(d, w); };
}

// A position shares its definition and owns its table: a copy would free the table twice.
static_assert(!std::is_copy_constructible_v<LxLUTPosition<unsigned short, unsigned char>>);
static_assert(!std::is_copy_assignable_v<LxLUTPosition<double, double>>);
// The rendered table owns its arrays in the same way and cannot be copied either.
static_assert(!std::is_copy_constructible_v<LxLUTRendered<double, double>>);
} // namespace

TEST(LxLUTPosition, EveryMemberQuantisesToItsTypes)
{
    // Points 0 → 0, 0.25 → 0.25, 1 → 1 on the window (−40000.5, −300.5)–(100000.5, 70000.5):
    // keys −40000.5, −5000.25, 100000.5, values −300.5, 17274.75, 70000.5 before quantising;
    // truncated: −40000, −5000, 100000 and −300, 17274, 70000, then the type's low bits:
    // −40000 = 0x…63C0, −5000 = 0x…EC78, 100000 = 0x186A0, −300 = 0x…FED4, 70000 = 0x11170.
    struct Case
    {
        const char* name;
        Factory make;
        LxTypesEnum src;
        LxTypesEnum trg;
        std::vector<double> keys;   // the three inner keys
        std::vector<double> values; // the three inner values
    };
    // Quantising keeps the type's low bits: for short keys 100000 − 65536 = 34464, which a signed
    // 16-bit value reads as 34464 − 65536 = −31072; for short values 70000 − 65536 = 4464; for
    // signed char keys −40000 keeps the byte 192, read as −64. The end keys read ±65536 in every
    // case, even where the key type cannot hold them.
    const std::vector<Case> cases = {
        {"schar/uchar", Make<signed char, unsigned char>(), Lxint8Type, Lxuint8Type, {-64, 120, -96}, {212, 122, 112}},
        {"uchar/uchar", Make<unsigned char, unsigned char>(), Lxuint8Type, Lxuint8Type, {192, 120, 160}, {212, 122, 112}},
        {"short/uchar", Make<short, unsigned char>(), Lxint16Type, Lxuint8Type, {25536, -5000, -31072}, {212, 122, 112}},
        {"ushort/uchar", Make<unsigned short, unsigned char>(), Lxuint16Type, Lxuint8Type, {25536, 60536, 34464},
         {212, 122, 112}},
        {"short/short", Make<short, short>(), Lxint16Type, Lxint16Type, {25536, -5000, -31072}, {-300, 17274, 4464}},
        {"short/int", Make<short, int>(), Lxint16Type, Lxint32Type, {25536, -5000, -31072}, {-300, 17274, 70000}},
        {"int/int", Make<int, int>(), Lxint32Type, Lxint32Type, {-40000, -5000, 100000}, {-300, 17274, 70000}},
        {"double/double", Make<double, double>(), LxdoubleType, LxdoubleType, {-40000.5, -5000.25, 100000.5},
         {-300.5, 17274.75, 70000.5}},
    };
    GreyDefinition definition(LxLUTType::LxLUTGrey);
    // The three points span (0, 0)–(1, 1), so the mapping onto the window is linear: key 0.25
    // lands at −40000.5 + 0.25 · 140001 = −5000.25, and value 0.25 at −300.5 + 0.25 · 70301 =
    // 17274.75.
    definition.AddStep(0.0, LxTuple<double, 1>{{0.0}});
    definition.AddStep(0.25, LxTuple<double, 1>{{0.25}});
    definition.AddStep(1.0, LxTuple<double, 1>{{1.0}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto p = c.make(&definition, Window(-40000.5, -300.5, 100000.5, 70000.5));
        EXPECT_EQ(p->GetSrcType(), c.src);
        EXPECT_EQ(p->GetTrgType(), c.trg);
        // A new position holds no table until Render.
        EXPECT_FALSE(p->IsRendered());
        ASSERT_TRUE(p->Render());
        EXPECT_TRUE(p->IsRendered());
        EXPECT_EQ(p->GetChannelsCount(), 1u);
        // Three points plus the two end keys.
        EXPECT_EQ(p->GetKeysCount(), 5u);
        EXPECT_EQ(KeysOf(*p), (std::vector<double>{-65536, c.keys[0], c.keys[1], c.keys[2], 65536}));
        // The end keys carry the first and last point's values.
        EXPECT_EQ(ValuesOf(*p, 0),
                  (std::vector<double>{c.values[0], c.values[0], c.values[1], c.values[2], c.values[2]}));
        // The grey type has one channel, so channel 1 has no array.
        EXPECT_EQ(p->GetChannelValues(1), nullptr);
    }
}

TEST(LxLUTPosition, RendersBlackToWhiteOnAWindow)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 0, 0});
    definition.AddStep(1.0, {1, 1, 1});
    // On a byte window the region's 0 and 1 map to 0 and 255 on both axes.
    LxLUTPosition<unsigned char, unsigned char> bytes(&definition, Window(0, 0, 255, 255));
    ASSERT_TRUE(bytes.Render());
    EXPECT_EQ(KeysOf(bytes), (std::vector<double>{-65536, 0, 255, 65536}));
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(ValuesOf(bytes, c), (std::vector<double>{0, 0, 255, 255}));
    EXPECT_EQ(bytes.GetChannelValues(3), nullptr);
    // Unsigned 16-bit keys hold 1000 and 3000 whole, while the values still go to bytes.
    LxLUTPosition<unsigned short, unsigned char> words(&definition, Window(1000, 0, 3000, 255));
    ASSERT_TRUE(words.Render());
    EXPECT_EQ(KeysOf(words), (std::vector<double>{-65536, 1000, 3000, 65536}));
}

// With a null definition Render fails and every getter answers zero or null; the alpha index is 0
// here, not UINT_MAX.
TEST(LxLUTPosition, WithoutDefinitionNothingIsRendered)
{
    LxLUTPosition<unsigned short, unsigned char> p(nullptr, Window(0, 0, 255, 255));
    EXPECT_FALSE(p.Render());
    EXPECT_FALSE(p.IsRendered());
    EXPECT_EQ(p.GetKeysCount(), 0u);
    EXPECT_EQ(p.GetKeys(), nullptr);
    EXPECT_EQ(p.GetChannelValues(0), nullptr);
    EXPECT_EQ(p.GetChannelsCount(), 0u);
    EXPECT_EQ(p.GetAlphaIndex(), 0u);
    EXPECT_EQ(p.GetRendered(), nullptr);
}

TEST(LxLUTPosition, KeysOutsideTheRegionAreClampedToTheWindowEnds)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(-0.5, {0, 0, 0});
    definition.AddStep(0.5, {0.5, 0.5, 0.5});
    definition.AddStep(1.5, {1, 1, 1});
    // LUTRegion answers a reference, so this assignment narrows the region to the unit square
    // while the points reach from −0.5 to 1.5.
    definition.LUTRegion() = Window(0, 0, 1, 1);
    LxLUTPosition<int, int> p(&definition, Window(100, 0, 200, 1000));
    ASSERT_TRUE(p.Render());
    // Key −0.5 maps below the window's 100 and is clamped to it, 1.5 maps above 200 and is clamped
    // to 200, and 0.5 lands at 150; values 0, 0.5 and 1 lie inside the region and map to 0, 500
    // and 1000.
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 100, 150, 200, 65536}));
    EXPECT_EQ(ValuesOf(p, 1), (std::vector<double>{0, 0, 500, 1000, 1000}));
}

TEST(LxLUTPosition, RegionScalesKeysAndValues)
{
    // Keys 0 … 4 and values 0 … 2 in the region (0, 0)–(4, 2) fill the whole window.
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 0, 0});
    definition.AddStep(1.0, {0.5, 1, 2});
    definition.AddStep(4.0, {2, 2, 2});
    // The steps widen the region to (0, 0)–(4, 2): key 1 maps to 1/4 · 400 = 100 and channel 0's
    // value 0.5 to 0.5/2 · 100 = 25, while channel 2 holds 2 at both later points and maps to 100.
    LxLUTPosition<double, double> p(&definition, Window(0, 0, 400, 100));
    ASSERT_TRUE(p.Render());
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 0, 100, 400, 65536}));
    EXPECT_EQ(ValuesOf(p, 0), (std::vector<double>{0, 0, 25, 100, 100}));
    EXPECT_EQ(ValuesOf(p, 2), (std::vector<double>{0, 0, 100, 100, 100}));
}

TEST(LxLUTPosition, ByteMemberKeepsOnlyTheLowBits)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 0, 0});
    definition.AddStep(1.0, {1, 1, 1});
    LxLUTPosition<unsigned char, unsigned char> p(&definition, Window(0, 0, 300, 300));
    ASSERT_TRUE(p.Render());
    // 300 does not fit a byte and keeps its low byte, 300 − 256 = 44, for the key and the value
    // alike.
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 0, 44, 65536}));
    EXPECT_EQ(ValuesOf(p, 0), (std::vector<double>{0, 0, 44, 44}));
}

TEST(LxLUTPosition, DoubleMemberKeepsFractions)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 0, 0});
    definition.AddStep(1.0, {1, 1, 1});
    LxLUTPosition<double, double> p(&definition, Window(0.5, 0, 1.5, 1));
    ASSERT_TRUE(p.Render());
    // Double keys keep the window's 0.5 and 1.5 unrounded.
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 0.5, 1.5, 65536}));
    EXPECT_EQ(ValuesOf(p, 0), (std::vector<double>{0, 0, 1, 1}));
}

TEST(LxLUTPosition, HugeAndUndefinedNumbersQuantiseToDefinedValues)
{
    // Keys far outside every integer type, as a window of ±1e300 gives them.
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    definition.AddStep(0.0, {0, 0, 0});
    definition.AddStep(1.0, {1, 1, 1});
    LxLUTPosition<int, int> p(&definition, Window(-1e300, 0, 1e300, 1e20));
    ASSERT_TRUE(p.Render());
    // Saturated to 64 bits first: the low 32 bits of INT64_MIN are 0, of INT64_MAX −1.
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 0, -1, 65536}));
    // A region of zero height: 0/0 for black is taken as the window's low end, 1/0 for
    // white as its high end.
    definition.LUTRegion() = Window(0, 0, 1, 0);
    LxLUTPosition<short, short> flat(&definition, Window(0, 7, 10, 9));
    ASSERT_TRUE(flat.Render());
    // Each end key repeats its neighbour's value, so the list reads 7, 7, 9, 9.
    EXPECT_EQ(ValuesOf(flat, 0), (std::vector<double>{7, 7, 9, 9}));
}

TEST(LxLUTPosition, EachRenderReplacesTheTableAndFreeReleasesIt)
{
    // The RGBA kind makes the position answer alpha index 3, while the rendered table counts the
    // value type's three channels.
    RgbDefinition definition(LxLUTType::LxLUTRGBA);
    definition.AddStep(0.0, {0, 0, 0});
    LxLUTPosition<double, double> p(&definition, Window(0, 0, 10, 10));
    ASSERT_TRUE(p.Render());
    // One point plus the two end keys.
    EXPECT_EQ(p.GetKeysCount(), 3u);
    EXPECT_EQ(p.GetAlphaIndex(), 3u);
    // The next Render sees the new step and replaces the three-key table with a four-key one.
    definition.AddStep(1.0, {1, 1, 1});
    ASSERT_TRUE(p.Render());
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 0, 10, 65536}));
    ASSERT_NE(p.GetRendered(), nullptr);
    EXPECT_EQ(p.GetRendered()->GetChannelsCount(), 3u);
    // Free drops the table, and the position goes back to its unrendered state.
    p.Free();
    EXPECT_FALSE(p.IsRendered());
    EXPECT_EQ(p.GetKeys(), nullptr);
}

TEST(LxLUTPosition, DefinitionWithoutPointsRendersOnlyTheEndKeys)
{
    RgbDefinition definition(LxLUTType::LxLUTRGB);
    LxLUTPosition<unsigned short, unsigned char> p(&definition, Window(0, 0, 255, 255));
    ASSERT_TRUE(p.Render());
    // Without points the table holds only the end keys, both with value 0.
    EXPECT_EQ(KeysOf(p), (std::vector<double>{-65536, 65536}));
    EXPECT_EQ(ValuesOf(p, 0), (std::vector<double>{0, 0}));
}

TEST(LxLUTPosition, RenderedTableKeepsArraysForTheSameCount)
{
    // The counts are 4 keys and 2 channels; the constructor allocates nothing, Allocate does.
    LxLUTRendered<short, unsigned char> table(4, 2);
    EXPECT_FALSE(table.IsAllocated());
    EXPECT_EQ(table.GetKeys(), nullptr);
    ASSERT_TRUE(table.Allocate());
    table.SetKeyValue(3, 7);
    table.SetKeyValue(4, 9); // past the end: ignored
    table.SetChannelValue(1, 1, 200);
    table.SetChannelValue(1, 2, 200); // no such channel: ignored
    const short* keys = table.GetKeys();
    // Setting the count the table already has keeps the same key array and its contents.
    EXPECT_TRUE(table.SetKeysCount(4));
    EXPECT_EQ(table.GetKeys(), keys);
    EXPECT_EQ(table.GetKeys()[3], 7);
    EXPECT_EQ(table.GetChannelValues(1)[1], 200);
    EXPECT_EQ(table.GetChannelValues(2), nullptr);
    // Growing to 6 keeps the table allocated, and the new entries read 0, as index 5 of channel 1
    // shows.
    EXPECT_TRUE(table.SetKeysCount(6));
    EXPECT_EQ(table.GetKeysCount(), 6u);
    EXPECT_TRUE(table.IsAllocated());
    ASSERT_NE(table.GetChannelValues(1), nullptr);
    EXPECT_EQ(table.GetChannelValues(1)[5], 0);
    // After Free every array is null again.
    table.Free();
    EXPECT_FALSE(table.IsAllocated());
    EXPECT_EQ(table.GetChannelValues(0), nullptr);
}
