/*
 * Moves pixels from an LxMemDC onto windows. When the target is drawn with cairo, the pixels go
 * straight to the cairo context. Otherwise LxSurfaceToBitmap turns the requested region into a
 * 24-bit wxBitmap. Both paths read the source as 4 bytes per pixel, in rows of GetStride bytes,
 * with byte 2 as red and byte 0 as blue. The file also makes surfaces whose memory the display
 * shares, forces a repaint at once, and paints a whole client area through a surface kept between
 * paints.
 */
#include "LxPaintSurface.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

#include "LxMemDC.h"
#include "LxSurfaceBitmap.h"

namespace
{
/// The cairo context behind a device context that wx draws with cairo (every
/// wxGTK3 window and memory DC); null for any other.
cairo_t* CairoOf(const wxDC& dc)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // The native context is only cast to cairo_t when the renderer names itself cairo.
    if (gc == nullptr || gc->GetRenderer() == nullptr || gc->GetRenderer()->GetName() != wxS("cairo"))
        return nullptr;
    return static_cast<cairo_t*>(gc->GetNativeContext());
}

/// The surface's pixels go straight to the context: both are cairo's, so no
/// conversion and no copy (a paint of a large view costs little more than the
/// transfer to the display, nothing more for a screen surface).
bool PaintWithCairo(cairo_t* cr, int x, int y, int width, int height, const LxMemDC& source, int srcX, int srcY)
{
    // The shared surface takes a reference, so the single destroy at the end balances both
    // branches.
    cairo_surface_t* pixels = source.GetSharedSurface();
    if (pixels != nullptr)
        cairo_surface_reference(pixels);
    else // cairo only reads the pixels of a source surface
        pixels = cairo_image_surface_create_for_data(const_cast<unsigned char*>(source.GetBits()),
                                                     CAIRO_FORMAT_RGB24, source.GetWidth(), source.GetHeight(),
                                                     source.GetStride());
    // A failed wrap paints nothing and returns false, so LxPaintSurface falls back to a bitmap.
    const bool ok = cairo_surface_status(pixels) == CAIRO_STATUS_SUCCESS;
    if (ok)
    {
        // Save, clip and restore keep painting inside the target rectangle and leave the caller's
        // context as it was.
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, width, height);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Painting the surface covers only its own extent, so wherever the region leaves the
        // source, black goes down first. For example, srcX = -10 leaves the first 10 columns
        // black.
        const bool covered = srcX >= 0 && srcY >= 0 && srcX + width <= source.GetWidth() &&
                             srcY + height <= source.GetHeight();
        if (!covered)
        {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
        }
        // Puts source pixel (srcX, srcY) at (x, y). With x = 5 and srcX = 20, the surface's origin
        // lands at -15.
        cairo_set_source_surface(cr, pixels, x - srcX, y - srcY);
        // With integer offsets and no scaling, nearest filtering copies pixels one to one, with no
        // smoothing.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(pixels);
    return ok;
}
} // namespace

wxBitmap LxSurfaceToBitmap(const LxMemDC& dc, int x, int y, int width, int height)
{
    if (!dc.IsOk() || width < 1 || height < 1)
        return wxBitmap();
    // Starts cleared to black, so pixels outside the surface are simply skipped. For example, x =
    // -2 leaves two black columns on the left.
    wxImage image(width, height, true); // black
    if (!image.IsOk())
        return wxBitmap();
    unsigned char* out = image.GetData();
    const unsigned char* bits = dc.GetBits();
    const int stride = dc.GetStride();
    for (int row = 0; row < height; ++row)
    {
        const int sy = y + row;
        if (sy < 0 || sy >= dc.GetHeight())
            continue;
        for (int col = 0; col < width; ++col)
        {
            const int sx = x + col;
            if (sx < 0 || sx >= dc.GetWidth())
                continue;
            const unsigned char* p = bits + size_t(sy) * stride + size_t(sx) * 4;
            unsigned char* q = out + (size_t(row) * width + col) * 3;
            // Reverses the byte order into wxImage's R, G, B order.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    return wxBitmap(image, 24);
}

void LxPaintSurface(wxDC& target, int x, int y, int width, int height, const LxMemDC& source, int srcX, int srcY)
{
    if (!target.IsOk() || !source.IsOk() || width < 1 || height < 1)
        return;
    // Falls back to a bitmap when the target is not cairo or the cairo paint failed.
    if (cairo_t* cr = CairoOf(target); cr != nullptr && PaintWithCairo(cr, x, y, width, height, source, srcX, srcY))
        return;
    const wxBitmap bitmap = LxSurfaceToBitmap(source, srcX, srcY, width, height);
    if (bitmap.IsOk())
        target.DrawBitmap(bitmap, x, y, false);
}

bool LxPaintSurfaceInPaint(const wxWindow& window, int x, int y, int width, int height, const LxMemDC& source,
                           int srcX, int srcY)
{
#ifdef __WXGTK3__
    // A paint DC mirrors a right-to-left window; the context itself does not.
    cairo_t* cr = window.GetLayoutDirection() == wxLayout_RightToLeft ? nullptr : window.GTKPaintContext();
    // The guards make the function return false, painting nothing, for an invalid source or an
    // empty rectangle.
    return cr != nullptr && source.IsOk() && width > 0 && height > 0 &&
           PaintWithCairo(cr, x, y, width, height, source, srcX, srcY);
#else
    return false;
#endif
}

bool LxCreateScreenSurface(const wxWindow& window, LxMemDC& surface, int width, int height)
{
    // Sizes below 1 go to Create unchanged, and whatever Create returns is passed on.
    if (width < 1 || height < 1)
        return surface.Create(width, height);
    GdkWindow* drawn = window.GTKGetDrawingWindow();
    if (drawn == nullptr)
        return surface.Create(width, height);
    // Cleared to black; on X11 in memory the display shares, an image surface elsewhere.
    cairo_surface_t* pixels = gdk_window_create_similar_image_surface(drawn, CAIRO_FORMAT_RGB24, width, height, 1);
    const bool made = surface.Create(pixels);
    cairo_surface_destroy(pixels);
    // If the surface cannot adopt these pixels, an ordinary surface of the same size is made
    // instead.
    return made || surface.Create(width, height);
}

void LxPaintNow(wxWindow& window)
{
    GdkWindow* drawn = window.GTKGetDrawingWindow();
    // A window not shown on screen falls back to Update.
    if (drawn == nullptr || !window.IsShownOnScreen())
    {
        window.Update();
        return;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(drawn, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_display_flush(gdk_window_get_display(drawn));
}

void LxPaintClientArea(const wxWindow& window, wxDC& target, LxMemDC& surface,
                       const std::function<void(LxMemDC&)>& draw)
{
    const wxSize size = window.GetClientSize();
    if (size.x < 1 || size.y < 1)
        return;
    // A new surface is made only when there is none or the size changed, so its old pixels can
    // remain and draw has to cover the whole area.
    if ((!surface.IsOk() || surface.GetWidth() != size.x || surface.GetHeight() != size.y) &&
        !surface.Create(size.x, size.y))
        return;
    draw(surface);
    LxPaintSurface(target, 0, 0, size.x, size.y, surface, 0, 0);
}
