/*
 * Lays out a frame's panes inside a centre panel according to a numbered layout. GetLayoutShape
 * maps a layout to the class of an optional extra pane, the grid's class and size, and a mute
 * flag. PlacePanes turns a shape into rectangles for an area and a resolution. BuildLayout creates
 * the panes as children of the centre panel, each window id being its pane id less
 * kPaneWindowIdOffset, which is what GetPane searches for. AdjustClientArea places them again
 * whenever the panel's size changes once m_clientReady is set; while a ReLayout guard lives, the
 * active pane reads as null and activation and state changes are ignored; and command and
 * update-UI events reach the document before the frame's own handling.
 */
#include "LxFrameEx.h"

#include <algorithm>
#include <cstdint>

#include <wx/dcclient.h>

#include "CLynmarDoc.h"
#include "LxDeviceMetrics.h"
#include "LxDocument.h"
#include "LxEvent.h"
#include "LxRenderView.h"
#include "LxSlice3DView.h"
#include "LxSliceView.h"
#include "LxThumbView.h"
#include "LxTools.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxFrameEx, LxFrameWnd);

// Raises m_reLayout on the frame for the guard's lifetime. Nested guards, as when SetLayout runs
// BuildLayout, keep the count raised until the outermost one ends.
class LxFrameEx::ReLayout
{
public:
    explicit ReLayout(LxFrameEx& frame) : m_frame(frame) { ++m_frame.m_reLayout; }
    ~ReLayout() { --m_frame.m_reLayout; }
    ReLayout(const ReLayout&) = delete;
    ReLayout& operator=(const ReLayout&) = delete;

private:
    LxFrameEx& m_frame;
};

