#pragma once
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>

/// The bitmap on the clipboard as an image; an invalid image when the
/// clipboard cannot be opened or holds no bitmap. UI thread.
inline wxImage LxClipboardImage()
{
    wxClipboardLocker lock;
    wxBitmapDataObject data;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_BITMAP) || !wxTheClipboard->GetData(data))
        return wxImage();
    return data.GetBitmap().ConvertToImage();
}
