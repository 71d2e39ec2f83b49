/*
 * Checks LxLUTDefinitionTyped, a lookup-table definition that keeps its keys in insertion order,
 * per-channel values for each key, an alpha index taken from its LUT kind, and a region. The
 * region's x range spans the keys and its y range spans the values. It starts as the unit square,
 * and these tests show it only widening: deleting keys or clearing them keeps it. Members gives
 * one factory per channel count, so that the same checks run through the LxLUTDefinitionBase
 * interface. Keys reads the keys back in index order, and MakeRegion builds the expected regions
 * from their low and high corners.
 */
#include "LxLUTDefinitionTyped.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using Region = LxRegionTemplate<LxTuple2D<double>>;
using RgbDefinition = LxLUTDefinitionTyped<double, LxColor_RGB>;

// Builds a region from its low corner (x0, y0) and high corner (x1, y1); x is the key axis and y
// the value axis, so AddStep(2.0, ...) on a new definition gives MakeRegion(0, 0, 2, 1).
Region MakeRegion(double x0, double y0, double x1, double y1)
{
    return Region(LxTuple2D<double>(x0, y0), LxTuple2D<double>(x1, y1));
}

// One value type under test: a name for SCOPED_TRACE, a factory that passes the LUT kind to the
// constructor and answers through the base interface, and the channel count the type should
// report.
struct Member
{
    const char* name;
    std::function<std::unique_ptr<LxLUTDefinitionBase>(LxLUTType::LxLUTTypeEnum)> make;
    unsigned channels;
};

// Built once on the first call as a function-local static and shared by every later call.
const std::vector<Member>& Members()
{
    static const std::vector<Member> members = {
        {"one channel", [](auto k) { return std::make_unique<LxLUTDefinitionTyped<double, LxTuple<double, 1>>>(k); }, 1},
        {"two channels", [](auto k) { return std::make_unique<LxLUTDefinitionTyped<double, LxTuple<double, 2>>>(k); }, 2},
        {"RGB", [](auto k) { return std::make_unique<RgbDefinition>(k); }, 3},
        {"four channels", [](auto k) { return std::make_unique<LxLUTDefinitionTyped<double, LxTuple<double, 4>>>(k); }, 4},
    };
    return members;
}

// Reads the keys back by index, so the order shows where AddKey, AddStep and InsertKeyAt put each
// key.
std::vector<double> Keys(const LxLUTDefinitionBase& d)
{
    std::vector<double> keys;
    for (unsigned i = 0; i < d.GetKeysCount(); ++i)
        keys.push_back(d.GetKey(i));
    return keys;
}
} // namespace

TEST(LxLUTDefinition, NewDefinitionTakesAlphaIndexFromItsKind)
{
    struct Case
    {
        int kind;
        unsigned alpha;
    };
    // Kind values are cast straight to the enum, 0 and 7 included; only kinds 2 and 4 give an
    // alpha index (1 and 3), and every other kind here gives UINT_MAX.
    const Case cases[] = {{1, UINT_MAX}, {2, 1}, {3, UINT_MAX}, {4, 3}, {7, UINT_MAX}, {0, UINT_MAX}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const RgbDefinition d(static_cast<LxLUTType::LxLUTTypeEnum>(c.kind));
        EXPECT_EQ(d.GetLUTType(), c.kind);
        EXPECT_EQ(d.GetAlphaIndex(), c.alpha);
        EXPECT_EQ(d.GetChannelsCount(), 3u); // from the value type, not the kind
        EXPECT_EQ(d.GetKeysCount(), 0u);
        // A new definition has no keys but already covers the unit square (0, 0)–(1, 1).
        EXPECT_EQ(d.LUTRegion(), MakeRegion(0, 0, 1, 1));
    }
}

