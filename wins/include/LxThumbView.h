#pragma once
#include <wx/defs.h>

#include "LxGeometry.h"
#include "LxRenderView.h"
#include "LxThumbRenderer.h"

class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxScrollWinEvent;
class wxSizeEvent;

/// The vertical strip of thumbnails beside the slice views: it shows the
/// image items of the document's project through an LxThumbRenderer, which
/// lays the thumbnails out one below the other and draws the whole strip; the
/// view shows a window onto the strip, scrolled with its vertical scroll bar
/// (0 to 10000, the page the visible part), the mouse wheel or a drag. A click
/// on a thumbnail moves the document to that image item
/// (LxDocument::NavigateToImageItem).
///
/// The scroll offset always stays within [0, max(0, strip height − client
/// height)]. The renderer draws the part of the strip near the rows shown;
/// scrolling or a taller window starts a pass when that part is not drawn
/// yet. The strip keeps the width the view had at the first update or size
/// change that left room for thumbnails of some pixels (a frame may size its
/// panes after their first update); from then on it is not laid out again
/// when the view is resized.
///
/// Its Create (also when called through LxView) gives the window its scroll
/// bar. UI thread only, apart from OnUpdateFinished (see LxRenderView).
class LxThumbView : public LxRenderView
{
    wxDECLARE_DYNAMIC_CLASS(LxThumbView);

public:
    LxThumbView();
    ~LxThumbView() override;

    /// Creates the window, with a vertical scroll bar, as a child of `parent`.
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxS("LxView")) override;

    LxThumbRenderer* GetRenderer() const { return static_cast<LxThumbRenderer*>(LxRenderView::GetRenderer()); }
    /// A number kept for the program; the view does not use it.
    void SetSlice(int slice) { m_slice = slice; }
    int GetSlice() const { return m_slice; }
    bool IsVertical() const { return true; }
    /// The strip row shown at the top of the client area.
    int GetScrollOffset() const { return m_scrollOffset; }
    /// The strip column shown at the left of the client area: half the scroll
    /// bar's width while it is shown, so the thumbnails stay centred.
    int GetDrawOffset() const { return m_drawOffset; }

    // LxView and LxRenderView
    /// Once: makes the renderer, sets its margins (and its width when the view
    /// is wide enough), sets up the scroll bar.
    void OnInitialUpdate() override;
    /// Only a changed or closed project redraws the strip, from the top.
    void OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object) override;
    void OnDraw(LxMemDC* dc) override;
    /// The strip may have grown: the scroll bar follows; with success, repaints.
    void OnViewUpdated(bool success, unsigned long flags) override;

    /// The scroll bar's range: positions 0 to kScrollRange.
    static constexpr int kScrollRange = 10000;

protected:
    /// The scroll bar is shown.
    bool IsScrollBarVisible() const { return m_drawOffset != 0; }
    /// Shows the scroll bar while the strip is higher than the client area,
    /// with its page; position 0 with `reset`.
    void UpdateScrollBar(bool reset);
    /// A strip row as a scroll position.
    int SceneToScrollPos(int y) const;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);

    /// The strip height; 0 without a renderer.
    int _StripHeight() const;
    /// Sets the scroll offset, kept within the strip, and repaints.
    void _ScrollTo(int offset);
    /// The scroll bar's position follows the scroll offset.
    void _SyncScrollPos();
    /// The client width with the scroll bar's, were it shown.
    int _FullWidth() const;
    /// Fixes the strip's width unless it is fixed or the view is too narrow yet.
    void _FixWidthWhenUsable();
    /// Tells the renderer the rows shown; starts a pass when they are not drawn.
    void _DrawShownPart();

    int m_slice = -1;
    LxPoint m_lastPoint;
    int m_scrollOffset = 0;
    int m_drawOffset = 0;
    int m_scrollBarOffset = 0;
    int m_fixedWidth = 0; // 0 until the view is wide enough
};
