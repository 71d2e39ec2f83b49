#pragma once
class LxMemDC;
class wxWindow;

/// A window that can paint its client area into a surface, in place of
/// answering a print request. Views implement it beside their wx base.
class LxPrintClient
{
public:
    /// Paints the client area into `dc`, which has the client's size.
    /// UI thread only.
    virtual bool PrintClient(LxMemDC& dc) = 0;

protected:
    ~LxPrintClient() = default;
};

/// Makes `dc` exactly the window's client size and lets the window paint
/// itself into it. False for a null window, an empty client area, a window
/// that is no LxPrintClient, a failed print, or a call off the UI thread.
/// UI thread only.
bool LxPrintWindow(wxWindow* window, LxMemDC& dc);
