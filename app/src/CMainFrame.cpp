/*
 * The application's main window: it restores its size, position and docking layout from a settings
 * store, builds a ribbon, a status bar and docking panes under a wxAuiManager, and registers its
 * commands with the document's command table. GTK window-state and map signals set the flags
 * m_placing and m_awaitingMaximise, which decide whether a size or move is kept as the normal
 * rectangle saved at close. Ribbon and status-bar sliders and number boxes are re-sent as menu
 * commands of their own ids, and slice-view changes flow back into those controls and the
 * histogram pane. Closing stops exports and workers, saves the workspace and pane states, then
 * destroys the window.
 */
#include "CMainFrame.h"

#include <algorithm>
#include <tuple>
#include <initializer_list>
#include <cmath>
#include <iterator>
#include <utility>

#include <gtk/gtk.h>
#include <wx/accel.h>
#include <wx/activityindicator.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/html/helpctrl.h>
#include <wx/log.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/button.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "AboutDlg.h"
#include "CLynmarApp.h"
#include "CLynmarDoc.h"
#include "COutputWnd.h"
#include "HistogramPane.h"
#include "ImgFrameWnd.h"
#include "InfoWnd.h"
#include "LxCommandIds.h"
#include "LxDeviceMetrics.h"
#include "LxEventSender.h"
#include "LxFormat.h"
#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxMainRibbon.h"
#include "LxMainWindowTasks.h"
#include "LxPatientGrid.h"
#include "LxPatientIndex.h"
#include "LxProject.h"
#include "LxRasterStats.h"
#include "LxSettingsStore.h"
#include "LxSliceView.h"
#include "LxStatusBar.h"
#include "LxVisualLook.h"
#include "LxVolumeListCtrl.h"
#include "PatienIndexWnd.h"
#include "SerieInfoCtrl.h"
#include "VolumeWnd.h"
#include "LxWindowClass.h"
#include "LxWindowHandle.h"
#include "ViewParams.h"

namespace
{
constexpr const wchar_t* kTitle = L"Velmora DICOM Viewer";
constexpr const wchar_t* kWindowClass = L"VelmoraMainFrameClass";
// Grey background of the frame, seen wherever no pane or view covers the client area.
const wxColour kBackground(64, 64, 64);

// Twips are 1/1440 inch; with the screen's pixels per inch they turn into pixels, as in
// _FloatHistogramPane.
constexpr int kTwipsPerInch = 1440;
/// The floating histogram pane: twice 6000 by twice 4000 twips.
constexpr int kHistogramWidthTwips = 2 * 6000;
constexpr int kHistogramHeightTwips = 2 * 4000;
/// The docked panes' first height (they share their dock's) and the room for their borders.
constexpr int kDockedPaneHeight = 100;
constexpr int kPaneBorders = 8;
/// The largest share of the window's client area a dock starts with.
constexpr double kDockShare = 1.0 / 3;
/// A pane this thin once shown floats at this size instead.
constexpr int kThinPane = 3;
constexpr int kFloatedPaneSize = 300;

// The window width and centre sliders start at 100 of 0..200 until a view's statistics give them
// real ranges.
constexpr int kWindowSliderWidth = 100;
constexpr int kWindowSliderMax = 200;
constexpr int kWindowSliderStart = 100;
// Height of each progress gauge in the status bar.
constexpr int kProgressBarHeight = 22;
/// A progress with no total counts up to this and starts again.
constexpr long kEndlessProgressTop = 100;

// Status-bar label formats for the window width and centre; the value 10000 formatted into them
// sizes the panes and fills them when no image is shown.
constexpr const wchar_t* kWidthFormat = L"WW:%d";
constexpr const wchar_t* kCentreFormat = L"WL:%d";

int Rounded(double value)
{
    // std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(value));
}

/// Gives the slider the range and the value where they differ; whether they did.
bool SetSlider(wxSlider& slider, int minimum, int maximum, int value)
{
    bool changed = false;
    // A GTK scale takes no range of one value: wx stretches it by one.
    if (slider.GetMin() != minimum || slider.GetMax() != std::max(maximum, minimum + 1))
    {
        slider.SetRange(minimum, maximum);
        changed = true;
    }
    if (slider.GetValue() != value)
    {
        slider.SetValue(value);
        changed = true;
    }
    return changed;
}

/// The commands of the visual looks: 129 the basic look to 147 the last Office 2007 style.
constexpr int kFirstLook = 129;
constexpr int kLastLook = 147;
} // namespace

CMainFrame::CMainFrame()
{
    // Read before Create, which applies m_look to the application before the status bar and panes
    // are built.
    LxSettingsStore("Application").Read(kLookKey, m_look);
}

CMainFrame::~CMainFrame()
{
    // The GTK handlers connected in _FollowWindowManager get this frame as their data; they are
    // disconnected so that no later map or window-state signal reaches a destroyed frame.
    if (GtkWidget* widget = GetHandle())
        g_signal_handlers_disconnect_by_data(widget, this);
    m_help.reset();
    // UnInit detaches the manager from this frame before the frame goes away.
    m_manager.UnInit();
}

