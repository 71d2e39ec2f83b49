#pragma once
#include "LxCrossHairTracker.h"
#include "LxSliceView.h"
#include "LxTuple.h"

class wxMouseCaptureLostEvent;

/// The slice view of the three-plane layouts: several views of one document
/// show the XY, XZ and YZ planes of one image set, and each draws a
/// crosshair, a vertical and a horizontal dotted line crossing where the
/// other planes cut its own. Dragging a line or the crossing point moves the
/// point; at the release the document moves the other views to it
/// (LxDocument::SyncronizeMPRViews). When the view's slice changes it tells
/// the document the new point on its plane, which moves only the crosshairs
/// of the others (LxDocument::UpdateCrossHairPosition).
///
/// The crosshair is never part of the memory surface: every paint draws it
/// over the copied picture. The crosshair takes the left button only while
/// no tool is chosen and the document shows crosshairs. UI thread only.
class LxSlice3DView : public LxSliceView, private LxCrossHairTracker::Owner
{
    wxDECLARE_DYNAMIC_CLASS(LxSlice3DView);

public:
    ~LxSlice3DView() override;

    /// The document's crosshair switch; true without a document.
    bool GetShowCrosshair() const;
    /// Moves the crossing point to the world point (the document calls it
    /// when another view's slice changed). Nothing when the point does not
    /// convert to this view's slice.
    void UpdateCrossHairPosition(const LxTuple4D<double>& world);
    /// The crossing point in world coordinates.
    const LxTuple4D<double>& GetCrossHairWorld() const { return m_world; }
    /// The crosshair as it is drawn and hit-tested.
    const LxCrossHairTracker& GetTracker() const { return m_tracker; }

    /// The crossing point becomes the world point; then the slice that holds it.
    void SetSlice(const LxTuple4D<double>& world, bool update, bool async) override;
    /// As the slice view's; a synchronous update also moves the crossing
    /// point and tells the document before returning.
    void SetSlice(const LxSliceLoc& location, bool update, bool async) override;

    // LxView and LxSliceView
    void OnInitialUpdate() override;
    void OnDraw(LxMemDC* dc) override;
    void OnViewUpdated(bool success, unsigned long flags) override;

protected:
    LxSlice3DView();

    /// The crossing point moves to the view's own world point.
    void UpdateCrossHairPosition();
    /// Sends the crossing point, as a world point, to the document.
    void SyncronizeMPRViews();

    bool ProcessLButonDown(const wxMouseEvent& event, const LxPoint& point) override;
    bool ProcessLButonUp(const wxMouseEvent& event, const LxPoint& point) override;
    bool ProcessMouseMove(const wxMouseEvent& event, const LxPoint& point) override;
    bool HasOverlay() const override;
    /// During a drag the cursor of the dragged line stays.
    void UpdateCursor() override;

private:
    // LxCrossHairTracker::Owner
    LxRect GetTrackerClientRect() const override;
    void InvalidateTrackerRect(const LxRect& rect) override;
    void UpdateTrackerWindow() override;

    /// Ends a drag: capture released, tracker disarmed, no tool; then the
    /// document moves the other views.
    void EndDrag();
    /// Tells the document the world point: as it is when it lies on the shown
    /// slice, else put onto the shown plane.
    void TellDocument();
    /// The crosshair cursor for the pointer at `point` when no tool is
    /// chosen; the view's usual cursor otherwise.
    void FollowPointer(const LxPoint& point);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    LxCrossHairTracker m_tracker;
    LxTuple4D<double> m_world{0.0, 0.0, 0.0, 0.0};
};
