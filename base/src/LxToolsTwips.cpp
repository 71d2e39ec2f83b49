// Kept apart from LxTools.cpp: only this file reaches a device context.
#include "LxTools.h"

#include <cmath>

#include "LxDeviceMetrics.h"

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
} // namespace

int LxTools::PixelsToTwips(const wxDC* dc, int pixels, int axis)
{
    const int d = LxGetLogPixelsPerInch(dc, axis);
    return d == 0 ? 0 : int((long long)pixels * 1440 / d);
}

int LxTools::TwipsToPixels(const wxDC* dc, int twips, int axis)
{
    return MulDiv(twips, LxGetLogPixelsPerInch(dc, axis), 1440);
}
