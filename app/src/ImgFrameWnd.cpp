/*
 * A top-level frame for one document, with a toolbar of drawn buttons, a status bar built by
 * CMainFrame, and a toggle between a plain layout and a thumbnail-strip layout. Create takes
 * ownership of the document and binds the close, timer, menu and windowing-slider handlers. It
 * then builds the toolbar and status bar and registers this frame's commands with the document's
 * command table. The LUT preset drop-down items get ids chosen by wx, and m_menuCommands maps them
 * back to preset commands, which _OnMenuItem sends again. Showing can be held until the picture
 * view has a valid scene: ShowWithPicture waits for the view's state change or the timer,
 * whichever comes first.
 */
#include "ImgFrameWnd.h"

#include <utility>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "CLynmarDoc.h"
#include "CMainFrame.h"
#include "LxColorScheme.h"
#include "LxCommandIds.h"
#include "LxRenderView.h"
#include "LxSliceView.h"
#include "LxStatusBar.h"

namespace
{
constexpr const wchar_t* kFrameTitle = L"Velmora DICOM Viewer";
const wxSize kInitialSize(800, 600);
// The layout the strip toggle switches to.
constexpr int kStripLayout = 5;
// Layouts 5 to 8 count as the strip being shown, both for the toggle and for the command's checked
// state.
constexpr int kFrameFirstStripLayout = 5;
constexpr int kFrameLastStripLayout = 8;
/// Layouts 10 and 11 are none: from them too the strip toggle goes back to layout 1.
constexpr int kFirstEmptyLayout = 10;
constexpr int kLastEmptyLayout = 11;
// The layout the strip toggle goes back to.
constexpr int kFramePlainLayout = 1;
/// ShowWithPicture's wait, UI thread only.
int g_showWaitMs = ImgFrameWnd::kShowWaitMs;

/// One toolbar button: its command, the text drawn on its picture and its tool tip.
struct Tool
{
    int id;
    const wchar_t* mark;
    const wchar_t* tip;
};

const std::vector<Tool>& Tools()
{
    // This order is both the toolbar's button order and the order of ToolBarCommands.
    static const std::vector<Tool> tools{
        {LX_ID_FIT_TO_WINDOW, L"Fit", L"Fit to Window"},
        {LX_ID_PAN, L"Pan", L"Pan"},
        {LX_ID_ZOOM_RECT, L"[+]", L"Zoom Window"},
        {LX_ID_ZOOM_IN, L"+", L"Zoom In"},
        {LX_ID_ZOOM_OUT, L"-", L"Zoom Out"},
        {LX_ID_SHOW_METADATA, L"Md", L"Metadata"},
        {ImgFrameWnd::ID_THUMBNAIL_STRIP, L"Th", L"Thumbnails"},
        {LX_ID_FIRST_SLICE, L"|<", L"First Slice"},
        {LX_ID_PREV_SLICE, L"<", L"Previous Slice"},
        {LX_ID_NEXT_SLICE, L">", L"Next Slice"},
        {LX_ID_LAST_SLICE, L">|", L"Last Slice"},
        {ImgFrameWnd::ID_COLOR_SCHEME_BUTTON, L"Col", L"Color scheme"},
        {ImgFrameWnd::ID_LUT_PRESETS_BUTTON, L"LUT", L"LUT Presets"},
        {LX_ID_EXPORT_VIEW, L"Exp", L"Current View"},
        {LX_ID_COPY_TO_CLIPBOARD, L"Cpy", L"Copy to Clipboard"},
        {LX_ID_SHOW_ANNOTATIONS, L"Ann", L"Annotation"},
        {LX_ID_MEASURE_DISTANCE, L"Dst", L"Distance"},
        {LX_ID_MEASURE_ANGLE, L"Ang", L"Angle"},
        {LX_ID_TEXT_ANN, L"T", L"Text"},
        {LX_ID_DEL_ANN, L"Del", L"Delete"},
        {LX_ID_CLEAR_ANN, L"Clr", L"Clear"},
        {LX_ID_ARROW_ANN, L"->", L"Arrow"},
        {LX_ID_CLEAR_ALL_ANN, L"All", L"Clear All"},
    };
    return tools;
}

/// The window presets of menu 309, in its order.
struct FramePreset
{
    int id;
    const wchar_t* name;
};

// Reset comes first, then the presets at consecutive ids starting at LX_ID_PRESET_FIRST.
constexpr FramePreset kFramePresets[] = {
    {LX_ID_PRESET_RESET, L"Reset"},
    {LX_ID_PRESET_FIRST, L"CT - Abdomen"},
    {LX_ID_PRESET_FIRST + 1, L"CT - Lang"},
    {LX_ID_PRESET_FIRST + 2, L"CT - Bone"},
    {LX_ID_PRESET_FIRST + 3, L"CT - Brain"},
    {LX_ID_PRESET_FIRST + 4, L"CT - Pelvis"},
    {LX_ID_PRESET_FIRST + 5, L"CT - Mediastinum"},
    {LX_ID_PRESET_FIRST + 6, L"CT - Posterior fossa"},
    {LX_ID_PRESET_FIRST + 7, L"CT - Cerebrum"},
    {LX_ID_PRESET_FIRST + 8, L"US - Low Contrast"},
};

/// A button picture: its mark in the middle of a framed tile.
wxBitmap ToolArt(const wxString& mark, const wxFont& font)
{
    const int size = ImgFrameWnd::kToolArtSize;
    // A square 24-bit tile with kToolArtSize pixels on each side.
    wxBitmap art(size, size, 24);
    wxMemoryDC dc(art);
    dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(96, 96, 96)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The frame is inset by one pixel on each side.
    dc.DrawRectangle(1, 1, size - 2, size - 2);
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(32, 32, 32));
    const wxSize extent = dc.GetTextExtent(mark);
    // Centred: a mark 10 pixels wide on a tile 24 wide starts at x = (24 - 10) / 2 = 7.
    dc.DrawText(mark, (size - extent.x) / 2, (size - extent.y) / 2);
    // The bitmap is taken out of the memory DC before it is returned and handed to the toolbar.
    dc.SelectObject(wxNullBitmap);
    return art;
}

