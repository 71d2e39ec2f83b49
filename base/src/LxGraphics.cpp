/*
 * Makes a memory drawing surface ready: one that is already usable is returned untouched, whatever
 * its size and without filling. Otherwise it is created at width by height and filled with the
 * brush when one is given, and a failed creation is logged.
 */
#include "LxGraphics.h"

#include "LxLog.h"
#include "LxMemDC.h"

bool LxGraphics::CreateMemDC(LxMemDC* memDC, int width, int height, const LxBrush* brush)
{
    if (memDC == nullptr)
        return false;
    if (memDC->IsOk())
        return true;
    if (!memDC->Create(width, height))
    {
        LxLog::Instance()->ReportError(L"LxGraphics::CreateMemDC: Failed to create bitmap %dx%d", width, height);
        return false;
    }
    if (brush != nullptr)
        memDC->FillRect(LxRect(0, 0, width, height), *brush);
    return true;
}
