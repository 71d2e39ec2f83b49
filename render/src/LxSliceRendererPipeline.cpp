// LxSliceRenderer: one render pass and the slice's statistics and histogram.
#include "LxSliceRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <unistd.h>

#include "LxChannelRaster.h"
#include "LxException.h"
#include "LxHistogram.h"
#include "LxImageCache.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxImageRaster.h"
#include "LxImageTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxProject.h"
#include "LxRasterStats.h"
#include "LxRenderMath.h"
#include "LxSliceGeometry.h"
#include "LxStatistics.h"

namespace
{
constexpr const char* kSource = "LxSliceRenderer";
// Both the stored-value counts and the level list in ComputeSliceHistogram have this many entries.
constexpr int kHistogramBins = 2048;
/// Interpolation code of the image tools: cubic.
constexpr int kCubic = 4;

int ThreadId()
{
    return static_cast<int>(gettid());
}

/// The window of a value range as the image set takes it (LxWindowOfStatistics);
/// 8-bit images, whose sets keep none, show their whole range (width 1 for one value).
void SetWindowOfRange(ViewParams& params, const LxImageHandler& image, const LxRasterStats& stats)
{
    const LxImageProperties* properties = image.GetImageProperties();
    // The default is the range's midpoint and LxWindowWidthOfRange's width: a range 0 to 4095
    // gives level 2047.5. LxWindowOfStatistics may replace both when the image has properties.
    double level = (stats.Min() + stats.Max()) / 2;
    double width = LxWindowWidthOfRange(stats.Min(), stats.Max());
    if (properties != nullptr)
        LxWindowOfStatistics(properties->GetFormat().GetDataType(), stats, level, width);
    params.SetWL(level);
    params.SetWW(width);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One pass

bool LxSliceRenderer::UpdateRenderer()
{
    unsigned long flags = 0;
    // With nothing pending, the state of the last finished pass is reported again and nothing is
    // drawn.
    if (!TakePendingUpdate(flags))
    {
        // Flags 0 would read the plane again, and no position converts meanwhile.
        const bool shown = m_failure.load() == Failure::None;
        if (LxRenderCallBack* callBack = GetCallBack())
            callBack->OnUpdateFinished(shown, 0);
        return shown;
    }
    const Inputs inputs = _TakeInputs();
    // Error is recorded up front, so a pass that fails without naming a cause reports Error. A
    // successful pass ignores it.
    _Fail(Failure::Error);
    {
        std::lock_guard lock(m_reasonLock);
        // Cleared so that a decode reason from an earlier pass cannot attach to this one.
        m_passReason.clear();
    }
    bool result = false;
    try
    {
        RunTranslatingErrors(
            [&] {
                // A reset takes precedence over every other pending flag.
                if ((flags & UPDATE_RESET) != 0)
                {
                    Reset();
                    result = true;
                }
                else
                {
                    result = UpdateSlice(flags, inputs);
                }
            },
            L"Slice update failed", kSource);
    }
    catch (const LxException& error)
    {
        wxString text;
        error.GetMessageW(text);
        LxLog::Instance()->LogMessage(LxLogger::LOG_ERROR, 0, L"%s", text.wc_str());
        result = false;
    }
    // A cancelled pass leaves its work to the next one; a failed one leaves no picture.
    if (IsCanceled())
    {
        // Restoring the flags makes the next pass redo this work. m_failure is untouched, so the
        // last finished state stays visible.
        RestorePendingFlags(flags);
    }
    else
    {
        if (!result)
            DestroyMemDC();
        // The reason is published only with a Decode failure; every other outcome clears it.
        const Failure failure = result ? Failure::None : m_passFailure.load();
        {
            std::lock_guard lock(m_reasonLock);
            m_failureReason = failure == Failure::Decode ? m_passReason : wxString();
        }
        m_failure.store(failure);
    }
    // The callback hears of every pass, cancelled or not, with the flags it worked on.
    if (LxRenderCallBack* callBack = GetCallBack())
        callBack->OnUpdateFinished(result, flags);
    LxLog::Instance()->Trace(3, L"Slice update ended. Thread %d", ThreadId());
    return result;
}

bool LxSliceRenderer::UpdateSlice(unsigned long flags, const Inputs& inputs)
{
    CancellableLock update(UpdateLock(), *this);
    // CancellableLock may give up, for example when the pass is cancelled, and then no work is
    // done.
    if (!update.IsLocked())
        return false;
    if (inputs.window.cx <= 0 || inputs.window.cy <= 0)
    {
        // A minimised view: nothing to draw; the work waits for a window.
        m_scaled.reset();
        RestorePendingFlags(flags);
        return true;
    }
    // A new slice or new data always goes the whole way, whatever else changed.
    const bool lookUpOnly = (flags & (UPDATE_WINDOWING | UPDATE_OVERLAY)) != 0 &&
                            (flags & (UPDATE_SLICE | UPDATE_DATA)) == 0 && m_scaled;
    return lookUpOnly ? UpdateSliceLUT(flags, inputs) : UpdateSliceFull(flags, inputs);
}

bool LxSliceRenderer::UpdateSliceFull(unsigned long flags, const Inputs& inputs)
{
    PassCount pass(*this);
    CancellableLock update(UpdateLock(), *this);
    if (!update.IsLocked())
        return false;
    if (!inputs.project)
    {
        _Fail(Failure::Nothing);
        return false;
    }
    bool result = false;
    {
        BusyCount busy(*this);
        // BusyCount covers only reading and scaling; the look-up stage below runs outside it. Each
        // stage runs only if the one before succeeded and no cancel arrived.
        result = _PrepareSourcePlane(flags, inputs) && !IsCanceled() && _ScaleVisibleRegion(inputs);
    }
    result = result && !IsCanceled() && UpdateSliceLUT(flags, inputs);
    // A look-up stage alone never draws what a failed update scaled before.
    if (!result && !IsCanceled())
        m_scaled.reset();
    return result;
}

bool LxSliceRenderer::_PrepareSourcePlane(unsigned long flags, const Inputs& inputs)
{
    // The plane is read again for flags 0, a missing or invalid source, or a change of slice or
    // data. Windowing and overlay passes reuse m_source.
    const bool needed = flags == 0 || !m_source || !m_source->IsValid() ||
                        (flags & (UPDATE_SLICE | UPDATE_DATA)) != 0;
    if (needed)
    {
        // Reset first so that a failed read leaves no source from the previous slice.
        m_source.reset();
        if (IsCanceled() || !GetSliceRaster(inputs.location) || IsCanceled())
            return false;
        // The matrices return to identity for an untransformed slice, so the published slice
        // matrices never carry a stale transformation.
        m_sliceTransform.SetIdentity();
        m_sliceInverse.SetIdentity();
        if (const LxMatrix<3>* transformation = inputs.location.GetTransformationMatrix())
        {
            if (!m_transformed)
                m_transformed = LxImageCache::New();
            m_sliceTransform = *transformation;
            m_sliceInverse = LxDisplayMatrix::Inverse(m_sliceTransform);
            // m_transformed is created once and reused, and m_source then points at it instead of
            // at the plane as read.
            LxImageTools::ApplyTransformations(m_read, m_sliceTransform, m_transformed);
            m_source = m_transformed;
        }
        else
        {
            m_source = m_read;
        }
    }
    const LxTuple4D<int>& extent = m_source->GetDimensionPX();
    if (m_source->IsValid() && extent.x >= 1 && extent.y >= 1)
        return true;
    _Fail(Failure::Decode);
    return false;
}

bool LxSliceRenderer::_ScaleVisibleRegion(const Inputs& inputs)
{
    const LxTuple4D<int>& extent = m_source->GetDimensionPX();
    LxSliceGeometry geometry;
    const LxSliceFit fit = LxFitSliceGeometry(inputs.roi, LxTuple2D<int>(extent.x, extent.y),
                                              LxTuple2D<int>(inputs.window.cx, inputs.window.cy), inputs.margins,
                                              geometry);
    if (fit != LxSliceFit::Fitted)
    {
        // Only an oversized picture gets its own failure; an empty fit or a region beside the
        // plane shows nothing.
        _Fail(fit == LxSliceFit::TooLarge ? Failure::Size : Failure::Nothing);
        return false;
    }
    if (IsCanceled())
        return false;
    // Copied because ScaleRoi takes the region by non-const reference.
    LxROIT<double> clamped = geometry.clamped;
    // The clamped scales make the scaled part exactly the size placement expects, at least one
    // pixel per side.
    if (!LxImageTools::ScaleRoi(m_source, clamped, geometry.clampedScaleX, geometry.clampedScaleY, m_scaled, kCubic))
        return false;
    // The image size is the whole picture, margins included, not just the scaled part.
    SetImageSize(LxSize(geometry.imageSize.x, geometry.imageSize.y));
    _Publish(geometry, inputs);
    return true;
}

void LxSliceRenderer::_Publish(const LxSliceGeometry& geometry, const Inputs& inputs)
{
    // The output is built before its lock is taken and assigned in one step, so converters never
    // see half a publish.
    Output output;
    output.slice = m_sliceTransform;
    output.sliceInverse = m_sliceInverse;
    output.sceneToDC = geometry.sceneToDC;
    output.dcToScene = geometry.dcToScene;
    output.wndToScene = geometry.wndToScene;
    output.sceneToWnd = geometry.sceneToWnd;
    output.roi = geometry.roi;
    const LxTuple4D<int>& source = m_source->GetDimensionPX();
    output.sceneSize = LxTuple2D<int>(source.x, source.y);
    const LxTuple4D<int>& scaled = m_scaled->GetDimensionPX();
    // The placed size is taken from what ScaleRoi actually produced. _DrawPicture compares the
    // looked-up picture with exactly this size.
    output.placement = LxRect(LxPoint(geometry.placement.left, geometry.placement.top), LxSize(scaled.x, scaled.y));
    output.hasPlane = m_read != nullptr;
    if (m_read)
        output.plane = *m_read;
    {
        std::lock_guard lock(m_outputLock);
        m_output = output;
    }
    // The fitted ROI becomes the requested one, unless the view set another meanwhile.
    std::lock_guard lock(InputLock());
    // The fitted region is written back only if the view has not set another since _TakeInputs.
    // m_fittedRoi follows it when the request was empty or already fitted. FitToWnd, then a pass,
    // leaves m_roi equal to m_fittedRoi, so IsFitted stays true.
    if (m_roi == inputs.roi)
    {
        if (inputs.roi.IsEmpty() || inputs.roi == m_fittedRoi)
            m_fittedRoi = geometry.roi;
        m_roi = geometry.roi;
    }
}

bool LxSliceRenderer::UpdateSliceLUT(unsigned long flags, const Inputs& inputs)
{
    (void)flags;
    PassCount pass(*this);
    CancellableLock update(UpdateLock(), *this);
    if (!update.IsLocked())
        return false;
    const boost::intrusive_ptr<const LxImageHandler> image = inputs.location.GetImage();
    if (!inputs.project || !image || !m_scaled)
    {
        _Fail(Failure::Nothing);
        return false;
    }
    bool result = false;
    if (!IsCanceled())
    {
        // The look-up works on a copy, so m_scaled stays unwindowed for later look-up-only passes.
        boost::intrusive_ptr<LxImageCache> working = LxImageCache::New();
        working->CopyPropertiesFrom(*m_scaled);
        if (working->Allocate() && m_scaled->CopyTo(working) && !IsCanceled())
        {
            _DefaultWindow(inputs, *image);
            // Records whether the window in use was made from the shown slice alone.
            m_waitsForImageWindow.store(_HasSliceWindow());
            wxString why;
            if (!ApplyLUT(working, &m_viewParams, image->GetPhotometric(), &why))
            {
                _Fail(Failure::LookUp);
                LxLog::Instance()->Trace(3, L"LxSliceRenderer::UpdateSliceLUT: failed to apply LUT, thread %d",
                                         ThreadId());
                const wxString file =
                    image->GetSliceURI(inputs.location.GetImageSliceIndex(), inputs.location.GetTimeFrameIndex());
                const wxString failure = LxFormat(L"\"%s\": %s", file.wc_str(), why.wc_str());
                // The set holds each file-and-reason text once, so a failure repeated on every
                // pass warns only once.
                if (m_lookUpsLogged.insert(failure).second)
                    LxLog::Instance()->ReportWarning(L"Cannot show the pixel values of %s", failure.wc_str());
            }
            else if (!IsCanceled())
            {
                result = _DrawPicture(*working);
            }
        }
    }
    // Cancellation overrides any result, so a cancelled pass never reports a picture.
    if (IsCanceled())
    {
        LxLog::Instance()->Trace(3, L"LxSliceRenderer::UpdateSliceLUT: update canceled, thread %d", ThreadId());
        result = false;
    }
    return result;
}

void LxSliceRenderer::_DefaultWindow(const Inputs& inputs, const LxImageHandler& image)
{
    const int volume = inputs.location.GetVolumeIndex();
    // A non-volume image in a set of several images gets its own window instead of the set's.
    if (!image.IsVolume() && inputs.project->GetVolumeImageCount(volume) > 1)
    {
        _ImageOwnWindow(inputs, image);
        return;
    }
    // A window set from outside stays; one made up from a single slice gives way to a better one.
    if (m_viewParams.GetWW() > 0.0 && !_HasSliceWindow())
        return;
    // The image set's window: the file's, or the one a pass found for the set.
    if (const ViewParams* params = inputs.project->GetVolumeViewParams(volume); params != nullptr && params->IsValid())
    {
        m_viewParams = *params;
        m_sliceWindow.reset();
        return;
    }
    // The image's range counts only once every slice is in it; until then the
    // shown slice's own range serves, and the image set keeps nothing.
    LxRasterStats stats;
    // The image's own statistics are used only once its histogram is ready. Only a volume's window
    // is stored back to the set.
    if (image.IsHistogramReady(0) && image.GetStatistics(0, stats))
    {
        SetWindowOfRange(m_viewParams, image, stats);
        m_sliceWindow.reset();
        if (image.IsVolume())
            inputs.project->SetVolumeViewParams(volume, &m_viewParams);
        return;
    }
    // The slice window stays while the slices change, unless a window from outside
    // (an image set's that has none yet) took its place.
    if (_HasSliceWindow() || !ComputeSliceStatistics() || !m_sliceStatistics->GetStats(0, stats))
        return;
    SetWindowOfRange(m_viewParams, image, stats);
    m_sliceWindow = std::make_pair(m_viewParams.GetWL(), m_viewParams.GetWW());
}

void LxSliceRenderer::_ImageOwnWindow(const Inputs& inputs, const LxImageHandler& image)
{
    const int shown = inputs.location.GetImageIndex();
    // Example: a window made for image 3 is still in use when image 4 is shown. madeUp is true and
    // the image differs, so a new window is chosen.
    const bool madeUp = m_imageWindow && m_viewParams.GetWL() == m_imageWindow->level &&
                        m_viewParams.GetWW() == m_imageWindow->width;
    if (m_viewParams.GetWW() > 0.0 && (!madeUp || m_imageWindow->image == shown))
        return;
    m_imageWindow.reset();
    const int volume = inputs.location.GetVolumeIndex();
    // The set's record differs from what the files gave only when the user chose a window.
    const ViewParams* record = inputs.project->GetVolumeViewParams(volume);
    const ViewParams opening = inputs.project->GetVolumeOpeningViewParams(volume);
    // A record that differs from the opening window is taken as the user's choice, and only its
    // level and width are copied.
    if (record != nullptr && record->IsValid() &&
        (record->GetWW() != opening.GetWW() || record->GetWL() != opening.GetWL()))
    {
        m_viewParams.SetWL(record->GetWL());
        m_viewParams.SetWW(record->GetWW());
        return;
    }
    double level = 0.0;
    double width = 0.0;
    LxRasterStats stats;
    if (LxFileWindow(image, level, width) && width > 0.0)
    {
        m_viewParams.SetWL(level);
        m_viewParams.SetWW(width);
    }
    else if ((image.IsHistogramReady(0) && image.GetStatistics(0, stats)) ||
             (ComputeSliceStatistics() && m_sliceStatistics->GetStats(0, stats)))
    {
        SetWindowOfRange(m_viewParams, image, stats);
    }
    else
    {
        // With no window found, m_imageWindow stays cleared and the current parameters are left as
        // they are.
        return;
    }
    m_sliceWindow.reset();
    // Stored with the image index, so the window counts as made up only while it is unchanged.
    m_imageWindow = ImageWindow{shown, m_viewParams.GetWL(), m_viewParams.GetWW()};
}

bool LxSliceRenderer::_HasSliceWindow() const
{
    // Exact equality: any change to level or width makes the window count as set from outside.
    return m_sliceWindow && m_viewParams.GetWL() == m_sliceWindow->first &&
           m_viewParams.GetWW() == m_sliceWindow->second;
}

bool LxSliceRenderer::_DrawPicture(const LxImageCache& picture)
{
    const auto* first = static_cast<const unsigned char*>(picture.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), 0));
    if (first == nullptr)
        return false;
    const LxRect placement = _GetOutput().placement;
    const LxTuple4D<int>& extent = picture.GetDimensionPX();
    // Only blue, green, red bytes of exactly the placed size are ever drawn.
    const bool drawable = IsPicture(picture, placement.Width(), placement.Height());

