#pragma once
#include <vector>

#include <wx/weakref.h>

#include "LxFrameWnd.h"
#include "LxGeometry.h"

class ILxNavigationControls;
class LxSliceView;
class wxClassInfo;
class wxSizeEvent;

/// Frame base of the main window and of the secondary image windows: it fills
/// its centre panel with a tile layout of view panes chosen by a layout id,
/// places them whenever the panel is resized, switches layouts, tracks the
/// active pane and announces a change of it as EV_ACTIVE_PANE_CHANGED (its
/// parameter the pane active before).
///
/// Layouts, S a slice view, T the thumbnail strip, M a three-plane view, the
/// grid rows × columns:
///   1 S, 2 S 2 × 1, 3 S 1 × 2, 4 S 2 × 2; 5 to 8 the same grids with T at the
///   left; 9 an automatic grid of muted S, one cell per 3000 twips each way;
///   12 and 13 S; 14 to 16 M 1 × 2; 17 a large M at the left of M 2 × 1;
///   18 a large M above M 1 × 2. Ids above 11 are the three-dimensional
///   layouts; 10, 11 and every other id are none.
/// Pane ids: kGridPaneId + 100 · row + column, and kExtraPaneId for the strip
/// or the large three-plane view. wx takes window ids below 32767 only, so a
/// pane's window id is its pane id less kPaneWindowIdOffset; find panes with
/// GetPane. Grid panes are numbered (SetViewOrder) in creation order, row by
/// row. Every pane is added to the frame's document, extra pane first: the
/// document must keep itself when its views go, since a switch of layouts
/// destroys them. Panes have no window border (the slice views draw their own).
///
/// While panes are destroyed or built (a re-layout) the frame has no active
/// pane and ignores its panes' activation and state notices. UI thread only.
class LxFrameEx : public LxFrameWnd
{
    wxDECLARE_DYNAMIC_CLASS(LxFrameEx);

public:
    /// Pane ids, and what lies between them and the panes' window ids.
    static constexpr int kGridPaneId = 59658;
    static constexpr int kExtraPaneId = 59648;
    static constexpr int kPaneWindowIdOffset = 50000;
    /// The pane id of the grid pane in a row and column (both from 0).
    static constexpr int GridPaneId(int row, int column) { return kGridPaneId + 100 * row + column; }
    /// One cell of layout 9 each way, and the width of the thumbnail strip.
    static constexpr int kCellTwips = 3000;
    static constexpr int kStripTwips = 2000;

    /// What a layout is made of: the classes of its extra pane (null when it
    /// has none) and of its grid panes, the grid (0 × 0 for layout 9, whose
    /// grid is measured) and whether its panes are muted.
    struct LayoutShape
    {
        const wxClassInfo* extraClass = nullptr;
        const wxClassInfo* gridClass = nullptr;
        int rows = 0;
        int columns = 0;
        bool mute = false;
    };
    /// A pane's window id and its rectangle in the centre panel.
    struct PanePlace
    {
        int id = 0;
        LxRect rect;

        bool operator==(const PanePlace&) const = default;
    };

    /// The layout's panes; false for an id outside the table.
    static bool GetLayoutShape(int layout, LayoutShape& shape);
    /// The grid of layout 9 on `area`: one cell of kCellTwips at `ppi`
    /// pixels per inch each way (rounded as LxTools::TwipsToPixels), the
    /// whole cells that fit, at least one row and one column: cx columns, cy rows.
    static LxSize MeasureGrid(const LxRect& area, int ppi);
    /// Where the panes of `layout` with a grid of rows × columns go in `area`
    /// at `ppi` pixels per inch: the extra pane first, then the grid row by
    /// row. Cells are the area's width / columns and height / rows; the last
    /// column and row end at the area's edge. The strip is kStripTwips wide,
    /// the large three-plane pane two thirds of the area; the grid starts one
    /// pixel beyond either. No rectangle is inverted. Empty for an id
    /// outside the table.
    static std::vector<PanePlace> PlacePanes(int layout, int rows, int columns, const LxRect& area, int ppi);

    /// Stops the panes' rendering (see Destroy), for a frame deleted directly.
    ~LxFrameEx() override;
    /// The panes' render passes report their progress to this frame: they
    /// are cancelled and waited for, and report to it no more, before the
    /// frame is destroyed.
    bool Destroy() override;

