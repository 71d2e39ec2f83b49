/*
 * Shared base of the annotations. It supplies the measurement pen, font and colour, the angle of a
 * vector, the XML attributes every kind carries (type, slice, plane) and text forms of 4D points.
 * It also tests a point against the current plane by a round trip through slice coordinates, and
 * measures the distance from a point to a segment for hit tests.
 */
#include "LxAnnotation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include <tinyxml.h>

#include "LxCoordinateConverter.h"
#include "LxLog.h"
#include "LxNumbers.h"
#include "LxTools.h"
#include "LxXmlText.h"

namespace
{
constexpr double kTiny = 1e-5;
// How far a point may move on its way to the slice and back and still count as on the plane.
constexpr double kPlaneTolerance = 0.001;

/// The shortest text that reads back as the same double, so that a point keeps its slice.
wxString RoundTripText(double value)
{
    // 32 chars hold any shortest double text; if to_chars fails, the text is empty.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return wxString::FromAscii(buffer.data(), error == std::errc() ? std::size_t(end - buffer.data()) : 0);
}

double Distance(const LxTuple2D<double>& a, const LxTuple2D<double>& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

bool LxAnnotation::Initialize()
{
    // Calling this builds the static font up front.
    return !GetMeasureFont().face.empty();
}

const LxPen& LxAnnotation::GetMeasurePen()
{
    static const LxPen pen(LxPenStyle::Solid, 2, LxColor(255, 0, 0));
    return pen;
}

LxColor LxAnnotation::GetMeasureTextColor()
{
    return LxColor(255, 0, 0);
}

const LxFont& LxAnnotation::GetMeasureFont()
{
    // Made on first use, after the toolkit has started, never while the library loads.
    static const LxFont font = [] {
        LxFont f;
        f.face = L"Arial";
        f.height = -14;
        f.weight = 100;
        return f;
    }();
    return font;
}

double LxAnnotation::GetVectorAngle(double x, double y)
{
    const double pi = std::numbers::pi;
    // The result lies in [0, 2π), with components under 1e-5 counted as zero. E.g. (0,0) gives 0,
    // (1,−1) gives 7π/4, (−1,−1) gives 5π/4, and a tiny x with y not above 1e-5 gives 3π/2.
    if (std::fabs(x) < kTiny && std::fabs(y) < kTiny)
        return 0.0;
    if (std::fabs(x) < kTiny)
        return y > kTiny ? pi / 2.0 : 3.0 * pi / 2.0;
    if (x > kTiny)
    {
        const double a = std::atan(y / x);
        return y < 0.0 ? a + 2.0 * pi : a;
    }
    return std::atan(y / x) + pi;
}

std::unique_ptr<TiXmlElement> LxAnnotation::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Annotation");
    element->SetAttribute("type", LxNumberToText(static_cast<int>(m_type)).c_str());
    element->SetAttribute("slice", LxXmlUtf8(m_slice).c_str());
    element->SetAttribute("slice_type", LxNumberToText(static_cast<int>(m_orientation)).c_str());
    return element;
}

bool LxAnnotation::FromXML(const TiXmlElement* element)
{
    if (element == nullptr)
        return false;
    const char* slice = element->Attribute("slice");
    if (slice == nullptr)
        return false;
    // orientation starts at XY. A value outside the three planes rejects the element and leaves
    // the slice and plane as they were.
    int orientation = XY;
    LxXmlIntAttribute(*element, "slice_type", orientation);
    if (orientation != XY && orientation != XZ && orientation != YZ)
    {
        LxLog::Instance()->ReportWarning(L"Annotation on slice \"%s\" skipped: slice_type %d is no plane",
                                         LxXmlText(slice).wc_str(), orientation);
        return false;
    }
    m_slice = LxXmlText(slice);
    m_orientation = static_cast<EOrientation>(orientation);
    return true;
}

bool LxAnnotation::IsPointOnPlane(const LxTuple4D<double>& world, const LxCoordinateConverter& conv) const
{
    LxTuple2D<double> slice;
    LxTuple4D<double> back;
    // The round trip projects the point onto the plane, and a point that moves more than 0.001 in
    // x, y or z is off it; t is not compared.
    if (!conv.WorldToSlice(world, slice) || !conv.SliceToWorld(slice, back))
        return false;
    return std::fabs(back.x - world.x) <= kPlaneTolerance && std::fabs(back.y - world.y) <= kPlaneTolerance &&
           std::fabs(back.z - world.z) <= kPlaneTolerance;
}

wxString AnnPointToString(const LxTuple4D<double>& point)
{
    return RoundTripText(point.x) + L"," + RoundTripText(point.y) + L"," + RoundTripText(point.z) + L"," +
           RoundTripText(point.t);
}

bool AnnPointFromString(const wxString& text, LxTuple4D<double>& point)
{
    // Runs of separators count as one, so "1, 2;3|4" gives four values. Exactly four are needed,
    // though extra values still fill the first four before the call fails.
    static const wxString separators = L" ,;|";
    int count = 0;
    size_t begin = 0;
    while (begin < text.length())
    {
        if (separators.Find(text[begin]) != wxNOT_FOUND)
        {
            ++begin;
            continue;
        }
        size_t end = begin;
        while (end < text.length() && separators.Find(text[end]) == wxNOT_FOUND)
            ++end;
        if (count < 4)
            point[count] = LxTools::FromString(text.Mid(begin, end - begin), 0.0);
        ++count;
        begin = end;
    }
    return count == 4;
}

double DistanceToSegment(const LxTuple2D<double>& a, const LxTuple2D<double>& p, const LxTuple2D<double>& b)
{
    const double length = Distance(a, b);
    if (length < kTiny)
        return Distance(p, b);
    // u is the foot's position measured from b toward a. E.g. a (0,0), b (10,0), p (5,3) give u
    // 0.5, foot (5,0) and distance 3. p (12,3) gives foot (12,0), outside the segment, so the
    // nearer end b gives √13 ≈ 3.6.
    const double u = ((a.x - b.x) * (p.x - b.x) + (a.y - b.y) * (p.y - b.y)) / (length * length);
    const LxTuple2D<double> foot(b.x + u * (a.x - b.x), b.y + u * (a.y - b.y));
    const auto between = [](double v, double end1, double end2) {
        // A coordinate counts as between when both ends share it, so horizontal and vertical
        // segments pass on that axis.
        return std::fabs(end1 - end2) < kTiny || (v > std::min(end1, end2) && v < std::max(end1, end2));
    };
    if (between(foot.x, a.x, b.x) && between(foot.y, a.y, b.y))
        return Distance(p, foot);
    return std::min(Distance(p, a), Distance(p, b));
}
