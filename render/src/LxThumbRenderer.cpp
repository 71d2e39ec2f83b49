// LxThumbRenderer: the thumbnail strip, its layout and its drawing.
#include "LxThumbRenderer.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "ILxProgress.h"
#include "LxException.h"
#include "LxFormat.h"
#include "LxImageCache.h"
#include "LxImageDimension.h"
#include "LxImageHandler.h"
#include "LxImageOrientation.h"
#include "LxImageTools.h"
#include "LxLog.h"
#include "LxProject.h"
#include "LxROIT.h"
#include "LxRasterStats.h"
#include "LxRenderMath.h"
#include "LxSliceLoc.h"
#include "LxStatistics.h"
#include "ViewParams.h"

namespace
{
constexpr const char* kSource = "LxThumbRenderer";
/// Interpolation code of the image tools: cubic.
constexpr int kCubic = 4;
/// The caption that the caption height is measured on.
constexpr const wchar_t* kWidestCaption = L"Frame:1000 (100)";
constexpr int kCaptionPadding = 4;
constexpr unsigned kCaptionFormat = LX_DT_CENTER | LX_DT_VCENTER | LX_DT_SINGLELINE;
constexpr LxColor kWhite{255, 255, 255};
constexpr LxPen kFramePen{LxPenStyle::Solid, 0, kWhite};
/// No strip grows past this many rows, far beyond what memory holds.
constexpr long long kMaxStripRows = INT_MAX / 2;

constexpr long kProgressTotal = 100;
constexpr long kProgressLaidOut = 3;
constexpr long kProgressStripReady = 6;

LxFont CaptionFont()
{
    LxFont font;
    font.face = L"Arial";
    font.weight = 100;
    font.height = -12;
    return font;
}

/// "Frame:k" with k counted from 1 in the image set; "Frame:k (s)" with the
/// set's number when the project has two sets or more.
wxString Caption(int indexInSet, int set, int setCount)
{
    return setCount < 2 ? LxFormat(L"Frame:%d", indexInSet + 1) : LxFormat(L"Frame:%d (%d)", indexInSet + 1, set + 1);
}

/// The height of a thumbnail `width` pixels wide of an item of `size` (x, y).
long long ThumbHeight(int width, const LxTuple4D<int>& size)
{
    return static_cast<long long>(double(width) / size.x * size.y);
}
} // namespace

/// The pass's progress display, when there is a sink: started once, stopped once.
class LxThumbRenderer::ProgressScope
{
public:
    explicit ProgressScope(ILxProgress* progress) : m_progress(progress) {}

    void Start()
    {
        if (m_progress == nullptr)
            return;
        m_id = m_progress->InitProgress(kProgressTotal, L"Create thumbnails", -1);
        m_started = true;
    }
    void Set(long current)
    {
        if (m_started)
            m_progress->SetProgressCurrent(m_id, current);
    }
    void Stop()
    {
        if (m_started)
            m_progress->SetProgressStop(m_id);
        m_started = false;
    }

private:
    ILxProgress* m_progress;
    ILxProgressId m_id = 0;
    bool m_started = false;
};

LxThumbRenderer::LxThumbRenderer() = default;

LxThumbRenderer::~LxThumbRenderer()
{
    CancelUpdating();
}

void LxThumbRenderer::SetThumbLayout(int left, int right)
{
    std::lock_guard lock(InputLock());
    m_left = left;
    m_right = right;
}

LxThumbRenderer::Inputs LxThumbRenderer::_TakeInputs() const
{
    std::lock_guard lock(InputLock());
    Inputs inputs;
    inputs.project = ProjectLocked();
    inputs.window = WndSizeLocked();
    inputs.left = m_left;
    inputs.right = m_right;
    return inputs;
}

// ---------------------------------------------------------------------------------------------
// The layout, as the UI thread reads it

