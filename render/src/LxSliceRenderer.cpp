// LxSliceRenderer: inputs, display transformation, showing the picture and
// the coordinate conversions. The update pipeline is LxSliceRendererPipeline.cpp.
#include "LxSliceRenderer.h"

#include <algorithm>
#include <cmath>

#include "LxImageHandler.h"
#include "LxProject.h"
#include "LxRenderMath.h"
#include "LxStatistics.h"

using namespace LxDisplayMatrix;

LxSliceRenderer::LxSliceRenderer() = default;

LxSliceRenderer::~LxSliceRenderer()
{
    // CancelUpdating runs first, while the members a running pass uses still exist.
    CancelUpdating();
}

// ---------------------------------------------------------------------------------------------
// Inputs

void LxSliceRenderer::SetSlice(const LxSliceLoc& location)
{
    std::lock_guard lock(InputLock());
    // An unchanged location requests nothing. A new one marks UPDATE_SLICE pending, which
    // UpdateSlice always treats as a full pass.
    if (m_slice.Equal(location))
        return;
    m_slice.SetLocation(location);
    RestorePendingFlags(UPDATE_SLICE);
}

LxSliceLoc LxSliceRenderer::GetSlice() const
{
    std::lock_guard lock(InputLock());
    return m_slice;
}

boost::intrusive_ptr<const LxImageHandler> LxSliceRenderer::GetImage() const
{
    return GetSlice().GetImage();
}

// The list is copied under m_annotationLock, the same lock that _DrawsAnnotations and DrawToMemDc
// hold while reading it.
void LxSliceRenderer::SetAnnotations(const LxAnnotations& annotations)
{
    std::lock_guard lock(m_annotationLock);
    m_annotations.clear();
    m_annotations.insert(m_annotations.end(), annotations.begin(), annotations.end());
}

void LxSliceRenderer::ClearAnnotations()
{
    std::lock_guard lock(m_annotationLock);
    m_annotations.clear();
}

LxROIT<double> LxSliceRenderer::GetROI() const
{
    std::lock_guard lock(InputLock());
    return m_roi;
}

void LxSliceRenderer::SetROI(const LxROIT<double>& roi)
{
    std::lock_guard lock(InputLock());
    // No update is requested here: the next pass picks the region up through _TakeInputs.
    m_roi = roi;
}

void LxSliceRenderer::FitToWnd()
{
    // An empty region makes LxFitSliceGeometry fit the whole plane on the next pass.
    SetROI(LxROIT<double>());
}

bool LxSliceRenderer::IsFitted() const
{
    std::lock_guard lock(InputLock());
    // True while a fit is pending (empty) or the region is still the one _Publish last fitted.
    return m_roi.IsEmpty() || m_roi == m_fittedRoi;
}

void LxSliceRenderer::SetMargins(bool margins)
{
    std::lock_guard lock(InputLock());
    m_margins = margins;
}

bool LxSliceRenderer::IsTransformNeeded() const
{
    std::lock_guard lock(InputLock());
    return m_slice.HasTransformation();
}

LxSliceRenderer::Inputs LxSliceRenderer::_TakeInputs() const
{
    // All inputs are copied under one lock, so a pass works on a consistent snapshot. _Publish
    // later compares m_roi with this snapshot to detect changes made meanwhile.
    std::lock_guard lock(InputLock());
    Inputs inputs;
    inputs.project = ProjectLocked();
    inputs.window = WndSizeLocked();
    inputs.location = m_slice;
    inputs.roi = m_roi;
    inputs.margins = m_margins;
    return inputs;
}

// ---------------------------------------------------------------------------------------------
// Published geometry

LxSliceRenderer::Output LxSliceRenderer::_GetOutput() const
{
    std::lock_guard lock(m_outputLock);
    return m_output;
}

LxTuple2D<int> LxSliceRenderer::GetSceneSize() const
{
    std::lock_guard lock(m_outputLock);
    return m_output.sceneSize;
}

