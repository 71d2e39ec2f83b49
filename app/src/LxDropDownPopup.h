#pragma once
#include <algorithm>

#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/popupwin.h>

/// A drop-down of items: the item under the pointer is hot, a click on an item
/// chooses it, and the popup destroys itself when it closes, whatever closed
/// it. The keyboard works it too: the arrow keys move the highlight over the
/// items (in rows of GetColumns), Return chooses the one highlighted and
/// Escape closes it. A click outside it that closes it also closes the
/// pop-up it was dropped down from (a folded panel's) when it falls outside
/// that one too. A derived popup sizes itself and says where its items lie,
/// how they paint and what choosing one does.
class LxDropDownPopup : public wxPopupTransientWindow
{
public:
    /// Every way of closing comes here: a choice, the user clicking elsewhere, Escape.
    void Dismiss() override
    {
        wxPopupTransientWindow::Dismiss();
        if (m_closing)
            return;
        m_closing = true;
        // Not from inside the handler that closed it.
        CallAfter([this] { Destroy(); });
    }

protected:
    /// `owner` is the window whose control dropped it down.
    explicit LxDropDownPopup(wxWindow* owner) : wxPopupTransientWindow(owner, wxBORDER_SIMPLE)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        // It takes the keys while it shows (the pointer's grab brings them here), which it can only with the focus.
        SetCanFocus(true);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            Paint(dc);
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { SetHot(ItemAt(event.GetPosition())); });
        Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { SetHot(-1); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            const int item = ItemAt(event.GetPosition());
            if (item >= 0)
                Choose(item);
        });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { OnKey(event); });
        // A key it has no use for leaves it open; the toolkit's pop-up would close on it.
        Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
    }

    /// The item at a point of the client area, or −1.
    virtual int ItemAt(const wxPoint& point) const = 0;
    virtual int GetItemCount() const = 0;
    /// Items per row.
    virtual int GetColumns() const { return 1; }
    virtual void Choose(int item) = 0;
    virtual void Paint(wxDC& dc) const = 0;

    int GetHot() const { return m_hot; }

    /// A click outside closed it: the same click closes the pop-up it was dropped down from when it falls
    /// outside that one too.
    void OnDismiss() override
    {
        auto* from = dynamic_cast<wxPopupTransientWindow*>(wxGetTopLevelParent(GetParent()));
        if (from == nullptr || from == this || !from->IsShown() || from->GetScreenRect().Contains(wxGetMousePosition()))
            return;
        // As the toolkit tells a pop-up of a click outside it.
        wxFocusEvent outside(wxEVT_KILL_FOCUS, from->GetId());
        outside.SetEventObject(from);
        from->HandleWindowEvent(outside);
    }

private:
    void OnKey(wxKeyEvent& event)
    {
        const int count = GetItemCount();
        const int columns = std::max(GetColumns(), 1);
        // Nothing highlighted yet: any arrow highlights the first item.
        const int hot = m_hot;
        switch (event.GetKeyCode())
        {
        case WXK_ESCAPE:
            Dismiss();
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_SPACE:
            if (m_hot >= 0)
                Choose(m_hot);
            return;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            MoveHot(hot < 0 ? 0 : hot - 1, count);
            return;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            MoveHot(hot < 0 ? 0 : hot + 1, count);
            return;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            MoveHot(hot < 0 ? 0 : hot - columns, count);
            return;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            MoveHot(hot < 0 ? 0 : hot + columns, count);
            return;
        default:
            event.Skip();
        }
    }

    /// Highlights the item when there is one there; else the highlight stays.
    void MoveHot(int item, int count)
    {
        if (item >= 0 && item < count)
            SetHot(item);
    }

    void SetHot(int item)
    {
        if (item == m_hot)
            return;
        m_hot = item;
        Refresh(false);
    }

    int m_hot = -1;
    bool m_closing = false;
};
