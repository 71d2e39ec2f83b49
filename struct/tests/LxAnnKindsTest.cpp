/*
 * Tests the distance, arrow, angle and text annotation kinds against a fake converter that maps
 * world to window as world times 2 plus (10, 10). The geometry tests call the layout helpers
 * directly. The hit and move tests check part codes: 0x101 and up name a point counting from 1,
 * 0x200 the whole shape and 0 a miss. The drawing tests render onto fresh memory surfaces and
 * probe pixel colours, relying on the measurement pen and text being red while handles and heads
 * are filled with the blue brush over a black background.
 */
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "LxAnnAngle.h"
#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxAnnGeometry.h"
#include "LxAnnPaint.h"
#include "LxMemDC.h"
#include "LxStructTestSupport.h"
#include "LxTextAnn.h"
#include "LxTools.h"

namespace
{
constexpr double kPi = std::numbers::pi;
// The measurement pen and text colour, as the shared-resource test confirms.
constexpr LxColor kRed(255, 0, 0);
// The brush that Surface selects, so filled handle circles and arrow heads show in this colour.
constexpr LxColor kBlue(0, 0, 255);
// The colour of an untouched pixel on a fresh surface.
constexpr LxColor kBlack(0, 0, 0);

// Window x and y depend only on the first two components, so the rest are left at zero.
LxTuple4D<double> W(double x, double y)
{
    return LxTuple4D<double>(x, y, 0.0, 0.0);
}

/// Window = world · 2 + (10, 10).
LxFakeConverter Conv()
{
    // For example, world (15, 20) maps to window (40, 50).
    LxFakeConverter conv;
    conv.scale = 2.0;
    conv.origin = LxTuple2D<double>(10.0, 10.0);
    return conv;
}

/// A black surface whose brush is blue, so handle circles and arrow heads show as blue.
LxMemDC Surface(int width, int height)
{
    // A failed Create is reported here, but the test goes on with the surface.
    LxMemDC dc;
    EXPECT_TRUE(dc.Create(width, height));
    dc.SelectBrush(LxBrush(kBlue));
    return dc;
}

/// Label text: antialiased red over black.
bool IsLabelInk(const LxColor& c)
{
    // Antialiased glyph edges blend red into black, so a strong red channel with weak green and
    // blue stands for label ink even where it is not pure red.
    return c.r > 100 && c.g < 60 && c.b < 60;
}

/// Whether some pixel of the box satisfies pred.
bool Any(const LxMemDC& dc, const LxRect& box, const std::function<bool(const LxColor&)>& pred)
{
    // The box is half-open: pixels at right and bottom are not tested.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (pred(dc.GetPixel(x, y)))
                return true;
    return false;
}

/// Whether the line pen crossed the 1 × 5 column centred on p.
bool LineAt(const LxMemDC& dc, const LxPoint& p)
{
    // Only exact pen red counts, and the column reaches two pixels above and below p to allow for
    // the pen's width.
    return Any(dc, LxRect(p.x, p.y - 2, p.x + 1, p.y + 3), [](const LxColor& c) { return c == kRed; });
}

LxSize MeasureLabel(LxMemDC& dc, const wxString& text)
{
    // A single-line extent in the measurement font; the previous font is selected again so later
    // drawing and checks see the surface unchanged.
    const LxFont old = dc.SelectFont(LxAnnotation::GetMeasureFont());
    const LxSize size = dc.GetTextExtent(text);
    dc.SelectFont(old);
    return size;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(LxAnnKinds, VectorAngleInEveryQuadrant)
{
    struct Case
    {
        double x, y, angle;
    };
    // Angles run from 0 up to but not including 2π, so (-1, -1) gives 5π/4 rather than a negative
    // value, and both a zero vector and a tiny positive x give 0.
    const Case cases[] = {
        {0, 0, 0},           {1, 0, 0},           {1, 1, kPi / 4},     {0, 5, kPi / 2},  {-1, 1, 3 * kPi / 4},
        {-1, 0, kPi},        {-1, -1, 5 * kPi / 4}, {0, -5, 3 * kPi / 2}, {1, -1, 7 * kPi / 4}, {0.000001, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR(LxAnnotation::GetVectorAngle(c.x, c.y), c.angle, 1e-12);
    }
}

TEST(LxAnnKinds, HandleSizesFollowTheSurfaceResolution)
{
    // Handles, label gaps and arcs are given in twips: 75, 50 and 300 at 96 pixels per inch.
    const LxMemDC dc = Surface(10, 10);
    // The expected pixel counts hold only at 96 pixels per inch: at 1440 twips per inch, 75 twips
    // is 5 pixels, 50 twips is 3.33 and truncates to 3, and 300 twips is 20.
    ASSERT_EQ(dc.GetPPI(), LxSize(96, 96));
    EXPECT_EQ(LxAnnPixels(dc, LX_ANN_HANDLE_TWIPS), 5);
    EXPECT_EQ(LxAnnPixels(dc, LX_ANN_LABEL_GAP_TWIPS), 3);
    EXPECT_EQ(LxAnnPixels(dc, LX_ANN_ARC_TWIPS), 20);
    // A handle of size 5 around (10, 20) spans 5 either way, from (5, 15) to (15, 25).
    EXPECT_EQ(LxAnnHandleBox(LxPoint(10, 20), 5), LxRect(5, 15, 15, 25));
}

TEST(LxAnnKinds, LabelsReadMillimetresAndWholeDegrees)
{
    struct Case
    {
        double length;
        const wchar_t* label;
    };
    // Labels round to one decimal: 25.04 gives 25.0 and 1234.56 gives 1234.6.
    for (const Case c : {Case{25.04, L"25.0 mm"}, Case{0.0, L"0.0 mm"}, Case{0.04, L"0.0 mm"},
                         Case{1234.56, L"1234.6 mm"}})
        EXPECT_EQ(LxAnnDistanceLabel(c.length), c.label);

    auto distance = LxAnnDistance::New();
    // The length uses x, y and z: the differences 3, 4 and 12 give √(9 + 16 + 144) = 13.
    distance->SetData(LxTuple4D<double>(1, 1, 1, 2), LxTuple4D<double>(4, 5, 13, 2));
    EXPECT_DOUBLE_EQ(distance->GetLength(), 13.0);

    const LxPoint v(100, 100);
    struct AngleCase
    {
        LxPoint p1, p3;
        int degrees;
    };
    const AngleCase angles[] = {
        {{150, 100}, {100, 150}, 90},  // right and down
        {{150, 100}, {50, 100}, 180},  // straight
        {{150, 100}, {150, 150}, 45},
        {{150, 100}, {100, 50}, 90},   // the smaller side of a three-quarter turn
        {{200, 100}, {200, 203}, 45},  // 45.85° truncated
        {{150, 100}, {150, 100}, 0},
    };
    for (const AngleCase& c : angles)
    {
        EXPECT_EQ(LxAnnLayoutAngle(c.p1, v, c.p3, 20).degrees, c.degrees) << c.p3.x << ", " << c.p3.y;
        // Swapping the first and third points must give the same angle.
        EXPECT_EQ(LxAnnLayoutAngle(c.p3, v, c.p1, 20).degrees, c.degrees);
    }
    EXPECT_EQ(LxAnnAngleLabel(90), L"90\u00B0");
}

// A long line leaves a gap for its label in the middle; a short one keeps the label beside it.
TEST(LxAnnKinds, DistanceLabelSitsInAGapOrBesideTheLine)
{
    const LxSize label(60, 16);
    const int g = 3;
    // The 200-pixel line has its midpoint at x 120, and the gap is the label width plus g on each
    // side, 60 + 2 × 3 = 66, so it runs from 120 − 33 = 87 to 153.
    const LxAnnDistanceLayout longLine = LxAnnLayoutDistance(LxPoint(20, 100), LxPoint(220, 100), label, g);
    ASSERT_TRUE(longLine.split);
    EXPECT_EQ(longLine.firstEnd, LxPoint(87, 100));
    EXPECT_EQ(longLine.secondStart, LxPoint(153, 100));
    EXPECT_EQ(longLine.secondStart.x - longLine.firstEnd.x, 66);
    EXPECT_EQ(longLine.label, LxPoint(20 + 68, 100 - 8)); // centred in the gap, across the line
    EXPECT_EQ(longLine.rotation, 0);

    // The label starts g pixels right of the first point, at 23, and its bottom sits g pixels
    // above the line, at 100 − 16 − 3.
    const LxAnnDistanceLayout shortLine = LxAnnLayoutDistance(LxPoint(20, 100), LxPoint(90, 100), label, g);
    EXPECT_FALSE(shortLine.split);
    EXPECT_EQ(shortLine.label, LxPoint(20 + 3, 100 - 16 - g)); // above the line, g pixels off

    // Never upside down: lines running left, up or down keep a readable turn.
    struct Case
    {
        LxPoint p1, p2;
        int rotation;
    };
    const Case cases[] = {
        {{220, 100}, {20, 100}, 0},    {{100, 20}, {100, 220}, -90}, {{100, 220}, {100, 20}, 90},
        {{0, 0}, {100, 100}, -45},     {{100, 0}, {0, 100}, 45},     {{0, 100}, {100, 0}, 45},
        {{100, 100}, {0, 0}, -45},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y << " to " << c.p2.x << "," << c.p2.y);
        const LxAnnDistanceLayout layout = LxAnnLayoutDistance(c.p1, c.p2, label, g);
        // Rotations are compared modulo 360, so a layout that answers 270 for an expected −90
        // still passes.
        EXPECT_EQ(((layout.rotation - c.rotation) % 360 + 360) % 360, 0) << layout.rotation;
        EXPECT_TRUE(layout.split);
        // The label's centre lies near the middle of the line, whichever way it runs.
        const double turn = -layout.rotation * kPi / 180.0;
        const double cx = layout.label.x + (label.cx * std::cos(turn) - label.cy * std::sin(turn)) / 2.0;
        const double cy = layout.label.y + (label.cx * std::sin(turn) + label.cy * std::cos(turn)) / 2.0;
        EXPECT_NEAR(cx, (c.p1.x + c.p2.x) / 2.0, g + 1.0);
        EXPECT_NEAR(cy, (c.p1.y + c.p2.y) / 2.0, g + 1.0);
    }
}

TEST(LxAnnKinds, AngleArcSpansTheSmallerSideAndTheLabelSitsAwayFromTheLegs)
{
    const LxPoint v(100, 100);
    const LxSize label(30, 16);
    // Legs right (p1) and down (p3): angles 0 and π/2; counter-clockwise from p3 to p1.
    LxAnnAngleLayout layout = LxAnnLayoutAngle(LxPoint(150, 100), v, LxPoint(100, 150), 20);
    EXPECT_EQ(layout.box, LxRect(80, 120, 120, 80));
    EXPECT_EQ(layout.arcStart, LxPoint(100, 150));
    EXPECT_EQ(layout.arcEnd, LxPoint(150, 100));
    // Legs right and up: angles 0 and 3π/2, more than π apart; counter-clockwise from p1 to p3.
    layout = LxAnnLayoutAngle(LxPoint(150, 100), v, LxPoint(100, 50), 20);
    EXPECT_EQ(layout.arcStart, LxPoint(150, 100));
    EXPECT_EQ(layout.arcEnd, LxPoint(100, 50));

    // With the legs to the right and below, the label lands up and to the left of the vertex: 65 +
    // 30 = 95 and 79 + 16 = 95, both short of 100.
    EXPECT_EQ(LxAnnAngleLabelCorner(LxPoint(150, 100), v, LxPoint(100, 150), label, 5), LxPoint(65, 79));
    // With the legs to the left and above, the label moves below and to the right, 5 pixels off
    // the vertex.
    EXPECT_EQ(LxAnnAngleLabelCorner(LxPoint(50, 100), v, LxPoint(100, 50), label, 5), LxPoint(105, 105));
    EXPECT_EQ(LxAnnAngleLabelCorner(LxPoint(50, 100), v, LxPoint(100, 150), label, 5), LxPoint(105, 79));
}

TEST(LxAnnKinds, ArrowHeadPointsAlongTheLineFromTheTip)
{
    const int h = 5;
    for (const LxPoint tail : {LxPoint(200, 100), LxPoint(100, 0), LxPoint(30, 170), LxPoint(100, 101)})
    {
        SCOPED_TRACE(testing::Message() << tail.x << ", " << tail.y);
        const LxPoint tip(100, 100);
        // The tail (100, 101) is only one pixel from the tip, which checks that a very short line
        // still gets a full-size head.
        const std::array<LxPoint, 3> head = LxAnnArrowHead(tip, tail, h);
        EXPECT_EQ(head[0], tip);
        const double theta = std::atan2(tail.y - tip.y, tail.x - tip.x);
        const double sides[] = {-0.3, 0.3};
        for (int k = 1; k <= 2; ++k)
        {
            const double dx = head[size_t(k)].x - tip.x;
            const double dy = head[size_t(k)].y - tip.y;
            // Each barb ends 3√2 × h ≈ 21.2 pixels from the tip, give or take 1.5 for rounding to
            // whole pixels.
            EXPECT_NEAR(std::hypot(dx, dy), 3.0 * std::sqrt(2.0) * h, 1.5);
            // The barbs lie 0.3 radians to either side of the direction from the tip toward the
            // tail; remainder folds the difference into the range −π to π.
            EXPECT_NEAR(std::remainder(std::atan2(dy, dx) - theta - sides[k - 1], 2 * kPi), 0.0, 0.08);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Hit tests and moves

TEST(LxAnnKinds, TwoPointKindsHitPointsThenTheSegmentWithinThreePixels)
{
    // World (0, 0)–(50, 0) lies at window (10, 10)–(110, 10).
    struct Case
    {
        LxPoint wnd;
        int code;
    };
    // A point wins over the segment: (10, 10) lies on both and reports 0x101. (13, 10) still hits
    // the point, while (14, 10) is beyond three pixels from it and only hits the segment. (10, 14)
    // is four pixels from both, so it misses.
    const Case cases[] = {
        {{10, 10}, 0x101},  {{13, 10}, 0x101}, {{12, 12}, 0x101}, {{10, 14}, 0},     {{14, 10}, 0x200},
        {{60, 13}, 0x200},  {{60, 7}, 0x200},  {{60, 14}, 0},     {{108, 12}, 0x102}, {{113, 10}, 0x102},
        {{114, 10}, 0},     {{60, 60}, 0},
    };
    const LxFakeConverter conv = Conv();
    for (boost::intrusive_ptr<LxAnnShape> shape : {boost::intrusive_ptr<LxAnnShape>(LxAnnDistance::New()),
                                                   boost::intrusive_ptr<LxAnnShape>(LxAnnArrow::New())})
    {
        SCOPED_TRACE(wxString(shape->GetNameOfClass()).utf8_string());
        // The two kinds each have their own SetData, so the shape is cast to its concrete class.
        if (auto* distance = dynamic_cast<LxAnnDistance*>(shape.get()))
            distance->SetData(W(0, 0), W(50, 0));
        else
            static_cast<LxAnnArrow&>(*shape).SetData(W(0, 0), W(50, 0));
        for (const Case& c : cases)
            EXPECT_EQ(shape->QualifyPnt(c.wnd, conv), c.code) << c.wnd.x << ", " << c.wnd.y;
    }
}

TEST(LxAnnKinds, AngleHitsItsThreePointsThenEitherLeg)
{
    // First (110, 10), vertex (10, 10), third (10, 110) in the window.
    auto angle = LxAnnAngle::New();
    angle->SetData(W(50, 0), W(0, 0), W(0, 50));
    struct Case
    {
        LxPoint wnd;
        int code;
    };
    // (7, 10) is within three pixels of the vertex and reports the vertex, 0x102. (14, 60) is four
    // pixels off the vertical leg and misses.
    const Case cases[] = {
        {{110, 12}, 0x101}, {{12, 12}, 0x102}, {{7, 10}, 0x102}, {{10, 108}, 0x103}, {{60, 12}, 0x200},
        {{8, 60}, 0x200},   {{60, 60}, 0},     {{60, 14}, 0},    {{14, 60}, 0},      {{114, 10}, 0},
    };
    const LxFakeConverter conv = Conv();
    for (const Case& c : cases)
        EXPECT_EQ(angle->QualifyPnt(c.wnd, conv), c.code) << c.wnd.x << ", " << c.wnd.y;
    LxFakeConverter failing = conv;
    failing.fails = true;
    // When the converter cannot map the points, nothing is hit.
    EXPECT_EQ(angle->QualifyPnt(LxPoint(10, 10), failing), 0);
}

TEST(LxAnnKinds, TextIsHitInsideTheBoxItsLastDrawingMeasured)
{
    auto text = LxTextAnn::New();
    text->SetData(W(15, 20), L"Hello\nWorld"); // window (40, 50)
    const LxFakeConverter conv = Conv();
    // No size has been measured yet, so even a point just inside the anchor misses.
    EXPECT_EQ(text->QualifyPnt(LxPoint(41, 51), conv), 0); // never drawn

    LxMemDC dc = Surface(200, 150);
    text->Draw(&dc, conv, 0, 0, 0);
    LxRect box;
    const LxFont old = dc.SelectFont(LxAnnotation::GetMeasureFont());
    // The box is measured the same way Draw measures it, so its width and height are the size the
    // annotation stored.
    dc.DrawText(L"Hello\nWorld", box, LX_DT_CALCRECT);
    dc.SelectFont(old);
    ASSERT_GT(box.Width(), 0);
    ASSERT_GT(box.Height(), MeasureLabel(dc, L"Hello").cy); // two lines

    struct Case
    {
        LxPoint wnd;
        int code;
    };
    const Case cases[] = {
        {{41, 51}, 0x200},
        {{40, 50}, 0x200},
        {{39, 51}, 0},
        {{40 + box.Width() - 1, 51}, 0x200},
        {{40 + box.Width(), 51}, 0},                     // right edge
        {{41, 50 + box.Height() - 1}, 0x200},
        {{41, 50 + box.Height()}, 0},                    // bottom edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(text->QualifyPnt(c.wnd, conv), c.code) << c.wnd.x << ", " << c.wnd.y;
}

TEST(LxAnnKinds, MoveShiftsTheNamedPointsOrTheWholeShape)
{
    const LxTuple4D<double> delta(1, 2, 3, 4);
    auto moved = [&](boost::intrusive_ptr<LxAnnShape> shape, int part) {
        shape->Move(delta, part);
        std::vector<bool> result;
        for (int n = 0; n < shape->GetPointCount(); ++n)
            result.push_back(shape->GetPoint(n) == LxTuple4D<double>(1, 2, 3, 4));
        return result;
    };
    using V = std::vector<bool>;
    struct Case
    {
        std::function<boost::intrusive_ptr<LxAnnShape>()> make;
        int part;
        V expected;
    };
    const auto distance = [] { return boost::intrusive_ptr<LxAnnShape>(LxAnnDistance::New()); };
    const auto arrow = [] { return boost::intrusive_ptr<LxAnnShape>(LxAnnArrow::New()); };
    const auto angle = [] { return boost::intrusive_ptr<LxAnnShape>(LxAnnAngle::New()); };
    const auto text = [] { return boost::intrusive_ptr<LxAnnShape>(LxTextAnn::New()); };
    // 0x10n moves point n, counting from 1, and 0x200 moves every point. An index past the last
    // point, or part 0, moves nothing. A text takes whole moves only, so 0x101 leaves its anchor
    // where it was.
    const Case cases[] = {
        {distance, 0x200, V{true, true}},         {distance, 0x101, V{true, false}},
        {distance, 0x102, V{false, true}},        {distance, 0x103, V{false, false}},
        {distance, 0, V{false, false}},           {arrow, 0x200, V{true, true}},
        {arrow, 0x102, V{false, true}},           {angle, 0x200, V{true, true, true}},
        {angle, 0x103, V{false, false, true}},    {angle, 0x102, V{false, true, false}},
        {angle, 0x104, V{false, false, false}},   {text, 0x200, V{true}},
        {text, 0x101, V{false}},
    };
    for (const Case& c : cases)
    {
        const boost::intrusive_ptr<LxAnnShape> shape = c.make();
        SCOPED_TRACE(testing::Message() << wxString(shape->GetNameOfClass()).utf8_string() << " part " << c.part);
        EXPECT_EQ(moved(shape, c.part), c.expected);
    }
}

// A clone carries everything the file keeps and stays as it was while the original moves.
TEST(LxAnnKinds, CloneIsAnUnsharedCopyOfEveryKind)
{
    auto distance = LxAnnDistance::New();
    distance->SetData(W(1, 2), W(3, 4));
    auto arrow = LxAnnArrow::New();
    arrow->SetData(W(5, 6), W(7, 8));
    auto angle = LxAnnAngle::New();
    angle->SetData(W(1, 0), W(0, 0), W(0, 1));
    auto text = LxTextAnn::New();
    text->SetData(W(9, 9), L"Lesion\nleft");
    const boost::intrusive_ptr<LxAnnShape> originals[] = {distance, arrow, angle, text};
    for (const boost::intrusive_ptr<LxAnnShape>& original : originals)
    {
        SCOPED_TRACE(wxString(original->GetNameOfClass()).utf8_string());
        // The slice and orientation are set before cloning and changed afterwards, so the clone
        // must still hold the first values.
        original->SetSlice(L"1.2.3.4");
        original->SetSliceOrientation(YZ);
        std::vector<LxTuple4D<double>> points;
        for (int n = 0; n < original->GetPointCount(); ++n)
            points.push_back(original->GetPoint(n));
        const auto clone = boost::dynamic_pointer_cast<LxAnnShape>(original->Clone());
        ASSERT_TRUE(clone);
        EXPECT_NE(clone.get(), original.get());
        EXPECT_STREQ(clone->GetNameOfClass(), original->GetNameOfClass());
        // The original is moved after cloning; the clone's points must stay as they were recorded
        // before the clone was made.
        original->Move(LxTuple4D<double>(10, 10, 10, 0), LX_ANN_WHOLE);
        original->SetSlice(L"9.9");
        original->SetSliceOrientation(XY);
        EXPECT_EQ(clone->GetType(), original->GetType());
        EXPECT_EQ(clone->GetSlice(), L"1.2.3.4");
        EXPECT_EQ(clone->GetSliceOrientation(), YZ);
        ASSERT_EQ(clone->GetPointCount(), int(points.size()));
        for (int n = 0; n < clone->GetPointCount(); ++n)
            EXPECT_EQ(clone->GetPoint(n), points[std::size_t(n)]) << "point " << n;
    }
    // GetText is only on the text kind, so the clone's string is checked separately through a
    // cast.
    EXPECT_EQ(boost::dynamic_pointer_cast<LxTextAnn>(text->Clone())->GetText(), L"Lesion\nleft");
}

TEST(LxAnnKinds, SharedPenAndFontAreTheMeasurementOnes)
{
    EXPECT_TRUE(LxAnnotation::Initialize());
    EXPECT_EQ(LxAnnotation::GetMeasurePen(), LxPen(LxPenStyle::Solid, 2, kRed));
    EXPECT_EQ(LxAnnotation::GetMeasureTextColor(), kRed);
    EXPECT_EQ(LxAnnotation::GetMeasureFont().face, L"Arial");
    EXPECT_EQ(LxAnnotation::GetMeasureFont().height, -14);
    EXPECT_EQ(LxAnnotation::GetMeasureFont().weight, 100);
    EXPECT_EQ(LxTextAnn::New()->GetNameOfClass(), wxString(L"LxTextAnn"));
    EXPECT_EQ(LxAnnDistance::New()->GetType(), LxAnnotation::ANN_DISTANCE);
    // The fresh object from CreateAnother has exactly one owner, the temporary pointer that holds
    // it.
    EXPECT_EQ(LxAnnArrow::New()->CreateAnother()->GetReferenceCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(LxAnnKinds, DistanceDrawsTwoPiecesAroundItsLabel)
{
    LxMemDC dc = Surface(260, 200);
    // World (5, 45)–(105, 45): window (20, 100)–(220, 100).
    auto distance = LxAnnDistance::New();
    // The second point's z of 0.3 barely changes the length: √(100² + 0.3²) ≈ 100.00045, which
    // still reads "100.0 mm".
    distance->SetData(LxTuple4D<double>(5, 45, 0, 0), LxTuple4D<double>(105, 45, 0.3, 0));
    const LxFakeConverter conv = Conv();
    distance->Draw(&dc, conv, 0, 0, 0);

    const wxString label = LxAnnDistanceLabel(distance->GetLength());
    EXPECT_EQ(label, L"100.0 mm");
    const LxSize extent = MeasureLabel(dc, label);
    const LxPoint p1(20, 100);
    const LxPoint p2(220, 100);
    // The gap is 50 twips, which is 3 pixels at 96 pixels per inch.
    const LxAnnDistanceLayout layout = LxAnnLayoutDistance(p1, p2, extent, LxTools::TwipsToPixels(&dc, 50, 0));
    ASSERT_TRUE(layout.split);
    const LxRect labelBox(layout.label, extent);

    EXPECT_TRUE(LineAt(dc, LxPoint(layout.firstEnd.x - 3, 100)));
    EXPECT_TRUE(LineAt(dc, LxPoint(layout.secondStart.x + 3, 100)));
    // The probe in the gap must lie past the label's box, so that red pixels in the glyphs cannot
    // be taken for the line.
    ASSERT_LT(labelBox.right + 1, layout.secondStart.x - 1);
    EXPECT_FALSE(LineAt(dc, LxPoint(layout.secondStart.x - 2, 100))); // in the gap, past the label
    EXPECT_TRUE(Any(dc, labelBox, IsLabelInk));
    // No label ink may appear in the band just below the label's box.
    EXPECT_FALSE(Any(dc, LxRect(labelBox.left, labelBox.bottom + 1, labelBox.right, labelBox.bottom + 10), IsLabelInk));
    EXPECT_EQ(dc.GetPixel(p1.x, p1.y), kBlue); // handle circles
    EXPECT_EQ(dc.GetPixel(p2.x, p2.y), kBlue);
    EXPECT_EQ(dc.GetPen(), LxPen());            // pen, font and text mode restored
    EXPECT_EQ(dc.GetFont(), LxFont());
    EXPECT_EQ(dc.GetBkMode(), LxBkMode::Opaque);

    // The first point dragged 40 pixels down: the line now starts there.
    LxMemDC dragged = Surface(260, 200);
    // Dragging point 1 by (0, 40) moves only the first end, from (20, 100) to (20, 140); the
    // second end keeps its handle at (220, 100).
    distance->Draw(&dragged, conv, 0x101, 0, 40);
    EXPECT_EQ(dragged.GetPixel(20, 140), kBlue);
    EXPECT_EQ(dragged.GetPixel(20, 100), kBlack);
    EXPECT_EQ(dragged.GetPixel(220, 100), kBlue);
    // With a null surface Draw must simply return.
    distance->Draw(nullptr, conv, 0, 0, 0);
}

TEST(LxAnnKinds, AngleDrawsLegsArcLabelAndHandles)
{
    LxMemDC dc = Surface(220, 220);
    // World first (85, 45), vertex (45, 45), third (45, 85): window (180, 100), (100, 100), (100, 180).
    auto angle = LxAnnAngle::New();
    angle->SetData(W(85, 45), W(45, 45), W(45, 85));
    angle->Draw(&dc, Conv(), 0, 0, 0);

    const LxPoint v(100, 100);
    EXPECT_TRUE(LineAt(dc, LxPoint(140, 100)));
    // This probes the vertical leg halfway down, at y 140, across a column five pixels wide.
    EXPECT_TRUE(Any(dc, LxRect(98, 140, 103, 141), [](const LxColor& c) { return c == kRed; }));
    // The arc (radius 300 twips) crosses the bisector between the legs, not on the far side.
    const int r = LxTools::TwipsToPixels(&dc, 300, 0);
    // The radius is 20 pixels, so the point on the bisector lies 20 / √2 ≈ 14.1 pixels along each
    // axis, rounded to 14. The red arc is expected down and to the right, between the legs, and
    // not on the other two diagonals.
    const int d = static_cast<int>(std::lround(r / std::sqrt(2.0)));
    const auto red = [](const LxColor& c) { return c == kRed; };
    EXPECT_TRUE(Any(dc, LxRect(v.x + d - 2, v.y + d - 2, v.x + d + 3, v.y + d + 3), red));
    EXPECT_FALSE(Any(dc, LxRect(v.x - d - 2, v.y + d - 2, v.x - d + 3, v.y + d + 3), red));
    EXPECT_FALSE(Any(dc, LxRect(v.x + d - 2, v.y - d - 2, v.x + d + 3, v.y - d + 3), red));
    // "90°" above and to the left of the vertex.
    const LxSize extent = MeasureLabel(dc, LxAnnAngleLabel(90));
    // 5 is the gap between the label and the vertex.
    const LxPoint corner = LxAnnAngleLabelCorner(LxPoint(180, 100), v, LxPoint(100, 180), extent, 5);
    EXPECT_LT(corner.x + extent.cx, v.x);
    EXPECT_LT(corner.y + extent.cy, v.y);
    EXPECT_TRUE(Any(dc, LxRect(corner, extent), IsLabelInk));
    for (const LxPoint p : {LxPoint(180, 100), v, LxPoint(100, 180)})
        EXPECT_EQ(dc.GetPixel(p.x, p.y), kBlue) << p.x << ", " << p.y;

    LxMemDC leg = Surface(220, 220);
    // DrawLine is called on its own here and must draw the leg with a handle circle at each end.
    LxAnnAngle::DrawLine(&leg, LxPoint(20, 50), LxPoint(120, 50));
    EXPECT_TRUE(LineAt(leg, LxPoint(70, 50)));
    EXPECT_EQ(leg.GetPixel(20, 50), kBlue);
    EXPECT_EQ(leg.GetPixel(120, 50), kBlue);
}

TEST(LxAnnKinds, ArrowHasItsHeadAtTheFirstPointAndAHandleOnlyAtTheSecond)
{
    LxMemDC dc = Surface(200, 200);
    // Tip world (20, 45), tail (70, 45): window (50, 100), (150, 100).
    auto arrow = LxAnnArrow::New();
    arrow->SetData(W(20, 45), W(70, 45));
    arrow->Draw(&dc, Conv(), 0, 0, 0);

    const LxPoint tip(50, 100);
    const std::array<LxPoint, 3> head = LxAnnArrowHead(tip, LxPoint(150, 100), LxTools::TwipsToPixels(&dc, 75, 0));
    // The centroid of the head triangle must be filled with the blue brush.
    const LxPoint inside((head[0].x + head[1].x + head[2].x) / 3, (head[0].y + head[1].y + head[2].y) / 3);
    EXPECT_EQ(dc.GetPixel(inside.x, inside.y), kBlue);
    EXPECT_TRUE(LineAt(dc, LxPoint(110, 100)));
    EXPECT_EQ(dc.GetPixel(150, 100), kBlue);                      // the tail's handle
    // The head points from the tip toward the tail on the right, so pixels left of and above the
    // tip stay black when there is no handle circle at the tip.
    EXPECT_EQ(dc.GetPixel(tip.x - 3, tip.y), kBlack);             // no handle behind the tip
    EXPECT_EQ(dc.GetPixel(tip.x, tip.y - 4), kBlack);

    // Dragged as a whole: drawn 50 pixels lower.
    LxMemDC dragged = Surface(200, 200);
    // A whole drag by (0, 50) moves the entire arrow, so the line shows at y 150 and no longer at
    // y 100.
    arrow->Draw(&dragged, Conv(), 0x200, 0, 50);
    EXPECT_TRUE(LineAt(dragged, LxPoint(110, 150)));
    EXPECT_FALSE(LineAt(dragged, LxPoint(110, 100)));
}

TEST(LxAnnKinds, TextDrawsItsLinesFromTheAnchor)
{
    LxMemDC dc = Surface(200, 150);
    auto text = LxTextAnn::New();
    text->SetData(W(15, 20), L"Hello\nWorld"); // window (40, 50)
    text->Draw(&dc, Conv(), 0, 0, 0);

    LxRect box;
    const LxFont old = dc.SelectFont(LxAnnotation::GetMeasureFont());
    dc.DrawText(L"Hello\nWorld", box, LX_DT_CALCRECT);
    dc.SelectFont(old);
    // The box is moved to the anchor's window position (40, 50) and split in half by height, one
    // half for each line of text.
    box.OffsetRect(40, 50);
    const LxRect firstLine(box.left, box.top, box.right, box.top + box.Height() / 2);
    const LxRect secondLine(box.left, box.top + box.Height() / 2, box.right, box.bottom);
    EXPECT_TRUE(Any(dc, firstLine, IsLabelInk));
    EXPECT_TRUE(Any(dc, secondLine, IsLabelInk));
    EXPECT_FALSE(Any(dc, LxRect(0, 0, 200, box.top), IsLabelInk));
    EXPECT_FALSE(Any(dc, LxRect(0, box.bottom, 200, 150), IsLabelInk));
    EXPECT_FALSE(Any(dc, LxRect(0, 0, box.left, 150), IsLabelInk));
    EXPECT_FALSE(Any(dc, LxRect(box.right, 0, 200, 150), IsLabelInk));
    EXPECT_EQ(dc.GetBkMode(), LxBkMode::Opaque);

    // Point moves do not apply to a text; a whole move does.
    LxMemDC moved = Surface(200, 150);
    // A point drag of 60 pixels to the right is ignored for a text, so the first line is still
    // drawn in place.
    text->Draw(&moved, Conv(), 0x101, 60, 0);
    EXPECT_TRUE(Any(moved, firstLine, IsLabelInk));
    LxMemDC whole = Surface(200, 150);
    // A whole drag of 60 pixels down moves the text out of its first line's box.
    text->Draw(&whole, Conv(), 0x200, 0, 60);
    EXPECT_FALSE(Any(whole, firstLine, IsLabelInk));

    LxMemDC empty = Surface(50, 50);
    // An empty string and a null pointer must both draw nothing.
    LxTextAnn::DrawTextW(&empty, LxPoint(0, 0), L"");
    LxTextAnn::DrawTextW(&empty, LxPoint(0, 0), nullptr);
    EXPECT_FALSE(Any(empty, LxRect(0, 0, 50, 50), IsLabelInk));
}
