#pragma once
#include <vector>

#include <wx/timer.h>

#include "LxAnnotations.h"
#include "LxGeometry.h"
#include "LxMemDC.h"
#include "LxRenderView.h"
#include "LxSliceLoc.h"
#include "LxSliceRenderer.h"
#include "LxTuple.h"
#include "ViewSettings.h"

class LxHistogram;
class LxImageOrientation;
class LxRasterStats;
class ViewParams;
class wxCommandEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxSizeEvent;
class wxUpdateUIEvent;

/// Command ids of the slice views (the program's ribbon, menus and toolbars send them).
constexpr int LX_ID_FIT_TO_WINDOW = 20001;
constexpr int LX_ID_ZOOM_IN = 20002;
constexpr int LX_ID_ZOOM_OUT = 20003;
constexpr int LX_ID_PAN = 20004;
constexpr int LX_ID_ZOOM_RECT = 20005;
constexpr int LX_ID_SHOW_NEW_FRAME = 20006;
/// Sent to the main window: open a secondary image window for the active view.
constexpr int LX_ID_NEW_IMAGE_WINDOW = 20007;
/// The measurement and annotation tools and the clearing commands.
constexpr int LX_ID_MEASURE_DISTANCE = 20017;
constexpr int LX_ID_MEASURE_ANGLE = 20018;
constexpr int LX_ID_TEXT_ANN = 20019;
constexpr int LX_ID_DEL_ANN = 20020;
constexpr int LX_ID_MODIFY_ANN = 20021;
constexpr int LX_ID_CLEAR_ANN = 20022;
constexpr int LX_ID_ARROW_ANN = 20023;
constexpr int LX_ID_CLEAR_ALL_ANN = 20024;

/// The 2-D image view: one slice of the document's project through an
/// LxSliceRenderer, double-buffered in a memory surface of its own with a
/// border (red while it is the active pane, blue otherwise), the attributes
/// the document's overlay layout chooses in its four corners and the
/// patient-orientation letters at the middle of its edges. It zooms, fits,
/// rotates and flips, and the mouse wheel steps through the slices.
///
/// The mouse runs the document's tool (ViewSettings' mode), or a gesture that
/// a modifier key held at a press starts for that one drag: pan, zoom to a
/// rectangle, smooth zoom, slice scrolling and window/level. A drag holds the
/// mouse capture; a lost capture ends it as a release at the last point.
/// The annotation tools place distances, angles, arrows and texts on the shown
/// slice, move, edit and delete them; each change of the project's list runs
/// inside an annotation event, at whose end every slice view redraws its own.
/// Shapes being placed or moved are drawn over the picture at paint time.
///
/// The memory surface is rebuilt from the renderer's picture after each
/// completed render, on Redraw and on a resize; a paint only copies it (with
/// the overlays of the mouse tools on top). UI thread only, apart from
/// OnUpdateFinished (see LxRenderView).
class LxSliceView : public LxRenderView
{
    wxDECLARE_DYNAMIC_CLASS(LxSliceView);

public:
    ~LxSliceView() override;

    LxSliceRenderer* GetRenderer() const { return static_cast<LxSliceRenderer*>(LxRenderView::GetRenderer()); }
    /// A muted view ignores mouse buttons and the wheel, disables its
    /// commands and fits its image to every new window size.
    bool IsMute() const { return m_mute; }
    void SetMute(bool mute) { m_mute = mute; }
    /// A number the program gives the panes of a layout.
    int GetViewOrder() const { return m_viewOrder; }
    void SetViewOrder(int order) { m_viewOrder = order; }

    /// The document's view settings; null without a document.
    ViewSettings* GetViewSettings();
    const ViewSettings* GetViewSettings() const;
    /// The renderer's slice; m_locInvalidSlice without a renderer.
    LxSliceLoc GetSlice() const;
    /// Window and colour scheme of the picture; null without a renderer.
    ViewParams* GetViewParams();
    bool GetHistogram(int channel, LxHistogram& histogram);
    bool GetStatistics(int channel, LxRasterStats& stats);
    /// (0, 0) without a valid renderer.
    LxTuple2D<int> GetSceneSize() const;
    LxTuple2D<int> GetSliceSize() const;

