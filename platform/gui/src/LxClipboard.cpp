#include "LxClipboard.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/thread.h>

#include "LxMemDC.h"
#include "LxSurfaceBitmap.h"

bool LxCopyBitmapToClipboard(const LxMemDC& dc)
{
    if (!dc.IsOk() || !wxIsMainThread())
        return false;
    const wxBitmap bitmap = LxSurfaceToBitmap(dc, 0, 0, dc.GetWidth(), dc.GetHeight());
    if (!bitmap.IsOk())
        return false;
    // GTK hands bitmaps to other programs as PNG.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxClipboardLocker lock;
    if (!lock)
        return false;
    // The clipboard owns the data object once it takes it.
    return wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
}