    CancellableLock dcLock(GetDCMutex(), *this);
    if (!dcLock.IsLocked())
        return false;
    CreateBkg();
    const LxSize image = GetImageSize();
    // The memory DC gets the whole picture's size, and placement says where the scaled part goes.
    if (!PrepareMemDC(image.cx, image.cy, placement))
    {
        LxLog::Instance()->Trace(3, L"LxSliceRenderer::UpdateSliceLUT: failed to create mem dc, thread %d", ThreadId());
        return false;
    }
    // Annotations may reach beyond the picture, into margins no pass filled.
    if (_DrawsAnnotations())
        FillUndrawn();
    if (!CreateBitmapHeader(extent.x, extent.y, m_header))
    {
        LxLog::Instance()->Trace(3, L"LxSliceRenderer::UpdateSliceLUT: failed to create bmp header, thread %d",
                                 ThreadId());
        return false;
    }
    // A picture that is not blue, green, red bytes of exactly the placed size is never passed to
    // DrawToMemDc.
    if (!drawable || !DrawToMemDc(placement.left, placement.top, first, extent.x, extent.y, m_header))
    {
        LxLog::Instance()->Trace(3, L"LxSliceRenderer::UpdateSliceLUT: failed to draw to mem dc, thread %d",
                                 ThreadId());
        return false;
    }
    return true;
}

