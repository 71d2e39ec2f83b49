#include "LxCrossHairTracker.h"

#include <array>
#include <cmath>

namespace
{
/// The two slice points that give a line: far beyond any image on either side.
constexpr double kFar = 100000.0;
constexpr double kEpsilon = 1e-6;
/// Half the width of the strip repainted around a moved line.
constexpr int kStripHalf = 2;

/// Whole pixels toward zero; a value a rounding error short of a whole number counts as that number.
int Trunc(double v)
{
    return static_cast<int>(std::trunc(v + std::copysign(1e-7, v)));
}
} // namespace

int LxCrossHairTracker::HitTest(const LxPoint& point) const
{
    if (m_converter == nullptr)
        return 0;
    LxTuple2D<double> wnd;
    m_converter->SliceToWnd(m_position, wnd);
    // Measured from the drawn lines, which lie on whole pixels.
    int hit = 0;
    if (std::abs(point.x - Trunc(wnd.x)) < kHitTolerance)
        hit |= kHitVertical;
    if (std::abs(point.y - Trunc(wnd.y)) < kHitTolerance)
        hit |= kHitHorizontal;
    return hit;
}

void LxCrossHairTracker::Draw(LxMemDC* dc) const
{
    if (dc == nullptr || m_view == nullptr || m_converter == nullptr)
        return;
    const LxPen formerPen = dc->SelectPen(kPen);
    const LxBkMode formerMode = dc->SetBkMode(LxBkMode::Transparent);
    for (const int which : {kHitVertical, kHitHorizontal})
    {
        LxPoint a;
        LxPoint b;
        if (GetLinePoints(which, a, b))
        {
            dc->MoveTo(a.x, a.y);
            dc->LineTo(b.x, b.y);
        }
    }
    dc->SetBkMode(formerMode);
    dc->SelectPen(formerPen);
}

bool LxCrossHairTracker::GetLinePoints(int which, LxPoint& a, LxPoint& b) const
{
    if (m_view == nullptr || m_converter == nullptr)
        return false;
    const bool vertical = which == kHitVertical;
    LxTuple2D<double> first;
    LxTuple2D<double> second;
    m_converter->SliceToWnd(vertical ? LxTuple2D<double>(m_position.x, -kFar) : LxTuple2D<double>(-kFar, m_position.y),
                            first);
    m_converter->SliceToWnd(vertical ? LxTuple2D<double>(m_position.x, kFar) : LxTuple2D<double>(kFar, m_position.y),
                            second);
    // The line a·x + b·y + c = 0 in window coordinates.
    const double la = second.y - first.y;
    const double lb = first.x - second.x;
    const double lc = first.y * second.x - second.y * first.x;
    const LxRect client = m_view->GetTrackerClientRect();
    const int right = client.right;
    const int bottom = client.bottom;
    // An upright or level line passes through the crossing point, whose window
    // place carries no error of the far points.
    LxTuple2D<double> crossing;
    m_converter->SliceToWnd(m_position, crossing);
    if (std::abs(lb) <= kEpsilon)
    {
        a = LxPoint(Trunc(crossing.x), 0);
        b = LxPoint(Trunc(crossing.x), bottom);
        return true;
    }
    if (std::abs(la) < kEpsilon)
    {
        a = LxPoint(0, Trunc(crossing.y));
        b = LxPoint(right, Trunc(crossing.y));
        return true;
    }
    // A turned view: the crossings with the four edges, left, right, top, bottom.
    const std::array<std::pair<double, double>, 4> crossings{{
        {0.0, -lc / lb},
        {double(right), -(la * right + lc) / lb},
        {-lc / la, 0.0},
        {-(lb * bottom + lc) / la, double(bottom)},
    }};
    int kept = 0;
    for (std::size_t edge = 0; edge < crossings.size() && kept < 2; ++edge)
    {
        const auto [x, y] = crossings[edge];
        const bool inside = edge < 2 ? (y >= 0.0 && y < bottom + 1) : (x >= 0.0 && x < right + 1);
        if (!inside)
            continue;
        (kept == 0 ? a : b) = LxPoint(Trunc(x), Trunc(y));
        ++kept;
    }
    return kept == 2;
}

LxRect LxCrossHairTracker::Strip(const LxTuple2D<double>& wnd, int which) const
{
    const LxRect client = m_view->GetTrackerClientRect();
    if (which == kHitVertical)
        return LxRect(Trunc(wnd.x) - kStripHalf, client.top, Trunc(wnd.x) + kStripHalf + 1, client.bottom);
    return LxRect(client.left, Trunc(wnd.y) - kStripHalf, client.right, Trunc(wnd.y) + kStripHalf + 1);
}

void LxCrossHairTracker::MoveLine(const LxTuple2D<double>& point, int which)
{
    if (!m_armed || m_view == nullptr || m_converter == nullptr)
        return;
    // The slice axis that runs along the drag on screen: in a view turned by a
    // quarter, a sideways drag changes slice y.
    LxTuple2D<double> origin;
    LxTuple2D<double> step;
    m_converter->WndToSlice(LxTuple2D<double>(0, 0), origin);
    m_converter->WndToSlice(which == kHitVertical ? LxTuple2D<double>(100, 0) : LxTuple2D<double>(0, 100), step);
    const bool alongX = std::abs(step.y - origin.y) < std::abs(step.x - origin.x);
    LxTuple2D<double> slice;
    m_converter->WndToSlice(point, slice);

    LxTuple2D<double> wnd;
    m_converter->SliceToWnd(m_position, wnd);
    m_view->InvalidateTrackerRect(Strip(wnd, which));
    if (alongX)
        m_position.x = slice.x;
    else
        m_position.y = slice.y;
    m_converter->SliceToWnd(m_position, wnd);
    m_view->InvalidateTrackerRect(Strip(wnd, which));
    m_view->UpdateTrackerWindow();
}