    /// Creates the frame window with its centre panel, then the client area
    /// for `document` (OnCreateClient); false when the window or a pane of
    /// the first layout could not be made (the window then exists: destroy it).
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, LxDocument* document,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);

    // LxFrameWnd
    /// The active pane; null during a re-layout.
    LxView* GetActivePane() const override;
    /// Makes the view the active view, with notice (which may raise the
    /// active-pane event), and remembers it as the active pane.
    void SetActivePane(LxView* view) override;
    void OnActivePaneStateChanged() override;
    /// A slice view that is not the active pane becomes it, inside
    /// EV_ACTIVE_PANE_CHANGED: OnSliceViewChanged, then both panes redraw.
    /// Ignored during a re-layout and for any other view.
    void OnActivateView(LxView* view) override;
    /// Passes a state change of the active pane on (UpdatePaneState).
    void OnViewStateChanged(LxView* view) override;

    /// OnSliceViewChanged for a slice view, unless the frame re-lays out.
    virtual void UpdatePaneState(LxView* view);
    /// A slice view's state changed or it became the active pane; nothing
    /// here: the program's frames refresh their controls.
    virtual void OnSliceViewChanged(LxSliceView* view);
    /// A project of several image sets was installed in the main document:
    /// the main window shows its image-sets pane when hidden; nothing here.
    virtual void ShowImageSetsPane();
    /// The slice and time-frame controls of the main window; null here and
    /// in the secondary windows, which have none.
    virtual ILxNavigationControls* GetNavigationControls() { return nullptr; }
    /// The title becomes "<document title> - <the title the frame was
    /// created with>", or that title alone for an empty document title.
    void UpdateFrameTitle(const wxString& documentTitle);

    /// Switches to a layout: between a grid and the same grid with the strip
    /// (1 and 5, 2 and 6, 3 and 7, 4 and 8) only the strip is shown, made or
    /// hidden; otherwise every pane is destroyed and the new layout built.
    /// Pane kGridPaneId then becomes the active pane. Nothing for the current
    /// id or an id outside the table. Always true.
    bool SetLayout(int layout);
    int GetLayout() const { return m_layout; }
    /// The grid of the current layout and its panes (3 for layouts 17, 18).
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetPaneCount() const { return m_paneCount; }
    /// The pane with the pane id; null when there is none.
    wxWindow* GetPane(int paneId) const;
    /// The document the panes are made for; null before the client area exists.
    LxDocument* GetDocument() const { return m_document; }
    /// The window the panes fill (a docking manager's centre pane).
    wxWindow* GetCentrePanel() const { return m_centrePanel; }

protected:
    LxFrameEx();

    /// Builds the current layout for the document and makes pane
    /// kGridPaneId the active pane; the build's result.
    virtual bool OnCreateClient(LxDocument* document);
    /// Places the panes of the current layout in the centre panel, once the
    /// client area exists.
    virtual void AdjustClientArea();
    /// A pane of the class with the pane id, created in the centre panel and
    /// added to the document; null when it cannot be made.
    virtual LxView* CreatePane(const wxClassInfo* viewClass, int paneId);
    /// Creates the panes of a layout: the extra pane, then the grid row by
    /// row; a pane that cannot be made ends its row. With every pane made,
    /// the layout becomes the current one, its panes are placed and
    /// initialised. False when a pane was missing or the id is outside the
    /// table (nothing is built then).
    bool BuildLayout(int layout);
    /// Panes are being destroyed or built.
    bool IsReLayouting() const { return m_reLayout > 0; }
    /// Commands and their updates go to the program's document first (its
    /// command table, then the active slice view); what it leaves goes on
    /// as wx routes it (the frame's own handlers, then the application).
    bool TryBefore(wxEvent& event) override;

private:
    /// Raises the re-layout counter for its lifetime.
    class ReLayout;

    /// Between a grid and the same grid with the strip, only the strip changes; false when it cannot.
    bool _SwitchStrip(int layout);
    void _DestroyPanes();
    /// No pane renders for this frame any more: its passes are cancelled and
    /// waited for, and later ones report no progress.
    void _StopPanes();
    /// The horizontal resolution of the frame's device context.
    int _PixelsPerInch() const;
    void OnCentrePanelSize(wxSizeEvent& event);

    int m_layout = 1;
    LxDocument* m_document = nullptr;
    int m_rows = 1;
    int m_columns = 1;
    int m_reLayout = 0;
    wxWeakRef<wxWindow> m_activePane; // an LxView; cleared when the pane is destroyed
    int m_paneCount = 0;
    bool m_clientReady = false;
    wxWindow* m_centrePanel = nullptr;
    wxString m_baseTitle;
};