bool LxSliceRenderer::_DrawsAnnotations() const
{
    std::lock_guard lock(m_annotationLock);
    return !m_annotations.empty() && GetViewSettings().GetShowAnnotation();
}

bool LxSliceRenderer::DrawToMemDc(LxMemDC* dc, int x, int y, const unsigned char* rgb, int width, int height,
                                  const LxBuffer<unsigned char>& header) const
{
    if (!LxRenderer::DrawToMemDc(dc, x, y, rgb, width, height, header))
        return false;
    std::lock_guard lock(m_annotationLock);
    // The picture is already drawn, so missing or hidden annotations still count as success.
    if (m_annotations.empty() || !GetViewSettings().GetShowAnnotation())
        return true;
    // Annotations draw in window coordinates of the fitted ROI; the offset moves them into the picture.
    LxTuple2D<double> offset;
    {
        std::lock_guard outputLock(m_outputLock);
        // The ROI origin in picture pixels, rounded below, shifts annotations from window
        // coordinates into the picture.
        offset = LxDisplayMatrix::Apply(m_output.sceneToDC, LxTuple2D<double>(m_output.roi.x, m_output.roi.y));
    }
    const int dx = static_cast<int>(std::floor(offset.x + 0.5));
    const int dy = static_cast<int>(std::floor(offset.y + 0.5));
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : m_annotations)
        if (annotation)
            annotation->Draw(dc, *this, LX_ANN_WHOLE, dx, dy);
    return true;
}

