// LxSliceView: measurements and annotations placed, moved, edited and deleted
// with the mouse, and the commands that clear them.
#include "LxSliceView.h"

#include <algorithm>
#include <cmath>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "DlgTextAnn.h"
#include "LxAnnAngle.h"
#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxEvent.h"
#include "LxProject.h"
#include "LxTextAnn.h"
#include "LxTools.h"

namespace
{
/// The area a segment's picture may cover: its end points' box inflated by
/// this, and at least kLabelTwips each way so that the length label fits.
constexpr int kSegmentMargin = 15;
// The length label needs a box this many twips wide and high; _ShapeArea converts it to pixels for
// the current memory DC before use.
constexpr int kLabelTwips = 1000;
// Extra pixels added to the radius of the square that encloses an angle being drawn, so that the
// strokes at the ends of its legs are also repainted.
constexpr int kVertexMargin = 10;

// Turns the annotation's address into the integer parameter that annotation events carry, so a
// handler can tell which annotation changed.
std::uintptr_t ParamOf(const boost::intrusive_ptr<LxAnnotation>& annotation)
{
    return reinterpret_cast<std::uintptr_t>(annotation.get());
}

// Straight-line distance in window pixels, for example (0,0) to (3,4) gives 5.
double Length(const LxPoint& a, const LxPoint& b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

LxPoint LxSliceView::_ClampToImage(const LxPoint& point) const
{
    LxRect image;
    // With no image rectangle the point is returned unchanged; otherwise it is pulled onto the
    // image's edge.
    return GetImageRect(&image) ? LxTools::AdjustPointToRect(point, image) : point;
}

LxTuple4D<double> LxSliceView::_World(const LxPoint& point) const
{
    LxTuple4D<double> world;
    WndToWorld(LxTuple2D<double>(point.x, point.y), world);
    return world;
}

// Returns the first annotation in m_sliceAnnotations whose QualifyPnt reports a nonzero hit, so
// list order decides between overlapping annotations. *code is written only on a hit, and with no
// renderer nothing can be hit.
boost::intrusive_ptr<LxAnnotation> LxSliceView::AnnFromPnt(const LxPoint& point, int* code)
{
    const LxSliceRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return nullptr;
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : m_sliceAnnotations)
        if (const int hit = annotation->QualifyPnt(point, *renderer); hit != 0)
        {
            if (code != nullptr)
                *code = hit;
            return annotation;
        }
    return nullptr;
}

void LxSliceView::_AddAnnotation(const boost::intrusive_ptr<LxAnnotation>& annotation)
{
    const LxSliceLoc location = GetSlice();
    const boost::intrusive_ptr<LxProject> project = GetProject();
    if (!project)
        return;
    // The orientation is always recorded, but a slice id only for XY slices; without a project the
    // annotation is dropped before either is set.
    annotation->SetSliceOrientation(location.GetSliceType());
    if (location.GetSliceType() == XY)
        annotation->SetSlice(
            project->GetSliceId(location.GetImageIndex(), location.GetImageSliceIndex(), location.GetTimeFrameIndex())
                .wc_str());
    // The event object is created before the annotation enters the project's list and is still
    // alive when the list changes.
    LxEvent event(LxEvent::EV_ANNOTATION_ADDED, nullptr, ParamOf(annotation), false);
    project->GetAnnotations().push_back(annotation);
}

// Resets both kinds of mouse work, a shape being placed and an annotation being dragged, and
// releases the mouse capture.
void LxSliceView::EndMouseOperation()
{
    _CancelShape();
    _SetDragFrame(LxRect());
    m_grabbed = nullptr;
    m_grabCode = 0;
    m_inProgress = false;
    ReleaseCapture();
}

bool LxSliceView::_AskText(const wxString& initial, wxString& text)
{
    // Mouse work is ended before the modal dialog opens. A cancelled dialog or empty text returns
    // false and leaves text unchanged.
    EndMouseOperation();
    DlgTextAnn dialog(initial.wc_str(), this);
    if (dialog.ShowModal() != wxID_OK || dialog.GetText().empty())
        return false;
    text = dialog.GetText();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes being placed

void LxSliceView::_CancelShape()
{
    // With nothing placed this returns early, so the capture is not released and nothing is
    // repainted.
    if (m_pointCount == 0 && m_anglePoints.empty())
        return;
    m_pointCount = 0;
    m_anglePoints.clear();
    m_shapeMode = OP_NONE;
    m_inProgress = false;
    ReleaseCapture();
    _RefreshShape();
}

void LxSliceView::_CheckShapeMode()
{
    // If the tool changes while a shape is half placed, the partial shape is discarded rather than
    // finished with the wrong tool.
    if (m_pointCount > 0 && GetMode() != m_shapeMode)
        _CancelShape();
}

void LxSliceView::DrawDistance(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2) const
{
    const LxTuple4D<double> a = _World(p1);
    const LxTuple4D<double> b = _World(p2);
    // The label shows the world length across all four coordinates, time included, while the line
    // itself is drawn in window pixels.
    const double length = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                     (a.z - b.z) * (a.z - b.z) + (a.t - b.t) * (a.t - b.t));
    LxAnnDistance::DrawDistance(dc, p1, p2, length);
}

void LxSliceView::DrawArrow(LxMemDC* dc, const LxPoint& tip, const LxPoint& tail) const
{
    LxAnnArrow::DrawArrow(dc, tip, tail);
}

void LxSliceView::DrawLine(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2) const
{
    LxAnnAngle::DrawLine(dc, p1, p2);
}

void LxSliceView::DrawAngle(LxMemDC* dc, const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3) const
{
    LxAnnAngle::DrawAngle(dc, p1, vertex, p3);
}

void LxSliceView::_DrawShape(LxMemDC* dc) const
{
    if (m_grabbed && GetRenderer() != nullptr)
    {
        // An annotation being dragged takes priority over any shape: it is drawn offset by the
        // pointer's travel since the grab, in window pixels.
        m_grabbed->Draw(dc, *GetRenderer(), m_grabCode, m_current.x - m_anchor.x, m_current.y - m_anchor.y);
        return;
    }
    if (m_pointCount == 0)
        return;
    // Only the moving end is clamped here; the first point was already on the image when it was
    // clicked.
    const LxPoint end = _ClampToImage(m_current);
    if (m_shapeMode == OP_DISTANCE)
        DrawDistance(dc, m_anchor, end);
    else if (m_shapeMode == OP_ARROW)
        DrawArrow(dc, m_anchor, end);
    else if (m_shapeMode == OP_ANGLE && m_pointCount == 1 && m_anglePoints.size() >= 1)
        DrawLine(dc, m_anglePoints[0], end);
    else if (m_shapeMode == OP_ANGLE && m_pointCount == 2 && m_anglePoints.size() >= 2)
        DrawAngle(dc, _ClampToImage(m_anglePoints[1]), m_anglePoints[0], end);
}

LxRect LxSliceView::_ShapeArea() const
{
    if (m_pointCount == 0)
        return LxRect();
    const int labelSide = LxTools::TwipsToPixels(&m_memDC, kLabelTwips, 0);
    auto segment = [labelSide](const LxPoint& a, const LxPoint& b) {
        LxRect rect(a.x, a.y, b.x, b.y);
        rect.NormalizeRect();
        rect.InflateRect(kSegmentMargin, kSegmentMargin);
        // A short or axis-aligned segment gives a thin box, so it is widened or heightened until
        // the length label fits.
        if (rect.Width() < labelSide)
            rect.InflateRect(labelSide - kSegmentMargin, 0);
        if (rect.Height() < labelSide)
            rect.InflateRect(0, labelSide - kSegmentMargin);
        return rect;
    };
    const LxPoint end = _ClampToImage(m_current);
    if (m_shapeMode == OP_ANGLE && m_pointCount == 2 && m_anglePoints.size() >= 2)
    {
        const LxPoint& vertex = m_anglePoints[0];
        // The angle's preview may sweep around the vertex, so the area is a square around it whose
        // half-side is the longer leg plus kVertexMargin. For example, legs of 40 and 25 pixels
        // give r = 50, a 100-pixel square.
        const int r = int(std::max(Length(vertex, m_anglePoints[1]), Length(vertex, end))) + kVertexMargin;
        return LxRect(vertex.x - r, vertex.y - r, vertex.x + r, vertex.y + r);
    }
    // While an angle has only its vertex placed, the preview segment starts at the vertex instead
    // of the anchor.
    const LxPoint start = m_shapeMode == OP_ANGLE && !m_anglePoints.empty() ? m_anglePoints[0] : m_anchor;
    return segment(start, end);
}

void LxSliceView::_RefreshShape()
{
    const LxRect area = _ShapeArea();
    // Both the old and the new areas are invalidated, so the previous preview is erased and the
    // new one drawn. The new area is then stored for the next call.
    for (const LxRect& r : {m_shapeArea, area})
        if (!r.IsRectEmpty())
            RefreshRect(wxRect(r.left, r.top, r.Width(), r.Height()), false);
    m_shapeArea = area;
    // Forces the repaint now so the preview keeps up with the pointer.
    Update();
}

// ---------------------------------------------------------------------------------------------
// Tools

bool LxSliceView::_IsOnImage(const LxPoint& point) const
{
    LxRect image;
    return IsInClient(point) && GetImageRect(&image) && image.PtInRect(point);
}

bool LxSliceView::ProcessMouseDistance(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode)
{
    // An invalid slice makes every mouse event a no-op, but it is still reported as handled.
    if (!GetSlice().IsValid())
        return true;
    switch (operation)
    {
    case MOUSE_DOWN:
        // Any click other than the second one starts a new shape, and only when it lands on the
        // image; a click elsewhere cancels.
        if (m_pointCount != 1)
        {
            if (_IsOnImage(m_current))
            {
                m_inProgress = true;
                CaptureFor(button);
                m_pointCount = 1;
                m_shapeMode = mode;
                m_anglePoints.clear();
            }
            else
            {
                _CancelShape();
                Refresh(true);
            }
            break;
        }
        if (!IsInClient(m_current))
        {
            _CancelShape();
            Refresh(true);
            break;
        }
        if (GetProject())
        {
            // The end is where the pointer was last seen, kept inside the image.
            const LxTuple4D<double> first = _World(m_anchor);
            // The end uses the last seen pointer position (m_previous), clamped to the image, not
            // the click position.
            const LxTuple4D<double> second = _World(_ClampToImage(m_previous));
            boost::intrusive_ptr<LxAnnotation> annotation;
            if (mode == OP_ARROW)
            {
                boost::intrusive_ptr<LxAnnArrow> arrow = LxAnnArrow::New();
                arrow->SetData(first, second);
                annotation = arrow;
            }
            else
            {
                boost::intrusive_ptr<LxAnnDistance> distance = LxAnnDistance::New();
                distance->SetData(first, second);
                annotation = distance;
            }
            _AddAnnotation(annotation);
        }
        // The shape is reset whether or not an annotation could be stored.
        _CancelShape();
        break;
    case MOUSE_MOVE:
        if (m_pointCount == 1)
            _RefreshShape();
        break;
    case MOUSE_UP:
        // Releasing the button keeps the operation in progress while a first point is placed, so
        // the next press completes the shape.
        m_inProgress = m_pointCount > 0;
        break;
    }
    return true;
}

bool LxSliceView::ProcessMouseArrow(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode)
{
    // Arrows follow the distance tool's clicks exactly; only the mode passed in decides which
    // annotation type is created.
    return ProcessMouseDistance(button, operation, mode);
}

bool LxSliceView::ProcessMouseAngle(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE mode)
{
    if (!GetSlice().IsValid())
        return true;
    switch (operation)
    {
    case MOUSE_DOWN:
        // A click outside the client area cancels at any stage, and the vertex itself must land on
        // the image.
        if (!IsInClient(m_current) || (m_pointCount == 0 && !_IsOnImage(m_current)))
        {
            _CancelShape();
            Refresh(true);
            break;
        }
        if (m_pointCount == 0)
        {
            m_anglePoints.assign(1, m_current); // the vertex
            m_shapeMode = mode;
            CaptureFor(button);
            m_pointCount = 1;
        }
        else if (m_pointCount == 1 && m_anglePoints.size() == 1)
        {
            m_anglePoints.push_back(m_current); // the end of the first leg
            m_pointCount = 2;
        }
        else if (m_pointCount == 2 && m_anglePoints.size() == 2)
        {
            if (GetProject())
            {
                boost::intrusive_ptr<LxAnnAngle> angle = LxAnnAngle::New();
                // The arguments follow the preview's order: the first leg's end (clamped), the
                // vertex, then the current pointer (clamped).
                angle->SetData(_World(_ClampToImage(m_anglePoints[1])), _World(m_anglePoints[0]),
                               _World(_ClampToImage(m_current)));
                _AddAnnotation(angle);
            }
            _CancelShape();
        }
        else
        {
            // If the counter and the stored points disagree, the shape is discarded instead of
            // guessed at.
            _CancelShape();
        }
        break;
    case MOUSE_MOVE:
        if (m_pointCount == 1 || m_pointCount == 2)
            _RefreshShape();
        break;
    case MOUSE_UP:
        m_inProgress = m_pointCount == 1 || m_pointCount == 2;
        break;
    }
    return true;
}

bool LxSliceView::ProcessMouseText(ViewSettings::MouseButton, MouseOperation operation, OP_MODE)
{
    // Text is placed only on button release.
    if (operation != MOUSE_UP || !GetSlice().IsValid())
        return true;
    wxString text;
    if (GetProject() && _IsOnImage(m_current))
    {
        // The position is copied before the dialog opens, so the text sits where the button was
        // released.
        const LxPoint at = m_current;
        if (_AskText(wxString(), text))
        {
            boost::intrusive_ptr<LxTextAnn> annotation = LxTextAnn::New();
            annotation->SetData(_World(at), text);
            _AddAnnotation(annotation);
        }
    }
    m_inProgress = false;
    return true;
}

bool LxSliceView::ProcessMouseDeleteAnn(ViewSettings::MouseButton, MouseOperation operation, OP_MODE)
{
    if (operation != MOUSE_UP || !GetSlice().IsValid())
        return true;
    const boost::intrusive_ptr<LxProject> project = GetProject();
    if (project)
        if (const boost::intrusive_ptr<LxAnnotation> annotation = AnnFromPnt(m_current, nullptr))
        {
            LxEvent event(LxEvent::EV_ANNOTATION_DELETED, nullptr, ParamOf(annotation), false);
            project->GetAnnotations().remove(annotation);
        }
    m_inProgress = false;
    return true;
}

bool LxSliceView::ProcessMouseModifyAnn(ViewSettings::MouseButton button, MouseOperation operation, OP_MODE)
{
    if (!GetSlice().IsValid())
        return true;
    switch (operation)
    {
    case MOUSE_DOWN:
        // Cleared first so that a miss leaves the grab code at 0.
        m_grabCode = 0;
        m_grabbed = AnnFromPnt(m_current, &m_grabCode);
        if (m_grabbed)
        {
            CaptureFor(button);
            m_anchor = m_current;
            OnUpdate(this, HINT_ANNOTATIONS_CHANGED | HINT_SYNCHRONOUS, nullptr);
            m_inProgress = true;
        }
        break;
    case MOUSE_MOVE:
        if (GetRenderer() != nullptr && m_grabbed)
        {
            // The whole view is repainted each move, and _DrawShape draws the grabbed annotation
            // at its offset.
            Refresh(false);
            Update();
        }
        break;
    case MOUSE_UP:
        if (m_grabbed)
        {
            ReleaseCapture();
            // The move is applied in world coordinates. For example, an anchor at world
            // (10,20,0,0) and a pointer at (13,24,0,0) give a delta of (3,4,0,0), applied to the
            // part named by m_grabCode.
            const LxTuple4D<double> from = _World(m_anchor);
            const LxTuple4D<double> to = _World(m_current);
            const boost::intrusive_ptr<LxAnnotation> annotation = m_grabbed;
            {
                LxEvent event(LxEvent::EV_ANNOTATION_MODIFIED, nullptr, ParamOf(annotation), false);
                annotation->Move(LxTuple4D<double>(to.x - from.x, to.y - from.y, to.z - from.z, to.t - from.t),
                                 m_grabCode);
                // The grab is cleared while the event object still exists, before the final
                // repaint.
                m_grabbed = nullptr;
            }
            Refresh(false);
        }
        m_inProgress = false;
        break;
    }
    return true;
}

void LxSliceView::OnMouseDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    // The event is skipped first so other handlers still see it. Editing happens only in modify
    // mode, and not while the view is muted.
    if (m_mute || GetMode() != OP_MODIFY_ANN)
        return;
    const boost::intrusive_ptr<LxAnnotation> annotation = AnnFromPnt(LxPoint(event.GetX(), event.GetY()), nullptr);
    if (!annotation || annotation->GetType() != LxAnnotation::ANN_TEXT)
        return;
    // The type check on the line above is what makes this static_cast valid.
    auto* textAnn = static_cast<LxTextAnn*>(annotation.get());
    wxString text;
    if (!_AskText(textAnn->GetText(), text))
        return;
    // The event is created before the text changes and lives until the handler returns.
    LxEvent modified(LxEvent::EV_ANNOTATION_MODIFIED, nullptr, ParamOf(annotation), false);
    textAnn->SetText(text);
}

