#pragma once
#include <algorithm>

#include "LxMemDC.h"

/// Colours as a drawing shows them, with room for smoothing.
inline bool LxIsDark(LxColor c)
{
    return c.r < 100 && c.g < 100 && c.b < 100;
}
inline bool LxIsRed(LxColor c)
{
    return c.r > 200 && c.g < 60 && c.b < 60;
}
inline bool LxIsBlue(LxColor c)
{
    return c.b > 200 && c.r < 60 && c.g < 60;
}

/// The smallest rectangle around the pixels of `area` that `picks` (LxColor
/// → bool) chooses; empty when it chooses none. For programs that link the
/// platform's drawing surface.
template <class Picks>
LxRect LxPixelBox(const LxMemDC& dc, const LxRect& area, Picks picks)
{
    LxRect box;
    bool any = false;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (picks(dc.GetPixel(x, y)))
            {
                box = any ? LxRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                                   std::max(box.bottom, y + 1))
                          : LxRect(x, y, x + 1, y + 1);
                any = true;
            }
    return box;
}

/// The pixels of `area` that `picks` chooses.
template <class Picks>
int LxPixelCount(const LxMemDC& dc, const LxRect& area, Picks picks)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += picks(dc.GetPixel(x, y)) ? 1 : 0;
    return count;
}

/// The whole surface as a rectangle.
inline LxRect LxSurfaceRect(const LxMemDC& dc)
{
    return LxRect(0, 0, dc.GetWidth(), dc.GetHeight());
}
