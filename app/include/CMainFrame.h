#pragma once
#include <map>
#include <memory>
#include <optional>

#include <wx/aui/framemanager.h>

#include "ILxNavigationControls.h"
#include "LxFrameEx.h"
#include "LxSettingsStore.h"

class COutputWnd;
class HistogramPane;
class LxMainRibbon;
class InfoWnd;
class LxDockBar;
class PatienIndexWnd;
class VolumeWnd;
class LxMessageEvent;
class LxStatusBar;
class wxCloseEvent;
class wxCommandEvent;
class wxFrame;
class wxHtmlHelpController;
class wxPanel;
class wxSlider;
class wxTextCtrl;

/// The program's main window: the frame base in its tile layouts, with
/// docking panes around them, a status bar with the mouse position, the
/// window width and centre and the progress bars of running work, and the
/// ribbon (LxMainRibbon), whose navigation panels hold the slice and
/// time-frame controls.
///
/// Creation makes it the main window (of wx and of the message layer) when
/// there is none, loads the patient index, applies the stored visual look,
/// builds the status bar and the panes, and only then starts the rebuild of
/// an index that could not be read, so the panes see the scan from its first
/// line. It relays the begin/end events that workers send it, shows the
/// slice views' popup menus, and keeps its controls in step with the active
/// slice view. Its commands live in its document's command table.
///
/// Closing, by the user, Exit or a termination signal, takes one path: the
/// question about a running export (not for a close that cannot be refused),
/// every worker cancelled while the messages they send are handled, the
/// project closed, the panes' state saved, the window destroyed and the main
/// loop ended. It owns its document. UI thread only.
class CMainFrame : public LxFrameEx, public ILxNavigationControls
{
public:
    /// The docking panes' window ids.
    static constexpr int ID_OUTPUT_PANE = 119;
    static constexpr int ID_INFORMATION_PANE = 208;
    static constexpr int ID_PATIENT_INDEX_PANE = 372;
    static constexpr int ID_IMAGE_SETS_PANE = 390;
    static constexpr int ID_HISTOGRAM_PANE = 353;

    /// Status-bar elements: the mouse position, the free pane, the window
    /// width and centre with their sliders. Progress id n shows as the text
    /// pane n + kProgressTextBase and the bar n + kProgressBarBase.
    static constexpr int ID_X_COORDINATE = 378;
    static constexpr int ID_Y_COORDINATE = 379;
    static constexpr int ID_Z_COORDINATE = 380;
    static constexpr int ID_T_COORDINATE = 381;
    static constexpr int ID_STATUS_PANE = 111;
    static constexpr int ID_WINDOW_WIDTH = 356;
    static constexpr int ID_WINDOW_WIDTH_SLIDER = 357;
    static constexpr int ID_WINDOW_CENTRE = 358;
    static constexpr int ID_WINDOW_CENTRE_SLIDER = 359;
    /// The zoom buttons of a window slider: its id + kSliderLessBase ("−")
    /// and + kSliderMoreBase ("+"), each moving it one line step.
    static constexpr int kSliderLessBase = 3000;
    static constexpr int kSliderMoreBase = 4000;
    static constexpr int kProgressBarBase = 1000;
    static constexpr int kProgressTextBase = 2000;
    /// A progress request needs more free room than this in the status bar.
    static constexpr int kMinProgressRoom = 100;
    static constexpr int kMaxProgressBarWidth = 150;

    /// The workspace kept from one run to the next: the window's rectangle
    /// when neither maximised nor minimised, whether it was maximised
    /// (kShowMaximized, else kShowNormal) and the panes' docking layout.
    static constexpr const wchar_t* kWorkspaceSection = L"Workspace";
    static constexpr const wchar_t* kWindowRectKey = L"MainWindowRect";
    static constexpr const wchar_t* kShowCmdKey = L"ShowCmd";
    static constexpr const wchar_t* kDockingLayoutKey = L"DockingLayout";
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMaximized = 3;
    /// The first window, with no workspace kept: the work area up to this size.
    static constexpr int kDefaultMaxWidth = 1600;
    static constexpr int kDefaultMaxHeight = 1200;
    /// A normal placement is kept only with a client area at least this wide and
    /// high, and one kept is used only when the window is at least that large.
    static constexpr int kMinKeptClient = 32;

    /// The visual look when none is stored, and its key under "Application".
    static constexpr int kDefaultLook = 144;
    static constexpr const wchar_t* kLookKey = L"ApplicationLook";

