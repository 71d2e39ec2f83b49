#pragma once
#include <wx/event.h>

#include "LxMessages.h"

class wxWindow;
class wxWindowDestroyEvent;

/// A message of the message layer as it reaches a window: its id is the
/// message id, so a window routes registered messages with
/// Bind(LX_EVT_MESSAGE, handler, messageId). The handler sets the result;
/// an unhandled message gives 0. UI thread only.
class LxMessageEvent : public wxEvent
{
public:
    LxMessageEvent(unsigned message = 0, LxWPARAM wParam = 0, LxLPARAM lParam = 0);

    unsigned GetMessageId() const { return static_cast<unsigned>(GetId()); }
    LxWPARAM GetWParam() const { return m_wParam; }
    LxLPARAM GetLParam() const { return m_lParam; }
    void SetResult(LxLRESULT result) { m_result = result; }
    LxLRESULT GetResult() const { return m_result; }

    wxEvent* Clone() const override { return new LxMessageEvent(*this); }

private:
    LxWPARAM m_wParam;
    LxLPARAM m_lParam;
    LxLRESULT m_result = 0;
};

wxDECLARE_EVENT(LX_EVT_MESSAGE, LxMessageEvent);

/// Gives a window a handle in the message layer: registered when this object
/// is made (on the UI thread, which becomes the window's thread), unregistered
/// when the window is destroyed, when Release is called or when this object
/// goes, whichever comes first. Messages reach the window's event handler as
/// LxMessageEvent. Make it a member of the window it names. UI thread only,
/// apart from GetHandle.
class LxWindowHandle final : private LxMessageTarget
{
public:
    explicit LxWindowHandle(wxWindow* window);
    ~LxWindowHandle();
    LxWindowHandle(const LxWindowHandle&) = delete;
    LxWindowHandle& operator=(const LxWindowHandle&) = delete;

    /// The handle; it stays the same after the window has gone. Any thread.
    LxHWND GetHandle() const { return m_handle; }
    /// Unregisters now, for a window that is closing: sends waiting for it
    /// return 0 at once.
    void Release();

private:
    LxLRESULT OnLxMessage(unsigned message, LxWPARAM wParam, LxLPARAM lParam) override;
    void OnDestroy(wxWindowDestroyEvent& event);

    wxWindow* m_window; // null once released
    const LxHWND m_handle;
};
