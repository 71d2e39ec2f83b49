/*
 * Checks the in-memory drawing surface LxMemDC with GoogleTest. Each test creates a surface, sets
 * pen, brush, font and background state through the Select and Set calls, draws, and then reads
 * pixels back through GetPixel or GetBits. The helpers in the anonymous namespace do three things:
 * count pixels that differ from a background inside and outside a box, flatten a surface to RGB
 * bytes for whole-image comparison, and build Arial fonts by height and weight. Most text checks
 * are bounds checks, requiring ink to stay inside an expected rectangle, rather than comparisons
 * of exact glyph shapes.
 */
#include "LxMemDC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A freshly created surface reads as kBlack everywhere, so kBlack is also the default background
// for the ink counts below.
constexpr LxColor kBlack{0, 0, 0};
constexpr LxColor kRed{255, 0, 0};
constexpr LxColor kGreen{0, 255, 0};
constexpr LxColor kBlue{0, 0, 255};
constexpr LxColor kWhite{255, 255, 255};

// Counts pixels that differ from `background` inside and outside a rectangle.
struct InkCount
{
    // Only pixels that differ from the background are counted; an outside count of 0 is how the
    // tests show that drawing stayed within a box.
    int inside = 0;
    int outside = 0;
};

// Scans every pixel of the surface row by row. When a test wants the total ink, it passes a
// default LxRect() as the box and reads outside.
InkCount CountInk(const LxMemDC& dc, const LxRect& box, LxColor background = kBlack)
{
    InkCount n;
    for (int y = 0; y < dc.GetHeight(); ++y)
        for (int x = 0; x < dc.GetWidth(); ++x)
            if (!(dc.GetPixel(x, y) == background))
                ++(box.PtInRect({x, y}) ? n.inside : n.outside);
    return n;
}

// Flattens the surface into r, g, b bytes per pixel, row by row, leaving out the fourth stored
// byte, so two equal-sized surfaces compare equal exactly when their colours match; a 130×64
// surface gives 130·64·3 = 24960 bytes.
std::vector<unsigned char> Rgb(const LxMemDC& dc)
{
    std::vector<unsigned char> out;
    for (int y = 0; y < dc.GetHeight(); ++y)
        for (int x = 0; x < dc.GetWidth(); ++x)
        {
            const LxColor c = dc.GetPixel(x, y);
            out.insert(out.end(), {c.r, c.g, c.b});
        }
    return out;
}

// Only face, height and weight are set; everything else keeps LxFont's defaults. Most tests pass
// negative heights; the font test treats a positive height as the cell height.
LxFont Arial(int height, int weight = 400)
{
    LxFont f;
    f.face = L"Arial";
    f.height = height;
    f.weight = weight;
    return f;
}
} // namespace