void LxSliceRenderer::Reset()
{
    {
        CancellableLock update(UpdateLock(), *this);
        // The loaded location is forgotten only when the lock is won, so the next read cannot
        // reuse the old plane. The base Reset runs either way.
        if (update.IsLocked())
            m_loaded.Reset();
    }
    LxRenderer::Reset();
}

// ---------------------------------------------------------------------------------------------
// The plane and its statistics

bool LxSliceRenderer::GetSliceRaster(const LxSliceLoc& requested)
{
    const boost::intrusive_ptr<const LxImageHandler> image = requested.GetImage();
    if (!image)
    {
        _Fail(Failure::Nothing);
        return false;
    }
    // The plane held serves the same slice of the same project, whatever its transformation.
    if (m_read && m_loaded.IsValid() && m_loaded.GetProject() == requested.GetProject() &&
        m_loaded.GetSliceType() == requested.GetSliceType() &&
        m_loaded.GetTimeFrameIndex() == requested.GetTimeFrameIndex() &&
        m_loaded.GetImageIndex() == requested.GetImageIndex() &&
        m_loaded.GetImageSliceIndex() == requested.GetImageSliceIndex())
        return true;

    // Both statistics belong to the plane being replaced, so they are dropped before the read.
    m_planeStatistics.reset();
    m_sliceStatistics.reset();
    const int slice = requested.GetImageSliceIndex();
    const int frame = requested.GetTimeFrameIndex();
    // The slice index sits on the axis the plane is cut across, and the frame on the fourth axis.
    // Example: XZ slice 7 of frame 2 reads at (0, 7, 0, 2).
    LxTuple4D<int> position(0, 0, slice, frame);
    if (requested.GetSliceType() == XZ)
        position = LxTuple4D<int>(0, slice, 0, frame);
    else if (requested.GetSliceType() == YZ)
        position = LxTuple4D<int>(slice, 0, 0, frame);

    boost::intrusive_ptr<LxImageCache> plane;
    boost::intrusive_ptr<const LxStatistics> statistics;
    if (!image->ReadPlane(requested.GetSliceType(), position, plane, statistics, this, GetProgress(), true) || !plane)
    {
        // Nothing of the slice shown before may stand for this one.
        if (!IsCanceled())
        {
            // A failed read drops every plane, statistic and published plane, unless it was only
            // cancelled.
            _ForgetPlane();
            _FailToDecode(image.get());
        }
        return false;
    }
    m_read = plane;
    m_loaded.SetLocation(requested);
    if (!statistics)
        statistics = MeasureChannels(m_read);
    m_planeStatistics = statistics;

    SetChannelRanges(*statistics, m_read->GetFormat().GetChannelCount());
    return true;
}

