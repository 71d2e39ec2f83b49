#pragma once
#include <wx/event.h>

#include "LxTestEvents.h"
#include "LxWindowHandle.h"

/// Makes a window relay the begin and end events that workers send to it to
/// the event sender (LxRelayEventMessage), as the program's main frame does.
/// The window needs a handle in the message layer (LxWindowHandle) and must be
/// the main window (LxSetMainWindow) for workers to reach it. UI thread.
inline void LxBindEventRelay(wxEvtHandler& window)
{
    const auto relay = [](LxMessageEvent& message) {
        message.SetResult(LxRelayEventMessage(message.GetMessageId(), message.GetLParam()));
    };
    window.Bind(LX_EVT_MESSAGE, relay, static_cast<int>(WM_LX_SEND_BEGIN_EVENT));
    window.Bind(LX_EVT_MESSAGE, relay, static_cast<int>(WM_LX_SEND_END_EVENT));
}