// Create is called repeatedly on the same object, and each refused size leaves it empty (width and
// height 0) instead of keeping the previous good size.
TEST(LxMemDC, CreatesBlackPixelsOrNothing)
{
    LxMemDC dc;
    EXPECT_FALSE(dc.IsOk());
    EXPECT_EQ(dc.GetBits(), nullptr);
    struct Case
    {
        int width, height;
        bool ok;
    };
    // Zero or negative sides are refused, and so is a width of 40000 with a height of 2.
    static const std::vector<Case> cases = {{1, 1, true}, {7, 3, true}, {0, 5, false}, {5, -1, false},
                                            {40000, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(dc.Create(c.width, c.height), c.ok);
        EXPECT_EQ(dc.IsOk(), c.ok);
        EXPECT_EQ(dc.GetWidth(), c.ok ? c.width : 0);
        EXPECT_EQ(dc.GetHeight(), c.ok ? c.height : 0);
    }
    ASSERT_TRUE(dc.Create(7, 3));
    // Rows may be padded, so the stride is only bounded below by four bytes per pixel: 7 pixels
    // need at least 28 bytes.
    EXPECT_GE(dc.GetStride(), 7 * 4);
    EXPECT_EQ(CountInk(dc, LxRect()).outside, 0);
    // Reads outside the surface don't fail; they report black, both one column left of the surface
    // and one past its right edge.
    EXPECT_EQ(dc.GetPixel(-1, 0), kBlack);
    EXPECT_EQ(dc.GetPixel(7, 0), kBlack);

    // Bytes are blue, green, red, unused.
    dc.FillSolidRect({0, 0, 1, 1}, LxColor(10, 20, 30));
    // The colour (10, 20, 30) comes back as bytes 30, 20, 10 at offset 0.
    const unsigned char* p = dc.GetBits();
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
}

// Each Select or Set call returns what was in effect before, so callers can restore it. The
// defaults are checked first: default pen, opaque mode, white background and black text.
TEST(LxMemDC, SelectAnswersThePreviousState)
{
    LxMemDC dc;
    EXPECT_EQ(dc.GetPen(), LxPen());
    EXPECT_EQ(dc.GetBkMode(), LxBkMode::Opaque);
    EXPECT_EQ(dc.GetBkColor(), kWhite);
    EXPECT_EQ(dc.GetTextColor(), kBlack);
    const LxPen red(LxPenStyle::Solid, 2, kRed);
    EXPECT_EQ(dc.SelectPen(red), LxPen());
    EXPECT_EQ(dc.SelectPen(LxPen()), red);
    EXPECT_EQ(dc.SetBkMode(LxBkMode::Transparent), LxBkMode::Opaque);
    EXPECT_EQ(dc.SetTextColor(kRed), kBlack);
    // The previous font of a new surface has height -12, so the first selection answers -12, while
    // GetFont then reports the new -20.
    EXPECT_EQ(dc.SelectFont(Arial(-20)).height, -12);
    EXPECT_EQ(dc.GetFont().height, -20);
    // MoveTo likewise returns the previous current position, which starts at the origin.
    EXPECT_EQ(dc.MoveTo(3, 4), LxPoint(0, 0));
    EXPECT_EQ(dc.MoveTo(0, 0), LxPoint(3, 4));
}

// With 1-pixel pens, LineTo paints the start point but not the end point. For example, right from
// (2,5) to (12,5) lights (2,5) and (11,5) but leaves (12,5), the pixel before the start, and the
// rows above and below dark.
TEST(LxMemDC, ThinLinesLeaveOutTheirLastPixel)
{
    struct Case
    {
        const char* name;
        LxPoint from, to;
        std::vector<LxPoint> lit, dark;
    };
    // The diagonal case lights (4,4), (6,6) and (8,8) and leaves (9,9) and the off-diagonal (5,4)
    // dark, so a 45° line steps x and y together.
    static const std::vector<Case> cases = {
        {"right", {2, 5}, {12, 5}, {{2, 5}, {11, 5}}, {{1, 5}, {12, 5}, {6, 4}, {6, 6}}},
        {"left", {12, 5}, {2, 5}, {{12, 5}, {3, 5}}, {{13, 5}, {2, 5}, {6, 4}, {6, 6}}},
        {"down", {4, 1}, {4, 9}, {{4, 1}, {4, 8}}, {{4, 0}, {4, 9}, {3, 5}, {5, 5}}},
        {"diagonal", {4, 4}, {9, 9}, {{4, 4}, {6, 6}, {8, 8}}, {{9, 9}, {3, 3}, {5, 4}}},
        {"diagonal back", {9, 9}, {4, 4}, {{9, 9}, {5, 5}}, {{4, 4}, {10, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh surface, so ink from one case can't satisfy another case's
        // checks.
        LxMemDC dc;
        ASSERT_TRUE(dc.Create(16, 12));
        dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kRed));
        dc.MoveTo(c.from.x, c.from.y);
        dc.LineTo(c.to.x, c.to.y);
        for (const LxPoint& p : c.lit)
            EXPECT_EQ(dc.GetPixel(p.x, p.y), kRed) << p.x << "," << p.y;
        for (const LxPoint& p : c.dark)
            EXPECT_EQ(dc.GetPixel(p.x, p.y), kBlack) << p.x << "," << p.y;
    }
}

// A width-3 pen on y = 5 covers rows 4 to 6 and nothing beyond them.
TEST(LxMemDC, WidePensAndStyles)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(80, 20));
    dc.SelectPen(LxPen(LxPenStyle::Solid, 3, kRed));
    dc.MoveTo(10, 5);
    dc.LineTo(70, 5);
    for (int y : {4, 5, 6})
        EXPECT_EQ(dc.GetPixel(40, y), kRed) << y;
    EXPECT_EQ(dc.GetPixel(40, 3), kBlack);
    EXPECT_EQ(dc.GetPixel(40, 7), kBlack);

    // A dashed line has gaps; in opaque mode they take the background colour.
    struct Case
    {
        LxBkMode mode;
        LxColor gap;
    };
    // Each run recreates the surface and relies on it being black again. Across the 80 columns,
    // every pixel must be either red or the gap colour, with more than 40 red and more than 10 gap
    // pixels.
    for (const Case& c : {Case{LxBkMode::Transparent, kBlack}, Case{LxBkMode::Opaque, kBlue}})
    {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(dc.Create(80, 20));
        dc.SelectPen(LxPen(LxPenStyle::Dash, 1, kRed));
        dc.SetBkMode(c.mode);
        dc.SetBkColor(kBlue);
        dc.MoveTo(0, 10);
        dc.LineTo(80, 10);
        int red = 0, gap = 0;
        for (int x = 0; x < 80; ++x)
        {
            const LxColor p = dc.GetPixel(x, 10);
            red += p == kRed;
            gap += p == c.gap;
        }
        EXPECT_GT(red, 40);
        EXPECT_GT(gap, 10);
        EXPECT_EQ(red + gap, 80);
    }

    // A Null pen draws nothing, whatever its width and colour.
    ASSERT_TRUE(dc.Create(20, 20));
    dc.SelectPen(LxPen(LxPenStyle::Null, 1, kRed));
    dc.MoveTo(0, 10);
    dc.LineTo(20, 10);
    EXPECT_EQ(CountInk(dc, LxRect()).outside, 0);
}

