#pragma once
#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/popupwin.h>

/// A drop-down of items: the item under the pointer is hot, a click on an item
/// chooses it, and the popup destroys itself when it closes, whatever closed
/// it. A derived popup sizes itself and says where its items lie, how they
/// paint and what choosing one does.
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
    explicit LxDropDownPopup(wxWindow* owner) : wxPopupTransientWindow(owner, wxBORDER_SIMPLE)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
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
    }

    /// The item at a point of the client area, or −1.
    virtual int ItemAt(const wxPoint& point) const = 0;
    virtual void Choose(int item) = 0;
    virtual void Paint(wxDC& dc) const = 0;

    int GetHot() const { return m_hot; }

private:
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
