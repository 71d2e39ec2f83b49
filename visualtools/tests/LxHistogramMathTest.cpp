/*
 * Checks the histogram view's geometry and scaling helpers against hand-worked tables. It covers
 * the clipped display window, how many scale intervals fit and where their ticks and labels fall,
 * and value–pixel conversion. It also covers dragging and grabbing the two window markers, the
 * layout of plot, ramp and labels, and the column edges and bar heights drawn from an LxHistogram.
 * Most tests loop over a table of cases under SCOPED_TRACE, so a failing row names itself.
 */
#include "LxHistogramMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "LxHistogram.h"

namespace
{
/// Bins with lower edges 0, 1, 2, … and the given counts.
LxHistogram Counts(const std::vector<std::uint64_t>& counts)
{
    // Level i is the lower edge of bin i, so n counts give levels 0 .. n − 1, and an empty vector
    // gives a histogram with no bins.
    std::vector<double> levels;
    for (std::size_t i = 0; i < counts.size(); ++i)
        levels.push_back(double(i));
    return LxHistogram(levels, counts);
}
} // namespace

// The window is centre ± width / 2, with each bound then clipped to the range rather than shifted.
// Centre −1000 with width 400 gives −1200 .. −800, and only the lower bound moves, to −1000,
// leaving a window 200 wide.
TEST(LxHistogramMath, TheWindowIsCentredOnTheCentreAndKeptInsideTheRange)
{
    struct Case
    {
        double width;
        double centre;
        LxHistogramWindow expected;
    };
    // The range is -1000 .. 3000.
    const std::vector<Case> cases{
        {400, 40, {-160, 240}},
        {10000, 0, {-1000, 3000}},
        {400, -1000, {-1000, -800}},
        {400, 2900, {2700, 3000}},
        {0, 50, {50, 50}},
        // Beside the range: both bounds at its nearer end, never crossed.
        {400, 5000, {3000, 3000}},
        {400, -5000, {-1000, -1000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.centre));
        EXPECT_EQ(LxHistogramWindowOf(c.width, c.centre, -1000, 3000), c.expected);
    }
}

// The count is the room k = ramp width / (2 · label width), rounded down, except that 5 to 9
// collapse to 4 and anything above 11 is capped at 11.
TEST(LxHistogramMath, TheScaleHasFourIntervalsForFiveToNineAndAtMostEleven)
{
    // Labels 10 pixels wide: a ramp of 20 · k pixels has room for k intervals.
    const std::vector<std::pair<int, int>> roomToCount{
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {7, 4}, {9, 4}, {10, 10}, {11, 11}, {12, 11}, {40, 11},
    };
    for (const auto& [room, count] : roomToCount)
    {
        SCOPED_TRACE(room);
        EXPECT_EQ(LxHistogramTickCount(20 * room, 10), count);
        // Adding 19 pixels stays below the next multiple of 20, so the count must not change; this
        // pins the division to rounding down.
        EXPECT_EQ(LxHistogramTickCount(20 * room + 19, 10), count);
    }
    // A zero label width or a negative ramp width gives no intervals.
    EXPECT_EQ(LxHistogramTickCount(400, 0), 0);
    EXPECT_EQ(LxHistogramTickCount(-40, 10), 0);
}

