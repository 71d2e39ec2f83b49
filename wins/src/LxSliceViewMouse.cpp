// LxSliceView: the mouse tools and gestures (pan, zoom to a rectangle, smooth
// zoom, slice scrolling, window/level) and the tool commands.
#include "LxSliceView.h"

#include <cmath>

#include <wx/event.h>

#include "LxDocument.h"
#include "LxFrameWnd.h"
#include "LxImageHandler.h"
#include "LxMouseModes.h"
#include "LxRasterStats.h"
#include "LxViewCursors.h"
#include "ViewParams.h"

namespace
{
// Factor passed to ChangeZoomByFactor for each motion message that moves right; three such
// messages in a row apply 1.05 × 1.05 × 1.05 ≈ 1.158.
constexpr double kSmoothZoomOut = 1.05;
// Factor used for each motion message that moves left; a message with no horizontal movement
// applies neither factor.
constexpr double kSmoothZoomIn = 0.95;
/// A rectangle zoom needs at least this many window pixels each way; a click changes nothing.
constexpr int kMinZoomRectSide = 3;

// Packs the modifier state in control, shift, alt order, which is how LxFindInstantMode receives
// it alongside the button.
LxModifierKeys KeysOf(const wxMouseEvent& event)
{
    return LxModifierKeys{event.ControlDown(), event.ShiftDown(), event.AltDown()};
}

LxPoint PointOf(const wxMouseEvent& event)
{
    return LxPoint(event.GetX(), event.GetY());
}

/// The normalised rectangle spanning two points.
LxRect Span(const LxPoint& a, const LxPoint& b)
{
    // Either corner may come first. For example, (10, 40) and (5, 20) give left 5, top 20, right
    // 10, bottom 40 once normalised.
    LxRect rect(a.x, a.y, b.x, b.y);
    rect.NormalizeRect();
    return rect;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Dispatch

OP_MODE LxSliceView::CheckInstantOpMode(ViewSettings::MouseButton button, const wxMouseEvent& event) const
{
    // Looks the button and its modifiers up in the global options; OP_NONE means the combination
    // starts no gesture.
    return LxFindInstantMode(*LxOptions::Instance(), button, KeysOf(event));
}

OP_MODE LxSliceView::_StartInstantMode(ViewSettings::MouseButton button, const wxMouseEvent& event, bool& started)
{
    started = false;
    const OP_MODE mode = GetMode();
    // While a drag holds the capture or an operation runs, a second button press starts nothing
    // and the running mode is returned unchanged.
    if (HasCapture() || m_inProgress)
        return mode;
    const OP_MODE instant = CheckInstantOpMode(button, event);
    if (instant == OP_NONE)
        return mode;
    started = true;
    // LxStartGesture decides the new mode and the mode to return to; the last mode is set before
    // the mode.
    const LxModeState next = LxStartGesture(LxModeState{mode, GetLastMode()}, instant);
    SetLastMode(next.last);
    SetMode(next.mode);
    // Returns the gesture rather than GetMode(), so the caller runs exactly the mode that was
    // looked up.
    return instant;
}

void LxSliceView::_EndTemporaryMode(OP_MODE ended)
{
    const LxModeState now{GetMode(), GetLastMode()};
    // LxEndTemporaryMode gives the state after the ended mode finishes; when it matches the
    // current state, neither setter is called.
    const LxModeState next = LxEndTemporaryMode(now, ended);
    if (next == now)
        return;
    SetLastMode(next.last);
    SetMode(next.mode);
}

void LxSliceView::CaptureFor(ViewSettings::MouseButton button)
{
    // The button is remembered so OnMouseCaptureLost can replay its release; an existing capture
    // is not taken a second time.
    m_captureButton = button;
    if (!HasCapture())
        CaptureMouse();
}

void LxSliceView::ReleaseCapture()
{
    // -1 means no button holds the capture, so a later capture-lost event replays nothing.
    m_captureButton = -1;
    if (HasCapture())
        ReleaseMouse();
}

void LxSliceView::OnMouseButton(wxMouseEvent& event)
{
    // Skipped first, so other handlers still receive the event whatever the view does with it.
    event.Skip();
    const LxPoint point = PointOf(event);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        ProcessLButonDown(event, point);
    else if (type == wxEVT_LEFT_UP)
        ProcessLButonUp(event, point);
    else if (type == wxEVT_RIGHT_DOWN)
        _ProcessOtherButtonDown(ViewSettings::MOUSE_RIGHT, event, point);
    else if (type == wxEVT_MIDDLE_DOWN)
        _ProcessOtherButtonDown(ViewSettings::MOUSE_MIDDLE, event, point);
    else if (type == wxEVT_MIDDLE_UP)
        _ProcessOtherButtonUp(ViewSettings::MOUSE_MIDDLE, point);
    else if (type == wxEVT_RIGHT_UP)
    {
        _ProcessOtherButtonUp(ViewSettings::MOUSE_RIGHT, point);
        // The menu is requested only after the release has run and any temporary mode has ended.
        ShowContextMenu(point);
    }
}

void LxSliceView::OnMouseMotion(wxMouseEvent& event)
{
    event.Skip();
    ProcessMouseMove(event, PointOf(event));
}

void LxSliceView::OnMouseCrossing(wxMouseEvent& event)
{
    event.Skip();
    // Entering sets the flag and leaving clears it; _ReportPointer reports nothing while it is
    // false.
    m_pointerInside = event.GetEventType() == wxEVT_ENTER_WINDOW;
    if (!m_pointerInside)
        return;
    // The bar would keep the values of the view the pointer came from until it moved again.
    m_pointer = PointOf(event);
    _ReportPointer();
}

void LxSliceView::OnMouseCaptureLost(wxMouseCaptureLostEvent& event)
{
    // A derived view may end a drag of its own too.
    event.Skip();
    // The drag ends where the pointer was last seen, as if its button had been released there.
    const int button = m_captureButton;
    // Cleared before the replay, so a repeated loss event cannot release the same button twice.
    m_captureButton = -1;
    if (button == ViewSettings::MOUSE_LEFT)
    {
        wxMouseEvent release(wxEVT_LEFT_UP);
        // The synthetic release carries m_current, the last position any handler recorded.
        release.SetPosition(wxPoint(m_current.x, m_current.y));
        ProcessLButonUp(release, m_current);
    }
    else if (button == ViewSettings::MOUSE_RIGHT || button == ViewSettings::MOUSE_MIDDLE)
    {
        _ProcessOtherButtonUp(static_cast<ViewSettings::MouseButton>(button), m_current);
    }
}

bool LxSliceView::_RunOperation(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode)
{
    // Maps each mode to its handler, and tool and gesture variants share one handler. Any other
    // mode, OP_NONE included, does nothing and returns false.
    switch (mode)
    {
    case OP_PAN:
    case OP_GESTURE_PAN:
        return ProcessMousePan(button, operation, mode);
    case OP_ZOOM_RECT:
    case OP_GESTURE_REGION_ZOOM:
        return ProcessMouseZoomWnd(button, operation, mode);
    case OP_GESTURE_SMOOTH_ZOOM:
        return ProcessMouseSmoothZoom(button, operation, mode);
    case OP_GESTURE_SCROLL:
        return ProcessMouseScrollSlices(button, operation, mode);
    case OP_WINDOW_LEVEL:
    case OP_GESTURE_WINDOW_LEVEL:
        return ProcessMouseWndLvl(button, operation, mode);
    case OP_DISTANCE:
        return ProcessMouseDistance(button, operation, mode);
    case OP_ARROW:
        return ProcessMouseArrow(button, operation, mode);
    case OP_ANGLE:
        return ProcessMouseAngle(button, operation, mode);
    case OP_TEXT:
        return ProcessMouseText(button, operation, mode);
    case OP_MODIFY_ANN:
        return ProcessMouseModifyAnn(button, operation, mode);
    case OP_DELETE_ANN:
        return ProcessMouseDeleteAnn(button, operation, mode);
    default:
        return false;
    }
}

bool LxSliceView::ProcessLButonDown(const wxMouseEvent& event, const LxPoint& point)
{
    OP_MODE mode = OP_NONE;
    // A muted view runs no mode, but it still records the press position.
    if (!m_mute)
    {
        _CheckShapeMode();
        bool started = false;
        mode = _StartInstantMode(ViewSettings::MOUSE_LEFT, event, started);
        // Set before the handler runs because the handlers read m_current, for example to place a
        // drag frame.
        m_current = point;
        _RunOperation(ViewSettings::MOUSE_LEFT, MOUSE_DOWN, mode);
    }
    m_current = point;
    // Anchor and previous are reset after the handler, so the first move measures its delta from
    // the press point.
    m_anchor = m_previous = point;
    // True when some mode, tool or gesture, received the press.
    return mode != OP_NONE;
}

bool LxSliceView::ProcessMouseMove(const wxMouseEvent& event, const LxPoint& point)
{
    m_current = point;
    OP_MODE mode = OP_NONE;
    if (!m_mute)
    {
        // When several buttons are held, left wins, then right, then middle. With none held, left
        // is passed.
        ViewSettings::MouseButton button = ViewSettings::MOUSE_LEFT;
        if (event.LeftIsDown())
            button = ViewSettings::MOUSE_LEFT;
        else if (event.RightIsDown())
            button = ViewSettings::MOUSE_RIGHT;
        else if (event.MiddleIsDown())
            button = ViewSettings::MOUSE_MIDDLE;
        _CheckShapeMode();
        mode = GetMode();
        // These tools drag with the left button only; the annotation tools follow the pointer without one.
        const bool leftDrag = mode == OP_PAN || mode == OP_ZOOM_RECT || mode == OP_WINDOW_LEVEL;
        // The pan, zoom-rectangle and window/level tools ignore moves unless the left button is
        // down. The other modes get every move.
        if (!leftDrag || event.LeftIsDown())
            _RunOperation(button, MOUSE_MOVE, mode);
    }
    // The pointer is tracked and reported even while muted, so the status bar keeps following it.
    m_pointer = point;
    m_pointerInside = true;
    _ReportPointer();
    // Updated after the handler so each handler sees the delta since the previous message. If the
    // previous x is 100 and the current x is 104, dx is 4.
    m_previous = point;
    return mode != OP_NONE;
}

bool LxSliceView::ProcessLButonUp(const wxMouseEvent&, const LxPoint& point)
{
    m_current = point;
    if (m_mute)
        return false;
    _CheckShapeMode();
    const OP_MODE mode = GetMode();
    // The handler runs under the gesture's mode before _EndTemporaryMode may switch back to the
    // last mode.
    _RunOperation(ViewSettings::MOUSE_LEFT, MOUSE_UP, mode);
    _EndTemporaryMode(mode);
    // Reports whether a mode is still active once any temporary one has ended.
    return GetMode() != OP_NONE;
}

bool LxSliceView::_ProcessOtherButtonDown(ViewSettings::MouseButton button, const wxMouseEvent& event,
                                          const LxPoint& point)
{
    m_current = point;
    OP_MODE mode = OP_NONE;
    if (!m_mute)
    {
        bool started = false;
        mode = _StartInstantMode(button, event, started);
        // A right press that starts a gesture opens no context menu at its release.
        if (button == ViewSettings::MOUSE_RIGHT && started)
            m_suppressContextMenu = true;
        // The tools answer the left button only.
        if (mode > 1000)
            _RunOperation(button, MOUSE_DOWN, mode);
    }
    // Set for every button, so a gesture's first move measures from this press.
    m_anchor = m_previous = point;
    return mode != OP_NONE;
}

bool LxSliceView::_ProcessOtherButtonUp(ViewSettings::MouseButton button, const LxPoint& point)
{
    m_current = point;
    if (m_mute)
        return false;
    const OP_MODE mode = GetMode();
    if (mode > 1000)
        _RunOperation(button, MOUSE_UP, mode);
    // Even when the mode ignored this button, its release can still end the temporary mode it
    // started.
    _EndTemporaryMode(mode);
    return GetMode() != OP_NONE;
}

LxTuple4D<double> LxSliceView::_WorldUnder(const LxPoint& point) const
{
    // Returned as zeros when there is no renderer or the scene has no area, so callers always get
    // a value.
    LxTuple4D<double> world(0, 0, 0, 0);
    const LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return world;
    const LxTuple2D<int> scene = renderer->GetSceneSize();
    if (scene.x > 0 && scene.y > 0)
        WndToWorld(LxTuple2D<double>(point.x, point.y), world);
    return world;
}

void LxSliceView::_ReportPointer()
{
    // Without a picture of the document's project there is no point under the pointer to show.
    LxDocument* document = GetDocument();
    // The scene size is checked here as well, so no conversion runs against an empty scene.
    if (!m_pointerInside || !IsSceneValid() || GetSceneSize().x <= 0 || GetSceneSize().y <= 0 || document == nullptr ||
        !document->GetProject())
        return;
    if (LxFrameWnd* frame = LxGetParentFrame())
        frame->OnViewMouseMove(_WorldUnder(m_pointer));
}

// ---------------------------------------------------------------------------------------------
// Operations

void LxSliceView::_PanTo()
{
    LxSliceRenderer* renderer = GetRenderer();
    LxTuple2D<double> origin;
    // The drag offset is anchor minus current. A 30-pixel drag to the right gives (-30, 0), which
    // is converted to scene units to become the region's new origin. Width and height are kept.
    // Callers check the renderer first.
    WndToScene(LxTuple2D<double>(m_anchor.x - m_current.x, m_anchor.y - m_current.y), origin);
    LxROIT<double> roi = renderer->GetROI();
    roi.x = origin.x;
    roi.y = origin.y;
    renderer->SetROI(roi);
}

bool LxSliceView::ProcessMousePan(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE)
{
    LxSliceRenderer* renderer = GetRenderer();
    switch (operation)
    {
    case MOUSE_DOWN:
        SetCursor(LxCursor(LX_CURSOR_PAN));
        m_inProgress = true;
        // Capturing keeps motion arriving when the pointer leaves the window mid-drag.
        CaptureFor(button);
        break;
    case MOUSE_MOVE:
        // No render while dragging: the picture holds a margin around the region and moves over it.
        if (renderer != nullptr && HasCapture() && IsInClient(m_current))
        {
            _PanTo();
            UpdateMemDC();
            Refresh(false);
            Update();
        }
        break;
    case MOUSE_UP:
        m_inProgress = false;
        if (renderer != nullptr && HasCapture())
        {
            LxRect image;
            // The last offset is applied only when the release lands on the image. Either way, the
            // renderer then draws the region afresh.
            if (IsInClient(m_current) && GetImageRect(&image) && image.PtInRect(m_current))
                _PanTo();
            renderer->Update(false, this, 0);
            UpdateMemDC();
            Refresh(false);
            Update();
        }
        // Released even when there is no renderer, so a pan never keeps the mouse.
        ReleaseCapture();
        break;
    }
    return true;
}

bool LxSliceView::ProcessMouseZoomWnd(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE)
{
    switch (operation)
    {
    case MOUSE_DOWN:
        m_inProgress = true;
        SetCursor(LxCursor(LX_CURSOR_ZOOM));
        CaptureFor(button);
        break;
    case MOUSE_MOVE:
        // A move without a press draws no frame.
        if (m_inProgress)
            _SetDragFrame(Span(m_anchor, m_current));
        break;
    case MOUSE_UP:
    {
        m_inProgress = false;
        // The empty rectangle erases the frame before any zoom redraws the view.
        _SetDragFrame(LxRect());
        // The rectangle zoom is one-shot: the release always returns to the mode recorded when the
        // tool was chosen.
        SetMode(GetLastMode());
        const LxRect rect = Span(m_anchor, m_current);
        LxSliceRenderer* renderer = GetRenderer();
        // A click, or a rectangle too small to mean one, keeps the region as it is.
        if (renderer != nullptr && rect.Width() >= kMinZoomRectSide && rect.Height() >= kMinZoomRectSide)
        {
            LxTuple2D<double> a;
            LxTuple2D<double> b;
            // The corners are converted separately. min and abs keep the region's origin at its
            // smaller corner and its size positive even if the conversion flips an axis.
            WndToScene(LxTuple2D<double>(rect.left, rect.top), a);
            WndToScene(LxTuple2D<double>(rect.right, rect.bottom), b);
            renderer->SetROI(LxROIT<double>(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                            std::abs(b.y - a.y)));
            renderer->Update(true, this, 0);
        }
        ReleaseCapture();
        break;
    }
    }
    return true;
}

void LxSliceView::_SetDragFrame(const LxRect& frame)
{
    // An unchanged frame causes no repaint, which matters because each move sets one.
    if (frame == m_dragFrame)
        return;
    // Only the strips of the old and the new frame need painting.
    for (const LxRect& f : {m_dragFrame, frame})
    {
        // An empty rectangle, as at the start of a drag or when clearing, has nothing on screen to
        // erase or draw.
        if (f.IsRectEmpty())
            continue;
        // Invalidates the top, bottom, left and right strips, each one pixel thicker than the
        // frame, for both the old frame and the new one.
        RefreshRect(wxRect(f.left, f.top, f.Width(), kDragFrameWidth + 1), false);
        RefreshRect(wxRect(f.left, f.bottom - kDragFrameWidth - 1, f.Width(), kDragFrameWidth + 1), false);
        RefreshRect(wxRect(f.left, f.top, kDragFrameWidth + 1, f.Height()), false);
        RefreshRect(wxRect(f.right - kDragFrameWidth - 1, f.top, kDragFrameWidth + 1, f.Height()), false);
    }
    m_dragFrame = frame;
    // Paints the invalidated strips at once instead of waiting for the next idle repaint.
    Update();
}

bool LxSliceView::ProcessMouseSmoothZoom(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE)
{
    switch (operation)
    {
    case MOUSE_DOWN:
        m_inProgress = true;
        CaptureFor(button);
        SetCursor(LxCursor(LX_CURSOR_ZOOM));
        break;
    case MOUSE_MOVE:
    {
        // One step per message, whatever the distance.
        const int dx = m_current.x - m_previous.x;
        // A purely vertical move gives dx of 0 and leaves the zoom alone.
        if (GetRenderer() != nullptr && dx != 0)
        {
            ChangeZoomByFactor(dx > 0 ? kSmoothZoomOut : kSmoothZoomIn, false, false);
            // The view is brought up to date synchronously before the refresh, so each step shows
            // before the next message.
            OnUpdate(nullptr, HINT_SYNCHRONOUS, nullptr);
            Refresh(true);
            Update();
        }
        break;
    }
    case MOUSE_UP:
        m_inProgress = false;
        ReleaseCapture();
        SetMode(GetLastMode());
        break;
    }
    return true;
}

bool LxSliceView::ProcessMouseScrollSlices(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE)
{
    switch (operation)
    {
    case MOUSE_DOWN:
        m_inProgress = true;
        CaptureFor(button);
        break;
    case MOUSE_MOVE:
    {
        // One slice per message, whatever the distance.
        LxSliceLoc location = GetSlice();
        const int dx = m_current.x - m_previous.x;
        if (dx > 0)
            location.VolumeNext();
        else if (dx < 0)
            location.VolumePrev();
        SetSlice(location, true, true);
        break;
    }
    case MOUSE_UP:
        m_inProgress = false;
        ReleaseCapture();
        // Slice scrolling is a gesture only, so its release always returns to the last mode.
        SetMode(GetLastMode());
        break;
    }
    return true;
}

bool LxSliceView::ProcessMouseWndLvl(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode)
{
    switch (operation)
    {
    case MOUSE_DOWN:
    {
        m_inProgress = true;
        CaptureFor(button);
        const LxSliceLoc location = GetSlice();
        const boost::intrusive_ptr<const LxImageHandler> image = location.IsValid() ? location.GetImage() : nullptr;
        // Without a valid slice or image, the range from an earlier press is left as it was.
        if (!image)
            break;
        // Before the slide has statistics the shown slice's range stands in for the image's.
        LxRasterStats imageStats;
        LxRasterStats sliceStats;
        const bool hasImage = image->GetStatistics(0, imageStats);
        const bool hasSlice = GetStatistics(0, sliceStats);
        // A missing set of statistics is passed as null so LxChooseWindowLevelRange can fall back
        // on the other.
        const LxWindowLevelRange range =
            LxChooseWindowLevelRange(hasImage ? &imageStats : nullptr, hasSlice ? &sliceStats : nullptr);
        m_wlMinimum = range.minimum;
        m_wlMaximum = range.maximum;
        m_wlStep = range.step;
        SetCursor(LxCursor(LX_CURSOR_WINDOW_LEVEL));
        break;
    }
    case MOUSE_MOVE:
    {
        const ViewParams* params = GetViewParams();
        LxDocument* document = GetDocument();
        if (params == nullptr || document == nullptr)
            break;
        // The range chosen at the press governs every move of this drag.
        const LxWindowLevelRange range{m_wlMinimum, m_wlMaximum, m_wlStep};
        double width = 0;
        double centre = 0;
        // Without a range the window stays: a width below 1 would break every later render.
        if (LxDragWindowLevel(range, params->GetWW(), params->GetWL(), m_current.x - m_previous.x,
                              m_current.y - m_previous.y, width, centre))
            document->UpdateWindowing(width, centre, true, true);
        break;
    }
    case MOUSE_UP:
        m_inProgress = false;
        ReleaseCapture();
        // Only the gesture hands back the previous mode; the window/level tool stays selected
        // after a drag.
        if (mode == OP_GESTURE_WINDOW_LEVEL)
            SetMode(GetLastMode());
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tool commands

void LxSliceView::OnPan(wxCommandEvent&)
{
    if (!HasScene())
        return;
    // Pressing the command again turns panning off. The last mode is left untouched, unlike the
    // rectangle zoom.
    SetMode(GetMode() == OP_PAN ? OP_NONE : OP_PAN);
}

void LxSliceView::OnZoomRect(wxCommandEvent&)
{
    if (!HasScene())
        return;
    const OP_MODE mode = GetMode();
    if (mode == OP_ZOOM_RECT)
    {
        // A second press cancels the tool and returns to the mode recorded when it was chosen.
        SetMode(GetLastMode());
        return;
    }
    // Recorded so that ProcessMouseZoomWnd can return to this mode after one rectangle.
    SetLastMode(mode);
    SetMode(OP_ZOOM_RECT);
}

void LxSliceView::OnUpdatePan(wxUpdateUIEvent& event)
{
    const ViewSettings* settings = GetViewSettings();
    // Panning is offered only while annotations are shown, besides needing a scene and an unmuted
    // view.
    const bool enable = HasScene() && !m_mute && settings != nullptr && settings->GetShowAnnotation();
    event.Enable(enable);
    event.Check(enable && GetMode() == OP_PAN);
}

void LxSliceView::OnUpdateZoomRect(wxUpdateUIEvent& event)
{
    event.Enable(HasScene() && !m_mute);
    // The check follows the mode alone, so it can show even while the command is disabled.
    event.Check(GetMode() == OP_ZOOM_RECT);
}
