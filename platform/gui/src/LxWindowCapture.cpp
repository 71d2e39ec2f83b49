/*
 * Has a window that implements LxPrintClient draw its client area into a surface of the same size,
 * on the main thread only.
 */
#include "LxWindowCapture.h"

#include <wx/thread.h>
#include <wx/window.h>

#include "LxMemDC.h"

bool LxPrintWindow(wxWindow* window, LxMemDC& dc)
{
    if (window == nullptr || !wxIsMainThread())
        return false;
    auto* client = dynamic_cast<LxPrintClient*>(window);
    if (client == nullptr)
        return false;
    const wxSize size = window->GetClientSize();
    // An empty client area fails here, because Create refuses a side below 1.
    if (!dc.Create(size.x, size.y))
        return false;
    return client->PrintClient(dc);
}