// Rectangle(2,3,12,9) with a 1-pixel pen covers columns 2..11 and rows 3..8, because right and
// bottom are exclusive: 10 × 6 = 60 inked pixels, a red outline around green.
TEST(LxMemDC, RectangleAndEllipseStayInsideTheirBox)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(40, 30));
    dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kRed));
    dc.SelectBrush(LxBrush(kGreen));
    const LxRect rect(2, 3, 12, 9);
    dc.Rectangle(rect);
    EXPECT_EQ(dc.GetPixel(2, 3), kRed);
    EXPECT_EQ(dc.GetPixel(11, 8), kRed);
    EXPECT_EQ(dc.GetPixel(6, 8), kRed);
    EXPECT_EQ(dc.GetPixel(6, 5), kGreen);
    EXPECT_EQ(CountInk(dc, rect).outside, 0);
    EXPECT_EQ(CountInk(dc, rect).inside, 10 * 6);

    ASSERT_TRUE(dc.Create(40, 30));
    const LxRect box(10, 5, 31, 26); // 21 × 21: centre pixel (20, 15)
    dc.Ellipse(box);
    EXPECT_EQ(dc.GetPixel(20, 15), kGreen);
    EXPECT_EQ(dc.GetPixel(10, 15), kRed); // leftmost point of the outline
    EXPECT_EQ(dc.GetPixel(30, 15), kRed); // rightmost, the last column of the box
    EXPECT_EQ(dc.GetPixel(20, 5), kRed);
    EXPECT_EQ(dc.GetPixel(20, 25), kRed);
    EXPECT_EQ(dc.GetPixel(11, 6), kBlack); // corner of the box, outside the ellipse
    // The ellipse outline also honours the exclusive edges: nothing lands in column 31 or row 26.
    EXPECT_EQ(CountInk(dc, box).outside, 0);

    // A hollow brush leaves the inside; a null pen leaves the outline and
    // stops the fill one pixel short of right and bottom.
    ASSERT_TRUE(dc.Create(40, 30));
    // The solid red 1-pixel pen stays selected; only the brush changes.
    dc.SelectBrush(LxBrush::Hollow());
    dc.Ellipse(box);
    EXPECT_EQ(dc.GetPixel(20, 15), kBlack);
    EXPECT_EQ(dc.GetPixel(10, 15), kRed);
    ASSERT_TRUE(dc.Create(40, 30));
    dc.SelectBrush(LxBrush(kGreen));
    dc.SelectPen(LxPen(LxPenStyle::Null, 1, kRed));
    dc.Rectangle(rect);
    // With the Null pen, the fill covers columns 2..10 and rows 3..7: 9 × 5 = 45 pixels, one short
    // of the outlined 10 × 6 on the right and bottom.
    EXPECT_EQ(CountInk(dc, LxRect(2, 3, 11, 8)).outside, 0);
    EXPECT_EQ(CountInk(dc, LxRect(2, 3, 11, 8)).inside, 9 * 5);

    // Degenerate shapes draw nothing and leave the surface usable.
    ASSERT_TRUE(dc.Create(40, 30));
    dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kRed));
    // A zero-width box and a 1×1 box both leave no ink; the Rectangle that follows shows the
    // surface still draws.
    dc.Ellipse(LxRect(5, 5, 5, 20));
    dc.Ellipse(LxRect(5, 5, 6, 6));
    EXPECT_EQ(CountInk(dc, LxRect()).outside, 0);
    dc.Rectangle(rect);
    EXPECT_EQ(dc.GetPixel(2, 3), kRed);
}

// Arc takes the box of an ellipse plus start and end points that lie outside the box and serve as
// directions from the centre; the arc runs counter-clockwise on screen from the start direction to
// the end direction.
TEST(LxMemDC, ArcRunsCounterClockwiseFromStartToEnd)
{
    const LxRect box(10, 10, 51, 51); // centre (30.5, 30.5) between pixels 30 and 31, radius 20
    struct Case
    {
        const char* name;
        bool upsideDown;
        LxPoint start, end;
        bool upperRight, upperLeft, lowerLeft, lowerRight;
    };
    // Right to top covers only the upper right quadrant, and swapping start and end gives the
    // other three. With top and bottom swapped, left to right draws the lower half, just as a
    // normal box would.
    static const std::vector<Case> cases = {
        {"right to top", false, {60, 30}, {30, 0}, true, false, false, false},
        {"top to right", false, {30, 0}, {60, 30}, false, true, true, true},
        // An upside-down box describes the same ellipse.
        {"left to right", true, {0, 30}, {60, 30}, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxMemDC dc;
        ASSERT_TRUE(dc.Create(64, 64));
        dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kRed));
        const LxRect given = c.upsideDown ? LxRect(box.left, box.bottom, box.right, box.top) : box;
        dc.Arc(given, c.start, c.end);
        // Points on the ellipse at 45° within each quadrant.
        const int d = 14; // 20 · cos 45°
        // Each probe is a 6×6 box from 2 pixels before to 3 pixels after a 45° point; for the
        // upper right this spans x 42..47 and y 14..19 around (44,16).
        EXPECT_EQ(CountInk(dc, LxRect(30 + d - 2, 30 - d - 2, 30 + d + 4, 30 - d + 4)).inside > 0, c.upperRight);
        EXPECT_EQ(CountInk(dc, LxRect(30 - d - 2, 30 - d - 2, 30 - d + 4, 30 - d + 4)).inside > 0, c.upperLeft);
        EXPECT_EQ(CountInk(dc, LxRect(30 - d - 2, 30 + d - 2, 30 - d + 4, 30 + d + 4)).inside > 0, c.lowerLeft);
        EXPECT_EQ(CountInk(dc, LxRect(30 + d - 2, 30 + d - 2, 30 + d + 4, 30 + d + 4)).inside > 0, c.lowerRight);
        // Whichever way the box was given, all ink lies inside the normal box.
        EXPECT_EQ(CountInk(dc, box).outside, 0);
    }
}

