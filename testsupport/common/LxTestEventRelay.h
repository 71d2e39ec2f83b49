#pragma once
#include <wx/event.h>

#include "LxTestEvents.h"
#include "LxWindowHandle.h"

/// Makes a window with a message-layer handle relay the events that workers send it, as the main frame does.
/// Workers reach it once it is the main window (LxSetMainWindow). UI thread.
inline void LxBindEventRelay(wxEvtHandler& window)
{
    const auto relay = [](LxMessageEvent& message) {
        message.SetResult(LxRelayEventMessage(message.GetMessageId(), message.GetLParam()));
    };
    window.Bind(LX_EVT_MESSAGE, relay, static_cast<int>(WM_LX_SEND_BEGIN_EVENT));
    window.Bind(LX_EVT_MESSAGE, relay, static_cast<int>(WM_LX_SEND_END_EVENT));
}