LxThumbRenderer::Layout LxThumbRenderer::_GetLayout() const
{
    std::lock_guard lock(m_layoutLock);
    return m_layout;
}

int LxThumbRenderer::GetSliceCount() const
{
    std::lock_guard lock(m_layoutLock);
    return static_cast<int>(m_layout.positions.size());
}

int LxThumbRenderer::GetSlicePos(int i) const
{
    std::lock_guard lock(m_layoutLock);
    return i >= 0 && i < static_cast<int>(m_layout.positions.size()) ? m_layout.positions[std::size_t(i)] : -1;
}

int LxThumbRenderer::GetStripHeight() const
{
    std::lock_guard lock(m_layoutLock);
    return m_layout.stripHeight;
}

int LxThumbRenderer::GetSlice(const LxPoint& point) const
{
    if (!GetProject())
        return -1;
    std::lock_guard lock(m_layoutLock);
    const std::vector<int>& positions = m_layout.positions;
    if (positions.empty())
        return -1;
    const auto at = std::lower_bound(positions.begin(), positions.end(), point.y);
    if (at != positions.end())
        return static_cast<int>(at - positions.begin()) - 1;
    const int last = static_cast<int>(positions.size()) - 1;
    return positions.back() < point.y && point.y < m_layout.stripHeight ? last : -1;
}

// ---------------------------------------------------------------------------------------------
// One pass

bool LxThumbRenderer::UpdateRenderer()
{
    const unsigned long flags = TakePendingFlags();
    const Inputs inputs = _TakeInputs();
    bool result = true;
    if ((flags & UPDATE_RESET) != 0)
        Reset();
    else
        result = UpdateThumbs(flags, inputs);
    const bool cancelled = IsCanceled();
    // A cancelled pass leaves its work (a new layout above all) to the next one.
    if (cancelled)
        RestorePendingFlags(flags);
    if (LxRenderCallBack* callBack = GetCallBack())
        callBack->OnUpdateFinished(result && !cancelled, flags);
    return result;
}

void LxThumbRenderer::CancelUpdateCheck() const
{
    if (IsCanceled())
        LxException::RaiseException(LXEX_CANCELED);
}

bool LxThumbRenderer::UpdateThumbs(unsigned long flags, const Inputs& inputs)
{
    LxLog* log = LxLog::Instance();
    log->Trace(3, L"UpdateThumbs started");
    PassCount pass(*this);
    CancellableLock update(UpdateLock(), *this);
    ProgressScope progress(GetProgress());
    bool result = false;
    try
    {
        RunTranslatingErrors(
            [&] {
                if (!update.IsLocked())
                    LxException::RaiseException(LXEX_CANCELED);
                if (!CreateBkg())
                    log->Trace(2, L"UpdateThumbs: Background failed");
                progress.Start();
                ComputeLayout();
                if (_NeedsPositions(flags, inputs))
                {
                    if (!ComputeThumbPositions(inputs))
                        log->Trace(2, L"UpdateThumbs: Thumb position computation failed");
                    _DestroyStrip();
                }
                progress.Set(kProgressLaidOut);
                CancelUpdateCheck();
                const Layout layout = _GetLayout();
                result = _PrepareStrip(inputs.window.cx, std::max(inputs.window.cy, layout.stripHeight));
                if (!result)
                    log->Trace(2, L"UpdateThumbs: DC creation failed");
                progress.Set(kProgressStripReady);
                if (result)
                    _DrawThumbs(flags, inputs, layout, progress);
            },
            L"Thumbnails failed", kSource);
    }
    catch (const LxException& error)
    {
        log->Trace(3, L"UpdateThumbs error");
        if (error.GetType() != LXEX_CANCELED)
            error.ReportError();
    }
    {
        std::lock_guard lock(GetDCMutex());
        SetValid(!m_tiles.empty());
    }
    log->Trace(3, L"UpdateThumbs stopped");
    progress.Stop();
    return result;
}

