/*
 * Base for annotations built from a fixed list of world points, each with an XML attribute name,
 * where legs join pairs of points for hit testing. QualifyPnt and MapPoints convert the points to
 * window pixels through the converter. The part codes that QualifyPnt returns select what Move and
 * MapPoints shift.
 */
#include "LxAnnShape.h"

#include <cmath>

#include <tinyxml.h>

#include "LxCoordinateConverter.h"
#include "LxLog.h"
#include "LxSliceLoc.h"
#include "LxTools.h"
#include "LxXmlText.h"

namespace
{
double ShapeDistance(const LxTuple2D<double>& a, const LxTuple2D<double>& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

/// Whether the part code names point n (from 0) of a shape.
bool PartMovesPoint(int part, int n)
{
    // Part codes: LX_ANN_WHOLE moves every point, and LX_ANN_POINT | (n + 1) moves only point n,
    // e.g. point 1 is LX_ANN_POINT | 2.
    return part == LX_ANN_WHOLE || part == (LX_ANN_POINT | (n + 1));
}
} // namespace

// The point count is fixed here by the number of attribute names; leg entries are indices into the
// points.
LxAnnShape::LxAnnShape(Type type, std::vector<const char*> attributes, std::vector<Leg> legs)
    : LxAnnotation(type), m_points(attributes.size()), m_attributes(std::move(attributes)), m_legs(std::move(legs))
{
}

LxTuple4D<double> LxAnnShape::GetPoint(int n) const
{
    // An out-of-range n gives a default-built tuple, and SetPoint ignores it.
    return n >= 0 && n < GetPointCount() ? m_points[size_t(n)] : LxTuple4D<double>();
}

void LxAnnShape::SetPoint(int n, const LxTuple4D<double>& point)
{
    if (n >= 0 && n < GetPointCount())
        m_points[size_t(n)] = point;
}

bool LxAnnShape::IsOnPlane(const LxCoordinateConverter& conv) const
{
    for (const LxTuple4D<double>& point : m_points)
        if (!IsPointOnPlane(point, conv))
            return false;
    return true;
}

bool LxAnnShape::IsOnSlice(const LxSliceLoc& loc) const
{
    for (const LxTuple4D<double>& point : m_points)
        if (!loc.IsPointOnSlice(point))
            return false;
    return true;
}

// Every point is converted before testing, and any failed conversion reports no hit. Points are
// tried before legs, so a handle near a leg wins, and the first point within tolerance is the one
// reported.
int LxAnnShape::QualifyPnt(const LxPoint& wnd, const LxCoordinateConverter& conv) const
{
    std::vector<LxTuple2D<double>> points(m_points.size());
    for (size_t n = 0; n < m_points.size(); ++n)
        if (!conv.WorldToWnd(m_points[n], points[n]))
            return 0;
    const LxTuple2D<double> p(wnd.x, wnd.y);
    for (size_t n = 0; n < points.size(); ++n)
        if (ShapeDistance(points[n], p) <= LX_ANN_HIT_TOLERANCE)
            return LX_ANN_POINT | int(n + 1);
    for (const Leg& leg : m_legs)
        if (DistanceToSegment(points[size_t(leg.first)], p, points[size_t(leg.second)]) <= LX_ANN_HIT_TOLERANCE)
            return LX_ANN_WHOLE;
    return 0;
}

void LxAnnShape::Move(const LxTuple4D<double>& delta, int part)
{
    for (int n = 0; n < GetPointCount(); ++n)
        if (PartMovesPoint(part, n))
        {
            LxTuple4D<double>& point = m_points[size_t(n)];
            point = LxTuple4D<double>(point.x + delta.x, point.y + delta.y, point.z + delta.z, point.t + delta.t);
        }
}

std::unique_ptr<TiXmlElement> LxAnnShape::ToXML() const
{
    std::unique_ptr<TiXmlElement> element = LxAnnotation::ToXML();
    for (size_t n = 0; n < m_points.size(); ++n)
        element->SetAttribute(m_attributes[n], LxXmlUtf8(AnnPointToString(m_points[n])).c_str());
    return element;
}

bool LxAnnShape::FromXML(const TiXmlElement* element)
{
    if (!LxAnnotation::FromXML(element))
        return false;
    for (size_t n = 0; n < m_points.size(); ++n)
    {
        const char* text = element->Attribute(m_attributes[n]);
        // Each named attribute is required; a missing or unreadable one rejects the whole
        // annotation, with earlier points already overwritten.
        if (text == nullptr || !AnnPointFromString(LxXmlText(text), m_points[n]))
            return false;
        const LxTuple4D<double>& point = m_points[n];
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) || !std::isfinite(point.t))
        {
            LxLog::Instance()->ReportWarning(L"Annotation on slice \"%s\" skipped: its point %s=\"%s\" is not finite",
                                             GetSlice().wc_str(), LxXmlText(m_attributes[n]).wc_str(),
                                             LxXmlText(text).wc_str());
            return false;
        }
    }
    return true;
}

bool LxAnnShape::MapPoints(const LxCoordinateConverter& conv, int part, int dx, int dy,
                           std::vector<LxPoint>& wnd) const
{
    wnd.assign(m_points.size(), LxPoint());
    for (size_t n = 0; n < m_points.size(); ++n)
    {
        LxTuple2D<double> p;
        // Fails on the first point the converter cannot map. The points of the part being dragged
        // are shifted by dx, dy, so a drag draws at the pointer while the stored points stay put.
        if (!conv.WorldToWnd(m_points[n], p))
            return false;
        wnd[n] = LxPoint(LxTools::DoubleToInt(p.x), LxTools::DoubleToInt(p.y));
        if (PartMovesPoint(part, int(n)))
            wnd[n].Offset(dx, dy);
    }
    return true;
}
