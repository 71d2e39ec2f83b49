#pragma once
#include <cstdlib>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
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

/// The frame counter of the window's frame clock: what LxDisplayShowsWhatGtkDraws counts from.
inline gint64 LxFrameCount(const wxWindow& window)
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window.GetHandle());
    return clock != nullptr ? gdk_frame_clock_get_frame_counter(clock) : 0;
}

/// What the X server shows of a native control is what GTK draws for it now,
/// compared where that drawing is opaque: a knob that GTK moved but never
/// redrew differs. Asked only after two frames of the window since `frame`
/// (GTK draws a control only once it has laid it out); false before, and
/// when nothing opaque is drawn. UI thread only.
inline bool LxDisplayShowsWhatGtkDraws(const wxWindow& control, gint64 frame)
{
    GtkWidget* widget = control.GetHandle();
    if (LxFrameCount(control) < frame + 2)
        return false;
    GtkAllocation at;
    gtk_widget_get_allocation(widget, &at);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr || at.width < 1 || at.height < 1)
        return false;
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at.width, at.height);
    cairo_t* cr = cairo_create(drawn);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    GdkPixbuf* shown = gdk_pixbuf_get_from_window(window, at.x, at.y, at.width, at.height);
    long compared = 0;
    long differing = 0;
    if (shown != nullptr)
    {
        const unsigned char* d = cairo_image_surface_get_data(drawn);
        const int dStride = cairo_image_surface_get_stride(drawn);
        const unsigned char* s = gdk_pixbuf_get_pixels(shown);
        const int sStride = gdk_pixbuf_get_rowstride(shown);
        const int sBytes = gdk_pixbuf_get_n_channels(shown);
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x)
            {
                const unsigned char* p = d + y * dStride + x * 4;      // blue, green, red, alpha
                const unsigned char* q = s + y * sStride + x * sBytes; // red, green, blue
                if (p[3] != 255)
                    continue;
                ++compared;
                if (std::abs(p[2] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[0] - q[2]) > 24)
                    ++differing;
            }
        g_object_unref(shown);
    }
    cairo_surface_destroy(drawn);
    return compared > 20 && differing * 50 <= compared;
}
