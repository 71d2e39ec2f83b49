/*
 * Pure helpers for the histogram view, with no shared state. They cover clamping a window to the
 * data range, mapping between values and pixels, moving a dragged bound, and deciding which marker
 * a click grabs. They also lay out the plot and ramp, choose tick marks, and scale the histogram's
 * columns and bars.
 */
#include "LxHistogramMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "LxFormat.h"
#include "LxHistogram.h"

namespace
{
/// A dragged bound keeps this share of the range away from the other one.
constexpr double kDragGapShare = 1.0 / 250.0;
constexpr double kSmallestTickStep = 0.001;
/// The narrowest window the views take.
constexpr double kNarrowestWindow = 1.0;
constexpr double kFarOffPixels = 1 << 28;
} // namespace

LxHistogramWindow LxHistogramWindowOf(double width, double centre, double minimum, double maximum)
{
    // For example, width 100 and centre 50 give [0, 100]; with a range of [10, 80] this becomes
    // [10, 80]. Centre 200 and width 20 put both bounds at 80.
    LxHistogramWindow window{centre - width / 2.0, centre + width / 2.0};
    // Both bounds inside the range: a window beside it puts both markers at its nearer end, never crossed.
    if (minimum <= maximum)
    {
        window.lower = std::clamp(window.lower, minimum, maximum);
        window.upper = std::clamp(window.upper, minimum, maximum);
    }
    return window;
}

int LxHistogramValToPix(const LxHistogramAxis& axis, double value)
{
    // An empty or inverted axis, or a NaN value, maps to -1, which LxHistogramGrabAt treats as no
    // marker.
    if (!(axis.minimum < axis.maximum) || std::isnan(value))
        return -1;
    // Far outside the range the offset does not fit an int; any x that far off is as good.
    const double offset = std::floor(axis.width / (axis.maximum - axis.minimum) * (value - axis.minimum));
    return static_cast<int>(std::clamp(offset, -kFarOffPixels, kFarOffPixels)) + axis.left;
}

double LxHistogramPixToVal(const LxHistogramAxis& axis, int x)
{
    // Zero width gives 0, which the clamp then raises to at least the minimum.
    const double value =
        axis.width > 0 ? axis.minimum + (x - axis.left) * (axis.maximum - axis.minimum) / axis.width : 0.0;
    return std::max(axis.minimum, std::min(value, axis.maximum));
}

bool LxHistogramDragTo(LxHistogramDrag bound, double value, double minimum, double maximum,
                       LxHistogramWindow& window)
{
    // For example, a range of 0–1000 gives a gap of 4. Moving the lower bound to 97 with the upper
    // at 100 is refused, since 97 + 4 is not below 100.
    const double gap = (maximum - minimum) * kDragGapShare;
    if (bound == LxHistogramDrag::Lower && value + gap < window.upper && window.upper - value >= kNarrowestWindow)
    {
        window.lower = value;
        return true;
    }
    if (bound == LxHistogramDrag::Upper && value - gap > window.lower && value - window.lower >= kNarrowestWindow)
    {
        window.upper = value;
        return true;
    }
    // A refused move leaves the window as it was.
    return false;
}

LxHistogramGrab LxHistogramGrabAt(int x, int lowerX, int upperX, int tolerance, bool lowerAtMinimum)
{
    // A negative marker x stands for no marker. Closeness is strict, so a distance equal to the
    // tolerance misses.
    const bool nearLower = lowerX >= 0 && std::abs(x - lowerX) < tolerance;
    const bool nearUpper = upperX >= 0 && std::abs(x - upperX) < tolerance;
    if (nearLower && nearUpper)
    {
        // When both markers are near, a click beyond one side grabs the marker on that side.
        if (x > upperX)
            return LxHistogramGrab::Upper;
        if (x < lowerX)
            return LxHistogramGrab::Lower;
        // Coinciding markers: a lower marker at the minimum cannot go lower, so the upper one is
        // grabbed to pull them apart.
        if (lowerX == upperX)
            return lowerAtMinimum ? LxHistogramGrab::Upper : LxHistogramGrab::Lower;
        // Between the markers, the nearer one wins; a tie goes to the lower.
        return std::abs(x - lowerX) <= std::abs(x - upperX) ? LxHistogramGrab::Lower : LxHistogramGrab::Upper;
    }
    if (nearLower)
        return LxHistogramGrab::Lower;
    return nearUpper ? LxHistogramGrab::Upper : LxHistogramGrab::None;
}