bool CMainFrame::Create(LxDocument* document)
{
    // The frame takes ownership of the document first, so it is held even when creation fails
    // below.
    m_ownedDocument.reset(document);
    LxLog* log = LxLog::Instance();
    log->Trace(3, L"Creating main window");
    bool maximized = false;
    // The placement is read before the window exists so that the base Create can be given its
    // position and size.
    m_normalRect = LoadPlacement(maximized);
    if (!LxFrameEx::Create(nullptr, wxID_ANY, kTitle, document, m_normalRect.GetPosition(), m_normalRect.GetSize()))
        return false;
    // Size and move events feed _OnPlacementChanged, which records the normal rectangle saved at
    // close.
    Bind(wxEVT_SIZE, &CMainFrame::_OnPlacementChanged, this);
    Bind(wxEVT_MOVE, &CMainFrame::_OnPlacementChanged, this);
    _FollowWindowManager();
    LxSetWindowClass(this, kWindowClass);
    SetBackgroundColour(kBackground);
    // Worker events arrive as LX_EVT_MESSAGE with one of two message ids, both handled by
    // _OnEventMessage.
    Bind(LX_EVT_MESSAGE, &CMainFrame::_OnEventMessage, this, static_cast<int>(WM_LX_SEND_BEGIN_EVENT));
    Bind(LX_EVT_MESSAGE, &CMainFrame::_OnEventMessage, this, static_cast<int>(WM_LX_SEND_END_EVENT));
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::_OnClose, this);
    // Each slider move, and each Enter in a number box below, is turned into a menu command of the
    // same id and handled by the entries _RegisterCommands adds.
    for (int slider : {ID_WINDOW_WIDTH_SLIDER, ID_WINDOW_CENTRE_SLIDER, LX_ID_SLICE_SLIDER, LX_ID_TIME_SLIDER})
        Bind(wxEVT_SLIDER, &CMainFrame::_OnSlider, this, slider);
    for (int box : {LX_ID_GOTO_SLICE, LX_ID_GOTO_TIME})
        Bind(wxEVT_TEXT_ENTER, &CMainFrame::_OnNumberBoxEnter, this, box);
    // Ctrl+X and Shift+Delete both run the layout switch.
    wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_CTRL, 'N', CLynmarApp::ID_FILE_NEW),
                                 wxAcceleratorEntry(wxACCEL_CTRL, 'O', LxMainRibbon::ID_FILE_OPEN),
                                 wxAcceleratorEntry(wxACCEL_CTRL, 'X', LxMainRibbon::ID_LAYOUT_SWITCH),
                                 wxAcceleratorEntry(wxACCEL_SHIFT, WXK_DELETE, LxMainRibbon::ID_LAYOUT_SWITCH)};
    SetAcceleratorTable(wxAcceleratorTable(std::size(keys), keys));

    // Before any worker starts: their events reach the UI thread through the main window.
    if (LxGetMainWindow() == 0)
    {
        LxSetMainWindow(GetSafeHwnd());
        wxTheApp->SetTopWindow(this);
    }
    const LxApp* app = LxApp::Get();
    // With no LxApp there is no index to load, so the result counts as loaded and no rebuild is
    // started.
    const bool indexLoaded = app == nullptr || LxLoadPatientIndex(*app);
    LxSetApplicationLook(m_look);
    // The status bar comes before the panes; a failure in either fails Create.
    if (!_CreateStatusBar() || !_CreatePanes())
        return false;
    // The stored layout names the panes, so it can be loaded only once they have all been added.
    _LoadDockingLayout();
    if (maximized)
    {
        // Until the window system says so, the window is not maximised yet: the sizes it
        // passes through on the way are the window manager's.
        m_awaitingMaximise = true;
        Maximize();
    }
    // Registered after the panes exist, since the pane commands look them up by id.
    _RegisterCommands();
    // After the panes, so that they follow the scan from its start.
    if (!indexLoaded)
        LxStartPatientIndexRebuild(*app);
    log->Trace(3, L"Main window created");
    return true;
}

bool CMainFrame::OnCreateClient(LxDocument* document)
{
    // A document given to this frame is marked as the main one before the base class builds the
    // client area.
    if (document != nullptr)
        document->SetMain(true);
    return LxFrameEx::OnCreateClient(document);
}

// ---------------------------------------------------------------------------------------------
// Placement and docking layout, kept from one run to the next

wxRect CMainFrame::PlaceOnDisplay(const wxRect& wanted)
{
    // The display is the one holding the rectangle's centre; if none does, display 0 is used.
    const int found = wxDisplay::GetFromPoint(wanted.GetPosition() + wanted.GetSize() / 2);
    const wxRect area = wxDisplay(found != wxNOT_FOUND ? unsigned(found) : 0u).GetClientArea();
    // Width and height are clamped to 1..the client area first, so each clamp below has its low
    // bound at or under its high one.
    wxRect placed(wanted.GetPosition(), wxSize(std::clamp(wanted.width, 1, area.width),
                                               std::clamp(wanted.height, 1, area.height)));
    // Example: area 0,0 1920x1080 and wanted 1800,100 400x300 give x clamped to 0..1520, so the
    // window lands at 1520,100.
    placed.x = std::clamp(placed.x, area.x, area.GetRight() + 1 - placed.width);
    placed.y = std::clamp(placed.y, area.y, area.GetBottom() + 1 - placed.height);
    return placed;
}

wxRect CMainFrame::DefaultPlacement()
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The default is centred on display 0 and at most kDefaultMaxWidth by kDefaultMaxHeight.
    const wxSize size(std::min(area.width, kDefaultMaxWidth), std::min(area.height, kDefaultMaxHeight));
    return wxRect(area.GetPosition() + (area.GetSize() - size) / 2, size);
}

wxRect CMainFrame::LoadPlacement(bool& maximized)
{
    const LxSettingsStore store(kWorkspaceSection);
    LxRect stored;
    int show = kShowNormal;
    // The maximised state comes from its own key, so it is returned even when the stored rectangle
    // is rejected below.
    maximized = store.Read(kShowCmdKey, show) && show == kShowMaximized;
    // A rectangle too small to use is no placement anybody wants back.
    if (!store.Read(kWindowRectKey, stored) || stored.Width() < kMinKeptClient || stored.Height() < kMinKeptClient)
        return DefaultPlacement();
    // The stored rectangle keeps right and bottom as exclusive edges, so Width and Height give the
    // size to place on a display.
    return PlaceOnDisplay(wxRect(stored.left, stored.top, stored.Width(), stored.Height()));
}

void CMainFrame::_FollowWindowManager()
{
    GtkWidget* widget = GetHandle();
    // Mapping the window ends a placement begun in Create or on leaving the maximised state.
    g_signal_connect(widget, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                               auto* frame = static_cast<CMainFrame*>(self);
                               if (frame->m_placing)
                                   frame->_OnPlaced();
                               // FALSE lets the signal go on to wx's own handlers.
                               return gboolean(FALSE);
                           }),
                           this);
    g_signal_connect(
        widget, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* state, gpointer self) {
            constexpr int kNotNormal =
                GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN;
            // The window system's maximised state ends the wait set in Create, after which sizes
            // count again.
            if ((state->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0)
                static_cast<CMainFrame*>(self)->m_awaitingMaximise = false;
            // Only a change out of maximised into the plain state starts a placement; minimising
            // or going full screen does not.
            if ((state->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 && (state->new_window_state & kNotNormal) == 0)
            {
                // The sizes the window passes through on its way back are the window manager's.
                auto* frame = static_cast<CMainFrame*>(self);
                frame->m_placing = true;
                // Deferred so that the window manager's sizes on the way back have been delivered
                // before the normal rectangle is restored.
                frame->CallAfter(&CMainFrame::_OnPlaced);
            }
            return gboolean(FALSE);
        }),
        this);
}

void CMainFrame::_OnPlaced()
{
    // Clearing m_placing first lets the SetSize below reach _OnPlacementChanged and be recorded.
    m_placing = false;
    if (m_awaitingMaximise)
        return;
    // A window manager places a new window where it likes, whatever the window asked for,
    // and a window shown maximised has no normal size it knows of: its restore gives the
    // window its first, tiny size.
    if (!IsMaximized() && !IsIconized() && !IsFullScreen() && GetRect() != m_normalRect)
        SetSize(m_normalRect);
}