namespace
{
// Sizes kept in twips turn into pixels at any resolution.
constexpr int kFrameTwipsPerInch = 1440;
/// The thumbnail strip beside a grid, and the large three-plane pane at the left or at the top.
constexpr int kFirstStripLayout = 5;
constexpr int kLastStripLayout = 8;
/// How far the layouts with the strip lie from the same grids without it.
constexpr int kStripLayoutStep = 4;
// Layout 17 puts the large pane at the left and 18 puts it at the top; PlacePanes gives it two
// thirds of the width or of the height.
constexpr int kLargePaneLeftLayout = 17;
constexpr int kLargePaneTopLayout = 18;

bool IsStripLayout(int layout)
{
    return layout >= kFirstStripLayout && layout <= kLastStripLayout;
}

// 1440 twips at 96 pixels per inch give 96 pixels, and 720 twips give 48.
int TwipsToPixelsAt(int twips, int ppi)
{
    return LxTools::MulDiv(twips, ppi, kFrameTwipsPerInch);
}

/// The rectangle with its right and bottom edges moved up to its left and top
/// where they lie before them: a pane never gets a negative size.
LxRect Upright(const LxRect& rect)
{
    return LxRect(rect.left, rect.top, std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

// Splits area into rows by columns cells by integer division; the last row and column reach the
// area's edge and take the remainder, so width 100 in 3 columns gives 33, 33 and 34. Pane ids come
// row by row from GridPaneId, and nothing is added for fewer than one row or column.
void PlaceGrid(int rows, int columns, const LxRect& area, std::vector<LxFrameEx::PanePlace>& places)
{
    if (rows < 1 || columns < 1)
        return;
    const int width = area.Width() / columns;
    const int height = area.Height() / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const int left = area.left + c * width;
            const int top = area.top + r * height;
            const int right = c == columns - 1 ? area.right : left + width;
            const int bottom = r == rows - 1 ? area.bottom : top + height;
            places.push_back({LxFrameEx::GridPaneId(r, c), LxRect(left, top, right, bottom)});
        }
}
} // namespace

// Fills shape for a layout and returns true, or returns false for an id not in the table. The
// shape holds the extra pane's class first (null for none), then the grid's class, rows, columns
// and the mute flag; rows and columns of 0 mean the grid is measured from the panel's size.
bool LxFrameEx::GetLayoutShape(int layout, LayoutShape& shape)
{
    const wxClassInfo* slice = wxCLASSINFO(LxSliceView);
    const wxClassInfo* plane = wxCLASSINFO(LxSlice3DView);
    const wxClassInfo* strip = wxCLASSINFO(LxThumbView);
    switch (layout)
    {
    case 1:
    case 12:
    case 13:
        shape = {nullptr, slice, 1, 1, false};
        return true;
    case 2:
        shape = {nullptr, slice, 2, 1, false};
        return true;
    case 3:
        shape = {nullptr, slice, 1, 2, false};
        return true;
    case 4:
        shape = {nullptr, slice, 2, 2, false};
        return true;
    case 5:
    case 6:
    case 7:
    case 8:
        // Layouts 5 to 8 are layouts 1 to 4 with the thumbnail strip added: layout 6 takes layout
        // 2's two rows of one column.
        if (!GetLayoutShape(layout - kStripLayoutStep, shape))
            return false;
        shape.extraClass = strip;
        return true;
    case 9:
        // The measured grid of layout 9 is the one whose slice views BuildLayout mutes.
        shape = {nullptr, slice, 0, 0, true};
        return true;
    case 14:
    case 15:
    case 16:
        shape = {nullptr, plane, 1, 2, false};
        return true;
    case kLargePaneLeftLayout:
        shape = {plane, plane, 2, 1, false};
        return true;
    case kLargePaneTopLayout:
        shape = {plane, plane, 1, 2, false};
        return true;
    default:
        return false;
    }
}

// How many kCellTwips cells fit each way, at least one: a 1000 by 500 area with 200-pixel cells
// gives 5 columns by 2 rows.
LxSize LxFrameEx::MeasureGrid(const LxRect& area, int ppi)
{
    const int cell = TwipsToPixelsAt(kCellTwips, ppi);
    // Guards the division: a resolution low enough to make a cell smaller than one pixel gives a
    // single pane.
    if (cell < 1)
        return LxSize(1, 1);
    // An area smaller than one cell still gets one pane.
    return LxSize(std::max(1, area.Width() / cell), std::max(1, area.Height() / cell));
}

// The extra pane, when the layout has one, comes first in the list, then the grid's cells row by
// row; an unknown layout gives an empty list. The strip takes kStripTwips from the left and the
// large pane takes two thirds, so a 300-pixel-wide area at left 0 gives the pane 0 to 200 and the
// grid 201 to 300.
std::vector<LxFrameEx::PanePlace> LxFrameEx::PlacePanes(int layout, int rows, int columns, const LxRect& area,
                                                        int ppi)
{
    LayoutShape shape;
    if (!GetLayoutShape(layout, shape))
        return {};
    std::vector<PanePlace> places;
    const LxRect whole = Upright(area);
    LxRect grid = whole;
    if (IsStripLayout(layout))
    {
        const int right = whole.left + TwipsToPixelsAt(kStripTwips, ppi);
        places.push_back({kExtraPaneId, LxRect(whole.left, whole.top, right, whole.bottom)});
        // The grid starts one pixel past the extra pane's right edge.
        grid.left = right + 1;
    }
    else if (layout == kLargePaneLeftLayout)
    {
        const int right = whole.left + whole.Width() * 2 / 3;
        places.push_back({kExtraPaneId, LxRect(whole.left, whole.top, right, whole.bottom)});
        grid.left = right + 1;
    }
    else if (layout == kLargePaneTopLayout)
    {
        const int bottom = whole.top + whole.Height() * 2 / 3;
        places.push_back({kExtraPaneId, LxRect(whole.left, whole.top, whole.right, bottom)});
        grid.top = bottom + 1;
    }
    // Made upright again: a strip wider than the area would put the grid's left edge past its
    // right.
    PlaceGrid(rows, columns, Upright(grid), places);
    return places;
}

LxFrameEx::LxFrameEx() = default;

LxFrameEx::~LxFrameEx()
{
    // Renderers lose their progress sink and updates are cancelled before the panes go.
    _StopPanes();
    // The panel outlives this part of the frame: its size no longer places panes.
    m_clientReady = false;
    if (m_centrePanel != nullptr)
        m_centrePanel->Unbind(wxEVT_SIZE, &LxFrameEx::OnCentrePanelSize, this);
}

// The centre panel is made before OnCreateClient, so the panes have their parent. Its size events
// place panes only once OnCreateClient has set m_clientReady.
bool LxFrameEx::Create(wxWindow* parent, wxWindowID id, const wxString& title, LxDocument* document,
                       const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxFrame::Create(parent, id, title, pos, size, style))
        return false;
    m_baseTitle = title;
    m_centrePanel = new wxWindow(this, wxID_ANY);
    const LxColor background = LxRenderView::kBackground;
    m_centrePanel->SetBackgroundColour(wxColour(background.r, background.g, background.b));
    m_centrePanel->Bind(wxEVT_SIZE, &LxFrameEx::OnCentrePanelSize, this);
    return OnCreateClient(document);
}

