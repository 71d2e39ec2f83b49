/*
 * Draws an angle annotation from three points: the first point, the vertex and the third point.
 * Draw maps the stored points to window pixels with MapPoints and passes them to DrawAngle.
 * DrawAngle draws both legs, an arc, a degree label in the measure font, and a handle on each
 * point. DrawLine draws a single segment with a handle at each end.
 */
#include "LxAnnAngle.h"

#include "LxAnnGeometry.h"
#include "LxAnnPaint.h"

// The legs run from the vertex to the first point and from the third point to the vertex.
LxAnnAngle::LxAnnAngle() : LxAnnShape(ANN_ANGLE, {"first", "second", "third"}, {{1, 0}, {2, 1}}) {}

boost::intrusive_ptr<LxAnnotation> LxAnnAngle::Clone() const
{
    return new LxAnnAngle(*this);
}

void LxAnnAngle::SetData(const LxTuple4D<double>& first, const LxTuple4D<double>& vertex,
                         const LxTuple4D<double>& third)
{
    SetPoint(0, first);
    SetPoint(1, vertex);
    SetPoint(2, third);
}

void LxAnnAngle::Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const
{
    std::vector<LxPoint> wnd;
    // Draw only indexes wnd[0..2] when MapPoints succeeds, and it draws nothing for a null device
    // context.
    if (dc != nullptr && MapPoints(conv, part, dx, dy, wnd))
        DrawAngle(dc, wnd[0], wnd[1], wnd[2]);
}

void LxAnnAngle::DrawLine(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2)
{
    if (dc == nullptr)
        return;
    const LxAnnPenScope pen(*dc);
    LxAnnDrawLine(*dc, p1, p2);
    LxAnnDrawHandle(*dc, p1);
    LxAnnDrawHandle(*dc, p2);
}

void LxAnnAngle::DrawAngle(LxMemDC* dc, const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3)
{
    if (dc == nullptr)
        return;
    const LxAnnPenScope pen(*dc);
    LxAnnDrawLine(*dc, p1, vertex);
    LxAnnDrawLine(*dc, vertex, p3);
    // The arc's radius is LX_ANN_ARC_TWIPS converted to this device's pixels, so it keeps the same
    // physical size at any resolution.
    const LxAnnAngleLayout layout = LxAnnLayoutAngle(p1, vertex, p3, LxAnnPixels(*dc, LX_ANN_ARC_TWIPS));
    dc->Arc(layout.box, layout.arcStart, layout.arcEnd);
    {
        const wxString label = LxAnnAngleLabel(layout.degrees);
        const LxAnnTextScope text(*dc, LxAnnotation::GetMeasureFont());
        const LxPoint corner = LxAnnAngleLabelCorner(p1, vertex, p3, dc->GetTextExtent(label),
                                                     LxAnnPixels(*dc, LX_ANN_HANDLE_TWIPS));
        dc->TextOut(corner.x, corner.y, label);
    }
    // The handles are drawn last, so they sit on top of the legs, the arc and the label.
    LxAnnDrawHandle(*dc, p1);
    LxAnnDrawHandle(*dc, vertex);
    LxAnnDrawHandle(*dc, p3);
}
