/*
 * Draws a two-point distance annotation. The stored world points are mapped to window pixels, and
 * the geometry functions place the line, which may be split, and the turned label. The paint
 * scopes select the pen and font around each drawing step.
 */
#include "LxAnnDistance.h"

#include <cmath>

#include "LxAnnGeometry.h"
#include "LxAnnPaint.h"

// Two points saved as "first" and "second", joined by one leg 0–1; a hit near that leg in
// QualifyPnt selects the whole shape.
LxAnnDistance::LxAnnDistance() : LxAnnShape(ANN_DISTANCE, {"first", "second"}, {{0, 1}}) {}

boost::intrusive_ptr<LxAnnotation> LxAnnDistance::Clone() const
{
    return new LxAnnDistance(*this);
}

void LxAnnDistance::SetData(const LxTuple4D<double>& first, const LxTuple4D<double>& second)
{
    SetPoint(0, first);
    SetPoint(1, second);
}

// Euclidean length over x, y, z and t of the stored points, so a drag preview that Draw offsets by
// dx, dy still shows the stored length.
double LxAnnDistance::GetLength() const
{
    const LxTuple4D<double> a = GetPoint(0);
    const LxTuple4D<double> b = GetPoint(1);
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z) +
                     (a.t - b.t) * (a.t - b.t));
}

void LxAnnDistance::Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const
{
    std::vector<LxPoint> wnd;
    if (dc != nullptr && MapPoints(conv, part, dx, dy, wnd))
        DrawDistance(dc, wnd[0], wnd[1], GetLength());
}

void LxAnnDistance::DrawDistance(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2, double length)
{
    if (dc == nullptr)
        return;
    const wxString label = LxAnnDistanceLabel(length);
    LxSize extent;
    {
        // The extent is measured with the unturned font in its own scope, because the layout needs
        // it first; the scope restores the surface before the pen is selected.
        const LxAnnTextScope text(*dc, LxAnnotation::GetMeasureFont());
        extent = dc->GetTextExtent(label);
    }
    const LxAnnDistanceLayout layout = LxAnnLayoutDistance(p1, p2, extent, LxAnnPixels(*dc, LX_ANN_LABEL_GAP_TWIPS));
    {
        const LxAnnPenScope pen(*dc);
        if (layout.split)
        {
            LxAnnDrawLine(*dc, p1, layout.firstEnd);
            LxAnnDrawLine(*dc, layout.secondStart, p2);
        }
        else
        {
            LxAnnDrawLine(*dc, p1, p2);
        }
        LxAnnDrawHandle(*dc, p1);
        LxAnnDrawHandle(*dc, p2);
    }
    LxFont turned = LxAnnotation::GetMeasureFont();
    // rotation is in whole degrees and escapement gets ten times it, e.g. −30 becomes −300.
    turned.escapement = 10 * layout.rotation;
    const LxAnnTextScope text(*dc, turned);
    dc->TextOut(layout.label.x, layout.label.y, label);
}
