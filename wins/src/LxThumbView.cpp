#include "LxThumbView.h"

#include <algorithm>
#include <cstdlib>

#include <wx/event.h>
#include <wx/settings.h>

#include "LxDocument.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxThumbView, LxRenderView);

namespace
{
/// A press and release closer than this in both directions is a click.
constexpr int kClickTolerance = 3;
/// The narrowest thumbnails a strip keeps: a narrower view is not laid out yet.
constexpr int kMinThumbWidth = 16;
} // namespace

LxThumbView::LxThumbView()
{
    SetRendererClass(&LxRenderView::MakeRenderer<LxThumbRenderer>);
    Bind(wxEVT_LEFT_DOWN, &LxThumbView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &LxThumbView::OnLeftUp, this);
    Bind(wxEVT_MOTION, &LxThumbView::OnMouseMove, this);
    Bind(wxEVT_MOUSEWHEEL, &LxThumbView::OnMouseWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LxThumbView::OnCaptureLost, this);
    Bind(wxEVT_SIZE, &LxThumbView::OnSize, this);
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &LxThumbView::OnScroll, this);
}

LxThumbView::~LxThumbView()
{
    StopRendering();
}

bool LxThumbView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
{
    return LxRenderView::Create(parent, id, pos, size, style | wxVSCROLL, name);
}

// ---------------------------------------------------------------------------------------------
// Updates and painting

void LxThumbView::OnInitialUpdate()
{
    if (IsInitialized())
        return;
    SetScrollbar(wxVERTICAL, 0, 0, 0);
    CreateRenderer();
    LxView::OnInitialUpdate();
    SetInitialized();
    if (LxThumbRenderer* renderer = GetRenderer())
    {
        renderer->SetProgress(GetProgress());
        const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
        renderer->SetThumbLayout(bar, bar);
        m_scrollBarOffset = (bar + 1) / 2;
    }
    _FixWidthWhenUsable();
    UpdateScrollBar(false);
}

int LxThumbView::_FullWidth() const
{
    const int width = GetClientSize().x;
    return IsScrollBarVisible() ? width + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) : width;
}

void LxThumbView::_FixWidthWhenUsable()
{
    // A frame may size its panes after their first update: a view of a pixel or two would keep an empty strip.
    const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int width = _FullWidth() + 1;
    if (m_fixedWidth == 0 && width - 2 * bar >= kMinThumbWidth)
        m_fixedWidth = width;
}

void LxThumbView::_DrawShownPart()
{
    LxThumbRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    renderer->SetViewTop(m_scrollOffset);
    if (renderer->NeedsDrawing())
        LxRenderView::OnUpdate(nullptr, 0, nullptr);
}

void LxThumbView::OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object)
{
    // The strip shows every item whatever the slice, window or annotations.
    if ((hint & (HINT_PROJECT_CHANGED | HINT_PROJECT_CLOSED)) == 0)
        return;
    m_scrollOffset = 0;
    if (LxThumbRenderer* renderer = GetRenderer())
        renderer->SetViewTop(0);
    LxRenderView::OnUpdate(sender, hint, object);
    SetScrollPos(wxVERTICAL, 0, true);
    Refresh(false);
    Update();
}

void LxThumbView::OnViewUpdated(bool success, unsigned long)
{
    UpdateScrollBar(false);
    if (!success)
        return;
    Refresh(true);
    Update();
}

