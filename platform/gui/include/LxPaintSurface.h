#pragma once
#include <functional>

class LxMemDC;
class wxDC;
class wxWindow;

/// Paints width × height pixels of a finished surface from (srcX, srcY) at
/// (x, y) of a window's device context; parts outside the surface paint
/// black. UI thread only; the caller keeps other threads off the surface
/// meanwhile (the renderer's DC lock).
void LxPaintSurface(wxDC& target, int x, int y, int width, int height, const LxMemDC& source, int srcX, int srcY);

/// As LxPaintSurface, from the window's paint handler and without a paint
/// DC: the pixels go straight to the drawing context GTK gives the paint.
/// False, with nothing painted, where there is none (outside a paint, other
/// toolkits) or the window lays out right to left: paint with a DC then.
bool LxPaintSurfaceInPaint(const wxWindow& window, int x, int y, int width, int height, const LxMemDC& source,
                           int srcX, int srcY);

/// Makes `surface` width × height black pixels that the window's display
/// takes without a copy when they are painted (memory shared with the X
/// server); an ordinary surface where there is none (window not realized,
/// other displays). False as LxMemDC::Create. UI thread only; the surface
/// is released before the display closes (with its window).
bool LxCreateScreenSurface(const wxWindow& window, LxMemDC& surface, int width, int height);

/// Paints what is invalid in the window at once, as wxWindow::Update does,
/// but without first waiting until the display has carried out every request
/// sent before: the display copies the last picture while the next one is
/// made. Update where GTK has no drawing window for it. UI thread only.
void LxPaintNow(wxWindow& window);

/// Paints the window's whole client area in one call: `draw` draws it on
/// `surface`, which is kept at the client's size from paint to paint, and
/// the surface goes to `target`. Nothing for an empty client area or when
/// the surface cannot be made. UI thread only.
void LxPaintClientArea(const wxWindow& window, wxDC& target, LxMemDC& surface,
                       const std::function<void(LxMemDC&)>& draw);