TEST(LxHistogramMath, TicksAreLabelledWithTheFloorAndTheLastIsTheMaximum)
{
    struct Case
    {
        double minimum;
        double maximum;
        int count;
        std::vector<int> xs;
        std::vector<wxString> labels;
    };
    const std::vector<Case> cases{
        {-1000, 3000, 4, {10, 110, 210, 310, 410}, {L"-1000", L"0", L"1000", L"2000", L"3000"}},
        // minimum + 5 · step comes out below 4; the last label still reads the maximum.
        {-2.8, 4, 5, {10, 90, 170, 250, 330, 410}, {L"-3", L"-2", L"-1", L"1", L"2", L"4"}},
        {0, 1e6, 1, {10, 413}, {L"0", L"1e+06"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        // A ramp from x = 10, 403 pixels wide.
        const std::vector<LxHistogramTick> ticks = LxHistogramTicks(10, 403, c.count, c.minimum, c.maximum);
        ASSERT_EQ(ticks.size(), c.xs.size());
        for (std::size_t i = 0; i < ticks.size(); ++i)
        {
            EXPECT_EQ(ticks[i].x, c.xs[i]) << i;
            EXPECT_EQ(ticks[i].label, c.labels[i]) << i;
        }
        // The last tick carries the maximum exactly, not minimum + count · step, which rounding
        // can leave short of it.
        EXPECT_EQ(ticks.back().value, c.maximum);
    }
}

TEST(LxHistogramMath, NoScaleWithoutIntervalsOrForASmallRange)
{
    // Zero intervals give no ticks.
    EXPECT_TRUE(LxHistogramTicks(0, 400, 0, 0, 1000).empty());
    // A step of 0.002, below, still gets ticks, so the cutoff for too fine a step lies between the
    // two.
    EXPECT_TRUE(LxHistogramTicks(0, 400, 4, 0, 0.004).empty()); // a step of 0.001
    // An equal or reversed range gives no ticks.
    EXPECT_TRUE(LxHistogramTicks(0, 400, 4, 5, 5).empty());
    EXPECT_TRUE(LxHistogramTicks(0, 400, 4, 10, 5).empty());
    EXPECT_EQ(LxHistogramTicks(0, 400, 4, 0, 0.008).size(), 5u);
}

TEST(LxHistogramMath, ValuesAndPixelsConvertOverThePlotAndAnEmptyRangeHasNoPixel)
{
    // Going by the cases, the range 0 .. 1000 maps onto pixels 10 .. 111, a plot 101 wide.
    const LxHistogramAxis axis{0, 1000, 10, 101};
    struct Case
    {
        double value;
        int x;
    };
    // 500 lands at 10 + 50.5 and −10 at 10 − 1.01, both rounded down to 60 and 8; values outside
    // the range are not clamped.
    for (const Case& c : std::vector<Case>{{0, 10}, {500, 60}, {1000, 111}, {-10, 8}})
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(LxHistogramValToPix(axis, c.value), c.x);
    }
    // An empty or reversed range, or a NaN value, has no pixel and yields −1.
    EXPECT_EQ(LxHistogramValToPix({5, 5, 10, 101}, 5), -1);
    EXPECT_EQ(LxHistogramValToPix({6, 5, 10, 101}, 5), -1);
    EXPECT_EQ(LxHistogramValToPix(axis, std::nan("")), -1);
    // Far outside the range: far off the plot on its side, without overflow.
    EXPECT_GT(LxHistogramValToPix(axis, 1e300), 111);
    EXPECT_LT(LxHistogramValToPix(axis, -1e300), 0);
    // A tiny range makes the scale factor huge, yet the result must still come out large and
    // positive.
    EXPECT_GT(LxHistogramValToPix({0, 1e-300, 0, 1000}, 1), 111);

    // Pixel to value inverts the mapping, (x − 10) / 101 · 1000, but clamps to the range, and a
    // zero-width plot gives the minimum.
    EXPECT_DOUBLE_EQ(LxHistogramPixToVal(axis, 10), 0);
    EXPECT_DOUBLE_EQ(LxHistogramPixToVal(axis, 60), 50 * 1000.0 / 101);
    EXPECT_DOUBLE_EQ(LxHistogramPixToVal(axis, 0), 0);      // left of the plot
    EXPECT_DOUBLE_EQ(LxHistogramPixToVal(axis, 500), 1000); // right of it
    EXPECT_DOUBLE_EQ(LxHistogramPixToVal({5, 10, 10, 0}, 50), 5);
}

// A move that would bring the bounds too close is refused outright, not clamped: the window keeps
// its old bounds and the call returns false. Here a gap of 5 is allowed and a gap of 4 or less is
// not, whichever bound moves.
TEST(LxHistogramMath, ADraggedBoundStopsAFiveHundredthOfTheRangeBeforeTheOther)
{
    // Over 0 .. 1000 the bounds stay more than 4 apart.
    LxHistogramWindow window{100, 500};
    struct Step
    {
        LxHistogramDrag bound;
        double value;
        bool moves;
        LxHistogramWindow after;
    };
    const std::vector<Step> steps{
        {LxHistogramDrag::Lower, 300, true, {300, 500}},   {LxHistogramDrag::Lower, 495, true, {495, 500}},
        {LxHistogramDrag::Lower, 496, false, {495, 500}},  {LxHistogramDrag::Lower, 499, false, {495, 500}},
        {LxHistogramDrag::Lower, 800, false, {495, 500}},  {LxHistogramDrag::Upper, 499, false, {495, 500}},
        {LxHistogramDrag::Upper, 499.5, true, {495, 499.5}}, {LxHistogramDrag::Upper, 1000, true, {495, 1000}},
        {LxHistogramDrag::Lower, 0, true, {0, 1000}},
    };
    // The window carries over, so each step starts from the previous step's result.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.value);
        EXPECT_EQ(LxHistogramDragTo(step.bound, step.value, 0, 1000, window), step.moves);
        EXPECT_EQ(window, step.after);
    }
}

TEST(LxHistogramMath, OverASmallRangeADraggedBoundStaysAtLeastOneAway)
{
    // Over 0 .. 100 a five-hundredth is 0.4, narrower than the narrowest window of 1.
    LxHistogramWindow window{20, 60};
    // Gaps of 0.5 and 0.9 are refused, and a gap of exactly 1 is allowed.
    EXPECT_FALSE(LxHistogramDragTo(LxHistogramDrag::Lower, 59.5, 0, 100, window));
    EXPECT_TRUE(LxHistogramDragTo(LxHistogramDrag::Lower, 59, 0, 100, window));
    EXPECT_FALSE(LxHistogramDragTo(LxHistogramDrag::Upper, 59.9, 0, 100, window));
    EXPECT_TRUE(LxHistogramDragTo(LxHistogramDrag::Upper, 60, 0, 100, window));
    EXPECT_EQ(window, (LxHistogramWindow{59, 60}));
}