    /// The renderer's conversions; without a renderer the outputs stay as
    /// they were and the answering forms give false.
    void WndToScene(const LxTuple2D<double>& wnd, LxTuple2D<double>& scene) const;
    void SceneToWnd(const LxTuple2D<double>& scene, LxTuple2D<double>& wnd) const;
    void WndToSlice(const LxTuple2D<double>& wnd, LxTuple2D<double>& slice) const;
    void SliceToWnd(const LxTuple2D<double>& slice, LxTuple2D<double>& wnd) const;
    void WndToWorld(const LxTuple2D<double>& wnd, LxTuple4D<double>& world) const;
    void WorldToWnd(const LxTuple4D<double>& world, LxTuple2D<double>& wnd) const;
    bool SliceToWorld(const LxTuple2D<double>& slice, LxTuple4D<double>& world) const;
    bool WorldToSlice(const LxTuple4D<double>& world, LxTuple2D<double>& slice) const;
    using LxRenderView::SceneToWnd;
    using LxRenderView::WndToScene;
    /// 0 ≤ x ≤ client width and 0 ≤ y ≤ client height.
    bool IsInClient(const LxPoint& point) const;

    /// Moves to the slice of the shown image whose extent holds the world point
    /// (LxSliceLoc::GetSliceIndexAt); beyond the image, to the nearest slice.
    virtual void SetSlice(const LxTuple4D<double>& world, bool update, bool async);
    /// Shows the location; with `update` renders it (asynchronously with
    /// `async`, else before returning) and tells the main window.
    virtual void SetSlice(const LxSliceLoc& location, bool update, bool async);
    /// Turns the picture by the angle (radians) or mirrors it; false without a renderer.
    bool RotateView(double radians, bool update, bool async);
    bool FlipView(bool horizontal, bool update, bool async);
    /// Fits the image to the window, without rendering, when the renderer is valid.
    void ResetZoom();

    // LxView and LxRenderView
    void OnInitialUpdate() override;
    void OnUpdate(LxView* sender, LxLPARAM hint, wxObject* object) override;
    void OnDraw(LxMemDC* dc) override;
    void Redraw() override;
    /// After a failed pass the view shows the background and says why, never the picture before.
    void OnViewUpdated(bool success, unsigned long flags) override;
    /// Pass thread: a failed pass is reported too (wParam 0), so that its cleared picture shows.
    void OnUpdateFinished(bool success, unsigned long flags) override;
    /// What the view says in place of a picture that a pass could not make; empty for nothing.
    static wxString GetFailureText(LxSliceRenderer::Failure failure);
    /// What the view says now in place of its picture: the failure's text and,
    /// for an image that cannot be read, the reason on a line of its own;
    /// empty while there is a picture or nothing to say.
    wxString GetFailureMessage() const;

    /// Redraws the annotations at the end of an annotation event.
    void OnEnd(LxEvent* event) override;

    /// The corner texts of the renderer's slice from the document's layout. UI thread.
    bool CreateMetadataRepresentation();
    /// Rebuilds the annotations of the shown slice and hands them to the renderer.
    void UpdateAnnotation();

    /// Prints the four corner texts and, with an orientation that is not
    /// artificial, the orientation letters into a surface of width × height
    /// (the client size plus one). Any thread that holds the surface (the
    /// series export uses it).
    static void DrawMetadata(LxMemDC* dc, const LxMetadataView& view, const LxImageOrientation* orientation, int width,
                             int height);
    /// The corner fonts: "Arial" bold, 14 and 8 pixels.
    static const LxFont& GetMetadataFont();
    static const LxFont& GetMetadataFontSmall();
    /// The border pens (width 2; red, blue) and the colour of the corner texts.
    static constexpr LxPen kPenActive{LxPenStyle::Solid, 2, LxColor(255, 0, 0)};
    static constexpr LxPen kPenInActive{LxPenStyle::Solid, 2, LxColor(0, 0, 255)};
    static constexpr LxColor kMetadataColor{255, 255, 0};
    /// The frame a rectangle zoom draws over the picture while it is dragged: width and colour.
    static constexpr int kDragFrameWidth = 3;
    static constexpr LxColor kDragFrameColor{255, 255, 255};
    /// The location of a view without a renderer.
    static const LxSliceLoc m_locInvalidSlice;

protected:
    /// What a mouse message asks of an operation handler.
    enum MouseOperation : int
    {
        MOUSE_DOWN = 0,
        MOUSE_MOVE = 1,
        MOUSE_UP = 2,
    };

    LxSliceView();