// The vertical edge at x = 5 is outlined red and (10,10) is filled green. (30,30) lies beyond the
// hypotenuse x + y = 40 from (35,5) to (5,35), so it stays black.
TEST(LxMemDC, PolygonFillsAndPolylineOutlines)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(40, 40));
    dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kRed));
    dc.SelectBrush(LxBrush(kGreen));
    const LxPoint triangle[] = {{5, 5}, {35, 5}, {5, 35}};
    dc.Polygon(triangle, 3);
    EXPECT_EQ(dc.GetPixel(10, 10), kGreen);
    EXPECT_EQ(dc.GetPixel(5, 20), kRed);
    EXPECT_EQ(dc.GetPixel(30, 30), kBlack);

    ASSERT_TRUE(dc.Create(40, 40));
    // The last point repeats the first, which closes the frame. The check box runs to 31 because
    // the right and bottom edges lie on column and row 30.
    const LxPoint frame[] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}, {5, 5}};
    dc.Polyline(frame, 5);
    EXPECT_EQ(dc.GetPixel(15, 5), kRed);
    EXPECT_EQ(dc.GetPixel(30, 15), kRed);
    EXPECT_EQ(dc.GetPixel(5, 15), kRed);
    EXPECT_EQ(dc.GetPixel(15, 15), kBlack); // a polyline is never filled
    EXPECT_EQ(CountInk(dc, LxRect(5, 5, 31, 31)).outside, 0);
}

// GetTextExtent measures the string in the selected font: doubling the string widens it, and an
// empty string has width 0. TextOut at (20,10) must keep its ink inside the extent placed with its
// top-left corner at that point.
TEST(LxMemDC, TextStaysInsideItsMeasuredExtent)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(200, 60));
    dc.SelectFont(Arial(-14));
    const wxString label = L"25.0 mm";
    const LxSize extent = dc.GetTextExtent(label);
    ASSERT_GT(extent.cx, 0);
    ASSERT_GT(extent.cy, 0);
    EXPECT_EQ(dc.GetTextExtent(label + label).cx > extent.cx, true);
    EXPECT_EQ(dc.GetTextExtent(wxString()).cx, 0);

    dc.SetBkMode(LxBkMode::Transparent);
    dc.SetTextColor(kWhite);
    dc.TextOut(20, 10, label);
    const InkCount ink = CountInk(dc, LxRect(LxPoint(20, 10), extent));
    EXPECT_GT(ink.inside, extent.cx); // a label leaves more than a line of ink
    EXPECT_EQ(ink.outside, 0);
    // Ink counts any non-black pixel; this loop separately asks that at least one pixel in the
    // extent is exactly the white text colour.
    bool white = false;
    for (int y = 10; y < 10 + extent.cy; ++y)
        for (int x = 20; x < 20 + extent.cx; ++x)
            white = white || dc.GetPixel(x, y) == kWhite;
    EXPECT_TRUE(white);

    // Opaque mode paints the whole extent in the background colour.
    ASSERT_TRUE(dc.Create(200, 60));
    dc.SetBkMode(LxBkMode::Opaque);
    dc.SetBkColor(kBlue);
    dc.TextOut(20, 10, label);
    // The opaque background fills columns 20 to 20 + cx − 1 of the first row and stops at column
    // 20 + cx.
    EXPECT_EQ(dc.GetPixel(20, 10), kBlue);
    EXPECT_EQ(dc.GetPixel(20 + extent.cx - 1, 10), kBlue);
    EXPECT_EQ(dc.GetPixel(20 + extent.cx, 10), kBlack);
    EXPECT_EQ(CountInk(dc, LxRect(LxPoint(20, 10), extent)).outside, 0);
}

