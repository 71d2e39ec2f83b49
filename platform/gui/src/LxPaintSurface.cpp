#include "LxPaintSurface.h"

#include <wx/dc.h>
#include <wx/image.h>

#include "LxMemDC.h"
#include "LxSurfaceBitmap.h"

wxBitmap LxSurfaceToBitmap(const LxMemDC& dc, int x, int y, int width, int height)
{
    if (!dc.IsOk() || width < 1 || height < 1)
        return wxBitmap();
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
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    return wxBitmap(image, 24);
}

void LxPaintSurface(wxDC& target, int x, int y, int width, int height, const LxMemDC& source, int srcX, int srcY)
{
    const wxBitmap bitmap = LxSurfaceToBitmap(source, srcX, srcY, width, height);
    if (bitmap.IsOk() && target.IsOk())
        target.DrawBitmap(bitmap, x, y, false);
}
