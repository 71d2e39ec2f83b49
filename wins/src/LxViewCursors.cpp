/*
 * Draws the cursor pictures of the image views at run time and turns them into wxImage and
 * wxCursor objects. HotSpots is the single table of ids that have a picture, and it gives each
 * one's hot spot. LxCursorImage looks an id up there, fills a 32 × 32 memory DC with the clear
 * colour, lets Draw paint the shape in ink and paper, and copies the pixels into an image masked
 * on the clear colour. LxCursor builds each cursor from that image on first request and keeps it
 * in a process-wide map. LxCursorForMode only maps a mouse mode to an id.
 */
#include "LxViewCursors.h"

#include <map>

#include "LxMemDC.h"

namespace
{
// Side of every picture in pixels; all coordinates used by Draw lie within 0 .. 31.
constexpr int kSide = 32;
/// Drawn in this colour means transparent.
constexpr LxColor kClear{255, 0, 255};
// Shapes are drawn only in kInk and kPaper, so no drawn pixel matches kClear and gets masked away;
// kPaper fills the interiors that must stay opaque.
constexpr LxColor kInk{0, 0, 0};
constexpr LxColor kPaper{255, 255, 255};

// The pixel of the picture that sits at the mouse position.
struct HotSpot
{
    int x;
    int y;
};

// An id missing here gets an invalid image from LxCursorImage and the standard arrow from
// LxCursor. The map is built once, on the first call.
const std::map<int, HotSpot>& HotSpots()
{
    // The pen cursors all use (4, 5), the tip that Pen draws.
    static const std::map<int, HotSpot> spots{
        {LX_CURSOR_ZOOM, {9, 8}},        {LX_CURSOR_PAN, {15, 15}},       {LX_CURSOR_TEXT, {4, 5}},
        {LX_CURSOR_DELETE, {12, 1}},     {LX_CURSOR_MODIFY, {7, 7}},      {LX_CURSOR_DISTANCE, {4, 5}},
        {LX_CURSOR_ANGLE, {4, 5}},       {LX_CURSOR_ARROW, {4, 5}},       {LX_CURSOR_WINDOW_LEVEL, {15, 14}},
        {LX_CURSOR_CROSSHAIR_VERTICAL, {15, 15}}, {LX_CURSOR_CROSSHAIR_HORIZONTAL, {15, 15}},
        {LX_CURSOR_CROSSHAIR_CENTER, {15, 15}},
    };
    return spots;
}

void Line(LxMemDC& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

/// A filled triangle pointing from (x, y) away from the direction (dx, dy).
void Head(LxMemDC& dc, int x, int y, int dx, int dy)
{
    // Trace for Head(dc, 30, 29, 1, 0): the points are (30, 29), (26, 32) and (26, 26), so the tip
    // lies at (x, y) and the base lies 4 pixels back.
    const LxPoint points[] = {{x, y}, {x - 4 * dx + 3 * dy, y - 4 * dy + 3 * dx}, {x - 4 * dx - 3 * dy, y - 4 * dy - 3 * dx}};
    dc.Polygon(points, 3);
}

/// A pen whose tip lies at (4, 5).
void Pen(LxMemDC& dc)
{
    // A 3-pixel body, then a 1-pixel line that ends exactly on the hot spot (4, 5).
    dc.SelectPen(LxPen(LxPenStyle::Solid, 3, kInk));
    Line(dc, 6, 7, 18, 19);
    dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kInk));
    Line(dc, 4, 5, 7, 8);
}

// The arms run from −12 to +13 around the centre. The heads sit at ±13, so each tip lies at the
// end of its arm.
void FourArrows(LxMemDC& dc, int cx, int cy)
{
    Line(dc, cx - 12, cy, cx + 13, cy);
    Line(dc, cx, cy - 12, cx, cy + 13);
    Head(dc, cx - 13, cy, -1, 0);
    Head(dc, cx + 13, cy, 1, 0);
    Head(dc, cx, cy - 13, 0, -1);
    Head(dc, cx, cy + 13, 0, 1);
}