// m_clientReady stays false while building, so the AdjustClientArea call inside BuildLayout and
// any size event meanwhile do nothing; placing happens once, below. The first grid pane becomes
// active, and the result says whether every pane was made.
bool LxFrameEx::OnCreateClient(LxDocument* document)
{
    m_clientReady = false;
    m_document = document;
    const bool built = BuildLayout(m_layout);
    m_clientReady = true;
    // The panel may already have its size: no size event would place the panes.
    AdjustClientArea();
    if (auto* pane = dynamic_cast<LxView*>(GetPane(kGridPaneId)))
        SetActivePane(pane);
    return built;
}

void LxFrameEx::OnCentrePanelSize(wxSizeEvent& event)
{
    // Skipped so the panel's own size handling still runs.
    event.Skip();
    AdjustClientArea();
}

// Places that have no pane are passed over.
void LxFrameEx::AdjustClientArea()
{
    if (!m_clientReady || m_centrePanel == nullptr)
        return;
    const wxSize size = m_centrePanel->GetClientSize();
    for (const PanePlace& place : PlacePanes(m_layout, m_rows, m_columns, LxRect(0, 0, size.x, size.y),
                                             _PixelsPerInch()))
        if (wxWindow* pane = GetPane(place.id))
            pane->SetSize(place.rect.left, place.rect.top, place.rect.Width(), place.rect.Height());
}

// Makes a view of the class through its runtime class info, as a child of the centre panel with
// window id paneId less kPaneWindowIdOffset, and adds it to the document's views. Returns null,
// deleting what it made, when the class is null, is not a view, or Create fails.
LxView* LxFrameEx::CreatePane(const wxClassInfo* viewClass, int paneId)
{
    wxObject* object = viewClass != nullptr ? viewClass->CreateObject() : nullptr;
    auto* view = dynamic_cast<LxView*>(object);
    if (view == nullptr)
    {
        delete object;
        return nullptr;
    }
    if (!view->Create(m_centrePanel, paneId - kPaneWindowIdOffset))
    {
        delete view;
        return nullptr;
    }
    if (m_document != nullptr)
        m_document->AddView(view);
    return view;
}