    /// One running progress.
    struct ProgressRecord
    {
        long total = 0;
        long current = 0;
    };

    /// Reads the stored visual look; the window comes with Create.
    CMainFrame();
    /// Deletes the document before the views go.
    ~CMainFrame() override;

    /// Takes the document over, also when the window cannot be made, and
    /// creates the window for it; false when it could not be made (destroy
    /// the window then).
    bool Create(LxDocument* document);

    // LxFrameWnd
    /// Shows the menu at the screen point (x, y); its commands go to `owner`.
    /// 0 when there is no menu or owner.
    int LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int) override;
    /// A progress element pair in the status bar; its id, 0 (and nothing
    /// shown) when the bar has kMinProgressRoom pixels of free room or less.
    ILxProgressId OnInitProgress(long total, const wchar_t* text, int extra) override;
    /// Keeps the total (the bar's range stays).
    void OnSetProgressTotal(ILxProgressId id, long total) override;
    void OnSetProgressCurrent(ILxProgressId id, long current) override;
    void OnStopProgress(ILxProgressId id) override;
    /// The position, "%.1f" each, in the four coordinate panes.
    void OnViewMouseMove(const LxTuple4D<double>& position) override;

    // LxFrameEx
    /// The navigation controls, the current image set and the window controls follow the view.
    void OnSliceViewChanged(LxSliceView* view) override;
    /// Also, once the document holds no project, the status bar shows no image's values.
    void OnActivePaneStateChanged() override;
    void ShowImageSetsPane() override;
    ILxNavigationControls* GetNavigationControls() override { return this; }

    // ILxNavigationControls, over the ribbon's navigation panels
    wxString GetBoxText(int box) const override;
    void SetBoxText(int box, const wxString& text) override;
    void SetSliderPos(int slider, int position) override;

    /// The window width and centre of the view's image set in the status bar
    /// (sliders over the range of channel 0's values) and in the histogram pane.
    void UpdateWindowingControls(LxSliceView* view);

    /// The status bar of the program's windows, made and set in `frame`: the
    /// four coordinate panes, the free pane, the window width (clickable) and
    /// centre with their sliders and the sliders' zoom buttons.
    static LxStatusBar* BuildStatusBar(wxFrame* frame);
    /// The position, "%.1f" each, in the bar's four coordinate panes.
    static void ShowPosition(LxStatusBar* bar, const LxTuple4D<double>& position);
    /// The view's window in the bar's window controls, the sliders over the
    /// range of channel 0's values; false (nothing shown) when the view has
    /// no window or its image no statistics yet.
    static bool ShowWindowing(LxStatusBar* bar, LxSliceView* view);
    /// The bar's coordinates emptied and its window controls as at the start.
    static void ClearImageValues(LxStatusBar* bar);
    /// A window slider of the bar moved: its pane's text, then the
    /// document's window from both sliders (not for a width below 1).
    static void OnWindowSliderMoved(LxStatusBar* bar, int sliderId, LxDocument* document);

    /// `wanted` moved and, where it must be, shrunk into the display that
    /// holds its centre (the first display when none does), within that
    /// display's work area.
    static wxRect PlaceOnDisplay(const wxRect& wanted);
    /// The first window's rectangle: the first display's work area up to
    /// kDefaultMaxWidth × kDefaultMaxHeight, centred on it.
    static wxRect DefaultPlacement();
    /// The rectangle the window starts in, placed on a display, and whether
    /// it starts maximised: as kept in the workspace, else DefaultPlacement.
    static wxRect LoadPlacement(bool& maximized);

    /// Shows or hides the docking pane; one that is then 3 pixels wide or high
    /// or less floats in a 300 × 300 rectangle at its top-left corner.
    void ShowPane(wxWindow* pane, bool show);
    /// The docking pane with the window id; null when there is none.
    wxWindow* GetDockingPane(int id) const;
    bool IsPaneShown(const wxWindow* pane) const;
    wxAuiManager& GetDockingManager() { return m_manager; }

    LxStatusBar* GetLxStatusBar() const { return m_statusBar; }
    LxMainRibbon* GetRibbon() const { return m_ribbon; }
    COutputWnd* GetOutputPane() const { return m_outputPane; }
    InfoWnd* GetInformationPane() const { return m_informationPane; }
    PatienIndexWnd* GetPatientIndexPane() const { return m_patientIndexPane; }
    VolumeWnd* GetImageSetsPane() const { return m_imageSetsPane; }
    HistogramPane* GetHistogramPane() const { return m_histogramPane; }
    const std::map<ILxProgressId, ProgressRecord>& GetProgressRecords() const { return m_progress; }
    /// The image set of the active slice view, as the slice controls use it.
    int GetCurrentImageSet() const override { return m_currentImageSet; }

    /// The visual look: applied to the windows made from now on, redrawn and stored.
    void SetApplicationLook(int look);

    /// The help book's contents, in one help window made at the first use; a
    /// missing book is named in the log and the status bar.
    void ShowHelp();

