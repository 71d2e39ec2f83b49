// LxSlice3DView: the slice view of the three-plane layouts with its crosshair.
#include "LxSlice3DView.h"

#include <wx/event.h>

#include "LxDocument.h"
#include "LxViewCursors.h"

// Registers the class with wx run-time type information as derived from LxSliceView.
wxIMPLEMENT_DYNAMIC_CLASS(LxSlice3DView, LxSliceView);

namespace
{
bool IsCrossHairMode(OP_MODE mode)
{
    // These are the three drag modes that grabbing a line or the crossing starts. The base class
    // handles every other mode.
    return mode == OP_CROSSHAIR_VERTICAL || mode == OP_CROSSHAIR_HORIZONTAL || mode == OP_CROSSHAIR_CENTER;
}

LxCursorId CursorForHit(int hit)
{
    if (hit == LxCrossHairTracker::kHitCenter)
        return LX_CURSOR_CROSSHAIR_CENTER;
    // Any other hit that has the vertical bit shows the vertical cursor, and the rest show the
    // horizontal one.
    return (hit & LxCrossHairTracker::kHitVertical) != 0 ? LX_CURSOR_CROSSHAIR_VERTICAL
                                                          : LX_CURSOR_CROSSHAIR_HORIZONTAL;
}
} // namespace

LxSlice3DView::LxSlice3DView()
{
    // A lost capture has to end a crosshair drag, as OnCaptureLost does.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LxSlice3DView::OnCaptureLost, this);
}

LxSlice3DView::~LxSlice3DView()
{
    // Rendering is stopped here as well, before this class's members, including the tracker, are
    // destroyed.
    StopRendering();
}

bool LxSlice3DView::GetShowCrosshair() const
{
    const ViewSettings* settings = GetViewSettings();
    // Without view settings, the crosshair counts as shown.
    return settings == nullptr || settings->GetShowCrosshair();
}

// ---------------------------------------------------------------------------------------------
// The crossing point

void LxSlice3DView::UpdateCrossHairPosition(const LxTuple4D<double>& world)
{
    LxTuple2D<double> slice;
    // A point that does not map onto this view's slice leaves both the tracker and m_world
    // unchanged.
    if (GetRenderer() == nullptr || !WorldToSlice(world, slice))
        return;
    m_tracker.SetPosition(slice);
    // Kept, so that the view's next slice change starts from where its crosshair is.
    m_world = world;
    if (GetShowCrosshair())
        Refresh(false);
}

void LxSlice3DView::UpdateCrossHairPosition()
{
    UpdateCrossHairPosition(m_world);
}

void LxSlice3DView::SyncronizeMPRViews()
{
    LxTuple4D<double> world(0.0, 0.0, 0.0, 0.0);
    // Turns the tracker's slice position, as the drag left it, back into the shared world point.
    if (SliceToWorld(m_tracker.GetPosition(), world))
        m_world = world;
    if (LxDocument* document = GetDocument())
        document->SyncronizeMPRViews(this, world);
}

void LxSlice3DView::TellDocument()
{
    LxDocument* document = GetDocument();
    if (document == nullptr)
        return;
    // A point on the view's slice stays where it was dropped; any other is put onto the slice's plane.
    LxTuple2D<double> slice;
    LxTuple4D<double> onPlane;
    if (!GetSlice().IsPointOnSlice(m_world) && WorldToSlice(m_world, slice) && SliceToWorld(slice, onPlane))
        m_world = onPlane;
    // The document receives the sending view together with the point on that view's plane.
    document->UpdateCrossHairPosition(this, m_world);
}

void LxSlice3DView::SetSlice(const LxTuple4D<double>& world, bool update, bool async)
{
    // Stored first because the base picks the slice and calls the location overload below, which
    // places the crosshair from m_world.
    m_world = world;
    LxSliceView::SetSlice(world, update, async);
}

void LxSlice3DView::SetSlice(const LxSliceLoc& location, bool update, bool async)
{
    LxSliceView::SetSlice(location, update, async);
    // For an asynchronous pass, OnViewUpdated places and reports the crosshair once the pass ends.
    if (!update || async)
        return;
    UpdateCrossHairPosition();
    TellDocument();
}

// ---------------------------------------------------------------------------------------------
// Update and painting

void LxSlice3DView::OnInitialUpdate()
{
    LxSliceView::OnInitialUpdate();
    m_tracker.SetView(this);
    // The renderer converts between window and slice coordinates for the tracker, and it exists
    // only after the base call has created it.
    m_tracker.SetConverter(GetRenderer());
    const LxSliceRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->IsValid())
    {
        const LxTuple2D<int> scene = renderer->GetSceneSize();
        // The halves are integers: a 512×301 scene puts the crossing at (256, 150).
        m_tracker.SetPosition(LxTuple2D<double>(scene.x / 2, scene.y / 2));
    }
    else
    {
        m_tracker.SetPosition(LxTuple2D<double>(0, 0));
    }
}

