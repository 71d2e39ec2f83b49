#pragma once
#include <wx/bitmap.h>

class LxMemDC;

/// A 24-bit bitmap of width × height pixels of the surface from (x, y);
/// black outside it. Invalid for a surface without pixels or an empty size.
/// UI thread only.
wxBitmap LxSurfaceToBitmap(const LxMemDC& dc, int x, int y, int width, int height);
