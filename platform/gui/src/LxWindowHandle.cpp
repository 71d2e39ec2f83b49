/*
 * Ties a wxWindow to a registered handle so that Windows-style messages sent through OnLxMessage
 * reach the window as LX_EVT_MESSAGE events. The constructor registers the handle and watches the
 * window's destruction. Release unregisters it and unbinds, running on the window's own destroy
 * event or in the destructor.
 */
#include "LxWindowHandle.h"

#include <wx/window.h>

wxDEFINE_EVENT(LX_EVT_MESSAGE, LxMessageEvent);

LxMessageEvent::LxMessageEvent(unsigned message, LxWPARAM wParam, LxLPARAM lParam) :
    wxEvent(static_cast<int>(message), LX_EVT_MESSAGE), m_wParam(wParam), m_lParam(lParam)
{
}

LxWindowHandle::LxWindowHandle(wxWindow* window) : m_window(window), m_handle(LxRegisterWindow(this))
{
    if (m_window != nullptr)
        m_window->Bind(wxEVT_DESTROY, &LxWindowHandle::OnDestroy, this);
}

LxWindowHandle::~LxWindowHandle()
{
    Release();
}

void LxWindowHandle::Release()
{
    LxUnregisterWindow(m_handle);
    if (m_window != nullptr)
    {
        m_window->Unbind(wxEVT_DESTROY, &LxWindowHandle::OnDestroy, this);
        // Clearing the pointer makes a later Release skip the unbind and makes messages stop
        // reaching the window.
        m_window = nullptr;
    }
}

LxLRESULT LxWindowHandle::OnLxMessage(unsigned message, LxWPARAM wParam, LxLPARAM lParam)
{
    // A released handle no longer has a window to deliver to, so it answers 0.
    if (m_window == nullptr)
        return 0;
    LxMessageEvent event(message, wParam, lParam);
    event.SetEventObject(m_window);
    m_window->ProcessWindowEvent(event);
    return event.GetResult();
}

void LxWindowHandle::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Children's destroy events travel up to their parents: only this window's counts.
    if (event.GetEventObject() == m_window)
        Release();
}
