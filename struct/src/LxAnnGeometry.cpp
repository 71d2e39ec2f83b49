/*
 * Computes, in window pixels, where annotations put their pieces: handle squares, number labels,
 * the line and turned label of a distance, the arc of an angle with its label corner, and the
 * corners of an arrow head. All angles come from LxAnnotation::GetVectorAngle, which returns
 * values in [0, 2π) with y pointing down, and results are truncated toward zero to ints.
 */
#include "LxAnnGeometry.h"

#include <cmath>
#include <numbers>

#include "LxAnnotation.h"
#include "LxNumbers.h"

namespace
{
// Windows' resolution, which the drawing surface keeps for every surface.

int Trunc(double value)
{
    return static_cast<int>(std::trunc(value));
}

double ToDegrees(double radians)
{
    return radians * 360.0 / (2.0 * std::numbers::pi);
}
} // namespace

LxRect LxAnnHandleBox(const LxPoint& p, int h)
{
    return LxRect(p.x - h, p.y - h, p.x + h, p.y + h);
}

wxString LxAnnDistanceLabel(double length)
{
    return wxString::FromAscii(LxNumberToText(length, std::chars_format::fixed, 1).c_str()) + L" mm";
}

wxString LxAnnAngleLabel(int degrees)
{
    return wxString::FromAscii(LxNumberToText(degrees).c_str()) + L"\u00B0";
}

LxAnnDistanceLayout LxAnnLayoutDistance(const LxPoint& p1, const LxPoint& p2, const LxSize& label, int g)
{
    const LxPoint d = p2 - p1;
    const double theta = LxAnnotation::GetVectorAngle(d.x, d.y);
    const double degrees = ToDegrees(theta);
    const double len = std::hypot(double(d.x), double(d.y));
    // Share of the line that the label needs, with 6 pixels added; below 0.75 the line is cut
    // around the label, otherwise it is drawn whole with the label beside it. E.g. p1 (0,0), p2
    // (100,0) and a 40×14 label give ratio 0.46 and k 0.27, so the pieces end at (27,0) and start
    // at (73,0).
    const double ratio = len > 1e-5 ? (label.cx + 6) / len : 0.0;

    LxAnnDistanceLayout layout;
    layout.split = ratio < 0.75;
    const double k = (1.0 - ratio) / 2.0;
    const LxPoint piece(Trunc(k * d.x), Trunc(k * d.y));
    layout.firstEnd = layout.split ? p1 + piece : p2;
    layout.secondStart = layout.split ? p2 - piece : p2;

    // The label reads along the line from left to right, never upside down.
    const bool rightward = (degrees >= 0.0 && degrees <= 90.0) || (degrees >= 270.0 && degrees <= 360.0);
    const int halfHeight = label.cy / 2;
    double turn = 0.0;
    double along = 0.0;
    double across = 0.0;
    // Continuing the example with g 5: along is (100−40−5)/2 = 27.5 and across is −7, so the
    // label's corner lands at (27,−7), centred in the gap. An unsplit line puts the label g plus
    // its height above the line. A leftward line measures from the far side and turns by 180°
    // less, so the text still runs left to right.
    if (rightward)
    {
        turn = -degrees;
        along = (len - label.cx - g) / 2.0;
        across = layout.split ? -halfHeight : -(g + label.cy);
    }
    else
    {
        turn = 180.0 - degrees;
        along = (label.cx + len + g) / 2.0;
        across = layout.split ? halfHeight : g + label.cy;
    }
    layout.label = LxPoint(p1.x + Trunc(along * std::cos(theta) - across * std::sin(theta)),
                           p1.y + Trunc(along * std::sin(theta) + across * std::cos(theta)));
    layout.rotation = Trunc(turn);
    return layout;
}

LxAnnAngleLayout LxAnnLayoutAngle(const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3, int r)
{
    const double a1 = LxAnnotation::GetVectorAngle(p1.x - vertex.x, p1.y - vertex.y);
    const double a3 = LxAnnotation::GetVectorAngle(p3.x - vertex.x, p3.y - vertex.y);
    const double m = std::fabs(a3 - a1);
    const double pi = std::numbers::pi;

    LxAnnAngleLayout layout;
    layout.box = LxRect(vertex.x - r, vertex.y + r, vertex.x + r, vertex.y - r);
    // Angles grow clockwise on the screen (y down); the arc runs counter-clockwise.
    const bool fromThird = (a1 < a3 && m < pi) || (a1 >= a3 && m > pi);
    layout.arcStart = fromThird ? p3 : p1;
    layout.arcEnd = fromThird ? p1 : p3;
    // With a1 10° and a3 350°, m is 340°, the value shown is 20°, and the arc goes from p1 to p3.
    layout.degrees = Trunc(ToDegrees(m > pi ? 2.0 * pi - m : m));
    return layout;
}

LxPoint LxAnnAngleLabelCorner(const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3, const LxSize& label, int v)
{
    const int mx = ((p1.x - vertex.x) + (p3.x - vertex.x)) / 2;
    const int my = ((p1.y - vertex.y) + (p3.y - vertex.y)) / 2;
    // mx and my average the legs' offsets (integer division), and the label goes to the opposite
    // side; e.g. legs leaning left and down put it right of and above the vertex.
    return LxPoint(mx < 0 ? vertex.x + v : vertex.x - label.cx - v, my > 0 ? vertex.y - label.cy - v : vertex.y + v);
}

std::array<LxPoint, 3> LxAnnArrowHead(const LxPoint& tip, const LxPoint& tail, int h)
{
    const double theta = LxAnnotation::GetVectorAngle(tail.x - tip.x, tail.y - tip.y);
    const double quarter = std::numbers::pi / 4.0;
    const double a = theta - quarter - 0.3;
    const double b = theta - quarter + 0.3;
    const double m = 3.0 * h;
    const auto corner = [&](double angle) {
        // (m cos a − m sin a, m cos a + m sin a) is m√2 along a + π/4. So the two corners lie 0.3
        // rad either side of the tip-to-tail direction, 3h√2 from the tip.
        return LxPoint(tip.x + Trunc(m * std::cos(angle) - m * std::sin(angle)),
                       tip.y + Trunc(m * std::cos(angle) + m * std::sin(angle)));
    };
    return {tip, corner(a), corner(b)};
}