void CMainFrame::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // While m_placing is set, _OnPlacementChanged ignores the resulting events, so only sizes the
    // program itself sets are recorded here.
    LxFrameEx::DoSetSize(x, y, width, height, sizeFlags);
    // The program's own placement, set before the window manager has placed the window,
    // is the one given back then.
    if (m_placing)
        _KeepNormalRect();
}

void CMainFrame::_OnPlacementChanged(wxEvent& event)
{
    // Skipped so that the base classes still lay out on the size or move.
    event.Skip();
    // Until the window manager has placed the window, the rectangle is its choice, not the user's.
    if (!m_placing)
        _KeepNormalRect();
}

void CMainFrame::_KeepNormalRect()
{
    // Only the normal state is recorded: a maximised, minimised or full-screen rectangle is not
    // the one to restore.
    if (m_awaitingMaximise || IsMaximized() || IsIconized() || IsFullScreen())
        return;
    // While the window manager takes the window over, it passes through a size with
    // next to no client area: a size nobody chose, which would come back at the next start.
    const wxSize client = GetClientSize();
    if (client.x < kMinKeptClient || client.y < kMinKeptClient)
        return;
    // m_normalRect is what _OnPlaced restores and _SaveWorkspace stores.
    m_normalRect = GetRect();
}

void CMainFrame::_SaveWorkspace()
{
    LxSettingsStore store(kWorkspaceSection);
    // Stored with exclusive right and bottom edges, as LoadPlacement reads it back.
    store.Write(kWindowRectKey, LxRect(m_normalRect.x, m_normalRect.y, m_normalRect.GetRight() + 1,
                                       m_normalRect.GetBottom() + 1));
    // The show state is taken from the window now, while the rectangle is the last normal one.
    store.Write(kShowCmdKey, IsMaximized() ? kShowMaximized : kShowNormal);
    // SavePerspective writes every pane's name, dock, position and size as one string.
    store.Write(kDockingLayoutKey, m_manager.SavePerspective());
}

void CMainFrame::_LoadDockingLayout()
{
    wxString stored;
    if (!LxSettingsStore(kWorkspaceSection).Read(kDockingLayoutKey, stored))
        return;
    // The ribbon's dock takes the ribbon's height of this run.
    wxString layout = stored;
    // Example: a stored "...|dock_size(1,0,0)=180|dock_size(2,..." loses "|dock_size(1,0,0)=180";
    // the erase stops before the next '|', so the remaining entries stay separated.
    const wxString topDock = LxFormat(L"|dock_size(%d,", int(wxAUI_DOCK_TOP));
    for (std::size_t at = layout.find(topDock); at != wxString::npos; at = layout.find(topDock))
    {
        // Searching from at + 1 skips the '|' that begins the match itself.
        const std::size_t end = layout.find(L'|', at + 1);
        layout.erase(at, end == wxString::npos ? wxString::npos : end - at);
    }
    // The ribbon and views entries are copied before the load and put back after it, so their
    // fixed settings from this run are kept.
    const wxAuiPaneInfo ribbon = m_manager.GetPane(m_ribbon);
    const wxAuiPaneInfo views = m_manager.GetPane(GetCentrePanel());
    // false leaves the manager unchanged on screen; the single Update below shows the result.
    if (!m_manager.LoadPerspective(layout, false))
        return;
    m_manager.GetPane(m_ribbon) = ribbon;
    m_manager.GetPane(GetCentrePanel()) = views;
    for (wxWindow* pane : std::initializer_list<wxWindow*>{m_outputPane, m_informationPane, m_patientIndexPane,
                                                           m_imageSetsPane, m_histogramPane})
        if (wxAuiPaneInfo& info = m_manager.GetPane(pane); info.IsOk() && info.IsFloating())
        {
            // A floating pane with no stored size is placed as a 1x1 rectangle, which moves only
            // its position onto a display.
            const bool sized = info.floating_size.x > 0 && info.floating_size.y > 0;
            const wxRect placed = PlaceOnDisplay(wxRect(info.floating_pos, sized ? info.floating_size : wxSize(1, 1)));
            info.FloatingPosition(placed.GetPosition());
            if (sized)
                info.FloatingSize(placed.GetSize());
        }
    // Applies the loaded layout, restored entries and any moved floating panes at once.
    m_manager.Update();
}

// ---------------------------------------------------------------------------------------------
// Status bar and progress

bool CMainFrame::_CreateStatusBar()
{
    m_statusBar = BuildStatusBar(this);
    return m_statusBar != nullptr;
}

LxStatusBar* CMainFrame::BuildStatusBar(wxFrame* frame)
{
    auto* bar = new LxStatusBar(frame, wxID_ANY);
    frame->SetStatusBar(bar);
    // Menu help would overwrite the first pane, the x coordinate.
    frame->SetStatusBarPane(-1);
    // Each coordinate pane is wide enough for "0000.0", the form ShowPosition writes.
    const int coordinate = bar->PaneWidthFor(L"0000.0");
    for (int id : {ID_X_COORDINATE, ID_Y_COORDINATE, ID_Z_COORDINATE, ID_T_COORDINATE})
        bar->AddPane(id, wxString(), coordinate);
    // A width of -1 makes the status pane take the room the fixed panes leave.
    bar->AddPane(ID_STATUS_PANE, wxString(), -1);
    const wxString width = LxFormat(kWidthFormat, 10000);
    const wxString centre = LxFormat(kCentreFormat, 10000);
    // The window width label is sized for its widest expected text.
    bar->AddPane(ID_WINDOW_WIDTH, width, bar->PaneWidthFor(width), true);
    _AddWindowSlider(bar, ID_WINDOW_WIDTH_SLIDER);
    bar->AddPane(ID_WINDOW_CENTRE, centre, bar->PaneWidthFor(centre));
    _AddWindowSlider(bar, ID_WINDOW_CENTRE_SLIDER);
    // Lays out the panes and controls added above.
    bar->RecalcLayout();
    return bar;
}

