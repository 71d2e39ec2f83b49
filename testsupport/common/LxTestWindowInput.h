#pragma once
#include <wx/app.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "LxTestPump.h"

/// A mouse event of `type` (wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP, …)
/// at (x, y) of the window's client area, with the left button held or not,
/// as wx delivers it to the window. UI thread only.
inline void LxMouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.m_leftDown = leftDown;
    window->GetEventHandler()->ProcessEvent(event);
}

/// A press of the left button at (x, y) of the window's client area, as wx
/// delivers it to the window. UI thread only.
inline void LxPress(wxWindow* window, int x, int y)
{
    LxMouse(window, wxEVT_LEFT_DOWN, x, y, true);
}

/// A vertical wheel step of `rotation` (120 a notch forward, -120 back), as
/// wx delivers it to the window. UI thread only.
inline void LxWheel(wxWindow* window, int rotation = 120)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(window);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    window->GetEventHandler()->ProcessEvent(event);
}

/// A move of the window's vertical scroll bar (wxEVT_SCROLLWIN_*), as wx
/// delivers it to the window. UI thread only.
inline void LxScrollWin(wxWindow* window, wxEventType type, int position = 0)
{
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

/// Queues a command to the window as menus, keys and the ribbon do (with
/// `value` as a gallery's or a slider's choice), and waits until the window
/// has handled it, or has gone meanwhile. UI thread only.
inline void LxPostCommand(wxWindow* window, int id, int value = 0)
{
    auto* command = new wxCommandEvent(wxEVT_MENU, id);
    command->SetInt(value);
    wxQueueEvent(window, command);
    bool handled = false;
    // The window handles its queued events in order.
    window->CallAfter([&handled] { handled = true; });
    const wxWeakRef<wxWindow> target(window);
    LxPumpUntil([&handled, &target] {
        wxTheApp->ProcessIdle(); // deletes a window destroyed meanwhile
        return handled || !target;
    });
}

/// What a menu item or a ribbon control of the command shows.
struct LxShownCommand
{
    /// Someone answered the update; the two values below are what it said.
    bool answered = false;
    bool enabled = false;
    bool ticked = false;

    bool operator==(const LxShownCommand&) const = default;
};

/// Asks the window, as wx asks before showing a menu or a control, how the
/// command shows; a command without a tick shows none. UI thread only.
inline LxShownCommand LxUpdateCommand(wxWindow* window, int id)
{
    wxUpdateUIEvent update(id);
    update.SetEventObject(window);
    const bool answered = window->GetEventHandler()->ProcessEvent(update);
    return {answered, update.GetSetEnabled() && update.GetEnabled(), update.GetSetChecked() && update.GetChecked()};
}

/// A key event (wxEVT_KEY_DOWN or wxEVT_KEY_UP) of `keyCode`, as wx delivers
/// it to the window that has the focus. UI thread only.
inline void LxKey(wxWindow* window, wxEventType type, int keyCode)
{
    wxKeyEvent event(type);
    event.m_keyCode = keyCode;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}