void LxSlice3DView::OnViewUpdated(bool success, unsigned long flags)
{
    // A failed pass left no plane whose crosshair could be placed or told.
    if (!success)
    {
        LxSliceView::OnViewUpdated(success, flags);
        return;
    }
    // A new slice or new data may map the world point elsewhere.
    const bool recompute = flags == 0 || (flags & (UPDATE_SLICE | UPDATE_DATA | UPDATE_RESET)) != 0;
    if (recompute)
        UpdateCrossHairPosition();
    // The tracker moves before the base repaints the surface, and the document is told only after
    // that repaint.
    LxSliceView::OnViewUpdated(success, flags);
    if (recompute)
        TellDocument();
}

void LxSlice3DView::OnDraw(LxMemDC* dc)
{
    LxSliceView::OnDraw(dc);
    // Lines over an empty view would mark nothing.
    if (GetShowCrosshair() && IsSceneValid())
        m_tracker.Draw(dc);
}

bool LxSlice3DView::HasOverlay() const
{
    // Reporting an overlay stops the base from painting the surface on its own, which would leave
    // the lines out.
    return LxSliceView::HasOverlay() || (GetShowCrosshair() && IsSceneValid());
}

LxRect LxSlice3DView::GetTrackerClientRect() const
{
    const wxSize client = GetClientSize();
    // The tracker clips its lines to the whole client area.
    return LxRect(0, 0, client.x, client.y);
}

void LxSlice3DView::InvalidateTrackerRect(const LxRect& rect)
{
    // Only the strip the tracker names is repainted, without erasing it first.
    RefreshRect(wxRect(rect.left, rect.top, rect.Width(), rect.Height()), false);
}

void LxSlice3DView::UpdateTrackerWindow()
{
    Update();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void LxSlice3DView::UpdateCursor()
{
    const OP_MODE mode = GetMode();
    // While the view is muted, the base cursor is used even during a crosshair drag.
    if (!IsMute() && IsCrossHairMode(mode))
        SetCursor(LxCursor(mode == OP_CROSSHAIR_CENTER     ? LX_CURSOR_CROSSHAIR_CENTER
                           : mode == OP_CROSSHAIR_VERTICAL ? LX_CURSOR_CROSSHAIR_VERTICAL
                                                           : LX_CURSOR_CROSSHAIR_HORIZONTAL));
    else
        LxSliceView::UpdateCursor();
}

void LxSlice3DView::FollowPointer(const LxPoint& point)
{
    // Hover feedback is given only when no tool is active. A hit of 0 means no line is near the
    // pointer.
    const int hit = !IsMute() && GetMode() == OP_NONE && GetShowCrosshair() ? m_tracker.HitTest(point) : 0;
    if (hit != 0)
        SetCursor(LxCursor(CursorForHit(hit)));
    else
        UpdateCursor();
}

bool LxSlice3DView::ProcessLButonDown(const wxMouseEvent& event, const LxPoint& point)
{
    // The base class gets the press first, and a crosshair grab starts only if the base declines
    // it.
    if (LxSliceView::ProcessLButonDown(event, point))
        return true;
    if (IsMute() || !GetShowCrosshair())
        return false;
    const int hit = m_tracker.HitTest(point);
    if (hit == 0)
        return false;
    SetMode(hit == LxCrossHairTracker::kHitCenter       ? OP_CROSSHAIR_CENTER
            : (hit & LxCrossHairTracker::kHitVertical) ? OP_CROSSHAIR_VERTICAL
                                                       : OP_CROSSHAIR_HORIZONTAL);
    // Capturing the mouse keeps move and release events coming while the pointer is outside the
    // window.
    if (!HasCapture())
        CaptureMouse();
    // MoveLine ignores moves until the tracker is armed.
    m_tracker.Arm();
    Refresh(false);
    Update();
    return true;
}

bool LxSlice3DView::ProcessMouseMove(const wxMouseEvent& event, const LxPoint& point)
{
    const OP_MODE mode = GetMode();
    if (!IsCrossHairMode(mode))
    {
        const bool result = LxSliceView::ProcessMouseMove(event, point);
        FollowPointer(point);
        return result;
    }
    const LxTuple2D<double> wnd(point.x, point.y);
    // The centre mode moves both lines, and each single-line mode moves only its own line.
    if (mode != OP_CROSSHAIR_HORIZONTAL)
        m_tracker.MoveLine(wnd, LxCrossHairTracker::kHitVertical);
    if (mode != OP_CROSSHAIR_VERTICAL)
        m_tracker.MoveLine(wnd, LxCrossHairTracker::kHitHorizontal);
    return false;
}

bool LxSlice3DView::ProcessLButonUp(const wxMouseEvent& event, const LxPoint& point)
{
    if (!IsCrossHairMode(GetMode()))
        return LxSliceView::ProcessLButonUp(event, point);
    // A crosshair release ends the drag here and never reaches the base handler.
    EndDrag();
    return true;
}

void LxSlice3DView::EndDrag()
{
    if (HasCapture())
        ReleaseMouse();
    m_tracker.Disarm();
    Refresh(false);
    Update();
    SetMode(OP_NONE);
    // The other views follow only at the end of a drag. Moves during the drag repaint this view
    // alone.
    SyncronizeMPRViews();
}

void LxSlice3DView::OnCaptureLost(wxMouseCaptureLostEvent& event)
{
    event.Skip();
    // Another window took the pointer: the drag ends where it was last.
    if (IsCrossHairMode(GetMode()))
        EndDrag();
}