void CMainFrame::_AddWindowSlider(LxStatusBar* bar, int id)
{
    // The slider starts at the neutral 100 of 0..200 that ClearImageValues also returns it to.
    auto* slider = new wxSlider(bar, id, kWindowSliderStart, 0, kWindowSliderMax, wxDefaultPosition,
                                wxSize(kWindowSliderWidth, -1));
    const auto addButton = [bar, slider](int buttonId, const wxString& label, int direction) {
        auto* button =
            new wxButton(bar, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
        button->SetToolTip(direction < 0 ? L"Zoom Out" : L"Zoom In");
        button->Bind(wxEVT_BUTTON, [slider, direction](wxCommandEvent&) {
            // Each press moves by the slider's line size, at least 1, and stays within its range;
            // at either end no event is sent.
            const int value = std::clamp(slider->GetValue() + direction * std::max(slider->GetLineSize(), 1),
                                         slider->GetMin(), slider->GetMax());
            if (value == slider->GetValue())
                return;
            slider->SetValue(value);
            // Reaches the frame as a move of the slider by the user does.
            wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
            moved.SetEventObject(slider);
            moved.SetInt(value);
            // Handled by the slider, the event climbs to the frame's _OnSlider binding for this
            // id.
            slider->HandleWindowEvent(moved);
        });
        bar->AddControl(buttonId, button, button->GetBestSize().x);
    };
    // The buttons take ids offset from the slider's by kSliderLessBase and kSliderMoreBase, one on
    // each side of it.
    addButton(id + kSliderLessBase, L"\u2212", -1);
    bar->AddControl(id, slider, kWindowSliderWidth);
    addButton(id + kSliderMoreBase, L"+", 1);
}

ILxProgressId CMainFrame::OnInitProgress(long total, const wchar_t* text, int)
{
    // The id is the smallest positive one no running progress uses, so 0 is never given to a
    // progress and means none was shown.
    ILxProgressId id = 1;
    while (m_progress.count(id) != 0)
        ++id;
    if (m_statusBar == nullptr || m_statusBar->GetFreeSpace() <= kMinProgressRoom)
        return 0;
    // The text pane and the bar of one progress have ids derived from its id, which is how the
    // other progress methods find them.
    const int textId = int(id) + kProgressTextBase;
    const int barId = int(id) + kProgressBarBase;
    const wxString title = text != nullptr ? wxString(text) : wxString();
    // The progress goes before the window controls, at the end of the main area.
    m_statusBar->AddPane(textId, title, m_statusBar->PaneWidthFor(title), false, ID_WINDOW_WIDTH);
    // The bar takes the status bar's free room, at least 1 and at most kMaxProgressBarWidth.
    const int width = std::clamp(m_statusBar->GetFreeSpace(), 1, kMaxProgressBarWidth);
    if (total > 0)
    {
        // A known total gets a gauge whose range is the total, capped at INT32_MAX to fit an int.
        auto* bar = new wxGauge(m_statusBar, barId, int(std::min<long>(total, INT32_MAX)), wxDefaultPosition,
                                wxSize(width, kProgressBarHeight));
        bar->SetValue(0);
        m_statusBar->AddControl(barId, bar, width, ID_WINDOW_WIDTH);
    }
    else
    {
        // No known total gets a spinning activity indicator instead of a gauge.
        auto* busy = new wxActivityIndicator(m_statusBar, barId);
        busy->Start();
        m_statusBar->AddControl(barId, busy, busy->GetBestSize().x, ID_WINDOW_WIDTH);
    }
    m_statusBar->RecalcLayout();
    // The record starts at 0 with the total given here, which OnSetProgressTotal may change later.
    m_progress[id] = ProgressRecord{total, 0};
    return id;
}

void CMainFrame::OnSetProgressTotal(ILxProgressId id, long total)
{
    if (const auto record = m_progress.find(id); record != m_progress.end())
        record->second.total = total;
}

void CMainFrame::OnSetProgressCurrent(ILxProgressId id, long current)
{
    const auto record = m_progress.find(id);
    if (record == m_progress.end() || m_statusBar == nullptr)
        return;
    record->second.current = current;
    // An activity indicator is no gauge, so its progress is recorded but shows nothing more.
    auto* bar = dynamic_cast<wxGauge*>(m_statusBar->GetControl(int(id) + kProgressBarBase));
    if (bar == nullptr)
        return;
    long shown = current;
    if (record->second.total <= 0)
        shown = current + 1 > kEndlessProgressTop ? 0 : current + 1;
    // The bar refuses a value outside its range.
    const int value = int(std::clamp<long>(shown, 0, bar->GetRange()));
    if (bar->GetValue() != value)
        bar->SetValue(value);
}

void CMainFrame::OnStopProgress(ILxProgressId id)
{
    // An unknown or already stopped id is ignored.
    if (m_progress.erase(id) == 0 || m_statusBar == nullptr)
        return;
    // Both elements are removed and the layout recalculated, giving the room back to the status
    // pane.
    m_statusBar->RemoveElement(int(id) + kProgressBarBase);
    m_statusBar->RemoveElement(int(id) + kProgressTextBase);
    m_statusBar->RecalcLayout();
}

void CMainFrame::OnViewMouseMove(const LxTuple4D<double>& position)
{
    ShowPosition(m_statusBar, position);
}

void CMainFrame::ShowPosition(LxStatusBar* bar, const LxTuple4D<double>& position)
{
    if (bar == nullptr)
        return;
    // Each coordinate shows with one decimal place.
    bar->SetPaneText(ID_X_COORDINATE, LxFormat(L"%.1f", position.x));
    bar->SetPaneText(ID_Y_COORDINATE, LxFormat(L"%.1f", position.y));
    bar->SetPaneText(ID_Z_COORDINATE, LxFormat(L"%.1f", position.z));
    bar->SetPaneText(ID_T_COORDINATE, LxFormat(L"%.1f", position.t));
}

// ---------------------------------------------------------------------------------------------
// Ribbon, and its slice and time-frame navigation

void CMainFrame::_CreateRibbon()
{
    m_ribbon = new LxMainRibbon(this);
    // The ribbon is fixed on top with no caption, no close button and no moving; its best size is
    // also its minimum.
    m_manager.AddPane(m_ribbon, wxAuiPaneInfo()
                                    .Name(L"Ribbon")
                                    .Top()
                                    .CaptionVisible(false)
                                    .CloseButton(false)
                                    .Floatable(false)
                                    .Movable(false)
                                    .DockFixed()
                                    .PaneBorder(false)
                                    .BestSize(m_ribbon->GetBestSize())
                                    .MinSize(m_ribbon->GetBestSize()));
}

wxSlider* CMainFrame::_NavigationSlider(int id) const
{
    // Null until the ribbon exists, so each caller checks before using the slider.
    return m_ribbon != nullptr ? m_ribbon->GetSlider(id) : nullptr;
}

wxTextCtrl* CMainFrame::_NumberBox(int id) const
{
    return m_ribbon != nullptr ? m_ribbon->GetNumberBox(id) : nullptr;
}

wxString CMainFrame::GetBoxText(int box) const
{
    const wxTextCtrl* edit = _NumberBox(box);
    return edit != nullptr ? edit->GetValue() : wxString();
}

void CMainFrame::SetBoxText(int box, const wxString& text)
{
    // ChangeValue raises no text event, and an unchanged text is left alone to avoid a repaint.
    if (wxTextCtrl* edit = _NumberBox(box); edit != nullptr && edit->GetValue() != text)
        edit->ChangeValue(text);
}

void CMainFrame::SetSliderPos(int slider, int position)
{
    if (wxSlider* control = _NavigationSlider(slider))
        control->SetValue(position);
}

void CMainFrame::_OnNumberBoxEnter(wxCommandEvent& event)
{
    // Enter in a number box becomes a menu command of the box's id, with the box as its object.
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(event.GetEventObject());
    GetEventHandler()->ProcessEvent(command);
}

void CMainFrame::_OnSlider(wxCommandEvent& event)
{
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(event.GetEventObject());
    // The slider position goes along as the command's int, which _OnSliceSlider and _OnTimeSlider
    // read.
    command.SetInt(event.GetInt());
    GetEventHandler()->ProcessEvent(command);
}

void CMainFrame::_OnSliceSlider(wxCommandEvent& event)
{
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    if (document == nullptr)
        return;
    const int position = event.GetInt();
    // The box counts from 1: slider position 0 shows "1".
    SetBoxText(LX_ID_GOTO_SLICE, LxFormat(L"%d", position + 1));
    int frame = 0;
    // frame starts at 0 and takes the time box's number when LxReadNumberBox gives one.
    LxReadNumberBox(*this, LX_ID_GOTO_TIME, frame);
    // The slice is looked up in the image set the last OnSliceViewChanged recorded.
    document->NavigateToVolumeSlice(m_currentImageSet, position, frame, true);
    // A refused slice leaves the slider and the box on the one the pane shows.
    OnActivePaneStateChanged();
}

void CMainFrame::_OnTimeSlider(wxCommandEvent& event)
{
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    if (document == nullptr)
        return;
    const int position = event.GetInt();
    // As with slices, the box shows the position plus one.
    SetBoxText(LX_ID_GOTO_TIME, LxFormat(L"%d", position + 1));
    document->NavigateToTimeFrame(position);
}

// ---------------------------------------------------------------------------------------------
// Window width and centre

void CMainFrame::OnSliceViewChanged(LxSliceView* view)
{
    // Changes made while the views are being laid out again are ignored, as are calls with no
    // view.
    if (IsReLayouting() || view == nullptr)
        return;
    const LxSliceLoc location = view->GetSlice();
    if (!location.IsValid())
        return;
    const int slice = location.GetVolumeSliceIndex();
    const int frame = location.GetTimeFrameIndex();
    if (wxSlider* slices = _NavigationSlider(LX_ID_SLICE_SLIDER))
    {
        const int count = location.GetVolumeSliceCount();
        // The slider holds 0..count-1: 40 slices give 0..39, and a GetMax of 39 means no range
        // change.
        const bool rangeChanged = slices->GetMax() + 1 != count;
        if (rangeChanged)
            slices->SetRange(0, std::max(count - 1, 0));
        if (rangeChanged || slices->GetValue() != slice)
            slices->SetValue(slice);
    }
    if (wxSlider* frames = _NavigationSlider(LX_ID_TIME_SLIDER))
        SetSlider(*frames, 0, std::max(location.GetTimeFrameCount() - 1, 0), frame);
    int shown = 0;
    // A box is rewritten only when it cannot be read or differs, avoiding a repaint on each slice.
    if (!LxReadNumberBox(*this, LX_ID_GOTO_SLICE, shown) || shown != slice)
        LxWriteNumberBox(*this, LX_ID_GOTO_SLICE, slice);
    if (!LxReadNumberBox(*this, LX_ID_GOTO_TIME, shown) || shown != frame)
        LxWriteNumberBox(*this, LX_ID_GOTO_TIME, frame);
    // Kept for _OnSliceSlider, which navigates within this image set.
    m_currentImageSet = location.GetVolumeIndex();
    UpdateWindowingControls(view);
    // The histogram follows the active view after the windowing values have reached it.
    if (m_histogramPane != nullptr)
        m_histogramPane->FollowActiveView();
}

void CMainFrame::OnActivePaneStateChanged()
{
    LxFrameEx::OnActivePaneStateChanged();
    // With a document that has no project, the status bar loses its coordinates and windowing
    // values.
    if (GetDocument() != nullptr && !GetDocument()->GetProject())
        ClearImageValues(m_statusBar);
}

void CMainFrame::ClearImageValues(LxStatusBar* bar)
{
    if (bar == nullptr)
        return;
    for (int id : {ID_X_COORDINATE, ID_Y_COORDINATE, ID_Z_COORDINATE, ID_T_COORDINATE})
        if (bar->HasElement(id))
            bar->SetPaneText(id, wxString());
    for (const auto& [pane, slider, format] : {std::tuple{ID_WINDOW_WIDTH, ID_WINDOW_WIDTH_SLIDER, kWidthFormat},
                                               std::tuple{ID_WINDOW_CENTRE, ID_WINDOW_CENTRE_SLIDER, kCentreFormat}})
    {
        // The labels return to the placeholder values they were sized for, and the sliders to 100
        // of 0..200.
        if (bar->HasElement(pane))
            bar->SetPaneText(pane, LxFormat(format, 10000));
        if (auto* control = dynamic_cast<wxSlider*>(bar->GetControl(slider)))
        {
            control->SetRange(0, kWindowSliderMax);
            control->SetValue(kWindowSliderStart);
        }
    }
    // One refresh repaints every change above.
    bar->Refresh();
}

void CMainFrame::UpdateWindowingControls(LxSliceView* view)
{
    // The histogram gets the view's width and centre whenever the view has statistics, even if the
    // status bar lacks its windowing controls.
    if (ShowWindowing(m_statusBar, view) && m_histogramPane != nullptr)
    {
        const ViewParams* params = view->GetViewParams();
        m_histogramPane->UpdateWndSettings(params->GetWW(), params->GetWL());
    }
}

bool CMainFrame::ShowWindowing(LxStatusBar* bar, LxSliceView* view)
{
    ViewParams* params = view != nullptr ? view->GetViewParams() : nullptr;
    if (params == nullptr)
        return false;
    const LxSliceLoc location = view->GetSlice();
    const boost::intrusive_ptr<const LxImageHandler> image = location.IsValid() ? location.GetImage() : nullptr;
    LxRasterStats stats;
    // No image or no statistics of its first band means nothing is shown and false is returned.
    if (!image || !image->GetStatistics(0, stats))
        return false;
    const double width = params->GetWW();
    const double centre = params->GetWL();
    auto* widthSlider = bar != nullptr ? dynamic_cast<wxSlider*>(bar->GetControl(ID_WINDOW_WIDTH_SLIDER)) : nullptr;
    auto* centreSlider = bar != nullptr ? dynamic_cast<wxSlider*>(bar->GetControl(ID_WINDOW_CENTRE_SLIDER)) : nullptr;
    if (widthSlider != nullptr && centreSlider != nullptr && bar->HasElement(ID_WINDOW_WIDTH) &&
        bar->HasElement(ID_WINDOW_CENTRE))
    {
        // The ranges hold the window too: a slider clamping it would change the value the other one sends.
        const int minimum = std::min(Rounded(stats.Min()), Rounded(centre));
        const int maximum = std::max({Rounded(stats.Max()), Rounded(centre), minimum});
        // Every shown slice comes here: what is already shown is left alone, since each change
        // has the window repaint the bar, and the ribbon beside it, before the next slice.
        const auto setText = [bar](int pane, const wxString& text) {
            const bool differs = bar->GetPaneText(pane) != text;
            bar->SetPaneText(pane, text);
            return differs;
        };
        // Example: width 400 over statistics -1024..3071 gives a width slider of 0..4095 at 400; a
        // width of 5000 widens it to 0..5000.
        bool changed = SetSlider(*widthSlider, 0, std::max(Rounded(stats.Max()) - Rounded(stats.Min()), Rounded(width)),
                                 Rounded(width));
        // Each call is made first so that every control is updated, whatever an earlier one
        // returned.
        changed = setText(ID_WINDOW_WIDTH, LxFormat(kWidthFormat, Rounded(width))) || changed;
        changed = SetSlider(*centreSlider, minimum, maximum, Rounded(centre)) || changed;
        changed = setText(ID_WINDOW_CENTRE, LxFormat(kCentreFormat, Rounded(centre))) || changed;
        // The bar repaints only when a slider or label really changed.
        if (changed)
            bar->Refresh();
    }
    return true;
}

void CMainFrame::_OnWindowSlider(wxCommandEvent& event)
{
    // The id tells which slider moved; both sliders' values are used below.
    OnWindowSliderMoved(m_statusBar, event.GetId(), GetDocument());
}

void CMainFrame::OnWindowSliderMoved(LxStatusBar* bar, int sliderId, LxDocument* document)
{
    auto* widthSlider = bar != nullptr ? dynamic_cast<wxSlider*>(bar->GetControl(ID_WINDOW_WIDTH_SLIDER)) : nullptr;
    auto* centreSlider = bar != nullptr ? dynamic_cast<wxSlider*>(bar->GetControl(ID_WINDOW_CENTRE_SLIDER)) : nullptr;
    if (widthSlider == nullptr || centreSlider == nullptr)
        return;
    // Only the moved slider's label is rewritten.
    if (sliderId == ID_WINDOW_WIDTH_SLIDER)
        bar->SetPaneText(ID_WINDOW_WIDTH, LxFormat(kWidthFormat, widthSlider->GetValue()));
    else
        bar->SetPaneText(ID_WINDOW_CENTRE, LxFormat(kCentreFormat, centreSlider->GetValue()));
    // A width of 0 is no window: the views would draw nothing with it.
    if (widthSlider->GetValue() < 1)
        return;
    if (document != nullptr)
        document->UpdateWindowing(widthSlider->GetValue(), centreSlider->GetValue(), true, false);
}

// ---------------------------------------------------------------------------------------------
// Docking panes

void CMainFrame::_OnDockingPaint(wxPaintEvent& event)
{
    // An area that one child covers whole shows none of the frame's own drawing.
    const wxRect area = GetUpdateRegion().GetBox();
    // Only shown child windows that are not top-level count: floating panes and dialogs cover no
    // part of the frame.
    for (const wxWindow* child : GetChildren())
        if (!child->IsTopLevel() && child->IsShown() && child->GetRect().Contains(area))
            return;
    // Skipping lets the manager's own paint run; returning without it leaves the area to the
    // child.
    event.Skip();
}

bool CMainFrame::_CreatePanes()
{
    // Every pane is added to this manager, which lays them out in the frame.
    m_manager.SetManagedWindow(this);
    // Ahead of the manager's own paint, which draws every caption, border and sash whatever
    // the area to paint: GTK paints the frame under each view that paints itself.
    m_manager.Bind(wxEVT_PAINT, &CMainFrame::_OnDockingPaint, this);
    // wx would keep a dock within 30 % of the window: too narrow for the information's columns at 1280 pixels.
    m_manager.SetDockSizeConstraint(kDockShare, kDockShare);
    // The views are the centre pane, given whatever room the docks leave.
    m_manager.AddPane(GetCentrePanel(), wxAuiPaneInfo().Name(L"Views").CenterPane());
    _CreateRibbon();

    m_outputPane = new COutputWnd;
    // Create runs before _AddDockBar is called, and its result decides whether the pane is added;
    // the output pane starts hidden.
    if (!_AddDockBar(m_outputPane, m_outputPane->Create(this, ID_OUTPUT_PANE),
                     wxAuiPaneInfo().Name(L"Output").Caption(L"Output").Right().Hide()))
        return false;
    m_informationPane = new InfoWnd;
    if (!_AddDockBar(m_informationPane, m_informationPane->Create(this, ID_INFORMATION_PANE),
                     wxAuiPaneInfo().Name(L"Information").Caption(L"Information").Right()))
        return false;
    m_patientIndexPane = new PatienIndexWnd;
    if (!_AddDockBar(m_patientIndexPane, m_patientIndexPane->Create(this, ID_PATIENT_INDEX_PANE),
                     wxAuiPaneInfo().Name(L"Patient Index").Caption(L"Patient Index").Right()))
        return false;
    m_imageSetsPane = new VolumeWnd;
    if (!_AddDockBar(m_imageSetsPane, m_imageSetsPane->Create(this, ID_IMAGE_SETS_PANE),
                     wxAuiPaneInfo().Name(L"Image sets").Caption(L"Image sets").Left()))
        return false;

    // Sized only once all docked panes exist, since their column widths give the sizes.
    _SizeDockedPanes();

    m_histogramPane = new HistogramPane;
    if (!m_histogramPane->Create(L"Histogram", this, ID_HISTOGRAM_PANE))
        return false;
    // The histogram is added hidden, with its own size as its best size, then made floating below.
    m_manager.AddPane(m_histogramPane, wxAuiPaneInfo()
                                           .Name(L"Histogram")
                                           .Caption(m_histogramPane->GetLabel())
                                           .BestSize(m_histogramPane->GetSize())
                                           .Hide());
    _FloatHistogramPane();
    // One Update shows all panes added and sized above.
    m_manager.Update();
    return true;
}

void CMainFrame::_SizeDockedPanes()
{
    // Beside what they show, the panes' borders and a vertical scroll bar.
    const int room = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + FromDIP(kPaneBorders);
    const auto columns = [](const wxListCtrl& list) {
        int width = 0;
        for (int column = 0; column < list.GetColumnCount(); ++column)
            width += list.GetColumnWidth(column);
        return width;
    };
    const LxImageListCtrl::Spacing& spacing = m_imageSetsPane->GetList()->GetSpacing();
    const int widths[] = {columns(*m_informationPane->GetInfo()),
                          m_patientIndexPane->GetPatientIndex()->GetGrid()->GetColumn(0)->GetWidth(),
                          LxVolumeListCtrl::Worker::kThumbSize + 2 * spacing.marginX};
    // The right docks share one width, wide enough for the wider of the information columns and
    // the patient index's first column.
    const int right = std::max(widths[0], widths[1]) + room;
    for (wxWindow* pane : std::initializer_list<wxWindow*>{m_outputPane, m_informationPane, m_patientIndexPane})
        m_manager.GetPane(pane).BestSize(right, kDockedPaneHeight);
    // The image sets pane is wide enough for one thumbnail with its margins on both sides.
    m_manager.GetPane(m_imageSetsPane).BestSize(widths[2] + room, kDockedPaneHeight);
}

bool CMainFrame::_AddDockBar(LxDockBar* pane, bool created, const wxAuiPaneInfo& info)
{
    // A pane that failed to create is not added, and false makes _CreatePanes fail.
    if (!created)
        return false;
    m_manager.AddPane(pane, info);
    return true;
}

void CMainFrame::_FloatHistogramPane()
{
    wxClientDC dc(this);
    const int ppiX = LxGetLogPixelsPerInch(&dc, 0);
    const int ppiY = LxGetLogPixelsPerInch(&dc, 1);
    // Example: at 96 pixels per inch, 12000 by 8000 twips give 12000 * 96 / 1440 = 800 by 8000 *
    // 96 / 1440 = 533 pixels.
    const wxSize size(kHistogramWidthTwips * ppiX / kTwipsPerInch, kHistogramHeightTwips * ppiY / kTwipsPerInch);
    const wxRect client = GetClientRect();
    // Made before the window is on screen, when GTK cannot map client points to the screen yet.
    const wxPoint origin = GetPosition() + GetClientAreaOrigin();
    // The pane is centred on the frame's client area, in screen coordinates.
    const wxPoint topLeft =
        origin + wxPoint(client.x + (client.width - size.x) / 2, client.y + (client.height - size.y) / 2);
    // Floated with this size and position but still hidden until shown by command.
    m_manager.GetPane(m_histogramPane).Float().FloatingSize(size).FloatingPosition(topLeft).Hide();
}

wxWindow* CMainFrame::GetDockingPane(int id) const
{
    // A linear search by window id over the five panes; null when none matches or a pane does not
    // exist yet.
    for (wxWindow* pane : std::initializer_list<wxWindow*>{m_outputPane, m_informationPane, m_patientIndexPane,
                                                           m_imageSetsPane, m_histogramPane})
        if (pane != nullptr && pane->GetId() == id)
            return pane;
    return nullptr;
}

bool CMainFrame::IsPaneShown(const wxWindow* pane) const
{
    if (pane == nullptr)
        return false;
    // GetPane is not const, hence the casts; an unknown pane gives an info that is not IsOk, so
    // false.
    wxAuiPaneInfo& info = const_cast<wxAuiManager&>(m_manager).GetPane(const_cast<wxWindow*>(pane));
    return info.IsOk() && info.IsShown();
}

void CMainFrame::ShowPane(wxWindow* pane, bool show)
{
    wxAuiPaneInfo& info = m_manager.GetPane(pane);
    if (!info.IsOk())
        return;
    info.Show(show);
    // The first Update lays the pane out, so its real size is known below.
    m_manager.Update();
    if (!show)
        return;
    const wxSize size = pane->GetSize();
    // A pane shown wider and taller than kThinPane stays where the layout put it.
    if (size.x > kThinPane && size.y > kThinPane)
        return;
    const wxPoint corner = pane->GetScreenPosition();
    // A thinner one floats at its own screen corner, kept on non-negative coordinates, at 300 by
    // 300 pixels.
    info.Float()
        .FloatingPosition(std::max(corner.x, 0), std::max(corner.y, 0))
        .FloatingSize(kFloatedPaneSize, kFloatedPaneSize);
    m_manager.Update();
}

void CMainFrame::ShowImageSetsPane()
{
    if (wxWindow* pane = GetDockingPane(ID_IMAGE_SETS_PANE); pane != nullptr && !IsPaneShown(pane))
        ShowPane(pane, true);
}

void CMainFrame::_SavePaneStates()
{
    // std::exchange sets the flag and returns its old value, so the states are saved only once.
    if (std::exchange(m_statesSaved, true))
        return;
    for (LxDockBar* pane : std::initializer_list<LxDockBar*>{m_outputPane, m_informationPane, m_patientIndexPane,
                                                             m_imageSetsPane})
        if (pane != nullptr)
            pane->SaveState();
    if (m_histogramPane != nullptr)
        m_histogramPane->SaveState();
}

// ---------------------------------------------------------------------------------------------
// Commands

void CMainFrame::_AddPaneCommand(int command, int paneId)
{
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    if (document == nullptr)
        return;
    // Each pane command shows a hidden pane or hides a shown one, and its check state is whether
    // the pane is shown.
    document->GetCommands().Add(
        command,
        [this, paneId](wxCommandEvent&) {
            if (wxWindow* pane = GetDockingPane(paneId))
                ShowPane(pane, !IsPaneShown(pane));
        },
        {}, [this, paneId] { return IsPaneShown(GetDockingPane(paneId)); });
}

void CMainFrame::_RegisterCommands()
{
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    if (document == nullptr)
        return;
    LxCommandTable& commands = document->GetCommands();
    _AddPaneCommand(LX_ID_VIEW_OUTPUT, ID_OUTPUT_PANE);
    _AddPaneCommand(LX_ID_VIEW_INFORMATION, ID_INFORMATION_PANE);
    _AddPaneCommand(LX_ID_VIEW_PATIENT_INDEX, ID_PATIENT_INDEX_PANE);
    _AddPaneCommand(LX_ID_VIEW_IMAGE_SETS, ID_IMAGE_SETS_PANE);
    _AddPaneCommand(LX_ID_VIEW_HISTOGRAM, ID_HISTOGRAM_PANE);
    // Unlike the toggle, this command always shows the histogram and gives it focus.
    commands.Add(LX_ID_SHOW_HISTOGRAM, [this](wxCommandEvent&) {
        if (m_histogramPane == nullptr)
            return;
        ShowPane(m_histogramPane, true);
        m_histogramPane->SetFocus();
    });
    commands.Add(
        LX_ID_VIEW_STATUS_BAR,
        [this](wxCommandEvent&) {
            m_statusBar->Show(!m_statusBar->IsShown());
            // A size event makes the frame lay out again without or with the status bar.
            SendSizeEvent();
        },
        {}, [this] { return m_statusBar->IsShown(); });
    commands.Add(LX_ID_NEW_IMAGE_WINDOW, [](wxCommandEvent& event) {
        wxCommandEvent command(wxEVT_MENU, LX_ID_NEW_IMAGE_WINDOW);
        command.SetEventObject(event.GetEventObject());
        // A new image window is the application's business, so the command is passed on to the
        // application object.
        wxTheApp->ProcessEvent(command);
    });
    commands.Add(LX_ID_APP_ABOUT, [](wxCommandEvent&) {
        AboutDlg dialog;
        dialog.ShowModal();
    });
    for (int help : {LX_ID_HELP, LX_ID_CONTEXT_HELP, LX_ID_DEFAULT_HELP, LX_ID_HELP_FINDER})
        commands.Add(help, [this](wxCommandEvent&) { ShowHelp(); });
    commands.Add(LX_ID_APP_EXIT, [this](wxCommandEvent&) { Close(); });
    // Both windowing sliders reach _OnWindowSlider through the commands _OnSlider sends.
    commands.Add(ID_WINDOW_WIDTH_SLIDER, [this](wxCommandEvent& event) { _OnWindowSlider(event); });
    commands.Add(ID_WINDOW_CENTRE_SLIDER, [this](wxCommandEvent& event) { _OnWindowSlider(event); });
    const auto severalItems = [document] {
        const boost::intrusive_ptr<LxProject> project = document->GetProject();
        // The slice slider acts only when the project holds more than one image item.
        return project && project->GetImageItemCount() > 1;
    };
    commands.Add(
        LX_ID_SLICE_SLIDER,
        [this, severalItems](wxCommandEvent& event) {
            if (severalItems())
                _OnSliceSlider(event);
        },
        severalItems);
    // Only an image with time frames to go through has a time slider to use.
    const auto severalFrames = [document, severalItems] {
        // The time slider also needs an active slice view whose slice is valid and has more than
        // one time frame.
        const LxSliceView* active = document->GetActiveSliceView();
        return severalItems() && active != nullptr && active->GetSlice().IsValid() &&
               active->GetSlice().GetTimeFrameCount() > 1;
    };
    commands.Add(
        LX_ID_TIME_SLIDER,
        [this, severalFrames](wxCommandEvent& event) {
            if (severalFrames())
                _OnTimeSlider(event);
        },
        severalFrames);
    // One command per look from kFirstLook to kLastLook, each checked while it is the current
    // look.
    for (int look = kFirstLook; look <= kLastLook; ++look)
        commands.Add(
            look, [this, look](wxCommandEvent&) { SetApplicationLook(look); }, {},
            [this, look] { return m_look == look; });
}

void CMainFrame::SetApplicationLook(int look)
{
    // The busy cursor lasts until the method returns, while every window repaints in the new look.
    wxBusyCursor wait;
    m_look = look;
    LxSetApplicationLook(look);
    if (m_ribbon != nullptr)
        m_ribbon->ApplyLook(look);
    Refresh();
    // Written to the key the constructor reads, so the look is kept for the next run.
    LxSettingsStore("Application").Write(kLookKey, look);
}

void CMainFrame::ShowHelp()
{
    const CLynmarApp* app = CLynmarApp::Get();
    const LxApp* base = LxApp::Get();
    // The help book is the application's path, else the program directory's file, else the bare
    // file name.
    const wxString book = app != nullptr    ? app->GetHelpFilePath()
                          : base != nullptr ? wxFileName(base->GetProgramDir(), L"Velmora.chm").GetFullPath()
                                            : wxString(L"Velmora.chm");
    wxString problem;
    if (!wxFileName::FileExists(book))
        problem = LxFormat(L"Help file %s not found", book.wc_str());
    else if (!m_help)
    {
        m_help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, this);
        // The log names a book that cannot be read; wx would put it in a box.
        const wxLogNull quiet;
        if (!m_help->AddBook(wxFileName(book)))
        {
            // On failure the controller goes, so the next request tries the book again.
            m_help.reset();
            problem = LxFormat(L"Help file %s cannot be read", book.wc_str());
        }
    }
    if (problem.empty())
    {
        // Reached only with a controller holding the book.
        m_help->DisplayContents();
        return;
    }
    // A problem goes both to the log as a warning and to the status pane.
    LxLog::Instance()->ReportWarning(L"%s", problem.wc_str());
    if (m_statusBar != nullptr)
        m_statusBar->SetPaneText(ID_STATUS_PANE, problem);
}

