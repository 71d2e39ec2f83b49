/*
 * Draws an arrow annotation from a tip (point 0) to a tail (point 1). Draw maps both points to
 * window pixels and calls DrawArrow. DrawArrow draws the shaft, a filled three-point head at the
 * tip, and a handle only at the tail.
 */
#include "LxAnnArrow.h"

#include "LxAnnGeometry.h"
#include "LxAnnPaint.h"

LxAnnArrow::LxAnnArrow() : LxAnnShape(ANN_ARROW, {"first", "second"}, {{0, 1}}) {}

boost::intrusive_ptr<LxAnnotation> LxAnnArrow::Clone() const
{
    return new LxAnnArrow(*this);
}

void LxAnnArrow::SetData(const LxTuple4D<double>& tip, const LxTuple4D<double>& tail)
{
    SetPoint(0, tip);
    SetPoint(1, tail);
}

void LxAnnArrow::Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const
{
    std::vector<LxPoint> wnd;
    if (dc != nullptr && MapPoints(conv, part, dx, dy, wnd))
        DrawArrow(dc, wnd[0], wnd[1]);
}

void LxAnnArrow::DrawArrow(LxMemDC* dc, const LxPoint& tip, const LxPoint& tail)
{
    if (dc == nullptr)
        return;
    const LxAnnPenScope pen(*dc);
    LxAnnDrawLine(*dc, tip, tail);
    // The head's size is LX_ANN_HANDLE_TWIPS converted to device pixels, the same measure that
    // sizes the handles.
    const std::array<LxPoint, 3> head = LxAnnArrowHead(tip, tail, LxAnnPixels(*dc, LX_ANN_HANDLE_TWIPS));
    dc->Polygon(head.data(), int(head.size()));
    LxAnnDrawHandle(*dc, tail);
}
