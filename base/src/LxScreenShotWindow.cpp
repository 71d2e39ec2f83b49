// Kept apart from LxScreenShot.cpp: only this file reaches windows and the clipboard.
#include "LxScreenShot.h"

#include "LxClipboard.h"
#include "LxMemDC.h"
#include "LxWindowCapture.h"

bool LxScreenShot::CopyScreenShotToClipboard(wxWindow* window)
{
    LxMemDC dc;
    return LxPrintWindow(window, dc) && LxCopyBitmapToClipboard(dc);
}

bool LxScreenShot::MakeScreenShot(wxWindow* window, LxBitmapInfo& info, LxBuffer<unsigned char>& pixels)
{
    LxMemDC dc;
    return LxPrintWindow(window, dc) && MakeScreenShot(&dc, 0, 0, dc.GetWidth(), dc.GetHeight(), info, pixels);
}
