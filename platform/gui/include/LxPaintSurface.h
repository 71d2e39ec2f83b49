#pragma once
class LxMemDC;
class wxDC;

/// Paints width × height pixels of a finished surface from (srcX, srcY) at
/// (x, y) of a window's device context; parts outside the surface paint
/// black. UI thread only; the caller keeps other threads off the surface
/// meanwhile (the renderer's DC lock).
void LxPaintSurface(wxDC& target, int x, int y, int width, int height, const LxMemDC& source, int srcX, int srcY);
