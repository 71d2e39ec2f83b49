/*
 * Returns the context's PPI: y for axis 1, x otherwise, 0 if unusable.
 */
#include "LxDeviceMetrics.h"

#include <wx/dc.h>

int LxGetLogPixelsPerInch(const wxDC* dc, int axis)
{
    if (dc == nullptr || !dc->IsOk())
        return 0;
    const wxSize ppi = dc->GetPPI();
    return axis == 1 ? ppi.y : ppi.x;
}