wxMenu* MakeColorSchemeMenu()
{
    auto* menu = new wxMenu;
    // Menu ids map to scheme types counting from 1: LX_ID_COLOR_SCHEME_FIRST gives type 1, and the
    // next id gives type 2.
    for (int id = LX_ID_COLOR_SCHEME_FIRST; id <= LX_ID_COLOR_SCHEME_LAST; ++id)
        menu->Append(id, LxColorScheme::GetName(LxColorSchemeType(id - LX_ID_COLOR_SCHEME_FIRST + 1)));
    return menu;
}

} // namespace

const std::vector<int>& ImgFrameWnd::ToolBarCommands()
{
    // Built once from Tools() on the first call, in the same order.
    static const std::vector<int> ids = [] {
        std::vector<int> list;
        for (const Tool& tool : Tools())
            list.push_back(tool.id);
        return list;
    }();
    return ids;
}

ImgFrameWnd::ImgFrameWnd() = default;

ImgFrameWnd::~ImgFrameWnd() = default;

bool ImgFrameWnd::Create(LxDocument* document)
{
    // Taken before the base Create, so the frame owns the document even when creation fails.
    m_ownedDocument.reset(document);
    if (!LxFrameEx::Create(nullptr, wxID_ANY, kFrameTitle, document, wxDefaultPosition, kInitialSize))
        return false;
    Bind(wxEVT_CLOSE_WINDOW, &ImgFrameWnd::_OnClose, this);
    // The timer's events come to this frame and are bound by the timer's own id.
    m_showTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { _ShowWaiting(); }, m_showTimer.GetId());
    // Every menu event passes through _OnMenuItem first, and ids it does not map are skipped on to
    // other handlers.
    Bind(wxEVT_MENU, &ImgFrameWnd::_OnMenuItem, this);
    Bind(wxEVT_SLIDER, &ImgFrameWnd::_OnWindowSlider, this, CMainFrame::ID_WINDOW_WIDTH_SLIDER);
    Bind(wxEVT_SLIDER, &ImgFrameWnd::_OnWindowSlider, this, CMainFrame::ID_WINDOW_CENTRE_SLIDER);
    // Commands are registered last, once the toolbar and status bar exist.
    if (!_CreateToolBar())
        return false;
    m_statusBar = CMainFrame::BuildStatusBar(this);
    if (m_statusBar == nullptr)
        return false;
    _RegisterCommands();
    return true;
}