// ---------------------------------------------------------------------------------------------
// Commands and events

void LxSliceView::OnAnnotationTool(wxCommandEvent& event)
{
    OP_MODE tool = OP_NONE;
    switch (event.GetId())
    {
    case LX_ID_MEASURE_DISTANCE:
        tool = OP_DISTANCE;
        break;
    case LX_ID_MEASURE_ANGLE:
        tool = OP_ANGLE;
        break;
    case LX_ID_ARROW_ANN:
        tool = OP_ARROW;
        break;
    case LX_ID_TEXT_ANN:
        tool = OP_TEXT;
        break;
    case LX_ID_MODIFY_ANN:
        tool = OP_MODIFY_ANN;
        break;
    case LX_ID_DEL_ANN:
        tool = OP_DELETE_ANN;
        break;
    default:
        return;
    }
    // Tools that place new shapes need a scene; modify and delete can be chosen without one.
    const bool needsRenderer = tool == OP_DISTANCE || tool == OP_ANGLE || tool == OP_ARROW || tool == OP_TEXT;
    if (needsRenderer && !HasScene())
        return;
    // Choosing the tool that is already active switches it off.
    SetMode(GetMode() == tool ? OP_NONE : tool);
}

void LxSliceView::OnClearAnn(wxCommandEvent&)
{
    const boost::intrusive_ptr<LxProject> project = GetProject();
    if (!GetSlice().IsValid() || !project)
        return;
    // The loop runs over a copy, so removals from the project's list do not depend on
    // m_sliceAnnotations staying unchanged.
    const LxAnnotations shown = m_sliceAnnotations;
    LxEvent event(LxEvent::EV_ANNOTATIONS_CLEARED, nullptr, 0, false);
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : shown)
        project->GetAnnotations().remove(annotation);
}

