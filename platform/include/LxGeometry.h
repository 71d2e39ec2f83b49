#pragma once
#include <algorithm>

/// A point in pixels.
struct LxPoint
{
    int x = 0;
    int y = 0;

    constexpr LxPoint() = default;
    constexpr LxPoint(int px, int py) : x(px), y(py) {}
    constexpr bool operator==(const LxPoint&) const = default;
    constexpr LxPoint operator+(const LxPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr LxPoint operator-(const LxPoint& o) const { return {x - o.x, y - o.y}; }
    void Offset(int dx, int dy) { x += dx; y += dy; }
};

/// An extent in pixels.
struct LxSize
{
    int cx = 0;
    int cy = 0;

    constexpr LxSize() = default;
    constexpr LxSize(int w, int h) : cx(w), cy(h) {}
    constexpr bool operator==(const LxSize&) const = default;
};

/// A rectangle with the Windows rules: right and bottom lie one past the last
/// pixel, so the width is right − left and a point on the right edge is outside.
struct LxRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr LxRect() = default;
    constexpr LxRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr LxRect(const LxPoint& topLeft, const LxSize& size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}
    constexpr bool operator==(const LxRect&) const = default;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr LxSize Size() const { return {Width(), Height()}; }
    constexpr LxPoint TopLeft() const { return {left, top}; }
    constexpr LxPoint BottomRight() const { return {right, bottom}; }
    constexpr LxPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    /// True when the rectangle covers no pixel (width or height not positive).
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(const LxPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    /// The common part of a and b; empty (all zero) when they do not meet. Answers whether they meet.
    bool IntersectRect(const LxRect& a, const LxRect& b)
    {
        *this = LxRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom));
        if (IsRectEmpty())
        {
            SetRectEmpty();
            return false;
        }
        return true;
    }
    /// The smallest rectangle holding a and b; an empty one does not count.
    bool UnionRect(const LxRect& a, const LxRect& b)
    {
        if (a.IsRectEmpty())
            *this = b;
        else if (b.IsRectEmpty())
            *this = a;
        else
            *this = LxRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                           std::max(a.bottom, b.bottom));
        if (IsRectEmpty())
        {
            SetRectEmpty();
            return false;
        }
        return true;
    }
};