// Creates panes without destroying any; SetLayout destroys the old ones first. m_rows, m_columns
// and m_paneCount are set even when a pane fails, but the layout number, the placing and the
// initial update happen only when every pane was made.
bool LxFrameEx::BuildLayout(int layout)
{
    LayoutShape shape;
    if (m_centrePanel == nullptr || !GetLayoutShape(layout, shape))
        return false;
    const ReLayout reLayout(*this);
    bool built = true;
    if (shape.extraClass != nullptr && CreatePane(shape.extraClass, kExtraPaneId) == nullptr)
        built = false;
    int rows = shape.rows;
    int columns = shape.columns;
    // Layout 9 measures its grid from the panel's current size.
    if (rows == 0)
    {
        const wxSize size = m_centrePanel->GetClientSize();
        const LxSize grid = MeasureGrid(LxRect(0, 0, size.x, size.y), _PixelsPerInch());
        rows = grid.cy;
        columns = grid.cx;
    }
    int order = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            LxView* pane = CreatePane(shape.gridClass, GridPaneId(r, c));
            if (pane == nullptr)
            {
                built = false;
                break; // the rest of the row
            }
            if (auto* slice = dynamic_cast<LxSliceView*>(pane))
            {
                // Slice views get view orders 0, 1, 2 and so on, row by row, in the order they are
                // made.
                slice->SetViewOrder(order++);
                if (shape.mute)
                    slice->SetMute(true);
            }
        }
    m_rows = rows;
    m_columns = columns;
    // The large three-plane pane counts with the grid, the strip does not.
    m_paneCount = rows * columns + (shape.extraClass == wxCLASSINFO(LxSlice3DView) ? 1 : 0);
    if (built)
    {
        m_layout = layout;
        AdjustClientArea();
        InitialUpdateFrame(m_document, true);
    }
    return built;
}

// Returns true in every case. A layout equal to the current one, or one outside the table, is
// ignored. A switch between a grid and the same grid with the strip only shows, hides or makes the
// strip; any other switch destroys every pane and builds anew.
bool LxFrameEx::SetLayout(int layout)
{
    const ReLayout reLayout(*this);
    LayoutShape shape;
    // An id outside the table would leave the frame without panes.
    if (layout == m_layout || m_centrePanel == nullptr || !GetLayoutShape(layout, shape))
        return true;
    if (!_SwitchStrip(layout))
    {
        _DestroyPanes();
        BuildLayout(layout);
    }
    // The first grid pane becomes active; this is null when the build made none.
    SetActivePane(dynamic_cast<LxView*>(GetPane(kGridPaneId)));
    return true;
}

// Going from layout n to n+4, for n from 1 to 4, moves to the strip, and n+4 to n is the reverse:
// 2 to 6 shows the strip, 6 to 2 hides it, and 5 to 6 is neither. Returns false, so that SetLayout
// rebuilds, for neither case, when the strip to hide is missing, or when a new strip cannot be
// made.
bool LxFrameEx::_SwitchStrip(int layout)
{
    const bool toStrip = IsStripLayout(layout) && m_layout == layout - kStripLayoutStep;
    const bool fromStrip = IsStripLayout(m_layout) && layout == m_layout - kStripLayoutStep;
    if (!toStrip && !fromStrip)
        return false;
    wxWindow* strip = GetPane(kExtraPaneId);
    if (fromStrip)
    {
        if (strip == nullptr)
            return false;
        // Hidden, not destroyed, so a later move back to the strip shows the same pane.
        strip->Hide();
    }
    else if (strip != nullptr)
        strip->Show();
    else if (CreatePane(wxCLASSINFO(LxThumbView), kExtraPaneId) == nullptr)
        return false;
    m_layout = layout;
    AdjustClientArea();
    InitialUpdateFrame(m_document, true);
    return true;
}

// Panes are stopped before the frame's own destruction starts.
bool LxFrameEx::Destroy()
{
    _StopPanes();
    return LxFrameWnd::Destroy();
}

// Each slice or thumbnail pane's renderer loses its progress sink, and every view has its pending
// update cancelled.
void LxFrameEx::_StopPanes()
{
    if (m_centrePanel == nullptr)
        return;
    for (wxWindow* child : m_centrePanel->GetChildren())
    {
        LxRenderer* renderer = nullptr;
        if (auto* slice = dynamic_cast<LxSliceView*>(child))
            renderer = slice->GetRenderer();
        else if (auto* strip = dynamic_cast<LxThumbView*>(child))
            renderer = strip->GetRenderer();
        if (renderer != nullptr)
            renderer->SetProgress(nullptr);
        if (auto* view = dynamic_cast<LxView*>(child))
            view->CancelUpdate();
    }
}