// The marker nearer the press wins when both are within 5 pixels, and a press beyond both takes
// the outer one on that side. When both sit on one pixel, the one that can still move is grabbed:
// the lower at the maximum, the upper when lowerAtMinimum is set. Markers at −1 are never grabbed.
TEST(LxHistogramMath, APressGrabsTheMarkerThatCanMove)
{
    struct Case
    {
        const char* name;
        int x;
        int lowerX;
        int upperX;
        bool lowerAtMinimum;
        LxHistogramGrab grab;
    };
    // A tolerance of 5 pixels.
    const std::vector<Case> cases{
        {"far from both", 50, 10, 90, false, LxHistogramGrab::None},
        {"near the lower", 12, 10, 90, false, LxHistogramGrab::Lower},
        {"near the upper", 87, 10, 90, false, LxHistogramGrab::Upper},
        {"nearer the lower of two close ones", 11, 10, 14, false, LxHistogramGrab::Lower},
        {"nearer the upper of two close ones", 13, 10, 14, false, LxHistogramGrab::Upper},
        {"right of both", 16, 10, 14, false, LxHistogramGrab::Upper},
        {"left of both", 8, 10, 14, false, LxHistogramGrab::Lower},
        {"on both at the maximum", 90, 90, 90, false, LxHistogramGrab::Lower},
        {"on both at the minimum", 10, 10, 10, true, LxHistogramGrab::Upper},
        {"no markers", 0, -1, -1, false, LxHistogramGrab::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LxHistogramGrabAt(c.x, c.lowerX, c.upperX, 5, c.lowerAtMinimum), c.grab);
    }
}

TEST(LxHistogramMath, TheRampLiesAboveTheLabelsAndThePlotAboveTheRamp)
{
    // "0" 8 × 15 pixels, margins of 2, a ramp 20 high: inset 2 · 8 + 4 · 2 = 24.
    const LxHistogramLayout layout = LxHistogramLayoutOf(LxRect(0, 0, 400, 200), 8, 15, 2, 20);
    // The ramp's bottom sits 15 + 2 · 2 = 19 pixels above the bottom edge, at 181, and its top 20
    // higher; the plot ends 2 pixels above the ramp, at 159.
    EXPECT_EQ(layout.ramp, LxRect(24, 161, 376, 181));
    EXPECT_EQ(layout.plot, LxRect(24, 2, 376, 159));
    EXPECT_EQ(layout.left, 24);
    EXPECT_EQ(layout.top, 2);
    // 353 = 376 − 24 + 1 and 158 = 159 − 2 + 1, so width and height count both edge pixels.
    EXPECT_EQ(layout.width, 353);
    EXPECT_EQ(layout.height, 158);

    // Too small for a plot: the geometry still has a positive size.
    const LxHistogramLayout tiny = LxHistogramLayoutOf(LxRect(0, 0, 40, 30), 8, 15, 2, 20);
    // When the insets exceed the rectangle the top goes negative, yet width and height stay
    // positive.
    EXPECT_EQ(tiny.left, 16);
    EXPECT_EQ(tiny.top, -11);
    EXPECT_EQ(tiny.width, 9);
    EXPECT_EQ(tiny.height, 14);
}

TEST(LxHistogramMath, ColumnEdgesSpanTheLevelsFromTheFirst)
{
    const LxHistogram histogram(std::vector<double>{-100, 0, 100, 200, 300}, std::vector<std::uint64_t>(5, 1));
    // Columns split the span from the first to the last level evenly, starting at the first: 400 /
    // 4 = 100 and 400 / 8 = 50. The last level itself is never an edge.
    EXPECT_EQ(LxHistogramColumnEdges(histogram, 4), (std::vector<double>{-100, 0, 100, 200}));
    EXPECT_EQ(LxHistogramColumnEdges(histogram, 8), (std::vector<double>{-100, -50, 0, 50, 100, 150, 200, 250}));
    // Zero columns, or a histogram without levels, give no edges.
    EXPECT_TRUE(LxHistogramColumnEdges(histogram, 0).empty());
    EXPECT_TRUE(LxHistogramColumnEdges(LxHistogram(), 4).empty());
}

// Heights scale the largest count to the full height and round up, so 1 / 1000 · 100 = 0.1 becomes
// 1 and a nonzero bin stays visible.
TEST(LxHistogramMath, TheLargestCountFillsThePlotWhateverItsSize)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint64_t> counts;
        std::vector<int> heights;
    };
    const std::vector<Case> cases{
        {"peak below the height", {0, 5, 10}, {0, 50, 100}},
        {"peak ten times the height", {1000, 500, 1}, {100, 50, 1}},
        {"64-bit counts", {std::uint64_t(1) << 40, (std::uint64_t(1) << 39) + 1, 1}, {100, 51, 1}},
        {"all counts 0", {0, 0, 0}, {}},
        {"no bins", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // (2^39 + 1) / 2^40 · 100 is just over 50 and must read 51, which needs full 64-bit
        // precision without overflowing count × height. All-zero counts give no heights at all.
        EXPECT_EQ(LxHistogramBarHeights(Counts(c.counts), 100), c.heights);
    }
}
