#pragma once
#include <gdk/gdk.h>
#include <wx/window.h>

#include "LxMemDC.h"

/// The pixel at (x, y) of the window's client area as the X server shows it;
/// false when it cannot be read. UI thread only; for window test programs.
inline bool LxWindowPixel(const wxWindow& window, int x, int y, LxColor& color)
{
    GdkWindow* drawn = window.GTKGetDrawingWindow();
    GdkPixbuf* pixbuf = drawn != nullptr ? gdk_pixbuf_get_from_window(drawn, x, y, 1, 1) : nullptr;
    if (pixbuf == nullptr)
        return false;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    color = LxColor(p[0], p[1], p[2]);
    g_object_unref(pixbuf);
    return true;
}
