#pragma once
#include <vector>

#include <wx/string.h>

#include "LxGeometry.h"

class LxHistogram;

/// The arithmetic of the histogram control: where the ramp, the plot and the
/// markers lie, the ramp's scale, and what a marker drag may do. Plain
/// functions over numbers; any thread.

/// The display window as two bounds in data values.
struct LxHistogramWindow
{
    double lower = 0.0;
    double upper = 0.0;

    bool operator==(const LxHistogramWindow&) const = default;
};

/// centre ∓ width / 2, each bound kept inside [minimum, maximum]: a window
/// beside the range gives two equal bounds at its nearer end.
LxHistogramWindow LxHistogramWindowOf(double width, double centre, double minimum, double maximum);

/// The value range of the statistics across the plot's columns.
struct LxHistogramAxis
{
    double minimum = 0.0;
    double maximum = 0.0;
    int left = 0;
    int width = 0;
};

/// floor(width / (maximum − minimum) · (value − minimum)) + left; −1 when the
/// range is empty (minimum not below maximum) or the value not a number; a
/// value far outside the range gives an x far off the plot, never overflowing.
int LxHistogramValToPix(const LxHistogramAxis& axis, double value);
/// minimum + (x − left) · (maximum − minimum) / width (0 for a width of 0 or
/// less), clamped to [minimum, maximum].
double LxHistogramPixToVal(const LxHistogramAxis& axis, int x);

/// Which bound a drag moves.
enum class LxHistogramDrag
{
    Lower,
    Upper,
};

/// Moves the dragged bound to `value` unless that brings it within
/// (maximum − minimum) / 250 of the other bound, or within 1 (the narrowest
/// window the views take), or past it; true when it moved.
bool LxHistogramDragTo(LxHistogramDrag bound, double value, double minimum, double maximum,
                       LxHistogramWindow& window);

/// The marker that a press at `x` grabs, given the markers' x (−1 for none)
/// and the grab tolerance. Near both, the one on the pressed side; on two
/// markers at one x, the one that can move: the upper when the lower bound
/// lies at the range's minimum, else the lower.
enum class LxHistogramGrab
{
    None,
    Lower,
    Upper,
};
LxHistogramGrab LxHistogramGrabAt(int x, int lowerX, int upperX, int tolerance, bool lowerAtMinimum);

/// Where the control draws: the grey ramp, the plot rectangle, and the plot
/// geometry that the markers and the mouse use (left, top, width, height).
struct LxHistogramLayout
{
    LxRect ramp;
    LxRect plot;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

/// The layout in `client` for text whose "0" is `digitWidth` wide and
/// `textHeight` high, with `margin` pixels around the parts and a ramp
/// `rampHeight` high: the ramp above the labels at the bottom, the plot
/// above the ramp, both inset from the sides by 2 · digitWidth + 4 · margin.
LxHistogramLayout LxHistogramLayoutOf(const LxRect& client, int digitWidth, int textHeight, int margin,
                                      int rampHeight);

/// Intervals of the ramp's scale: rampWidth / (2 · labelWidth), where 5 to 9
/// become 4 and more than 11 become 11; 0 (no scale) for none or a label
/// width of 0 or less.
int LxHistogramTickCount(int rampWidth, int labelWidth);

/// One point of the ramp's scale: its x, its value and its label.
struct LxHistogramTick
{
    int x = 0;
    double value = 0.0;
    wxString label;
};

/// The `count` + 1 points of a scale of `count` intervals over [minimum,
/// maximum] on a ramp from `rampLeft`, `rampWidth` wide: point i at rampLeft +
/// i · (rampWidth / count) with the value minimum + i · step (exactly the
/// maximum for the last) and the label "%g" of its floor. None when count is
/// 0 or less or the step is 0.001 or less.
std::vector<LxHistogramTick> LxHistogramTicks(int rampLeft, int rampWidth, int count, double minimum,
                                              double maximum);

/// The lower edges of `columns` plot columns spanning the histogram's levels
/// from its first: first + i · (last − first) / columns. Empty for a
/// histogram without levels or no columns.
std::vector<double> LxHistogramColumnEdges(const LxHistogram& histogram, int columns);

/// The bar height of each bin of `plotted` in a plot `plotHeight` high: the
/// count scaled so that the largest count fills the plot, rounded up. Empty
/// when every count is 0.
std::vector<int> LxHistogramBarHeights(const LxHistogram& plotted, int plotHeight);