LxTuple2D<int> LxSliceRenderer::GetSliceSize() const
{
    std::lock_guard lock(m_outputLock);
    // The size is that of the plane as read, before any display transformation.
    if (!m_output.hasPlane)
        return LxTuple2D<int>(0, 0);
    const LxTuple4D<int>& extent = m_output.plane.GetDimensionPX();
    return LxTuple2D<int>(extent.x, extent.y);
}

LxTuple2D<double> LxSliceRenderer::_Through(LxMatrix<3> Output::*matrix, const LxTuple2D<double>& point) const
{
    // The member pointer picks one published matrix; the lock keeps it from a single publish.
    std::lock_guard lock(m_outputLock);
    return Apply(m_output.*matrix, point);
}

void LxSliceRenderer::SceneToDC(const LxTuple2D<double>& scene, LxTuple2D<double>& dc) const
{
    dc = _Through(&Output::sceneToDC, scene);
}

void LxSliceRenderer::DCToScene(const LxTuple2D<double>& dc, LxTuple2D<double>& scene) const
{
    scene = _Through(&Output::dcToScene, dc);
}

// ---------------------------------------------------------------------------------------------
// Display transformation

bool LxSliceRenderer::Transform(const LxMatrix<3>& m)
{
    // Read before InputLock is taken, so this method never holds both locks at once.
    const LxTuple2D<int> plane = GetSliceSize();
    std::lock_guard lock(InputLock());
    // With no plane published there is nothing to move, and the call still reports success.
    if (plane.x <= 0 || plane.y <= 0)
        return true;
    const bool hadRoi = !m_roi.IsEmpty();
    // The ROI centre is in displayed coordinates. The inverse of the current matrix takes it back
    // to plane coordinates, so the new matrix can carry it forward.
    LxTuple2D<double> centre = hadRoi ? LxTuple2D<double>(m_roi.x + m_roi.width / 2, m_roi.y + m_roi.height / 2)
                                      : LxTuple2D<double>(0, 0);
    LxMatrix<3> a = LxMatrix<3>::Identity();
    if (const LxMatrix<3>* current = m_slice.GetTransformationMatrix())
    {
        a = *current;
        centre = Apply(Inverse(a), centre);
    }
    a = a * m;

    // All four corners are needed: after a rotation or mirror, any of them can be the lowest in x
    // or y.
    const LxTuple2D<double> corners[] = {{0, 0}, {double(plane.x), 0}, {0, double(plane.y)},
                                         {double(plane.x), double(plane.y)}};
    double minX = Apply(a, corners[0]).x;
    double minY = Apply(a, corners[0]).y;
    for (const LxTuple2D<double>& corner : corners)
    {
        const LxTuple2D<double> p = Apply(a, corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    // Shifts the transformed plane's bounding box to start at (0, 0). If the corners land at x
    // from −50 to 0, this adds 50.
    a = Translation(-minX, -minY) * a;

    // A matrix within 1e-6 of identity is dropped rather than stored, so IsTransformNeeded reports
    // false.
    if (IsIdentity(a, 1e-6))
        m_slice.ResetTransformations();
    else
        m_slice.SetTransformationMatrix(a);
    // The ROI keeps its size but is recentred on the same plane point, now in its new position.
    if (hadRoi)
    {
        const LxTuple2D<double> moved = Apply(a, centre);
        m_roi.x = moved.x - m_roi.width / 2;
        m_roi.y = moved.y - m_roi.height / 2;
    }
    return true;
}

bool LxSliceRenderer::RotateView(double angle)
{
    return Transform(Rotation(angle));
}

bool LxSliceRenderer::Flip(bool x)
{
    return Transform(Mirror(x));
}

// ---------------------------------------------------------------------------------------------
// Showing the picture

void LxSliceRenderer::Draw(LxMemDC* dc)
{
    const LxROIT<double> roi = GetROI();
    // An empty ROI draws from the picture's origin. Otherwise the ROI origin, through sceneToDC,
    // gives where the window starts in the memory DC.
    if (roi.IsEmpty())
    {
        DrawROI(dc, 0, 0);
        return;
    }
    LxTuple2D<double> at;
    SceneToDC(LxTuple2D<double>(roi.x, roi.y), at);
    DrawROI(dc, at.x, at.y);
}

void LxSliceRenderer::DrawROI(LxMemDC* dc, double x, double y)
{
    const LxSize window = GetWndSize();
    // The offset is rounded to the nearest pixel, and exactly one window's size is copied.
    if (IsValid() && window.cx > 0 && window.cy > 0)
        CopyFromMemDC(dc, static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)), window.cx,
                      window.cy);
}