// The views are gathered before any is destroyed, so the loop does not walk the children list
// while it changes; children that are not views stay.
void LxFrameEx::_DestroyPanes()
{
    std::vector<LxView*> panes;
    for (wxWindow* child : m_centrePanel->GetChildren())
        if (auto* pane = dynamic_cast<LxView*>(child))
            panes.push_back(pane);
    for (LxView* pane : panes)
        pane->Destroy();
}

// A linear search of the panel's children by window id; returns null before the panel exists or
// when no child has the id.
wxWindow* LxFrameEx::GetPane(int paneId) const
{
    if (m_centrePanel == nullptr)
        return nullptr;
    for (wxWindow* child : m_centrePanel->GetChildren())
        if (child->GetId() == paneId - kPaneWindowIdOffset)
            return child;
    return nullptr;
}

int LxFrameEx::_PixelsPerInch() const
{
    // wxClientDC takes a non-const window, hence the cast.
    wxClientDC dc(const_cast<LxFrameEx*>(this));
    return LxGetLogPixelsPerInch(&dc, 0);
}

// ---------------------------------------------------------------------------------------------
// The active pane

LxView* LxFrameEx::GetActivePane() const
{
    // Callers see no active pane while panes are being rebuilt.
    return IsReLayouting() ? nullptr : static_cast<LxView*>(m_activePane.get());
}

// Null is accepted, as the ribbon passes it before changing the layout.
void LxFrameEx::SetActivePane(LxView* view)
{
    SetActiveView(view, true);
    m_activePane = view;
}

// Only slice views become active; the same pane again, or any activation during a relayout, is
// ignored.
void LxFrameEx::OnActivateView(LxView* view)
{
    auto* slice = dynamic_cast<LxSliceView*>(view);
    if (IsReLayouting() || slice == nullptr || view == m_activePane.get())
        return;
    auto* previous = static_cast<LxView*>(m_activePane.get());
    const LxEvent event(LxEvent::EV_ACTIVE_PANE_CHANGED, nullptr, reinterpret_cast<std::uintptr_t>(previous), false);
    OnSliceViewChanged(slice);
    m_activePane = view;
    // The borders change colour.
    if (previous != nullptr)
        previous->Redraw();
    view->Redraw();
}

// Only the active pane's state changes are passed on.
void LxFrameEx::OnViewStateChanged(LxView* view)
{
    if (!IsReLayouting() && view != nullptr && view == m_activePane.get())
        UpdatePaneState(view);
}

void LxFrameEx::OnActivePaneStateChanged()
{
    UpdatePaneState(GetActivePane());
}

void LxFrameEx::UpdatePaneState(LxView* view)
{
    if (IsReLayouting())
        return;
    if (auto* slice = dynamic_cast<LxSliceView*>(view))
        OnSliceViewChanged(slice);
}

void LxFrameEx::OnSliceViewChanged(LxSliceView*)
{
}

void LxFrameEx::ShowImageSetsPane()
{
}

// A document title "scan" with base title "Main" gives "scan - Main"; an empty document title
// leaves the base title.
void LxFrameEx::UpdateFrameTitle(const wxString& documentTitle)
{
    SetTitle(documentTitle.empty() ? m_baseTitle : documentTitle + L" - " + m_baseTitle);
}

// Command and update-UI events go first to a CLynmarDoc document's command handling. One it
// handles stops there, and anything else continues with the frame's usual order.
bool LxFrameEx::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI)
        if (auto* document = dynamic_cast<CLynmarDoc*>(m_document); document != nullptr && document->OnCmdMsg(event))
            return true;
    return LxFrameWnd::TryBefore(event);
}
