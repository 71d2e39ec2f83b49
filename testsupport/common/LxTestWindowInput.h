#pragma once
#include <wx/event.h>
#include <wx/window.h>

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

/// A move of the window's vertical scroll bar (wxEVT_SCROLLWIN_*), as wx
/// delivers it to the window. UI thread only.
inline void LxScrollWin(wxWindow* window, wxEventType type, int position = 0)
{
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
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