bool ImgFrameWnd::_CreateToolBar()
{
    m_toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TOP, wxID_ANY, kToolBarName);
    if (m_toolBar == nullptr)
        return false;
    m_toolBar->SetToolBitmapSize(wxSize(kToolArtSize, kToolArtSize));
    wxFont font = m_toolBar->GetFont();
    font.SetPointSize(8);
    for (const Tool& tool : Tools())
    {
        // Only these two buttons get a drop-down arrow; their menus are attached after the loop.
        const bool dropDown = tool.id == ID_COLOR_SCHEME_BUTTON || tool.id == ID_LUT_PRESETS_BUTTON;
        m_toolBar->AddTool(tool.id, tool.tip, ToolArt(tool.mark, font), tool.tip,
                           dropDown ? wxITEM_DROPDOWN : wxITEM_NORMAL);
    }
    m_toolBar->SetDropdownMenu(ID_COLOR_SCHEME_BUTTON, MakeColorSchemeMenu());
    // _MakePresetMenu also fills m_menuCommands, which _OnMenuItem and GetMenuItemCommand read.
    m_toolBar->SetDropdownMenu(ID_LUT_PRESETS_BUTTON, _MakePresetMenu());
    // Create's result follows the result of Realize.
    return m_toolBar->Realize();
}

wxMenu* ImgFrameWnd::_MakePresetMenu()
{
    // wx takes menu ids below 32767 only: the items get ids of their own and
    // send their presets' commands.
    auto* menu = new wxMenu;
    for (const FramePreset& preset : kFramePresets)
        m_menuCommands[menu->Append(wxID_ANY, preset.name)->GetId()] = preset.id;
    return menu;
}

int ImgFrameWnd::GetMenuItemCommand(int itemId) const
{
    const auto found = m_menuCommands.find(itemId);
    // An id with no mapping is its own command.
    return found != m_menuCommands.end() ? found->second : itemId;
}

