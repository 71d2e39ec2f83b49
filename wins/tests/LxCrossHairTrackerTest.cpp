#include "LxCrossHairTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "LxStructTestSupport.h"

namespace
{
/// A client area of 200 × 150 that records what the tracker asks of it.
class FakeView : public LxCrossHairTracker::Owner
{
public:
    LxRect GetTrackerClientRect() const override { return LxRect(0, 0, 200, 150); }
    void InvalidateTrackerRect(const LxRect& rect) override { invalidated.push_back(rect); }
    void UpdateTrackerWindow() override { ++updates; }

    std::vector<LxRect> invalidated;
    int updates = 0;
};

/// A tracker on the fake view with the converter, crossing at the slice point.
struct Rig
{
    Rig(const LxFakeConverter* converter, const LxTuple2D<double>& position)
    {
        tracker.SetView(&view);
        tracker.SetConverter(converter);
        tracker.SetPosition(position);
    }

    FakeView view;
    LxCrossHairTracker tracker;
};

std::string Text(const LxRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

LxFakeConverter Converter(double scale, LxTuple2D<double> origin, double turn = 0.0)
{
    LxFakeConverter converter;
    converter.scale = scale;
    converter.origin = origin;
    converter.turn = turn;
    return converter;
}

/// Slice (30, 40) lies at window (70, 100) in the plain converter.
const LxFakeConverter kPlain = Converter(2.0, LxTuple2D<double>(10, 20));
/// Turned a quarter clockwise: slice x runs down the window, slice y to the left.
const LxFakeConverter kQuarter = Converter(2.0, LxTuple2D<double>(150, 20), std::numbers::pi / 2);
} // namespace

TEST(LxCrossHairTracker, LinePointsAreWhereEachLineMeetsTheClientRectangle)
{
    struct Case
    {
        const char* name;
        const LxFakeConverter* converter;
        LxTuple2D<double> position;
        int which;
        bool found;
        LxPoint a;
        LxPoint b;
    };
    // Turned by 45°: line 1 through slice (0, 0) at window (100, 75) is y = x − 25 on screen.
    const LxFakeConverter diagonal = Converter(1.0, LxTuple2D<double>(100, 75), -std::numbers::pi / 4);
    const std::vector<Case> cases{
        {"vertical", &kPlain, {30, 40}, 1, true, {70, 0}, {70, 150}},
        {"horizontal", &kPlain, {30, 40}, 2, true, {0, 100}, {200, 100}},
        // 70.9 and 100.9 on screen: whole pixels toward zero.
        {"vertical, between pixels", &kPlain, {30.45, 40.45}, 1, true, {70, 0}, {70, 150}},
        {"horizontal, between pixels", &kPlain, {30.45, 40.45}, 2, true, {0, 100}, {200, 100}},
        // Slice x = 30 is the window row 80 of the turned view; slice y = 40 the column 70.
        {"turned, line 1 lies across", &kQuarter, {30, 40}, 1, true, {0, 80}, {200, 80}},
        {"turned, line 2 stands upright", &kQuarter, {30, 40}, 2, true, {70, 0}, {70, 150}},
        {"diagonal: top and bottom edges", &diagonal, {0, 0}, 1, true, {25, 0}, {175, 150}},
        // The same direction 300 pixels aside crosses no edge.
        {"diagonal outside", &diagonal, {-300 / std::sqrt(2.0), 300 / std::sqrt(2.0)}, 2, false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.converter, c.position);
        LxPoint a;
        LxPoint b;
        ASSERT_EQ(rig.tracker.GetLinePoints(c.which, a, b), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(a, c.a) << a.x << "," << a.y;
        EXPECT_EQ(b, c.b) << b.x << "," << b.y;
    }

    LxCrossHairTracker lonely;
    LxPoint a;
    LxPoint b;
    lonely.SetConverter(&kPlain);
    EXPECT_FALSE(lonely.GetLinePoints(1, a, b)); // no view
    FakeView view;
    lonely.SetView(&view);
    lonely.SetConverter(nullptr);
    EXPECT_FALSE(lonely.GetLinePoints(1, a, b));
}

TEST(LxCrossHairTracker, AHitLiesLessThanThreePixelsFromTheDrawnLine)
{
    struct Case
    {
        LxTuple2D<double> position;
        LxPoint point;
        int hit;
    };
    // The lines of (30, 40) are drawn at x = 70 and y = 100; those of
    // (30.45, 40.45), at 70.9 and 100.9 on screen, too.
    const std::vector<Case> cases{
        {{30, 40}, {72, 10}, LxCrossHairTracker::kHitVertical},
        {{30, 40}, {68, 10}, LxCrossHairTracker::kHitVertical},
        {{30, 40}, {73, 10}, 0},
        {{30, 40}, {67, 10}, 0},
        {{30, 40}, {10, 102}, LxCrossHairTracker::kHitHorizontal},
        {{30, 40}, {10, 98}, LxCrossHairTracker::kHitHorizontal},
        {{30, 40}, {10, 103}, 0},
        {{30, 40}, {10, 97}, 0},
        {{30, 40}, {71, 99}, LxCrossHairTracker::kHitCenter},
        {{30, 40}, {72, 102}, LxCrossHairTracker::kHitCenter},
        {{30.45, 40.45}, {73, 103}, 0},
        {{30.45, 40.45}, {68, 98}, LxCrossHairTracker::kHitCenter},
    };
    Rig rig(&kPlain, LxTuple2D<double>(30, 40));
    LxCrossHairTracker& tracker = rig.tracker;
    for (const Case& c : cases)
    {
        tracker.SetPosition(c.position);
        EXPECT_EQ(tracker.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y << " of " << c.position.x;
    }
    tracker.SetConverter(nullptr);
    tracker.SetPosition(LxTuple2D<double>(30, 40));
    EXPECT_EQ(tracker.HitTest(LxPoint(70, 100)), 0);
}

TEST(LxCrossHairTracker, MovingALineChangesTheSliceAxisThatRunsAlongTheDragAndRepaintsBothStrips)
{
    struct Case
    {
        const char* name;
        const LxFakeConverter* converter;
        int which;
        /// The window point dragged to and the position after the move.
        LxTuple2D<double> to;
        LxTuple2D<double> moved;
        /// Strips around the old and the new window line.
        LxRect before;
        LxRect after;
    };
    // From slice (30, 40): window (70, 100) in the plain view, (70, 80) in the turned one.
    const std::vector<Case> cases{
        {"sideways", &kPlain, 1, {90, 7}, {40, 40}, {68, 0, 73, 150}, {88, 0, 93, 150}},
        {"up and down", &kPlain, 2, {7, 60}, {30, 20}, {0, 98, 200, 103}, {0, 58, 200, 63}},
        // Sideways on the turned view: slice y runs to the left.
        {"turned, sideways", &kQuarter, 1, {110, 5}, {30, 20}, {68, 0, 73, 150}, {108, 0, 113, 150}},
        {"turned, up and down", &kQuarter, 2, {5, 120}, {50, 40}, {0, 78, 200, 83}, {0, 118, 200, 123}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.converter, LxTuple2D<double>(30, 40));
        LxCrossHairTracker& tracker = rig.tracker;
        const FakeView& view = rig.view;

        tracker.MoveLine(c.to, c.which); // not armed: nothing
        EXPECT_EQ(tracker.GetPosition(), LxTuple2D<double>(30, 40));
        EXPECT_TRUE(view.invalidated.empty());

        tracker.Arm();
        tracker.MoveLine(c.to, c.which);
        EXPECT_NEAR(tracker.GetPosition().x, c.moved.x, 1e-9);
        EXPECT_NEAR(tracker.GetPosition().y, c.moved.y, 1e-9);
        ASSERT_EQ(view.invalidated.size(), 2u);
        EXPECT_EQ(view.invalidated[0], c.before) << Text(view.invalidated[0]);
        EXPECT_EQ(view.invalidated[1], c.after) << Text(view.invalidated[1]);
        EXPECT_EQ(view.updates, 1);

        tracker.Disarm();
        tracker.MoveLine(LxTuple2D<double>(0, 0), c.which);
        EXPECT_NEAR(tracker.GetPosition().x, c.moved.x, 1e-9);
        EXPECT_EQ(view.updates, 1);
    }
}

TEST(LxCrossHairTracker, DrawsTwoDottedOliveLinesOverThePicture)
{
    Rig rig(&kPlain, LxTuple2D<double>(30, 40)); // window (70, 100)
    const LxCrossHairTracker& tracker = rig.tracker;
    const LxColor picture(20, 40, 60);
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(200, 150));
    dc.FillSolidRect(LxRect(0, 0, 200, 150), picture);
    const LxPen pen{LxPenStyle::Solid, 3, LxColor(1, 2, 3)};
    dc.SelectPen(pen);
    tracker.Draw(&dc);
    EXPECT_EQ(dc.GetPen(), pen);

    const LxColor olive(127, 127, 0);
    int onColumn = 0;
    int onRow = 0;
    int elsewhere = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const LxColor c = dc.GetPixel(x, y);
            ASSERT_TRUE(c == olive || c == picture) << x << "," << y; // gaps show the picture
            if (c != olive)
                continue;
            onColumn += x == 70 ? 1 : 0;
            onRow += y == 100 && x != 70 ? 1 : 0;
            elsewhere += x != 70 && y != 100 ? 1 : 0;
        }
    EXPECT_EQ(elsewhere, 0);
    // Dotted: about half of each line, in runs no longer than a few pixels.
    EXPECT_GT(onColumn, 150 / 3);
    EXPECT_LT(onColumn, 150 * 2 / 3);
    EXPECT_GT(onRow, 200 / 3);
    EXPECT_LT(onRow, 200 * 2 / 3);
    int run = 0;
    int longest = 0;
    for (int x = 0; x < 200; ++x)
    {
        run = dc.GetPixel(x, 100) == olive ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 4);
}