void LxSliceView::OnClearAllAnn(wxCommandEvent&)
{
    const boost::intrusive_ptr<LxProject> project = GetProject();
    // With no annotations, no question is asked.
    if (!project || project->GetAnnotations().empty())
        return;
    // Mouse work is ended before the modal message box appears.
    EndMouseOperation();
    if (wxMessageBox(wxS("Do you want to remove all annotations from all frames?"), wxTheApp->GetAppDisplayName(),
                     wxYES_NO, this) != wxYES)
        return;
    LxEvent event(LxEvent::EV_ALL_ANNOTATIONS_CLEARED, nullptr, 0, false);
    project->GetAnnotations().clear();
}

void LxSliceView::OnUpdateAnnotationCommand(wxUpdateUIEvent& event)
{
    const ViewSettings* settings = GetViewSettings();
    const bool enable = HasScene() && !m_mute && settings != nullptr && settings->GetShowAnnotation();
    event.Enable(enable);
    const OP_MODE mode = GetMode();
    switch (event.GetId())
    {
    case LX_ID_MEASURE_DISTANCE:
        event.Check(mode == OP_DISTANCE);
        break;
    case LX_ID_MEASURE_ANGLE:
        event.Check(mode == OP_ANGLE);
        break;
    case LX_ID_ARROW_ANN:
        event.Check(mode == OP_ARROW);
        break;
    case LX_ID_TEXT_ANN:
        // Text, delete and modify show as checked only while enabled, whereas the three measuring
        // tools show their mode even when disabled.
        event.Check(enable && mode == OP_TEXT);
        break;
    case LX_ID_DEL_ANN:
        event.Check(enable && mode == OP_DELETE_ANN);
        break;
    case LX_ID_MODIFY_ANN:
        event.Check(enable && mode == OP_MODIFY_ANN);
        break;
    default:
        break;
    }
}

void LxSliceView::OnEnd(LxEvent* event)
{
    if (event == nullptr)
        return;
    switch (event->GetType())
    {
    case LxEvent::EV_ANNOTATION_ADDED:
    case LxEvent::EV_ANNOTATION_DELETED:
        // Additions and deletions refresh only with a valid slice; modifications and both kinds of
        // clear refresh regardless.
        if (GetSlice().IsValid())
            OnUpdate(nullptr, HINT_ANNOTATIONS_CHANGED, nullptr);
        break;
    case LxEvent::EV_ANNOTATION_MODIFIED:
    case LxEvent::EV_ANNOTATIONS_CLEARED:
    case LxEvent::EV_ALL_ANNOTATIONS_CLEARED:
        OnUpdate(nullptr, HINT_ANNOTATIONS_CHANGED, nullptr);
        break;
    default:
        break;
    }
}
