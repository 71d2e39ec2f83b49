/*
 * Finds the view pane that is active in the application's top frame, or null when there is none.
 */
#include "LxClientUtils.h"

#include <wx/app.h>

#include "LxFrameWnd.h"

LxView* LxClientUtils::GetActivePane()
{
    if (wxTheApp == nullptr)
        return nullptr;
    auto* frame = dynamic_cast<LxFrameWnd*>(wxTheApp->GetTopWindow());
    return frame != nullptr ? frame->GetActivePane() : nullptr;
}
