// Kept apart from LxTools.cpp: only this file reaches a device context.
#include "LxTools.h"

#include <cmath>

#include "LxDeviceMetrics.h"
#include "LxMemDC.h"

namespace
{
// pixels × 1440 / d, truncated; 0 without a resolution.
int PixelsToTwipsAt(int d, int pixels)
{
    // 1440 twips per inch; for example, 10 pixels at 96 dpi gives 14400 / 96 = 150.
    return d == 0 ? 0 : int((long long)pixels * 1440 / d);
}

int SurfacePixelsPerInch(const LxMemDC* dc, int axis)
{
    if (dc == nullptr)
        return 0;
    const LxSize ppi = dc->GetPPI();
    // axis 1 picks the vertical resolution; any other value picks the horizontal one.
    return axis == 1 ? ppi.cy : ppi.cx;
}
} // namespace

int LxTools::PixelsToTwips(const wxDC* dc, int pixels, int axis)
{
    return PixelsToTwipsAt(LxGetLogPixelsPerInch(dc, axis), pixels);
}

int LxTools::TwipsToPixels(const wxDC* dc, int twips, int axis)
{
    // Rounded through MulDiv, whereas PixelsToTwips truncates; 1440 twips at 96 dpi gives 96, and
    // a zero resolution gives 0.
    return LxTools::MulDiv(twips, LxGetLogPixelsPerInch(dc, axis), 1440);
}

int LxTools::PixelsToTwips(const LxMemDC* dc, int pixels, int axis)
{
    return PixelsToTwipsAt(SurfacePixelsPerInch(dc, axis), pixels);
}

int LxTools::TwipsToPixels(const LxMemDC* dc, int twips, int axis)
{
    return LxTools::MulDiv(twips, SurfacePixelsPerInch(dc, axis), 1440);
}
