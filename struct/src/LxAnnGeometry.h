#pragma once
#include <array>

#include <wx/string.h>

#include "LxGeometry.h"


/// Where the annotation kinds put their lines, labels, arcs and handles, in
/// window pixels: plain functions, so the drawing layer only draws.

/// Handle circles are drawn in a square of this half side.
constexpr int LX_ANN_HANDLE_TWIPS = 75;
/// Distance between a distance line and a label beside it.
constexpr int LX_ANN_LABEL_GAP_TWIPS = 50;
/// Radius of the arc of an angle.
constexpr int LX_ANN_ARC_TWIPS = 300;

/// The square of half side h around p, in which a handle circle is drawn.
LxRect LxAnnHandleBox(const LxPoint& p, int h);

/// "%.1f mm" with '.' as the decimal point.
wxString LxAnnDistanceLabel(double length);
/// Whole degrees with the degree sign.
wxString LxAnnAngleLabel(int degrees);

/// The line of a distance and its label.
struct LxAnnDistanceLayout
{
    /// The line leaves a gap for the label: two pieces p1–firstEnd and secondStart–p2.
    bool split = false;
    LxPoint firstEnd;
    LxPoint secondStart;
    /// Top-left corner of the label before it is turned.
    LxPoint label;
    /// The label's turn in whole degrees, counter-clockwise.
    int rotation = 0;
};
/// `label` is the label's unturned extent, g the distance kept from the line.
LxAnnDistanceLayout LxAnnLayoutDistance(const LxPoint& p1, const LxPoint& p2, const LxSize& label, int g);

/// The arc and the value of an angle.
struct LxAnnAngleLayout
{
    /// Bounding box of the arc's circle, given upside down as the arc call takes it.
    LxRect box;
    /// The arc runs counter-clockwise from start to end over the smaller angle.
    LxPoint arcStart;
    LxPoint arcEnd;
    /// The smaller angle between the legs, truncated to whole degrees.
    int degrees = 0;
};
LxAnnAngleLayout LxAnnLayoutAngle(const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3, int r);
/// Top-left corner of the angle's label: on the side of the vertex away from the legs, v pixels off.
LxPoint LxAnnAngleLabelCorner(const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3, const LxSize& label, int v);

/// The three corners of an arrow head of size 3h at the tip, pointing away from the tail.
std::array<LxPoint, 3> LxAnnArrowHead(const LxPoint& tip, const LxPoint& tail, int h);
