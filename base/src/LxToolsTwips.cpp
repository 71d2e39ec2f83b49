// Kept apart from LxTools.cpp: only this file reaches a device context.
#include "LxTools.h"

#include <cmath>

#include "LxDeviceMetrics.h"
#include "LxMemDC.h"

namespace
{
// MulDiv: a × b / c with a 64-bit product, rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const long long num = (long long)a * b;
    return int(std::llround(double(num) / double(c)));
}

// pixels × 1440 / d, truncated; 0 without a resolution.
int PixelsToTwipsAt(int d, int pixels)
{
    return d == 0 ? 0 : int((long long)pixels * 1440 / d);
}

int SurfacePixelsPerInch(const LxMemDC* dc, int axis)
{
    if (dc == nullptr)
        return 0;
    const LxSize ppi = dc->GetPPI();
    return axis == 1 ? ppi.cy : ppi.cx;
}
} // namespace

int LxTools::PixelsToTwips(const wxDC* dc, int pixels, int axis)
{
    return PixelsToTwipsAt(LxGetLogPixelsPerInch(dc, axis), pixels);
}

int LxTools::TwipsToPixels(const wxDC* dc, int twips, int axis)
{
    return MulDiv(twips, LxGetLogPixelsPerInch(dc, axis), 1440);
}

int LxTools::PixelsToTwips(const LxMemDC* dc, int pixels, int axis)
{
    return PixelsToTwipsAt(SurfacePixelsPerInch(dc, axis), pixels);
}

int LxTools::TwipsToPixels(const LxMemDC* dc, int twips, int axis)
{
    return MulDiv(twips, SurfacePixelsPerInch(dc, axis), 1440);
}