TEST(LxMemDC, FontsAreFoundByFaceHeightAndWeight)
{
    // Some expectations here are relative to Arial: one other face must measure exactly like it,
    // another must give a different width, and weight 700 must widen the text.
    LxMemDC dc; // no pixels: measuring works all the same
    const wxString text = L"Velmora 25.0 mm";
    dc.SelectFont(Arial(-14));
    const LxSize arial = dc.GetTextExtent(text);
    LxFont liberation = Arial(-14);
    liberation.face = L"Liberation Sans";
    dc.SelectFont(liberation);
    EXPECT_EQ(dc.GetTextExtent(text), arial);
    LxFont dejavu = Arial(-14);
    dejavu.face = L"DejaVu Sans";
    dc.SelectFont(dejavu);
    EXPECT_NE(dc.GetTextExtent(text).cx, arial.cx);

    dc.SelectFont(Arial(-28));
    // Going from -14 to -28 must grow the extent by more than half in both directions; for
    // example, an Arial width of 100 must become more than 150.
    EXPECT_GT(dc.GetTextExtent(text).cx, arial.cx * 3 / 2);
    EXPECT_GT(dc.GetTextExtent(text).cy, arial.cy * 3 / 2);
    dc.SelectFont(Arial(-14, 700));
    EXPECT_GT(dc.GetTextExtent(text).cx, arial.cx);
    // A positive height is the cell height: ascent + descent.
    dc.SelectFont(Arial(20));
    EXPECT_NEAR(dc.GetTextExtent(text).cy, 20, 1);
}

// Escapement 900 turns the text a quarter turn so it reads upward, and 1800 turns it upside down.
// GetTextExtent still reports the unrotated extent.
TEST(LxMemDC, RotatedTextTurnsAboutItsTopLeftCorner)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(120, 120));
    LxFont font = Arial(-14);
    dc.SelectFont(font);
    const wxString label = L"Rotated";
    const LxSize extent = dc.GetTextExtent(label);
    font.escapement = 900; // reads upwards
    dc.SelectFont(font);
    EXPECT_EQ(dc.GetTextExtent(label), extent);
    dc.SetBkMode(LxBkMode::Transparent);
    dc.SetTextColor(kWhite);
    dc.TextOut(40, 110, label);
    // The baseline now runs up from (40, 110) and the glyphs hang to its right.
    const LxRect turned(40, 110 - extent.cx, 40 + extent.cy, 110);
    const InkCount ink = CountInk(dc, turned);
    EXPECT_GT(ink.inside, extent.cy);
    EXPECT_EQ(ink.outside, 0);

    ASSERT_TRUE(dc.Create(120, 120));
    font.escapement = 1800; // upside down, to the left of the anchor
    dc.SelectFont(font);
    dc.TextOut(110, 60, label);
    // At 1800 the text lies left of and above the anchor (110,60), in a box cx wide and cy tall
    // that ends at the anchor.
    EXPECT_EQ(CountInk(dc, LxRect(110 - extent.cx, 60 - extent.cy, 110, 60)).outside, 0);
}

// With LX_DT_CALCRECT, DrawText draws nothing and only resizes the rectangle from its top-left
// corner: the width becomes the widest line and the height the sum of the line heights, split at
// '\n'. It returns that height.
TEST(LxMemDC, DrawTextMeasuresAlignsAndClips)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(200, 100));
    dc.SelectFont(Arial(-14));
    const LxSize one = dc.GetTextExtent(L"ab");
    const LxSize two = dc.GetTextExtent(L"wide line");

    LxRect calc(5, 7, 5, 7);
    const int height = dc.DrawText(L"ab\nwide line", calc, LX_DT_CALCRECT);
    EXPECT_EQ(calc.left, 5);
    EXPECT_EQ(calc.Width(), std::max(one.cx, two.cx));
    EXPECT_EQ(calc.Height(), one.cy + two.cy);
    EXPECT_EQ(height, calc.Height());
    EXPECT_EQ(CountInk(dc, LxRect()).outside, 0); // measuring draws nothing
    // Measuring empty text collapses the rectangle to zero size at its top-left corner and returns
    // 0.
    LxRect empty(5, 7, 50, 50);
    EXPECT_EQ(dc.DrawText(wxString(), empty, LX_DT_CALCRECT), 0);
    EXPECT_EQ(empty, LxRect(5, 7, 5, 7));

    // Centred on one line: the text's box sits in the middle of the rectangle.
    dc.SetBkMode(LxBkMode::Transparent);
    dc.SetTextColor(kWhite);
    LxRect cell(0, 0, 200, 100);
    const int bottom = dc.DrawText(L"ab", cell, LX_DT_CENTER | LX_DT_VCENTER | LX_DT_SINGLELINE);
    // The expected box uses integer halving: a 200×100 cell with a 15×16 extent places the text at
    // (92,42), and the returned bottom is 58.
    const LxRect centred(LxPoint((200 - one.cx) / 2, (100 - one.cy) / 2), one);
    EXPECT_EQ(bottom, centred.bottom);
    EXPECT_EQ(CountInk(dc, centred).outside, 0);
    EXPECT_GT(CountInk(dc, centred).inside, 0);

    // Right-aligned lines end at the right edge.
    ASSERT_TRUE(dc.Create(200, 100));
    LxRect right(0, 0, 150, 100);
    dc.DrawText(L"ab\nwide line", right, LX_DT_RIGHT);
    // Both lines end at x = 150; the check box is as wide as the wider line and as tall as both
    // lines together.
    EXPECT_EQ(CountInk(dc, LxRect(150 - two.cx, 0, 150, one.cy + two.cy)).outside, 0);

    // Nothing leaves the rectangle.
    ASSERT_TRUE(dc.Create(200, 100));
    // Whatever part of the text is drawn must stay inside this 10-pixel-wide rectangle, and some
    // ink must appear.
    LxRect narrow(10, 10, 20, 30);
    dc.DrawText(L"wide line", narrow, LX_DT_LEFT);
    EXPECT_EQ(CountInk(dc, narrow).outside, 0);
    EXPECT_GT(CountInk(dc, narrow).inside, 0);
}