wxString LxSliceRenderer::GetFailureReason() const
{
    std::lock_guard lock(m_reasonLock);
    return m_failureReason;
}

void LxSliceRenderer::_FailToDecode(const LxImageHandler* image)
{
    _Fail(Failure::Decode);
    const wxString reason = image != nullptr ? image->GetUnreadableReason() : wxString();
    std::lock_guard lock(m_reasonLock);
    // Kept per pass; UpdateRenderer publishes it only if the pass ends in a Decode failure.
    m_passReason = reason;
}

void LxSliceRenderer::_ForgetPlane()
{
    m_read.reset();
    m_source.reset();
    m_scaled.reset();
    m_loaded.Reset();
    m_planeStatistics.reset();
    m_sliceStatistics.reset();
    std::lock_guard lock(m_outputLock);
    // With hasPlane false, slice sizes read as 0 × 0 and world conversions refuse.
    m_output.hasPlane = false;
}

bool LxSliceRenderer::GetStatistics(int channel, LxRasterStats& stats)
{
    // try_to_lock never waits for a running pass: a busy renderer simply answers false.
    std::unique_lock lock(UpdateLock(), std::try_to_lock);
    return lock.owns_lock() && ComputeSliceStatistics() && m_sliceStatistics->GetStats(channel, stats);
}