TEST(LxLUTDefinition, EveryMemberCountsItsChannelsAndHasNoTextForm)
{
    for (const Member& m : Members())
    {
        SCOPED_TRACE(m.name);
        // Every member is made with the RGBA kind, so the alpha index is 3 even for the one- and
        // two-channel types: it follows the kind alone and is not checked against the channel
        // count.
        const auto d = m.make(LxLUTType::LxLUTRGBA);
        EXPECT_EQ(d->GetChannelsCount(), m.channels);
        EXPECT_EQ(d->GetAlphaIndex(), 3u);
        d->AddKey(0.25);
        // None of these types has a text form: GetAsString answers an empty string, and
        // SetAsString refuses the text and leaves the one key in place.
        EXPECT_EQ(d->GetAsString(), wxString());
        wxString text = wxS("0 0.5");
        EXPECT_FALSE(d->SetAsString(text));
        EXPECT_EQ(d->GetKeysCount(), 1u);
        // Every channel is addressable, the one past the last is not.
        for (unsigned c = 0; c < m.channels; ++c)
            EXPECT_TRUE(d->SetValue(0, c, 0.5 + c));
        // Channel index m.channels is one past the last: the setter answers false and the getter
        // answers 0.0.
        EXPECT_FALSE(d->SetValue(0, m.channels, 9.0));
        EXPECT_EQ(d->GetValue(0, m.channels), 0.0);
        // Channel c holds 0.5 + c, so with four channels the last is 3.5 and the region's top
        // becomes max(1, 3.5) = 3.5; with one channel the only value is 0.5 and the top stays at
        // the unit square's 1.
        EXPECT_EQ(d->GetValue(0, m.channels - 1), 0.5 + (m.channels - 1));
        // The largest channel value, alpha included, bounds the region.
        EXPECT_EQ(d->LUTRegion().second.y, std::max(1.0, 0.5 + (m.channels - 1)));
    }
}

// Traces the region: the step at 2.0 with values 0.5 widens x to 2, and the step at −1.0 with a
// value of 3 gives (−1, 0)–(2, 3); AddStep answers the new key's index, 0 and then 1.
TEST(LxLUTDefinition, AddStepWidensRegionAndNothingShrinksIt)
{
    RgbDefinition d(LxLUTType::LxLUTRGB);
    EXPECT_EQ(d.AddStep(2.0, {0.5, 0.5, 0.5}), 0u);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(0, 0, 2, 1));
    EXPECT_EQ(d.AddStep(-1.0, {0, 0, 3}), 1u);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(-1, 0, 2, 3));
    // DeleteKey answers 1.0 for a key it removed, not the removed key (−1.0 here); out of range it
    // answers 0.0.
    EXPECT_EQ(d.DeleteKey(1), 1.0);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(-1, 0, 2, 3));
    // Clear drops every key but keeps the region and the alpha index, which for the RGB kind stays
    // UINT_MAX.
    d.Clear();
    EXPECT_EQ(d.GetKeysCount(), 0u);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(-1, 0, 2, 3));
    EXPECT_EQ(d.GetAlphaIndex(), UINT_MAX);
}

TEST(LxLUTDefinition, ClearKeepsRegionOfEarlierSteps)
{
    RgbDefinition d(LxLUTType::LxLUTRGB);
    d.AddStep(2.0, {0.5, 0.5, 0.5});
    d.Clear();
    EXPECT_EQ(d.GetKeysCount(), 0u);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(0, 0, 2, 1));
}

TEST(LxLUTDefinition, AddKeyAppendsBlackPointAndSetValueExtendsRegion)
{
    RgbDefinition d(LxLUTType::LxLUTRGB);
    // AddKey appends and answers the new index; the new point is black, every channel 0, so only
    // the x range grows, here to 3.
    EXPECT_EQ(d.AddKey(0.0), 0u);
    EXPECT_EQ(d.AddKey(3.0), 1u);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(0, 0, 3, 1));
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(d.GetValue(1, c), 0.0);
    // A negative value pulls the region's low y from 0 down to −4.
    EXPECT_TRUE(d.SetValue(1, 2, -4.0));
    EXPECT_EQ(d.GetValue(1, 2), -4.0);
    EXPECT_EQ(d.LUTRegion(), MakeRegion(0, -4, 3, 1));
}