// LX_DT_WORDBREAK wraps only when the text exceeds the rectangle width, and it breaks between
// words. The flag has no effect with LX_DT_SINGLELINE, and without the flag nothing wraps.
TEST(LxMemDC, WordBreakWrapsLinesInsideTheRectangleWidth)
{
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(200, 100));
    dc.SelectFont(Arial(-12));
    const LxSize pair = dc.GetTextExtent(L"alpha beta");
    const LxSize last = dc.GetTextExtent(L"gamma");
    const LxSize whole = dc.GetTextExtent(L"alpha beta gamma");
    const LxSize word = dc.GetTextExtent(L"abcdefghijklmnop");
    struct Case
    {
        const char* name;
        const wchar_t* text;
        int width;
        unsigned format;
        LxSize measured;
    };
    const std::vector<Case> cases{
        {"fits on one line", L"alpha beta gamma", whole.cx + 5, LX_DT_WORDBREAK, whole},
        {"broken between words", L"alpha beta gamma", pair.cx + 2, LX_DT_WORDBREAK,
         LxSize(pair.cx, pair.cy + last.cy)},
        {"centred lines are measured alike", L"alpha beta gamma", pair.cx + 2, LX_DT_WORDBREAK | LX_DT_CENTER,
         LxSize(pair.cx, pair.cy + last.cy)},
        {"not broken without the flag", L"alpha beta gamma", pair.cx + 2, 0, whole},
        {"not broken on a single line", L"alpha beta gamma", pair.cx + 2, LX_DT_WORDBREAK | LX_DT_SINGLELINE, whole},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rectangle starts with height 0; only its width limits the breaking, and CALCRECT
        // fills in the rest.
        LxRect calc(3, 4, 3 + c.width, 4);
        const int height = dc.DrawText(c.text, calc, c.format | LX_DT_CALCRECT);
        EXPECT_EQ(calc, LxRect(LxPoint(3, 4), c.measured));
        EXPECT_EQ(height, c.measured.cy);
    }

    // A word wider than the rectangle is broken inside.
    LxRect narrow(0, 0, word.cx / 2, 0);
    dc.DrawText(L"abcdefghijklmnop", narrow, LX_DT_WORDBREAK | LX_DT_CALCRECT);
    EXPECT_LE(narrow.Width(), word.cx / 2);
    EXPECT_GE(narrow.Height(), 2 * word.cy);

    // Drawn centred: the second line sits in the middle of the rectangle.
    dc.SetBkMode(LxBkMode::Transparent);
    dc.SetTextColor(kWhite);
    const int width = pair.cx + 40;
    LxRect box(0, 0, width, 100);
    dc.DrawText(L"alpha beta gamma", box, LX_DT_WORDBREAK | LX_DT_CENTER);
    // Within a pixel: pango may centre on a half pixel.
    const LxRect second((width - last.cx) / 2 - 1, pair.cy, (width + last.cx) / 2 + 1, pair.cy + last.cy);
    // All ink below the first line must fall in the centred box for "gamma". For example, with
    // width 100 and "gamma" 40 wide, that box is columns 29 to 70.
    EXPECT_EQ(CountInk(dc, LxRect(0, pair.cy, 200, 100)).inside, CountInk(dc, second).inside);
    EXPECT_GT(CountInk(dc, second).inside, 0);
    EXPECT_EQ(CountInk(dc, LxRect(0, 0, width, pair.cy + last.cy)).outside, 0);
}

// Texts drawn before in other fonts, formats and widths change nothing of a text drawn again.
TEST(LxMemDC, DrawTextDrawsAlikeWhateverWasDrawnBefore)
{
    struct Case
    {
        const char* name;
        LxFont font;
        int width;
        unsigned format;
    };
    const std::vector<Case> cases{
        {"left", Arial(-12), 120, 0},
        {"left, larger", Arial(-16), 120, 0},
        {"bold, right", Arial(-14, 700), 120, LX_DT_RIGHT},
        {"centred, broken between words", Arial(-12), 60, LX_DT_CENTER | LX_DT_WORDBREAK},
        {"wider", Arial(-12), 100, LX_DT_CENTER | LX_DT_WORDBREAK},
        {"one line at the bottom", Arial(-10), 120, LX_DT_SINGLELINE | LX_DT_BOTTOM},
    };
    const wxString text = L"alpha beta\ngamma";
    // Each draw clears the surface to black first, so the result depends only on the case and on
    // any state the surface kept from earlier calls.
    auto draw = [&text](LxMemDC& dc, const Case& c) {
        dc.FillSolidRect(LxRect(0, 0, dc.GetWidth(), dc.GetHeight()), kBlack);
        dc.SelectFont(c.font);
        LxRect box(2, 2, 2 + c.width, 60);
        dc.DrawText(text, box, c.format);
        return Rgb(dc);
    };
    LxMemDC used;
    ASSERT_TRUE(used.Create(130, 64));
    used.SetBkMode(LxBkMode::Transparent);
    used.SetTextColor(kWhite);
    // The shared surface draws every case once before any comparison, so it has been through all
    // the fonts, formats and widths.
    for (const Case& c : cases)
        draw(used, c);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxMemDC fresh;
        ASSERT_TRUE(fresh.Create(130, 64));
        fresh.SetBkMode(LxBkMode::Transparent);
        fresh.SetTextColor(kWhite);
        const std::vector<unsigned char> expected = draw(fresh, c);
        // The RGB bytes must be equal byte for byte, not just similar.
        EXPECT_EQ(draw(used, c), expected);
        // This rules out a pass where both surfaces are simply empty.
        EXPECT_NE(CountInk(fresh, LxRect(0, 0, 130, 64)).inside, 0);
    }
}