int CMainFrame::LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int)
{
    if (menu == nullptr || owner == nullptr)
        return 0;
    // x and y are screen coordinates, turned into the owner's client ones; 1 means the menu was
    // shown.
    return owner->PopupMenu(menu, owner->ScreenToClient(wxPoint(x, y))) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Events from workers, and closing

void CMainFrame::_OnEventMessage(LxMessageEvent& message)
{
    // The message's lParam carries the worker's event pointer.
    auto* event = reinterpret_cast<LxEvent*>(message.GetLParam());
    if (message.GetMessageId() == WM_LX_SEND_BEGIN_EVENT)
        LxEventSender::Instance()->SendBegin(event);
    else if (event != nullptr)
        LxEventSender::Instance()->SendEnd(event);
    message.SetResult(0);
}

void CMainFrame::_OnClose(wxCloseEvent& event)
{
    auto* document = dynamic_cast<CLynmarDoc*>(GetDocument());
    // An open yields to the window system, which brings the window manager's close and the
    // termination signals: they are taken once it has returned, never inside it.
    if (document != nullptr && document->IsOpening())
    {
        // The close is handed to the document, to run after the open; it is forced when the close
        // cannot be vetoed.
        document->CloseAfterOpen(!event.CanVeto());
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // A termination signal closes without asking.
    if (event.CanVeto() && document != nullptr && !document->MayAbortExport())
    {
        event.Veto();
        return;
    }
    // An export blocked in a file system that does not answer is let go, not waited for.
    if (document != nullptr)
        document->StopExport();
    // Exports of the application's other image windows are stopped as well before the workers are
    // cancelled.
    if (const CLynmarApp* app = CLynmarApp::Get())
        for (ImgFrameWnd* window : app->GetSecondaryWindows())
            if (auto* secondary = dynamic_cast<CLynmarDoc*>(window->GetDocument()))
                secondary->StopExport();
    // Workers are cancelled before the project closes.
    LxCancelAllWorkers();
    if (document != nullptr)
        document->CloseProject();
    // A size the window system gave just before the close waits for the next frame to be laid out.
    gtk_container_check_resize(GTK_CONTAINER(GetHandle()));
    m_closingSaves.emplace();
    // The workspace is saved only after the pending resize, so m_normalRect holds the last size.
    _SaveWorkspace();
    _SavePaneStates();
    // Its window goes with the controller, before this window.
    m_help.reset();
    // Read before Destroy, which removes the window from being the application's top one.
    const bool mainWindow = wxTheApp->GetTopWindow() == this;
    Destroy();
    if (mainWindow)
        wxTheApp->ExitMainLoop();
}