// ---------------------------------------------------------------------------------------------
// Conversions

void LxSliceRenderer::WndToScene(const LxTuple2D<double>& wnd, LxTuple2D<double>& scene) const
{
    scene = _Through(&Output::wndToScene, wnd);
}

void LxSliceRenderer::SceneToWnd(const LxTuple2D<double>& scene, LxTuple2D<double>& wnd) const
{
    wnd = _Through(&Output::sceneToWnd, scene);
}

void LxSliceRenderer::WndToSlice(const LxTuple2D<double>& wnd, LxTuple2D<double>& slice) const
{
    std::lock_guard lock(m_outputLock);
    // Window goes to scene (the transformed plane), then sliceInverse goes back to plane pixels.
    // One lock keeps both matrices from the same publish.
    slice = Apply(m_output.sliceInverse, Apply(m_output.wndToScene, wnd));
}

void LxSliceRenderer::SliceToWnd(const LxTuple2D<double>& slice, LxTuple2D<double>& wnd) const
{
    std::lock_guard lock(m_outputLock);
    wnd = Apply(m_output.sceneToWnd, Apply(m_output.slice, slice));
}

bool LxSliceRenderer::_CanConvertWorld() const
{
    if (!CanConvert())
        return false;
    std::lock_guard lock(InputLock());
    return m_slice.GetProject() && m_slice.GetSliceType() >= XY && m_slice.GetImageSliceIndex() >= 0 &&
           m_slice.GetImageIndex() >= 0;
}

bool LxSliceRenderer::WorldToSlice(const LxTuple4D<double>& world, LxTuple2D<double>& slice) const
{
    if (!_CanConvertWorld())
        return false;
    std::lock_guard lock(m_outputLock);
    if (!m_output.hasPlane)
        return false;
    // The world point is made homogeneous with w = 1, and only x and y of the result are kept.
    const auto p = m_output.plane.GetInversedTransformationMatrix().Multiply({world.x, world.y, world.z, 1.0});
    slice = LxTuple2D<double>(p[0], p[1]);
    return true;
}

bool LxSliceRenderer::SliceToWorld(const LxTuple2D<double>& slice, LxTuple4D<double>& world) const
{
    if (!_CanConvertWorld())
        return false;
    std::lock_guard lock(m_outputLock);
    if (!m_output.hasPlane)
        return false;
    world = m_output.plane.PXtoMM(LxTuple4D<double>(slice.x, slice.y, 0.0, 0.0));
    return true;
}

bool LxSliceRenderer::WndToWorld(const LxTuple2D<double>& wnd, LxTuple4D<double>& world) const
{
    LxTuple2D<double> slice;
    // WndToSlice cannot fail; the refusal for a missing plane or location comes from SliceToWorld.
    WndToSlice(wnd, slice);
    return SliceToWorld(slice, world);
}

bool LxSliceRenderer::WorldToWnd(const LxTuple4D<double>& world, LxTuple2D<double>& wnd) const
{
    LxTuple2D<double> slice;
    if (!WorldToSlice(world, slice))
        return false;
    SliceToWnd(slice, wnd);
    return true;
}