TEST(LxMemDC, CopiesPixelsBetweenSurfaces)
{
    LxMemDC src;
    ASSERT_TRUE(src.Create(4, 3));
    // The source pixel at (x,y) is coloured (10x, 10y, 7), so each copied pixel shows where it
    // came from; for example, (20,10,7) came from (2,1).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            src.FillSolidRect({x, y, x + 1, y + 1}, LxColor(10 * x, 10 * y, 7));

    LxMemDC dc;
    ASSERT_TRUE(dc.Create(6, 5));
    // Clipped at the left edge: source column 1 lands on column 0.
    EXPECT_TRUE(dc.BitBlt(-1, 1, 4, 3, src, 0, 0));
    // The destination starts at (-1,1), so source column 0 is dropped: (0,1) gets source (1,0),
    // and (2,3) gets source (3,2), which is (30,20,7). Column 3 stays black because source columns
    // 1..3 land only on columns 0..2.
    EXPECT_EQ(dc.GetPixel(0, 1), LxColor(10, 0, 7));
    EXPECT_EQ(dc.GetPixel(2, 3), LxColor(30, 20, 7));
    EXPECT_EQ(dc.GetPixel(3, 1), kBlack);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack);

    // Overlapping copy within one surface, downwards and to the right.
    EXPECT_TRUE(src.BitBlt(1, 1, 3, 2, src, 0, 0));
    EXPECT_EQ(src.GetPixel(1, 1), LxColor(0, 0, 7));
    EXPECT_EQ(src.GetPixel(3, 2), LxColor(20, 10, 7));
    EXPECT_EQ(src.GetPixel(0, 0), LxColor(0, 0, 7));

    // Stretching doubles every pixel.
    ASSERT_TRUE(src.Create(2, 2));
    src.FillSolidRect({1, 0, 2, 1}, kRed);
    src.FillSolidRect({0, 1, 1, 2}, kGreen);
    ASSERT_TRUE(dc.Create(4, 4));
    // Each source pixel becomes a 2×2 block: red source (1,0) fills columns 2..3 of rows 0..1, and
    // green source (0,1) fills columns 0..1 of rows 2..3.
    EXPECT_TRUE(dc.StretchBlt(0, 0, 4, 4, src, 0, 0, 2, 2));
    EXPECT_EQ(dc.GetPixel(2, 0), kRed);
    EXPECT_EQ(dc.GetPixel(3, 1), kRed);
    EXPECT_EQ(dc.GetPixel(1, 3), kGreen);
    EXPECT_EQ(dc.GetPixel(1, 1), kBlack);
    // A zero source width is refused, and so is copying from a surface with no pixels.
    EXPECT_FALSE(dc.StretchBlt(0, 0, 4, 4, src, 0, 0, 0, 2));
    LxMemDC none;
    EXPECT_FALSE(dc.BitBlt(0, 0, 1, 1, none, 0, 0));
}