protected:
    /// Marks the document as the main one, then builds the panes.
    bool OnCreateClient(LxDocument* document) override;
    /// A rectangle set before the window is placed is its normal rectangle.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags = wxSIZE_AUTO) override;

private:
    /// A window slider with its "−" and "+" zoom buttons, at the end of the bar.
    static void _AddWindowSlider(LxStatusBar* bar, int id);
    bool _CreateStatusBar();
    /// The ribbon, docked above everything.
    void _CreateRibbon();
    wxSlider* _NavigationSlider(int id) const;
    wxTextCtrl* _NumberBox(int id) const;
    bool _CreatePanes();
    /// Docks a pane made with its window id; false when it could not be made.
    bool _AddDockBar(LxDockBar* pane, bool created, const wxAuiPaneInfo& info);
    /// The docked panes start wide enough for the information's two columns,
    /// a patient's name and an image set's thumbnail with its caption.
    void _SizeDockedPanes();
    /// The histogram pane floats, hidden, centred over the client area.
    void _FloatHistogramPane();
    void _RegisterCommands();
    /// Registers the command that shows and hides the pane, ticked while shown.
    void _AddPaneCommand(int command, int paneId);
    /// Saves each pane's state before the panes go; once.
    void _SavePaneStates();
    /// The docking layout kept, for the panes; the ribbon and the views keep their own place.
    void _LoadDockingLayout();
    void _SaveWorkspace();
    /// Follows the window manager's mapping of the window and its leaving the maximised state.
    void _FollowWindowManager();
    /// The window manager has placed the window, first mapped or no longer maximised: the
    /// normal rectangle goes back where it lies elsewhere, unless the window is maximised or minimised.
    void _OnPlaced();
    /// Keeps the rectangle once the window is placed.
    void _OnPlacementChanged(wxEvent& event);
    void _OnDockingPaint(wxPaintEvent& event);
    /// The rectangle as the normal one, unless the window is maximised or minimised or
    /// its client area too small to use.
    void _KeepNormalRect();

    void _OnEventMessage(LxMessageEvent& message);
    void _OnClose(wxCloseEvent& event);
    /// A slider moved: its command, carrying the position, goes through the command table.
    void _OnSlider(wxCommandEvent& event);
    /// Enter in a number box: its command.
    void _OnNumberBoxEnter(wxCommandEvent& event);
    void _OnWindowSlider(wxCommandEvent& event);
    void _OnSliceSlider(wxCommandEvent& event);
    void _OnTimeSlider(wxCommandEvent& event);

    /// From the close until the document, destroyed with this window, has saved its
    /// state: the values saved one after the other fail together and are told once.
    /// Declared before the document, so that it ends after it.
    std::optional<LxSettingsStore::Batch> m_closingSaves;
    std::unique_ptr<LxDocument> m_ownedDocument;
    wxAuiManager m_manager;
    LxStatusBar* m_statusBar = nullptr;
    LxMainRibbon* m_ribbon = nullptr;
    COutputWnd* m_outputPane = nullptr;
    InfoWnd* m_informationPane = nullptr;
    PatienIndexWnd* m_patientIndexPane = nullptr;
    VolumeWnd* m_imageSetsPane = nullptr;
    HistogramPane* m_histogramPane = nullptr;
    std::unique_ptr<wxHtmlHelpController> m_help;
    std::map<ILxProgressId, ProgressRecord> m_progress;
    int m_currentImageSet = 0;
    /// The window's rectangle when last neither maximised nor minimised.
    wxRect m_normalRect;
    /// From creation until the window is first mapped, and from leaving the maximised state
    /// until the normal rectangle is asked back: the window manager's sizes, not kept.
    bool m_placing = true;
    /// Asked to be maximised at its start, and not yet told by the window system that it is.
    bool m_awaitingMaximise = false;
    int m_look = kDefaultLook;
    bool m_statesSaved = false;
};