void LxThumbRenderer::ComputeLayout()
{
    if (m_captionHeight.load() > 0)
        return;
    // Measured on the slot surface, which draws the captions; no pixels are needed.
    m_slotDC.SelectFont(CaptionFont());
    m_captionHeight.store(m_slotDC.GetTextExtent(kWidestCaption).cy + kCaptionPadding);
}

bool LxThumbRenderer::_NeedsPositions(unsigned long flags, const Inputs& inputs) const
{
    const Layout layout = _GetLayout();
    // Thumbnails of another width would not fit the slots laid out before.
    return (flags & UPDATE_DATA) != 0 || layout.positions.empty() ||
           layout.thumbWidth != inputs.window.cx - inputs.left - inputs.right;
}

bool LxThumbRenderer::ComputeThumbPositions(const Inputs& inputs)
{
    CancelUpdateCheck();
    const int count = inputs.project ? inputs.project->GetImageItemCount() : 0;
    Layout layout;
    layout.thumbWidth = inputs.window.cx - inputs.left - inputs.right;
    const int caption = m_captionHeight.load();
    long long y = 0;
    // A window narrower than its margins has no room for a thumbnail.
    for (int i = 0; i < count && layout.thumbWidth >= 1; ++i)
    {
        CancelUpdateCheck();
        LxTuple4D<int> size;
        if (!inputs.project->GetSliceSize(i, size) || size.x < 1 || size.y < 1)
            break;
        const long long next = y + caption + kSpacing + ThumbHeight(layout.thumbWidth, size);
        if (next > kMaxStripRows)
            break;
        layout.positions.push_back(static_cast<int>(y));
        y = next;
    }
    layout.stripHeight = static_cast<int>(y);
    {
        std::lock_guard lock(m_layoutLock);
        m_layout = layout;
    }
    LxImageDimension location = GetViewLocation();
    location.SetDimensionPX(LxTuple4D<int>(inputs.window.cx, layout.stripHeight, 1, 1));
    location.SetResolutionMM(LxTuple4D<double>(1, 1, 1, 1));
    location.SetOrientation(LxImageOrientation(LxTuple4D<double>(1, 0, 0, 0), LxTuple4D<double>(0, 1, 0, 0)));
    SetViewLocation(location, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The strip in tiles

bool LxThumbRenderer::_PrepareStrip(int width, int height)
{
    {
        CancellableLock lock(GetDCMutex(), *this);
        if (!lock.IsLocked())
            LxException::RaiseException(LXEX_CANCELED);
        if (!m_tiles.empty() && m_stripWidth == width && m_stripRows == height)
            return true;
    }
    _DestroyStrip();
    if (width < 1 || height < 1)
        return true; // no window: nothing to draw
    // Made aside: filling a long strip takes longer than a view may wait for a copy.
    std::vector<LxMemDC> tiles;
    const LxBrush background(kBackground);
    for (int top = 0; top < height; top += kTileRows)
    {
        CancelUpdateCheck();
        const int rows = std::min(kTileRows, height - top);
        LxMemDC tile;
        if (!tile.Create(width, rows))
            return false;
        tile.FillRect(LxRect(0, 0, width, rows), background);
        tiles.push_back(std::move(tile));
    }
    CancellableLock lock(GetDCMutex(), *this);
    if (!lock.IsLocked())
        LxException::RaiseException(LXEX_CANCELED);
    m_tiles.swap(tiles);
    m_stripWidth = width;
    m_stripRows = height;
    return true;
}

void LxThumbRenderer::_DestroyStrip()
{
    std::vector<LxMemDC> old;
    {
        CancellableLock lock(GetDCMutex(), *this);
        if (!lock.IsLocked())
            return;
        SetValid(false);
        old.swap(m_tiles);
        m_stripWidth = 0;
        m_stripRows = 0;
    }
    // `old` is freed here, after the lock.
}

void LxThumbRenderer::DrawROI(LxMemDC* dc, double x, double y)
{
    if (!IsValid())
    {
        LxRenderer::DrawROI(dc, x, y);
        return;
    }
    const LxSize window = GetWndSize();
    if (dc == nullptr || window.cx < 2 || window.cy < 2)
        return;
    const int sourceX = static_cast<int>(x);
    const int sourceY = static_cast<int>(y);
    // Where no tile reaches (past the strip's end or its sides) the background shows.
    dc->FillRect(LxRect(0, 0, window.cx, window.cy), LxBrush(kBackground));
    std::lock_guard lock(GetDCMutex());
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
    {
        const int top = static_cast<int>(i) * kTileRows;
        const int rows = m_tiles[i].GetHeight();
        if (top + rows <= sourceY || top >= sourceY + window.cy)
            continue;
        dc->BitBlt(0, top - sourceY, window.cx, rows, m_tiles[i], sourceX, 0);
    }
}

void LxThumbRenderer::Reset()
{
    LxRenderer::Reset();
    _DestroyStrip();
    std::lock_guard lock(m_layoutLock);
    m_layout = Layout();
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

void LxThumbRenderer::_DrawThumbs(unsigned long flags, const Inputs& inputs, const Layout& layout,
                                  ProgressScope& progress)
{
    if (!inputs.project)
        return;
    const LxProject& project = *inputs.project;
    const int count = project.GetImageItemCount();
    const int slots = std::min(count, static_cast<int>(layout.positions.size()));
    const int setCount = project.GetVolumeCount();
    const int caption = m_captionHeight.load();
    int previousSet = -1;
    int indexInSet = 0;
    for (int m = 0; m < slots; ++m)
    {
        CancelUpdateCheck();
        LxTuple4D<int> size;
        if (!project.GetSliceSize(m, size) || size.x < 1 || size.y < 1)
            break;
        const boost::intrusive_ptr<const LxImageHandler> image = project.GetImageByItemIndex(m, nullptr, nullptr);
        if (!image)
            break;
        const int set = project.GetVolumeIndex(project.GetImageIndexByItemIndex(m, nullptr, nullptr));
        indexInSet = m > 0 && set == previousSet ? indexInSet + 1 : 0;
        previousSet = set;

        Slot slot;
        slot.top = layout.positions[std::size_t(m)];
        slot.bottom = m + 1 < static_cast<int>(layout.positions.size()) ? layout.positions[std::size_t(m) + 1]
                                                                         : layout.stripHeight;
        slot.width = layout.thumbWidth;
        slot.height = static_cast<int>(std::min<long long>(ThumbHeight(slot.width, size),
                                                           slot.bottom - slot.top - kSpacing - caption));
        slot.caption = Caption(indexInSet, set, setCount);

        LxSliceLoc location;
        const bool found = project.GetImageItemLoc(m, location);
        if (found && slot.width >= 1 && slot.height >= 1)
        {
            const boost::intrusive_ptr<LxImageCache> thumbnail = _MakeThumbnail(*image, location, slot);
            if (thumbnail && _DrawSlot(slot, inputs.window.cx, inputs.left, *thumbnail))
            {
                if (LxRenderCallBack* callBack = GetCallBack())
                    callBack->OnUpdateFinished(!IsCanceled(), flags);
            }
        }
        if (found)
            progress.Set(kProgressStripReady + long(m) * (kProgressTotal - kProgressStripReady) / count);
    }
}

boost::intrusive_ptr<LxImageCache> LxThumbRenderer::_MakeThumbnail(const LxImageHandler& image,
                                                                   const LxSliceLoc& location, const Slot& slot)
{
    // Each item at its own time frame: the frames of a time series differ.
    const LxTuple4D<int> position(0, 0, location.GetImageSliceIndex(), location.GetTimeFrameIndex());
    boost::intrusive_ptr<LxImageCache> plane;
    boost::intrusive_ptr<const LxStatistics> statistics;
    if (!image.ReadPlane(XY, position, plane, statistics, nullptr, nullptr, true) || !plane)
        return nullptr;
    const int channels = plane->GetFormat().GetChannelCount();
    LxRasterStats stats;
    if (!statistics || !statistics->GetStats(0, stats))
        statistics = MeasureChannels(plane);
    SetChannelRanges(*statistics, channels);
    ViewParams params;
    for (int c = 0; c < channels; ++c)
    {
        if (!statistics->GetStats(c, stats))
            continue;
        // A uniform plane gets width 1, as in the slice view, and is shown.
        params.SetWW(LxWindowWidthOfRange(stats.Min(), stats.Max()));
        params.SetWL((stats.Max() + stats.Min()) / 2);
    }

    LxImageTools::ConvertToUnsigned(plane, true);
    const LxTuple4D<int>& extent = plane->GetDimensionPX();
    if (extent.x < 1 || extent.y < 1)
        return nullptr;
    // Scaled onto the slot's thumbnail exactly, also when the plane was resampled to square pixels.
    LxROIT<double> whole(0, 0, extent.x, extent.y);
    boost::intrusive_ptr<LxImageCache> thumbnail;
    if (!LxImageTools::ScaleRoi(plane, whole, double(slot.width) / extent.x, double(slot.height) / extent.y,
                                thumbnail, kCubic) ||
        !thumbnail)
        return nullptr;
    if (!ApplyLUT(thumbnail, &params, image.GetPhotometric()) || !IsPicture(*thumbnail, slot.width, slot.height))
        return nullptr;
    return thumbnail;
}

bool LxThumbRenderer::_DrawSlot(const Slot& slot, int stripWidth, int left, const LxImageCache& thumbnail)
{
    const int rows = slot.bottom - slot.top;
    if (stripWidth < 1 || rows < 1)
        return false;
    if (!(m_slotDC.IsOk() && m_slotDC.GetWidth() == stripWidth && m_slotDC.GetHeight() == rows) &&
        !m_slotDC.Create(stripWidth, rows))
        return false;
    if (!CreateBitmapHeader(slot.width, slot.height, m_header))
    {
        LxLog::Instance()->Trace(2, L"UpdateThumbs: BMP header creation failed");
        return false;
    }
    m_slotDC.FillRect(LxRect(0, 0, stripWidth, rows), LxBrush(kBackground));
    const auto* rgb = static_cast<const unsigned char*>(thumbnail.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), 0));
    const int x = left;
    const int y = kSpacing;
    if (!DrawToMemDc(&m_slotDC, x, y, rgb, slot.width, slot.height, m_header))
        return false;
    m_slotDC.SelectPen(kFramePen);
    const LxPoint outline[] = {{x, y},
                               {x + slot.width - 1, y},
                               {x + slot.width - 1, y + slot.height - 1},
                               {x, y + slot.height - 1},
                               {x, y}};
    m_slotDC.Polyline(outline, 5);
    m_slotDC.SelectFont(CaptionFont());
    m_slotDC.SetTextColor(kWhite);
    m_slotDC.SetBkMode(LxBkMode::Transparent);
    LxRect captionRect(x, y + slot.height, x + slot.width, y + slot.height + m_captionHeight.load());
    m_slotDC.DrawText(slot.caption, captionRect, kCaptionFormat);

    // The DC mutex for one slot only: the view copies the strip meanwhile.
    CancellableLock lock(GetDCMutex(), *this);
    if (!lock.IsLocked())
        return false;
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
    {
        const int top = static_cast<int>(i) * kTileRows;
        if (top >= slot.bottom || top + m_tiles[i].GetHeight() <= slot.top)
            continue;
        m_tiles[i].BitBlt(0, slot.top - top, stripWidth, rows, m_slotDC, 0, 0);
    }
    SetValid(true);
    return true;
}
