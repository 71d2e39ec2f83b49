/*
 * Lets LxDlgResize move a window's controls. Ids are looked up with FindWindow, a wxRect position
 * and size is turned into LxRect edges and back, and a lookup that yields the window itself counts
 * as a missing control.
 */
#pragma once
#include <wx/window.h>

#include "LxDlgResize.h"

/// The child controls of a dialog or pane, by id, for the resize layout.
class LxWindowControls : public LxDlgResize::Controls
{
public:
    explicit LxWindowControls(wxWindow* window) : m_window(window) {}

    bool GetControlRect(int id, LxRect& rect) const override
    {
        const wxWindow* control = m_window->FindWindow(id);
        if (control == nullptr || control == m_window)
            return false;
        const wxRect r = control->GetRect();
        // A control at x 10 with width 100 gives left 10 and right 110.
        rect = LxRect(r.x, r.y, r.x + r.width, r.y + r.height);
        return true;
    }
    void MoveControl(int id, const LxRect& rect) override
    {
        if (wxWindow* control = m_window->FindWindow(id); control != nullptr && control != m_window)
            control->SetSize(rect.left, rect.top, rect.Width(), rect.Height(), wxSIZE_ALLOW_MINUS_ONE);
    }
    void RepaintControl(int id) override
    {
        if (wxWindow* control = m_window->FindWindow(id); control != nullptr && control != m_window)
            control->Refresh(true);
    }

private:
    wxWindow* m_window;
};