void ImgFrameWnd::_OnMenuItem(wxCommandEvent& event)
{
    const auto found = m_menuCommands.find(event.GetId());
    if (found == m_menuCommands.end())
    {
        event.Skip();
        return;
    }
    // Sent again through this window's handlers as a menu event carrying the preset's command id.
    wxCommandEvent command(wxEVT_MENU, found->second);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

wxMenu* ImgFrameWnd::GetColorSchemeMenu() const
{
    // Null when the toolbar or the button does not exist, or when the button has no menu.
    const wxToolBarToolBase* tool = m_toolBar != nullptr ? m_toolBar->FindById(ID_COLOR_SCHEME_BUTTON) : nullptr;
    return tool != nullptr ? tool->GetDropdownMenu() : nullptr;
}

wxMenu* ImgFrameWnd::GetPresetMenu() const
{
    const wxToolBarToolBase* tool = m_toolBar != nullptr ? m_toolBar->FindById(ID_LUT_PRESETS_BUTTON) : nullptr;
    return tool != nullptr ? tool->GetDropdownMenu() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Commands

void ImgFrameWnd::_RegisterCommands()
{
    // Registration is skipped for a document that is not a CLynmarDoc.
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    if (document == nullptr)
        return;
    LxCommandTable& commands = document->GetCommands();
    // For the strip command, the second callback yields whether the active slice view has a valid
    // XY location. The third yields whether the layout is in the strip range 5 to 8.
    commands.Add(
        ID_THUMBNAIL_STRIP, [this](wxCommandEvent&) { _ToggleStrip(); },
        [this] {
            LxSliceLoc location;
            return _StripLocation(location);
        },
        [this] { return GetLayout() >= kFrameFirstStripLayout && GetLayout() <= kFrameLastStripLayout; });
    commands.Add(ID_COLOR_SCHEME_BUTTON, [this](wxCommandEvent&) { _DropDown(ID_COLOR_SCHEME_BUTTON); });
    // The main window opens its histogram from these; this window has none.
    for (const int id : {ID_STATUS_NOTHING_FIRST, CMainFrame::ID_WINDOW_WIDTH, CMainFrame::ID_WINDOW_CENTRE})
        commands.Add(id, [](wxCommandEvent&) {});
}

bool ImgFrameWnd::_StripLocation(LxSliceLoc& location) const
{
    // False when there is no CLynmarDoc or no active slice view. Otherwise location is written,
    // even when the result is false.
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    LxSliceView* view = document != nullptr ? document->GetActiveSliceView() : nullptr;
    if (view == nullptr)
        return false;
    location = view->GetSlice();
    return location.IsValid() && location.IsPlaneXY();
}

void ImgFrameWnd::_ToggleStrip()
{
    LxSliceLoc location;
    if (!_StripLocation(location))
        return;
    // The active pane is cleared before the layout changes and is set to the grid pane afterwards.
    SetActivePane(nullptr);
    const int layout = GetLayout();
    // For example, layout 6 switches to 1, layout 2 switches to 5, and layout 10 switches to 1.
    const bool stripShown = (layout >= kFrameFirstStripLayout && layout <= kFrameLastStripLayout) ||
                            (layout >= kFirstEmptyLayout && layout <= kLastEmptyLayout);
    SetLayout(stripShown ? kFramePlainLayout : kStripLayout);
    if (auto* document = dynamic_cast<CLynmarDoc*>(GetDocument()))
        document->SetUpViews(HINT_PROJECT_CHANGED, location);
    if (auto* pane = dynamic_cast<LxView*>(GetPane(kGridPaneId)))
    {
        SetActivePane(pane);
        // Only a pane that is an LxView becomes active.
        UpdatePaneState(pane);
    }
}

void ImgFrameWnd::_DropDown(int buttonId)
{
    wxMenu* menu = buttonId == ID_COLOR_SCHEME_BUTTON ? GetColorSchemeMenu() : GetPresetMenu();
    if (menu == nullptr || m_toolBar == nullptr)
        return;
    // At the mouse, which is on the button: GTK's toolbar tells no button's place.
    m_toolBar->PopupMenu(menu);
}

// ---------------------------------------------------------------------------------------------
// Status bar

int ImgFrameWnd::LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int)
{
    // x and y are screen coordinates, converted to the owner's client coordinates. The result is 1
    // when PopupMenu succeeds and 0 otherwise, and the last two arguments are ignored.
    if (menu == nullptr || owner == nullptr)
        return 0;
    return owner->PopupMenu(menu, owner->ScreenToClient(wxPoint(x, y))) ? 1 : 0;
}

void ImgFrameWnd::OnViewMouseMove(const LxTuple4D<double>& position)
{
    CMainFrame::ShowPosition(m_statusBar, position);
}

void ImgFrameWnd::InitialUpdateFrame(LxDocument* document, bool visible)
{
    // While the show is held, the base is told not to show the frame.
    LxFrameEx::InitialUpdateFrame(document, visible && !m_showHeld);
    // Still hidden: the panes take their places now, so that they render at the size they are shown at.
    if (visible && m_showHeld)
        SendSizeEvent();
}

void ImgFrameWnd::SetShowWaitMs(int ms)
{
    g_showWaitMs = ms;
}

void ImgFrameWnd::ShowWithPicture()
{
    // Releases the hold that InitialUpdateFrame respects.
    m_showHeld = false;
    const auto* view = dynamic_cast<const LxSliceView*>(_PictureView());
    // Shown at once when the picture view is not a slice view or its scene is already valid.
    if (view == nullptr || view->IsSceneValid())
    {
        Show();
        return;
    }
    m_showWaiting = true;
    // Showing now waits for OnViewStateChanged or this timer.
    m_showTimer.StartOnce(g_showWaitMs);
}

void ImgFrameWnd::_ShowWaiting()
{
    m_showTimer.Stop();
    // The flag makes the show happen once. Whichever of the timer or the view's state change comes
    // first shows the frame, and the other finds the flag false. A frame that is being deleted is
    // not shown.
    if (!std::exchange(m_showWaiting, false) || IsBeingDeleted())
        return;
    Show();
}

void ImgFrameWnd::OnViewStateChanged(LxView* view)
{
    LxFrameEx::OnViewStateChanged(view);
    // Only a state change of the picture view ends the wait.
    if (m_showWaiting && view != nullptr && view == _PictureView())
        _ShowWaiting();
}

LxView* ImgFrameWnd::_PictureView() const
{
    LxView* pane = GetActivePane();
    return pane != nullptr ? pane : GetActiveView();
}

void ImgFrameWnd::OnSliceViewChanged(LxSliceView* view)
{
    // The status bar's windowing is not updated during a re-layout.
    if (IsReLayouting() || view == nullptr)
        return;
    CMainFrame::ShowWindowing(m_statusBar, view);
}

void ImgFrameWnd::_OnWindowSlider(wxCommandEvent& event)
{
    CMainFrame::OnWindowSliderMoved(m_statusBar, event.GetId(), GetDocument());
}

// ---------------------------------------------------------------------------------------------
// Closing

void ImgFrameWnd::_OnClose(wxCloseEvent& event)
{
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    // The program's end closes without asking.
    if (event.CanVeto() && document != nullptr && !document->MayAbortExport())
    {
        // Vetoed when MayAbortExport returns false, which keeps the frame open.
        event.Veto();
        return;
    }
    if (document != nullptr)
        document->CloseProject();
    Destroy();
}