LxHistogramLayout LxHistogramLayoutOf(const LxRect& client, int digitWidth, int textHeight, int margin,
                                      int rampHeight)
{
    // For example, digit width 8 and margin 4 give an inset of 16 + 16 = 32 pixels on each side.
    const int inset = 2 * digitWidth + 4 * margin;
    LxHistogramLayout layout;
    const int rampBottom = client.bottom - textHeight - 2 * margin;
    layout.ramp = LxRect(client.left + inset, rampBottom - rampHeight, client.right - inset, rampBottom);
    layout.plot = LxRect(client.left + inset, margin, client.right - inset, layout.ramp.top - margin);
    // min and abs keep left, top, width and height usable, at least 1 pixel, when a narrow client
    // inverts the rects.
    layout.left = std::min(layout.plot.left, layout.plot.right);
    layout.top = std::min(margin, layout.plot.bottom);
    layout.width = std::abs(layout.plot.right - layout.plot.left) + 1;
    layout.height = std::abs(layout.plot.bottom - margin) + 1;
    return layout;
}

int LxHistogramTickCount(int rampWidth, int labelWidth)
{
    if (labelWidth <= 0)
        return 0;
    // Each label gets twice its width. For example, a 600-pixel ramp with 40-pixel labels gives 7,
    // which becomes 4. At most 11 ticks are used.
    const int count = rampWidth / (2 * labelWidth);
    if (count <= 0)
        return 0;
    if (count >= 5 && count <= 9)
        return 4;
    return std::min(count, 11);
}

std::vector<LxHistogramTick> LxHistogramTicks(int rampLeft, int rampWidth, int count, double minimum,
                                              double maximum)
{
    std::vector<LxHistogramTick> ticks;
    if (count <= 0)
        return ticks;
    const double step = (maximum - minimum) / count;
    // A tiny step, an inverted range or NaN gives no ticks.
    if (!(step > kSmallestTickStep))
        return ticks;
    // Integer spacing can leave the last tick short of the ramp's right end. Its value is exactly
    // the maximum, not minimum + count × step.
    const int spacing = rampWidth / count;
    for (int i = 0; i <= count; ++i)
    {
        const double value = i == count ? maximum : minimum + i * step;
        ticks.push_back({rampLeft + i * spacing, value, LxFormat(L"%g", std::floor(value))});
    }
    return ticks;
}

std::vector<double> LxHistogramColumnEdges(const LxHistogram& histogram, int columns)
{
    std::vector<double> edges;
    const int levels = histogram.GetLevelCount();
    if (levels == 0 || columns <= 0)
        return edges;
    const double first = histogram.GetLevel(0);
    // Only the left edges are returned, so the last level is not one of them. For example, levels
    // 0–255 in 4 columns give 0, 63.75, 127.5 and 191.25.
    const double step = (histogram.GetLevel(levels - 1) - first) / columns;
    edges.reserve(std::size_t(columns));
    for (int i = 0; i < columns; ++i)
        edges.push_back(first + i * step);
    return edges;
}

std::vector<int> LxHistogramBarHeights(const LxHistogram& plotted, int plotHeight)
{
    std::uint64_t largest = 0;
    for (int i = 0; i < plotted.GetLevelCount(); ++i)
        largest = std::max(largest, plotted.GetValue(i));
    std::vector<int> heights;
    // All-zero counts give no heights.
    if (largest == 0)
        return heights;
    // In floating point: a peak above the plot height gives a scale below 1.
    const double scale = static_cast<double>(plotHeight) / static_cast<double>(largest);
    heights.reserve(std::size_t(plotted.GetLevelCount()));
    for (int i = 0; i < plotted.GetLevelCount(); ++i)
        heights.push_back(static_cast<int>(std::ceil(static_cast<double>(plotted.GetValue(i)) * scale)));
    return heights;
}