bool LxSliceRenderer::GetHistogram(int channel, LxHistogram& histogram)
{
    std::unique_lock lock(UpdateLock(), std::try_to_lock);
    return lock.owns_lock() && ComputeSliceHistogram() && m_sliceStatistics->GetHistogram(channel, histogram);
}

bool LxSliceRenderer::ComputeSliceStatistics()
{
    CancellableLock update(UpdateLock(), *this);
    if (!update.IsLocked())
        return false;
    // Computed once per plane; GetSliceRaster and _ForgetPlane reset it when the plane changes.
    if (m_sliceStatistics)
        return true;
    if (!m_read)
        return false;
    m_sliceStatistics = MeasureChannels(m_read);
    return true;
}

bool LxSliceRenderer::ComputeSliceHistogram()
{
    CancellableLock update(UpdateLock(), *this);
    if (!update.IsLocked() || !ComputeSliceStatistics())
        return false;
    // Channel 0's ready histogram marks all channels as done, since every channel is filled in the
    // loop below.
    if (m_sliceStatistics->IsHistogramReady(0))
        return true;
    const LxImageFormat& format = m_read->GetFormat();
    const double slope = LxUsableSlope(format.GetSlope());
    const double intercept = format.GetIntercept();
    const LxImageRaster raster = LxImageTools::CreateRasterObj(m_read);
    for (int c = 0; c < format.GetChannelCount(); ++c)
    {
        LxRasterStats stats;
        if (!m_sliceStatistics->GetStats(c, stats))
            continue;
        // Counts are binned over stored values, levels run over rescaled ones; both span one range.
        double low = (stats.Min() - intercept) / slope;
        double high = (stats.Max() - intercept) / slope;
        double first = stats.Min();
        double step = (stats.Max() - stats.Min()) / kHistogramBins;
        if (format.GetDataType() == Lxuint8Type)
        {
            // 8-bit planes always bin their full stored range 0 to 255. Example: slope 1 and
            // intercept 0 give first 0 and step 255 / 2048.
            low = 0.0;
            high = 255.0;
            first = intercept + std::min(0.0, 255.0 * slope);
            step = 255.0 * std::fabs(slope) / kHistogramBins;
        }
        // A negative slope turns the stored order round: bin by stored value, then turn the counts.
        if (low > high)
            std::swap(low, high);
        std::vector<std::uint64_t> counts(kHistogramBins, 0);
        raster.GetChannel(c).ComputeHistogram(low, high, kHistogramBins, counts.data());
        // Example: slope −1, intercept 0, rescaled 10 to 2058. Stored −2058 to −10 are binned,
        // step 1, and the counts are reversed so bin 0 matches rescaled level 10.
        if (slope < 0.0)
            std::reverse(counts.begin(), counts.end());
        std::vector<double> levels(kHistogramBins);
        // Each entry is the lower edge of its bin, rising from first by step.
        for (double level = first; double& edge : levels)
        {
            edge = level;
            level += step;
        }
        m_sliceStatistics->GetChannel(c)->SetHistogram(levels, counts);
    }
    return true;
}