TEST(LxLUTDefinition, InsertKeyAtKeepsOrderOfInsertion)
{
    RgbDefinition d(LxLUTType::LxLUTRGB);
    d.AddStep(0.0, {0, 0, 0});
    d.AddStep(1.0, {1, 1, 1});
    // Inserting at index 0 puts 0.5 before 0.0: keys keep the order they were placed in and are
    // not sorted.
    EXPECT_EQ(d.InsertKeyAt(0, 0.5), 0u);
    EXPECT_EQ(Keys(d), (std::vector<double>{0.5, 0.0, 1.0}));
    EXPECT_EQ(d.GetValue(0, 0), 0.0); // the new point is black
    EXPECT_EQ(d.GetValue(2, 0), 1.0); // the later points moved up
    // Past the end: appended, its index answered.
    RgbDefinition two(LxLUTType::LxLUTRGB);
    two.AddStep(0.0, {0, 0, 0});
    two.AddStep(1.0, {1, 1, 1});
    // With two keys, index 5 is past the end, so 0.5 is appended and gets index 2.
    EXPECT_EQ(two.InsertKeyAt(5, 0.5), 2u);
    EXPECT_EQ(Keys(two), (std::vector<double>{0.0, 1.0, 0.5}));
    // Key 7.0 widens the region's x range to 7 wherever it is inserted.
    EXPECT_EQ(two.InsertKeyAt(1, 7.0), 1u);
    EXPECT_EQ(two.LUTRegion(), MakeRegion(0, 0, 7, 1));
}

TEST(LxLUTDefinition, IndexOutOfRangeChangesNothing)
{
    RgbDefinition d(LxLUTType::LxLUTRGB);
    d.AddStep(0.0, {0.1, 0.2, 0.3});
    d.AddStep(0.5, {0.4, 0.5, 0.6});
    d.AddStep(1.0, {0.7, 0.8, 0.9});
    EXPECT_EQ(d.DeleteKey(9), 0.0);
    // Index 3 equals the key count and is already out of range.
    EXPECT_EQ(d.DeleteKey(3), 0.0);
    EXPECT_EQ(d.GetKeysCount(), 3u);
    EXPECT_EQ(d.GetKey(9), 0.0);
    EXPECT_EQ(d.GetValue(9, 0), 0.0);
    EXPECT_FALSE(d.SetValue(9, 0, 1.0));
    EXPECT_EQ(Keys(d), (std::vector<double>{0.0, 0.5, 1.0}));
    // Removing the middle point moves the point at 1.0 down to index 1 with its values, so its
    // third channel still reads 0.9.
    EXPECT_EQ(d.DeleteKey(1), 1.0);
    EXPECT_EQ(Keys(d), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(d.GetValue(1, 2), 0.9);
}

TEST(LxLUTDefinition, CopiesAreIndependent)
{
    RgbDefinition a(LxLUTType::LxLUTRGBA);
    a.AddStep(0.0, {0, 0, 0});
    a.AddStep(2.0, {1, 1, 1});
    // The copy takes the kind, alpha index, keys and region; the changes made to b below leave a
    // with two keys and its value 1.0.
    RgbDefinition b(a);
    EXPECT_EQ(b.GetAlphaIndex(), 3u);
    EXPECT_EQ(b.GetLUTType(), LxLUTType::LxLUTRGBA);
    EXPECT_EQ(b.LUTRegion(), MakeRegion(0, 0, 2, 1));
    b.SetValue(1, 0, 0.25);
    b.AddKey(3.0);
    EXPECT_EQ(a.GetKeysCount(), 2u);
    EXPECT_EQ(a.GetValue(1, 0), 1.0);
    RgbDefinition c(LxLUTType::LxLUTRGB);
    // Assignment takes the kind as well: c was made with the RGB kind and ends with RGBA and alpha
    // index 3.
    c = b;
    EXPECT_EQ(Keys(c), (std::vector<double>{0.0, 2.0, 3.0}));
    EXPECT_EQ(c.GetLUTType(), LxLUTType::LxLUTRGBA);
    EXPECT_EQ(c.GetAlphaIndex(), 3u);
}

TEST(LxLUTDefinition, NotANumberDoesNotEnterTheRegion)
{
    RgbDefinition d(LxLUTType::LxLUTRGB);
    d.AddStep(std::numeric_limits<double>::quiet_NaN(), {0.5, std::numeric_limits<double>::quiet_NaN(), 0});
    // A NaN key and a NaN channel value leave the unit square as it was; the step's other values,
    // 0.5 and 0, lie inside it anyway.
    EXPECT_EQ(d.LUTRegion(), MakeRegion(0, 0, 1, 1));
}
