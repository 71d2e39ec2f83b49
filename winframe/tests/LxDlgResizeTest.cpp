/*
 * Tests LxDlgResize against FakeControls, which keeps each control as a rectangle in a map and
 * records which ids were moved or repainted. Init turns a table ending in {-1, 0} into records,
 * dropping missing controls and throwing std::out_of_range on malformed groups. UpdateLayout then
 * moves each recorded control for a new client size. Cases cover single controls, groups that
 * share their growth, the group record layout and MulDiv rounding.
 */
#include "LxDlgResize.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LxTools.h"

namespace
{
/// Controls as rectangles by id; records what the layout did to them.
class FakeControls : public LxDlgResize::Controls
{
public:
    explicit FakeControls(std::map<int, LxRect> rects) : rects(std::move(rects)) {}

    bool GetControlRect(int id, LxRect& rect) const override
    {
        const auto found = rects.find(id);
        if (found == rects.end())
            return false;
        rect = found->second;
        return true;
    }
    void MoveControl(int id, const LxRect& rect) override
    {
        // Overwrites the rectangle so the map holds the final layout after UpdateLayout.
        rects[id] = rect;
        moved.insert(id);
    }
    void RepaintControl(int id) override { repainted.insert(id); }

    std::map<int, LxRect> rects;
    std::set<int> moved;
    std::set<int> repainted;
};

constexpr DlgResizeMap kEnd{-1, 0};
// Group markers carry id -1 like the terminator and differ from it only in their flags.
constexpr DlgResizeMap kBeginGroup{-1, DLSZ_BEGIN_GROUP};
constexpr DlgResizeMap kEndGroup{-1, DLSZ_END_GROUP};

/// Lays out `controls` by `table` in a client area grown from `from` to `to`.
void Layout(std::vector<DlgResizeMap> table, FakeControls& controls, LxSize from, LxSize to)
{
    // Appends the terminator so each case lists only its own entries.
    table.push_back(kEnd);
    LxDlgResize resize;
    resize.Init(table.data(), controls, from);
    resize.UpdateLayout(to.cx, to.cy, controls);
}

std::string Text(const LxRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
} // namespace

TEST(LxDlgResize, SingleControlsFollowTheRightAndBottomEdges)
{
    struct Case
    {
        const char* what;
        unsigned long flags;
        LxRect expected;
    };
    // A 200 × 100 client area grows to 260 × 160; the control lies at 10,20..110,60.
    const std::vector<Case> cases = {
        {"SIZE_X grows by 60", DLSZ_SIZE_X, {10, 20, 170, 60}},
        {"MOVE_X moves by 60 keeping the width", DLSZ_MOVE_X, {70, 20, 170, 60}},
        {"MOVE_X wins over SIZE_X", DLSZ_MOVE_X | DLSZ_SIZE_X, {70, 20, 170, 60}},
        {"SIZE_Y grows by 60", DLSZ_SIZE_Y, {10, 20, 110, 120}},
        {"MOVE_Y moves by 60 keeping the height", DLSZ_MOVE_Y, {10, 80, 110, 120}},
        {"all four", DLSZ_MOVE_X | DLSZ_SIZE_X | DLSZ_MOVE_Y | DLSZ_SIZE_Y, {70, 80, 170, 120}},
        {"SIZE_X and SIZE_Y", DLSZ_SIZE_X | DLSZ_SIZE_Y, {10, 20, 170, 120}},
        {"REPAINT alone keeps the place", DLSZ_REPAINT, {10, 20, 110, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeControls controls({{7, {10, 20, 110, 60}}});
        // Growth is 60 on each axis: SIZE_X moves the right edge from 110 to 170, while MOVE_X
        // shifts both edges and keeps the width at 100.
        Layout({{7, c.flags}}, controls, {200, 100}, {260, 160});
        EXPECT_EQ(Text(controls.rects[7]), Text(c.expected));
        // Every listed control is moved once, even when its rectangle does not change; only
        // DLSZ_REPAINT adds a repaint.
        EXPECT_EQ(controls.moved.count(7), 1u);
        EXPECT_EQ(controls.repainted.count(7), (c.flags & DLSZ_REPAINT) != 0 ? 1u : 0u);
    }
}

TEST(LxDlgResize, AGroupSharesTheGrowthAndKeepsTheGapBetweenItsControls)
{
    struct Case
    {
        const char* what;
        unsigned long flags;
        std::map<int, LxRect> before;
        std::map<int, LxRect> after;
    };
    // Client 200 × 200 grows to 260 × 260: the group's rectangle is 0..200 along the axis.
    const std::vector<Case> cases = {
        {"across", DLSZ_SIZE_X,
         {{1, {0, 10, 90, 40}}, {2, {110, 10, 200, 40}}},
         {{1, {0, 10, 123, 40}}, {2, {143, 10, 260, 40}}}},
        {"down", DLSZ_SIZE_Y,
         {{1, {10, 0, 40, 90}}, {2, {10, 110, 40, 200}}},
         {{1, {10, 0, 40, 123}}, {2, {10, 143, 40, 260}}}},
        // The gap measured across leaves the heights to scale with the group.
        {"across, both also sizing down", DLSZ_SIZE_X | DLSZ_SIZE_Y,
         {{1, {0, 10, 90, 40}}, {2, {110, 10, 200, 40}}},
         {{1, {0, 10, 123, 100}}, {2, {143, 10, 260, 100}}}},
        {"moving controls keep their width", DLSZ_MOVE_X,
         {{1, {0, 10, 90, 40}}, {2, {110, 10, 200, 40}}},
         {{1, {0, 10, 90, 40}}, {2, {143, 10, 233, 40}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeControls controls(c.before);
        // Across: control 2 starts at 110 × 260 / 200 = 143 and ends at 200 × 260 / 200 = 260, and
        // control 1 keeps the 20 gap, ending at 123. In the third case the heights grow by the
        // full 60, from 40 to 100. Moving controls keep their width of 90, so control 2 goes to
        // 143..233.
        Layout({kBeginGroup, {1, c.flags}, {2, c.flags}, kEndGroup}, controls, {200, 200}, {260, 260});
        for (const auto& [id, expected] : c.after)
            EXPECT_EQ(Text(controls.rects[id]), Text(expected)) << "control " << id;
    }
}

TEST(LxDlgResize, TheFirstControlOfAGroupCarriesTheGroupAndItsCount)
{
    const DlgResizeMap table[] = {{3, DLSZ_MOVE_Y}, kBeginGroup, {1, DLSZ_SIZE_X}, {9, DLSZ_SIZE_X}, {2, DLSZ_SIZE_X},
                                  kEndGroup, kEnd};
    // Control 9 does not exist: it is left out, and out of the count.
    const FakeControls controls({{1, {0, 0, 90, 10}}, {2, {110, 0, 200, 10}}, {3, {0, 50, 10, 60}}});
    LxDlgResize resize;
    resize.Init(table, controls, {200, 100});
    // Three records: control 3, then control 1 carrying the group, then control 2; control 9 is
    // dropped.
    ASSERT_EQ(resize.GetRecords().size(), 3u);
    EXPECT_EQ(resize.GetRecords()[0].flags, DLSZ_MOVE_Y);
    // The group's first record holds combined flags, a group count of 2 and control 1's own
    // rectangle.
    EXPECT_EQ(resize.GetRecords()[1].flags, 0x21001u);
    EXPECT_EQ(resize.GetRecords()[1].GroupCount(), 2);
    EXPECT_EQ(resize.GetRecords()[2].flags, DLSZ_SIZE_X);
    EXPECT_EQ(Text(resize.GetRecords()[1].rect), "0,0..90,10");
    EXPECT_EQ(resize.GetInitialSize(), LxSize(200, 100));
}

TEST(LxDlgResize, AnEmptyTableMovesNothingAndABrokenGroupIsRefused)
{
    FakeControls controls({{1, {0, 0, 90, 10}}});
    Layout({}, controls, {200, 100}, {400, 300});
    EXPECT_TRUE(controls.moved.empty());

    // An end without a begin, an empty group, a group whose only control is missing, and a second
    // end each make Init throw.
    const std::vector<std::vector<DlgResizeMap>> broken = {
        {kEndGroup, kEnd},
        {kBeginGroup, kEndGroup, kEnd},
        {kBeginGroup, {5, DLSZ_SIZE_X}, kEndGroup, kEnd}, // its only control is missing
        {kBeginGroup, {1, DLSZ_SIZE_X}, kEndGroup, kEndGroup, kEnd},
    };
    for (const auto& table : broken)
    {
        LxDlgResize resize;
        EXPECT_THROW(resize.Init(table.data(), controls, {200, 100}), std::out_of_range);
    }
}

TEST(LxDlgResize, ScalingRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(LxTools::MulDiv(15, 1, 2), 8);
    EXPECT_EQ(LxTools::MulDiv(-15, 1, 2), -8);
    // 7 × 3 / 2 = 10.5 rounds to 11.
    EXPECT_EQ(LxTools::MulDiv(7, 3, 2), 11);
    EXPECT_EQ(LxTools::MulDiv(1 << 30, 1 << 20, 1 << 25), 1 << 25); // the product needs 64 bits

    // Controls at 1 and 3 in a group 0..4 that grows by 26: 1 × 30 / 4 = 7.5 and 22.5.
    FakeControls controls({{1, {0, 0, 1, 10}}, {2, {1, 0, 2, 10}}, {3, {3, 0, 4, 10}}});
    Layout({kBeginGroup, {1, DLSZ_MOVE_X}, {2, DLSZ_MOVE_X}, {3, DLSZ_MOVE_X}, kEndGroup}, controls, {4, 10},
           {30, 10});
    // Control 1 starts at 0, so scaling leaves it in place.
    EXPECT_EQ(Text(controls.rects[1]), "0,0..1,10");
    EXPECT_EQ(Text(controls.rects[2]), "8,0..9,10");
    EXPECT_EQ(Text(controls.rects[3]), "23,0..24,10");
}