// Pen and brush are reset first, so every case starts from a 1-pixel ink pen and an ink fill; this
// is why the triangles from Head come out solid. An id without a case leaves the picture fully
// transparent.
void Draw(LxMemDC& dc, int id)
{
    dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kInk));
    dc.SelectBrush(LxBrush(kInk));
    switch (id)
    {
    case LX_CURSOR_ZOOM:
        dc.SelectPen(LxPen(LxPenStyle::Solid, 2, kInk));
        dc.SelectBrush(LxBrush(kPaper));
        dc.Ellipse(LxRect(2, 1, 17, 16));
        dc.SelectPen(LxPen(LxPenStyle::Solid, 3, kInk));
        Line(dc, 15, 14, 27, 26);
        break;
    case LX_CURSOR_PAN:
        FourArrows(dc, 15, 15);
        break;
    case LX_CURSOR_TEXT:
        Pen(dc);
        dc.SelectPen(LxPen(LxPenStyle::Solid, 2, kInk));
        Line(dc, 18, 3, 29, 3);
        Line(dc, 23, 3, 23, 14);
        break;
    case LX_CURSOR_DELETE:
        dc.SelectPen(LxPen(LxPenStyle::Solid, 3, kInk));
        Line(dc, 12, 1, 12, 14);
        dc.SelectBrush(LxBrush(kPaper));
        dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kInk));
        dc.Rectangle(LxRect(9, 13, 20, 22));
        // Hollow, so the circle keeps the stem and the rectangle beneath it visible.
        dc.SelectBrush(LxBrush::Hollow());
        dc.SelectPen(LxPen(LxPenStyle::Solid, 2, kInk));
        dc.Ellipse(LxRect(17, 17, 31, 31));
        Line(dc, 19, 19, 29, 29);
        break;
    case LX_CURSOR_MODIFY:
        dc.SelectBrush(LxBrush(kPaper));
        dc.Rectangle(LxRect(3, 5, 15, 16));
        // x takes 4, 7, 10 and 13: four short strokes that stick out above the rectangle.
        for (int x = 4; x < 15; x += 3)
            Line(dc, x, 3, x, 7);
        break;
    case LX_CURSOR_DISTANCE:
        Pen(dc);
        break;
    case LX_CURSOR_ANGLE:
        Pen(dc);
        Line(dc, 18, 29, 30, 29);
        Line(dc, 18, 29, 28, 19);
        break;
    case LX_CURSOR_ARROW:
        Pen(dc);
        Line(dc, 18, 29, 30, 29);
        Head(dc, 30, 29, 1, 0);
        break;
    case LX_CURSOR_WINDOW_LEVEL:
        dc.SelectBrush(LxBrush(kPaper));
        dc.Ellipse(LxRect(7, 6, 24, 23));
        // Blackens the left part of the circle's interior; the right part keeps the paper fill.
        dc.FillSolidRect(LxRect(8, 8, 15, 21), kInk);
        // d takes 10 and 14: two short dashes on each side of the centre (15, 14), like rays.
        for (int d = 10; d <= 14; d += 4)
        {
            Line(dc, 15 - d, 14, 15 - d - 2, 14);
            Line(dc, 15 + d, 14, 15 + d + 2, 14);
            Line(dc, 15, 14 - d, 15, 14 - d - 2);
            Line(dc, 15, 14 + d, 15, 14 + d + 2);
        }
        break;
    case LX_CURSOR_CROSSHAIR_VERTICAL:
        dc.SelectPen(LxPen(LxPenStyle::Solid, 2, kInk));
        Line(dc, 15, 2, 15, 29);
        dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kInk));
        Line(dc, 5, 15, 26, 15);
        Head(dc, 4, 15, -1, 0);
        Head(dc, 27, 15, 1, 0);
        break;
    case LX_CURSOR_CROSSHAIR_HORIZONTAL:
        dc.SelectPen(LxPen(LxPenStyle::Solid, 2, kInk));
        Line(dc, 2, 15, 29, 15);
        dc.SelectPen(LxPen(LxPenStyle::Solid, 1, kInk));
        Line(dc, 15, 5, 15, 26);
        Head(dc, 15, 4, 0, -1);
        Head(dc, 15, 27, 0, 1);
        break;
    case LX_CURSOR_CROSSHAIR_CENTER:
        FourArrows(dc, 15, 15);
        dc.SelectBrush(LxBrush::Hollow());
        dc.Ellipse(LxRect(11, 11, 20, 20));
        break;
    default:
        break;
    }
}
} // namespace

// Modes not listed fall to LX_CURSOR_STANDARD. No mode maps to the crosshair ids; they are reached
// only by passing the id to LxCursor directly.
LxCursorId LxCursorForMode(OP_MODE mode)
{
    switch (mode)
    {
    case OP_PAN:
    case OP_GESTURE_PAN:
        return LX_CURSOR_PAN;
    case OP_ZOOM_RECT:
    case OP_GESTURE_REGION_ZOOM:
        return LX_CURSOR_ZOOM;
    case OP_DISTANCE:
        return LX_CURSOR_DISTANCE;
    case OP_ANGLE:
        return LX_CURSOR_ANGLE;
    case OP_ARROW:
        return LX_CURSOR_ARROW;
    case OP_TEXT:
        return LX_CURSOR_TEXT;
    case OP_MODIFY_ANN:
        return LX_CURSOR_MODIFY;
    case OP_DELETE_ANN:
        return LX_CURSOR_DELETE;
    case OP_WINDOW_LEVEL:
    case OP_GESTURE_WINDOW_LEVEL:
        return LX_CURSOR_WINDOW_LEVEL;
    default:
        return LX_CURSOR_STANDARD;
    }
}

wxImage LxCursorImage(int id)
{
    // Unknown ids return before any DC is created.
    const auto spot = HotSpots().find(id);
    if (spot == HotSpots().end())
        return wxImage();
    LxMemDC dc;
    if (!dc.Create(kSide, kSide))
        return wxImage();
    // Clearing first makes every pixel that Draw leaves untouched transparent once the mask is
    // set.
    dc.FillSolidRect(LxRect(0, 0, kSide, kSide), kClear);
    Draw(dc, id);
    wxImage image(kSide, kSide, false);
    // Copied pixel by pixel through GetPixel, so the image needs no display.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const LxColor c = dc.GetPixel(x, y);
            image.SetRGB(x, y, c.r, c.g, c.b);
        }
    image.SetMaskColour(kClear.r, kClear.g, kClear.b);
    // wxWidgets reads these options when a wxCursor is built from the image.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, spot->second.x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, spot->second.y);
    return image;
}

const wxCursor& LxCursor(int id)
{
    // Kept to the end of the process: cursors must not outlive the display they were made on.
    static auto* const made = new std::map<int, wxCursor>;
    // Returned for every id that has no picture.
    static const auto* const standard = new wxCursor(wxCURSOR_ARROW);
    // Checked before the cache, so the map only ever holds ids that have a picture.
    if (HotSpots().find(id) == HotSpots().end())
        return *standard;
    auto found = made->find(id);
    if (found == made->end())
        found = made->emplace(id, wxCursor(LxCursorImage(id))).first;
    return found->second;
}