TEST(LxMemDC, DrawsCallerRowsOf24And32Bits)
{
    // Two rows of three pixels: blue-green-red bytes, rows padded to 12 bytes.
    const unsigned char rows24[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(4, 4));
    // Rows come with an explicit byte stride, and the return value is the number of rows drawn
    // after clipping. Row 2 starts at byte 12, so its second pixel, bytes 14,15,16, lands at (2,2)
    // as (16,15,14).
    EXPECT_EQ(dc.SetDIBitsToDevice(1, 1, 3, 2, rows24, 12, 24), 2);
    EXPECT_EQ(dc.GetPixel(1, 1), LxColor(3, 2, 1));
    EXPECT_EQ(dc.GetPixel(3, 1), LxColor(9, 8, 7));
    EXPECT_EQ(dc.GetPixel(2, 2), LxColor(16, 15, 14));
    EXPECT_EQ(dc.GetPixel(0, 1), kBlack);

    // Bottom-up rows through a negative stride, clipped at the bottom edge.
    ASSERT_TRUE(dc.Create(4, 4));
    // Starting at the second row with stride -12 reads that row first and then steps back. At y =
    // 3 on a 4-row surface only that first row fits, so 1 is returned and (0,3) shows bytes
    // 11,12,13 as (13,12,11).
    EXPECT_EQ(dc.SetDIBitsToDevice(0, 3, 3, 2, rows24 + 12, -12, 24), 1);
    EXPECT_EQ(dc.GetPixel(0, 3), LxColor(13, 12, 11));

    const unsigned char rows32[] = {1, 2, 3, 99, 4, 5, 6, 99};
    ASSERT_TRUE(dc.Create(4, 4));
    // In 32-bit rows the fourth byte is not used as colour: the second pixel, bytes 4,5,6, lands
    // at column 3 as (6,5,4).
    EXPECT_EQ(dc.SetDIBitsToDevice(2, 0, 2, 1, rows32, 8, 32), 1);
    EXPECT_EQ(dc.GetPixel(3, 0), LxColor(6, 5, 4));
    // A depth of 16 draws nothing and returns 0, and so does a row starting at x = 4, wholly right
    // of the 4-pixel surface.
    EXPECT_EQ(dc.SetDIBitsToDevice(0, 0, 2, 1, rows32, 8, 16), 0);
    EXPECT_EQ(dc.SetDIBitsToDevice(4, 0, 2, 1, rows32, 8, 32), 0);
}

// Every column is compared with the source pixel it should come from, across widths near the
// four-pixel steps and with clipping on either side. The fourth stored byte must read 0
// everywhere, both where the row landed and where it didn't.
TEST(LxMemDC, CallerRowsOfAnyWidthAndOffsetKeepEveryPixel)
{
    // Widths around the four-pixel steps of the row copy, clipped on either side or not at all.
    struct Case
    {
        int width;
        int x;
        int bitsPerPixel;
    };
    const Case cases[] = {{1, 0, 24},  {5, 0, 24},  {6, 0, 24},  {7, 3, 24},  {9, -2, 24}, {10, 0, 24},
                          {37, -5, 24}, {37, 6, 24}, {40, 0, 24}, {13, 30, 24}, {9, -2, 32}, {13, 30, 32}};
    constexpr int kSurface = 40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " pixels of " << c.bitsPerPixel << " bits at " << c.x);
        const int bytes = c.bitsPerPixel / 8;
        std::vector<unsigned char> row(size_t(c.width) * bytes);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 7 + 1);
        LxMemDC dc;
        ASSERT_TRUE(dc.Create(kSurface, 1));
        EXPECT_EQ(dc.SetDIBitsToDevice(c.x, 0, c.width, 1, row.data(), int(row.size()), c.bitsPerPixel), 1);
        for (int col = 0; col < kSurface; ++col)
        {
            // For example, with x = -2, column 0 shows source pixel 2; with x = 30 and width 13,
            // columns 30..39 show pixels 0..9 and the rest is clipped.
            const int source = col - c.x;
            // std::max keeps the pointer inside the row for columns left of the source; the
            // expected colour there is black anyway.
            const unsigned char* in = row.data() + size_t(std::max(source, 0)) * bytes;
            const LxColor expected = source >= 0 && source < c.width ? LxColor(in[2], in[1], in[0]) : kBlack;
            EXPECT_EQ(dc.GetPixel(col, 0), expected) << "at " << col;
            EXPECT_EQ(dc.GetBits()[col * 4 + 3], 0) << "at " << col;
        }
    }
}

// Draws the same text and ellipse on four surfaces on four threads at once, and requires each
// result to match, byte for byte, the image drawn on this thread.
TEST(LxMemDC, SurfacesOnOtherThreadsDrawTheSame)
{
    auto draw = [](LxMemDC& dc) {
        dc.Create(160, 40);
        dc.SelectFont(Arial(-14, 700));
        dc.SetTextColor(kRed);
        dc.SetBkMode(LxBkMode::Transparent);
        dc.TextOut(4, 4, L"Frame:12 (3)");
        dc.SelectPen(LxPen(LxPenStyle::Solid, 2, kGreen));
        dc.SelectBrush(LxBrush::Hollow());
        dc.Ellipse({100, 2, 150, 38});
    };
    LxMemDC here;
    draw(here);
    const std::vector<unsigned char> expected = Rgb(here);

    // Each thread owns one surface, and the vector isn't resized while the threads run, so the
    // captured references stay valid.
    std::vector<LxMemDC> surfaces(4);
    std::vector<std::thread> threads;
    for (LxMemDC& dc : surfaces)
        threads.emplace_back([&dc, &draw] { draw(dc); });
    for (std::thread& t : threads)
        t.join();
    for (const LxMemDC& dc : surfaces)
        EXPECT_TRUE(Rgb(dc) == expected);

    // A surface moves to another thread with its state.
    LxMemDC moved = std::move(surfaces[0]);
    std::thread([&moved] { moved.TextOut(4, 20, L"more"); }).join();
    // The extra text makes the image differ from the shared expected one.
    EXPECT_NE(Rgb(moved), expected);
    EXPECT_EQ(moved.GetTextColor(), kRed);
}
