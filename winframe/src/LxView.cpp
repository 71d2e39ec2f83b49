/*
 * A wxWindow view that belongs to an LxDocument and to the nearest enclosing LxFrameWnd. Painting
 * goes through PaintClient, which hands an LxMemDC surface to the overridable OnDraw, while
 * PrintClient calls OnDraw directly. A mouse press makes the view its frame's active view, and the
 * frame hears of activation through OnActivateView. The destructor unregisters the view from its
 * document if it still has one.
 */
#include "LxView.h"

#include <wx/dcclient.h>
#include <wx/toplevel.h>

#include "LxDocument.h"
#include "LxFrameWnd.h"
#include "LxPaintSurface.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxView, wxWindow);

LxView::LxView() : m_handle(this)
{
    // With wxBG_STYLE_PAINT no background erase runs, so OnPaint must cover the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &LxView::OnPaint, this);
}

LxView::~LxView()
{
    if (m_document != nullptr)
        m_document->RemoveView(this);
}

bool LxView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                    const wxString& name)
{
    // wxFULL_REPAINT_ON_RESIZE is always added, so a resize invalidates the whole view, not just
    // the newly exposed strip.
    return wxWindow::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name);
}

void LxView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void LxView::OnUpdate(LxView*, LxLPARAM, wxObject*)
{
}

void LxView::OnActivateView(bool activate, LxView* activated, LxView*)
{
    if (!activate || activated != this)
        return;
    if (LxFrameWnd* frame = LxGetParentFrame())
        frame->OnActivateView(this);
}

void LxView::OnDraw(LxMemDC*)
{
}

void LxView::Redraw()
{
    Refresh(true);
}

void LxView::CancelUpdate()
{
}

LxFrameWnd* LxView::LxGetParentFrame() const
{
    // The walk stops at the first top-level window, so a view inside a dialog does not reach the
    // frame that owns the dialog.
    for (wxWindow* window = GetParent(); window != nullptr; window = window->GetParent())
    {
        if (auto* frame = dynamic_cast<LxFrameWnd*>(window))
            return frame;
        if (window->IsTopLevel())
            return nullptr;
    }
    return nullptr;
}

bool LxView::IsActiveView() const
{
    const LxFrameWnd* frame = LxGetParentFrame();
    return frame != nullptr && frame->GetActivePane() == this;
}

bool LxView::PrintClient(LxMemDC& dc)
{
    OnDraw(&dc);
    return true;
}

void LxView::PaintClient(wxDC& dc)
{
    LxPaintClientArea(*this, dc, m_paintDC, [this](LxMemDC& surface) { OnDraw(&surface); });
}

void LxView::OnPaint(wxPaintEvent&)
{
    if (PaintClientWithoutDC())
        return;
    wxPaintDC dc(this);
    PaintClient(dc);
}

bool LxView::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
                       type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DCLICK;
    // Mouse events do not travel up from children: a press seen here is this view's.
    if (press)
    {
        if (LxFrameWnd* frame = LxGetParentFrame(); frame != nullptr && frame->GetActiveView() != this)
            frame->SetActiveView(this);
    }
    // The press is not consumed: activation happens first, then normal handling continues.
    return wxWindow::TryBefore(event);
}