void LxThumbView::OnDraw(LxMemDC* dc)
{
    // The strip may be narrower than the client area, which then shows the background.
    dc->FillSolidRect(LxRect(0, 0, dc->GetWidth(), dc->GetHeight()), kBackground);
    if (LxThumbRenderer* renderer = GetRenderer(); renderer != nullptr && renderer->IsValid())
        renderer->DrawROI(dc, m_drawOffset, m_scrollOffset);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int LxThumbView::_StripHeight() const
{
    const LxThumbRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->GetStripHeight() : 0;
}

int LxThumbView::SceneToScrollPos(int y) const
{
    if (GetRenderer() == nullptr)
        return y;
    const int strip = _StripHeight();
    return strip > 0 ? static_cast<int>(double(kScrollRange) * y / strip) : 0;
}

void LxThumbView::UpdateScrollBar(bool reset)
{
    const int strip = _StripHeight();
    const int client = GetClientSize().y;
    const bool shown = GetRenderer() != nullptr && client < strip;
    if (shown)
    {
        const int page = client > 0 ? static_cast<int>(double(client) / strip * kScrollRange) : 0;
        const int position = reset ? 0 : GetScrollPos(wxVERTICAL);
        SetScrollbar(wxVERTICAL, position, page, kScrollRange + 1, true);
        m_drawOffset = m_scrollBarOffset;
    }
    else
    {
        SetScrollbar(wxVERTICAL, 0, 0, 0, true);
        m_drawOffset = 0;
    }
    // A strip that shrank or a window that grew keeps the offset inside the strip.
    const int bottom = std::max(0, strip - client);
    if (reset || m_scrollOffset > bottom)
    {
        m_scrollOffset = reset ? 0 : bottom;
        _SyncScrollPos();
        _DrawShownPart();
    }
    Refresh(true);
}

void LxThumbView::_SyncScrollPos()
{
    SetScrollPos(wxVERTICAL, SceneToScrollPos(m_scrollOffset), true);
}

void LxThumbView::_ScrollTo(int offset)
{
    const int bottom = std::max(0, _StripHeight() - GetClientSize().y);
    m_scrollOffset = std::clamp(offset, 0, bottom);
    _SyncScrollPos();
    _DrawShownPart();
    Refresh(false);
    Update();
}

void LxThumbView::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() != wxVERTICAL)
    {
        event.Skip();
        return;
    }
    const int page = std::max(0, GetScrollThumb(wxVERTICAL));
    const int big = std::max(1, static_cast<int>(page * 0.8));
    const int small = std::max(1, big / 20);
    const wxEventType type = event.GetEventType();
    int position = GetScrollPos(wxVERTICAL);
    if (type == wxEVT_SCROLLWIN_LINEUP)
        position -= small;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        position += small;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        position -= big;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        position += big;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        position = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_TOP)
        position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        position = kScrollRange;
    position = std::clamp(position, 0, kScrollRange);
    if (GetRenderer() == nullptr)
    {
        SetScrollPos(wxVERTICAL, position, true);
        return;
    }
    // The bottom of the bar shows the last thumbnail at the bottom of the window.
    _ScrollTo(static_cast<int>(double(_StripHeight()) * position / kScrollRange));
}

void LxThumbView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    UpdateScrollBar(false);
    LxThumbRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    _FixWidthWhenUsable();
    // Once fixed, the strip keeps its width.
    const int width = m_fixedWidth != 0 ? m_fixedWidth : _FullWidth() + 1;
    renderer->SetWndSize(LxSize(width, GetClientSize().y));
    // A taller window, or the width just fixed, may show what is not drawn yet.
    _DrawShownPart();
    Refresh(true);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void LxThumbView::OnLeftDown(wxMouseEvent& event)
{
    m_lastPoint = LxPoint(event.GetX(), event.GetY());
    if (GetRenderer() != nullptr && !HasCapture())
        CaptureMouse();
    event.Skip();
}

void LxThumbView::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    if (!event.LeftIsDown() || GetRenderer() == nullptr || !HasCapture())
        return;
    // Dragging moves the strip with the pointer; any vertical movement scrolls.
    const int dy = m_lastPoint.y - event.GetY();
    if (dy == 0)
        return;
    m_lastPoint = LxPoint(event.GetX(), event.GetY());
    _ScrollTo(m_scrollOffset + dy);
}

void LxThumbView::OnLeftUp(wxMouseEvent& event)
{
    const LxThumbRenderer* renderer = GetRenderer();
    // Compared with where the last drag step left the pointer: a drag that
    // ends where it last scrolled is a click too.
    if (renderer != nullptr && std::abs(m_lastPoint.x - event.GetX()) < kClickTolerance &&
        std::abs(m_lastPoint.y - event.GetY()) < kClickTolerance)
    {
        const int item = renderer->GetSlice(LxPoint(event.GetX(), m_scrollOffset + event.GetY()));
        if (item >= 0 && GetDocument() != nullptr)
            GetDocument()->NavigateToImageItem(item, false);
    }
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

void LxThumbView::OnMouseWheel(wxMouseEvent& event)
{
    // Not skipped: the window's own scrolling would move the bar a second time.
    const LxThumbRenderer* renderer = GetRenderer();
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || renderer == nullptr || renderer->GetSliceCount() <= 0)
        return;
    const int step = (GetClientSize().x + 1) / 3;
    _ScrollTo(m_scrollOffset + (event.GetWheelRotation() > 0 ? -step : step));
}

void LxThumbView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends; the next press starts a new one.
}