    /// The picture, the corners and the border into `dc` (without a valid
    /// renderer the background, and why a pass left no picture).
    virtual void DrawClient(LxMemDC* dc);
    /// Copies the renderer's picture into the memory surface (under the
    /// renderer's DC mutex), made or enlarged to the client size first.
    bool UpdateMemDC();
    /// The corners with the orientation letters of the picture as shown.
    void DrawMetadata(LxMemDC* dc);
    /// Scales the region of interest about its centre.
    bool ChangeZoomByFactor(double factor, bool update, bool async);
    /// The window rectangle the image covers; false without a valid renderer.
    bool GetImageRect(LxRect* rect) const;
    /// Whether an annotation lies on the shown slice.
    bool IsMyAnnotation(const boost::intrusive_ptr<const LxAnnotation>& annotation) const;
    /// The document's mouse tool.
    OP_MODE GetMode() const;
    void SetMode(OP_MODE mode);
    OP_MODE GetLastMode() const;
    void SetLastMode(OP_MODE mode);
    /// Shows the cursor of the current mode (the arrow when muted).
    virtual void UpdateCursor();

    /// The gesture that a press of `button` with the event's modifier keys
    /// starts (the program options' bindings); OP_NONE when none.
    OP_MODE CheckInstantOpMode(ViewSettings::MouseButton button, const wxMouseEvent& event) const;
    /// The left button and the moves, at window point `point`; the event tells
    /// the buttons and modifier keys held. True when a mode is in use.
    virtual bool ProcessLButonDown(const wxMouseEvent& event, const LxPoint& point);
    virtual bool ProcessLButonUp(const wxMouseEvent& event, const LxPoint& point);
    virtual bool ProcessMouseMove(const wxMouseEvent& event, const LxPoint& point);
    /// The navigation operations, driven by the anchor, previous and current
    /// points; each returns true.
    bool ProcessMousePan(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseZoomWnd(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseSmoothZoom(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseScrollSlices(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseWndLvl(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseDistance(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseArrow(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseAngle(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseText(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseModifyAnn(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    bool ProcessMouseDeleteAnn(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    /// The annotation of the shown slice under a window point, first in list
    /// order, with its hit code through `code` when not null; null when none.
    boost::intrusive_ptr<LxAnnotation> AnnFromPnt(const LxPoint& point, int* code);
    /// The shapes while they are placed, in window points.
    void DrawDistance(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2) const;
    void DrawArrow(LxMemDC* dc, const LxPoint& tip, const LxPoint& tail) const;
    void DrawLine(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2) const;
    void DrawAngle(LxMemDC* dc, const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3) const;
    /// Ends whatever the mouse was doing and gives the capture back, so that
    /// no grab stays behind a modal dialog.
    void EndMouseOperation();
    /// Takes the mouse capture for a drag of `button` unless the view holds it.
    void CaptureFor(ViewSettings::MouseButton button);
    /// Gives the capture back when the view holds it.
    void ReleaseCapture();
    /// The press of the last button down, the last point handled and the one now.
    const LxPoint& AnchorPoint() const { return m_anchor; }
    const LxPoint& PreviousPoint() const { return m_previous; }
    const LxPoint& CurrentPoint() const { return m_current; }
    bool IsInProgress() const { return m_inProgress; }
    void SetInProgress(bool inProgress) { m_inProgress = inProgress; }

    /// Draws what the mouse tools show over the picture: the frame of a
    /// rectangle zoom, a shape being placed, an annotation being moved.
    virtual void DrawOverlay(LxMemDC* dc);
    /// Something is drawn over the picture at the next paint.
    virtual bool HasOverlay() const;
    /// Paints the memory surface directly while nothing lies over it.
    void PaintClient(wxDC& dc) override;
    /// The same without a paint DC where the toolkit allows it.
    bool PaintClientWithoutDC() override;

    /// The annotations of the shown slice, in project order.
    const LxAnnotations& SliceAnnotations() const { return m_sliceAnnotations; }

private:
    friend class LxSliceViewTestAccess;
    /// The memory surface alone is what a paint of `client` shows.
    bool _ShowsSurfaceAlone(const wxSize& client) const;
    /// The main window as a frame of this framework; null otherwise.
    static LxFrameWnd* MainFrame();
    /// The main window's navigation controls show this view's slice.
    void _TellNavigation();
    void ShowContextMenu(const LxPoint& point);

    /// A press: a gesture found for the button becomes the mode (`started`); the mode in use.
    OP_MODE _StartInstantMode(ViewSettings::MouseButton button, const wxMouseEvent& event, bool& started);
    /// The handler of the mode; false for modes without one.
    bool _RunOperation(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode);
    /// After a release that ended an operation in `ended`: back to the tool before.
    void _EndTemporaryMode(OP_MODE ended);
    /// The right or middle button; only the gestures act on them.
    bool _ProcessOtherButtonDown(ViewSettings::MouseButton button, const wxMouseEvent& event, const LxPoint& point);
    bool _ProcessOtherButtonUp(ViewSettings::MouseButton button, const LxPoint& point);
    /// The frame of a rectangle zoom (empty: none); repaints the old and the new frame.
    void _SetDragFrame(const LxRect& frame);
    /// The region of interest moved by the drag from the anchor to the current point.
    void _PanTo();
    /// Drops a half-placed distance, arrow or angle: its points, the capture and its picture.
    void _CancelShape();
    /// A half-placed shape belongs to the tool that started it; another mode drops it.
    void _CheckShapeMode();
    /// The shape being placed as the next paint draws it, and the area it covers.
    void _DrawShape(LxMemDC* dc) const;
    LxRect _ShapeArea() const;
    /// Repaints the area of the last shape drawn and of the one to draw now.
    void _RefreshShape();
    /// The new annotation gets the shown slice's orientation and, on XY, its id; then it joins the project.
    void _AddAnnotation(const boost::intrusive_ptr<LxAnnotation>& annotation);
    /// The point lies in the client area and on the image.
    bool _IsOnImage(const LxPoint& point) const;
    /// The point clamped into the image; as it is without an image.
    LxPoint _ClampToImage(const LxPoint& point) const;
    LxTuple4D<double> _World(const LxPoint& point) const;
    /// Asks for the text of a text annotation; false on Cancel or an empty text.
    bool _AskText(const wxString& initial, wxString& text);
    /// The world point under a window point as the frame's status shows it.
    LxTuple4D<double> _WorldUnder(const LxPoint& point) const;
    /// While the pointer lies over the view, the frame shows the world point under it.
    void _ReportPointer();

    void OnSize(wxSizeEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    /// While the picture shows a slice's range: the image's window once the image's statistics are complete.
    void OnImageWindowTimer(wxTimerEvent& event);
    void OnMouseButton(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    /// The pointer entered or left the view.
    void OnMouseCrossing(wxMouseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void OnPan(wxCommandEvent& event);
    void OnZoomRect(wxCommandEvent& event);
    void OnUpdatePan(wxUpdateUIEvent& event);
    void OnUpdateZoomRect(wxUpdateUIEvent& event);
    void OnMouseDoubleClick(wxMouseEvent& event);
    void OnAnnotationTool(wxCommandEvent& event);
    void OnClearAnn(wxCommandEvent& event);
    void OnClearAllAnn(wxCommandEvent& event);
    void OnUpdateAnnotationCommand(wxUpdateUIEvent& event);
    void OnFitToWindow(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnShowNewFrame(wxCommandEvent& event);
    void OnUpdateViewCommand(wxUpdateUIEvent& event);

    bool m_mute = false;
    bool m_inProgress = false;
    int m_viewOrder = 0;
    bool m_suppressContextMenu = false;
    LxPoint m_anchor;
    LxPoint m_previous;
    LxPoint m_current;
    /// Where the pointer was last seen over the view, and whether it is still there: a new
    /// picture under a still pointer changes the point it shows.
    LxPoint m_pointer;
    bool m_pointerInside = false;
    /// The button whose drag holds the capture; -1 while none does.
    int m_captureButton = -1;
    /// What a window/level drag moves in, found at its press.
    double m_wlMinimum = 0.0;
    double m_wlMaximum = 0.0;
    double m_wlStep = 0.0;
    LxRect m_dragFrame;
    /// A distance, arrow or angle being placed: 0 idle, 1 first point, 2 (angle) two points.
    int m_pointCount = 0;
    OP_MODE m_shapeMode = OP_NONE;
    std::vector<LxPoint> m_anglePoints;
    LxRect m_shapeArea; // what the last shape drawn covers
    /// The annotation the modify tool holds from its press to its release, and the part held.
    boost::intrusive_ptr<LxAnnotation> m_grabbed;
    int m_grabCode = 0;
    LxAnnotations m_sliceAnnotations;
    LxMemDC m_memDC; // the picture with corners and border; no pixels until the first completed render
    LxMemDC m_spareDC; // with screen surfaces, m_memDC's partner: they take turns
    /// The main window's navigation controls wait for the next pass to end.
    bool m_navigationPending = false;
    wxTimer m_imageWindowTimer;
};
