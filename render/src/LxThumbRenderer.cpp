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
// Source tag that UpdateThumbs hands to RunTranslatingErrors together with its error message.
constexpr const char* kThumbSource = "LxThumbRenderer";
/// Interpolation code of the image tools: cubic.
constexpr int kThumbCubic = 4;
/// The caption that the caption height is measured on.
constexpr const wchar_t* kWidestCaption = L"Frame:1000 (100)";
// Rows added below the measured caption text, so the caption height that ComputeLayout stores is
// the text height plus 4.
constexpr int kCaptionPadding = 4;
// Captions are drawn on a single line, centred both ways, in a rectangle under the thumbnail that
// spans the whole column.
constexpr unsigned kCaptionFormat = LX_DT_CENTER | LX_DT_VCENTER | LX_DT_SINGLELINE;
constexpr LxColor kWhite{255, 255, 255};
// Pen of the white outline that _DrawSlot draws around each thumbnail.
constexpr LxPen kFramePen{LxPenStyle::Solid, 0, kWhite};
/// No strip grows past this many rows, far beyond what memory holds.
constexpr long long kMaxStripRows = INT_MAX / 2;

// Progress runs on a scale of 100: 3 once the layout stands, 6 once the strip is ready, and the
// remaining 94 are spread over the slots drawn.
constexpr long kProgressTotal = 100;
constexpr long kProgressLaidOut = 3;
constexpr long kProgressStripReady = 6;

// The caption font; ComputeLayout measures with it and _DrawSlot draws with it, so the two must
// stay the same for captions to fit their rows.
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
    // Example: indexInSet 4 in set 1 of a project with three sets gives "Frame:5 (2)"; with a
    // single set the same item reads "Frame:5".
    return setCount < 2 ? LxFormat(L"Frame:%d", indexInSet + 1) : LxFormat(L"Frame:%d (%d)", indexInSet + 1, set + 1);
}

/// The thumbnail of an item of `size` (x, y) in a column `width` pixels wide:
/// that width, unless the item is so tall that the thumbnail would be higher
/// than kMaxThumbAspect × width; then that height, and narrower.
LxSize ThumbSize(int width, const LxTuple4D<int>& size)
{
    // Example: a column 100 wide and an item 200 × 100 give height 100 / 200 × 100 = 50, which is
    // kept as long as it does not pass maxHeight.
    const double height = double(width) / size.x * size.y;
    const int maxHeight = LxThumbRenderer::kMaxThumbAspect * width;
    if (height <= maxHeight)
        return LxSize(width, static_cast<int>(height));
    // The width shrinks by the same ratio as the height and is at least 1, so even a very tall
    // item keeps a one-pixel-wide thumbnail.
    return LxSize(std::max(1, static_cast<int>(double(maxHeight) / size.y * size.x)), maxHeight);
}

/// Tiles first to last, both included; none when last < first.
struct TileRange
{
    int first = 0;
    // The defaults form an empty range, which WantedTiles returns for an empty strip or window.
    int last = -1;
    bool Empty() const { return last < first; }
    bool Holds(int tile) const { return tile >= first && tile <= last; }
};

/// The tiles a pass draws for a window of `rows` rows at strip row `top`: those
/// of the rows shown and of one window's height above and below.
TileRange WantedTiles(int stripHeight, int top, int rows)
{
    if (stripHeight <= 0 || rows <= 0)
        return {};
    // A top past the strip is drawn back to its last row, so the range never lies wholly outside
    // the strip.
    top = std::clamp(top, 0, stripHeight - 1);
    // Example: strip 5000 rows, top 1000, window 400 rows: begin 600, end min(5000, 1800) = 1800,
    // so the tiles run from 600 / kTileRows to 1799 / kTileRows.
    const long long begin = std::max(0LL, static_cast<long long>(top) - rows);
    const long long end = std::min<long long>(stripHeight, static_cast<long long>(top) + 2LL * rows);
    return {static_cast<int>(begin / LxThumbRenderer::kTileRows),
            static_cast<int>((end - 1) / LxThumbRenderer::kTileRows)};
}

/// The slots that reach into strip rows [begin, end): first to last, both
/// included; none when last < first.
std::pair<int, int> SlotsOfRows(const std::vector<int>& positions, int stripHeight, long long begin, long long end)
{
    // Rows past the strip's end belong to no slot, so the range is cut there first.
    end = std::min<long long>(end, stripHeight);
    if (positions.empty() || begin >= end)
        return {0, -1};
    // The slot holding row `begin` is the last one starting at or before it.
    const auto first = std::upper_bound(positions.begin(), positions.end(), begin);
    // Example: positions {0, 120, 240}, strip 360, rows [100, 250): upper_bound of 100 is index 1,
    // giving first slot 0; lower_bound of 250 is index 3, giving last slot 2.
    const auto last = std::lower_bound(positions.begin(), positions.end(), end);
    return {std::max(0, static_cast<int>(first - positions.begin()) - 1), static_cast<int>(last - positions.begin()) - 1};
}

/// The rows of slot m: [top, bottom).
std::pair<int, int> SlotRows(const std::vector<int>& positions, int stripHeight, int m)
{
    const auto i = std::size_t(m);
    // The last slot ends at the strip's end; every other slot ends where the next one begins. m
    // must be a valid index into positions.
    return {positions[i], i + 1 < positions.size() ? positions[i + 1] : stripHeight};
}
} // namespace

/// The pass's progress display, when there is a sink: started once, stopped once.
class LxThumbRenderer::ProgressScope
{
public:
    // The sink may be null; then every call is a no-op.
    explicit ProgressScope(ILxProgress* progress) : m_progress(progress) {}

    void Start()
    {
        if (m_progress == nullptr)
            return;
        // Set before Start does nothing; only a started scope forwards progress.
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
        // Cleared so that a second Stop does not stop the display again.
        m_started = false;
    }

private:
    ILxProgress* m_progress;
    ILxProgressId m_id = 0;
    bool m_started = false;
};

LxThumbRenderer::LxThumbRenderer() = default;

// Stops any running pass before the members it works on are destroyed.
LxThumbRenderer::~LxThumbRenderer()
{
    CancelUpdating();
}

void LxThumbRenderer::SetThumbLayout(int left, int right)
{
    std::lock_guard lock(InputLock());
    // Read at the next pass through _TakeInputs; a pass already running keeps the margins it took.
    m_left = left;
    m_right = right;
}

// Takes the project, window size and margins together under the input lock, so one pass works from
// one consistent set of inputs even while the UI changes them.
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
    // Returns a copy, so callers can use it after the lock is released while a pass replaces the
    // layout.
    std::lock_guard lock(m_layoutLock);
    return m_layout;
}

int LxThumbRenderer::GetSliceCount() const
{
    std::lock_guard lock(m_layoutLock);
    // Counts laid-out slots. This can be fewer than the project's items, because the layout stops
    // at an item without a size or at the row limit.
    return static_cast<int>(m_layout.positions.size());
}

int LxThumbRenderer::GetSlicePos(int i) const
{
    std::lock_guard lock(m_layoutLock);
    // Top strip row of slot i, or -1 for an index outside the layout.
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
    // The slot is the one before the first start at or past point.y.
    const auto at = std::lower_bound(positions.begin(), positions.end(), point.y);
    if (at != positions.end())
        return static_cast<int>(at - positions.begin()) - 1;
    const int last = static_cast<int>(positions.size()) - 1;
    // A point below the last start belongs to the last slot while it lies above the strip's end;
    // further down, the result is -1.
    return positions.back() < point.y && point.y < m_layout.stripHeight ? last : -1;
}

// ---------------------------------------------------------------------------------------------
// The rows shown

void LxThumbRenderer::SetViewTop(int y)
{
    std::lock_guard lock(m_viewLock);
    // Read by NeedsDrawing and by each _PlanNext call, so a running pass turns to the new rows at
    // its next slot.
    m_viewTop = y;
}

bool LxThumbRenderer::NeedsDrawing()
{
    // Decides whether a pass should start. It answers true when the window width no longer matches
    // the layout, or when some tile wanted at the current top is absent or has a slot not yet
    // drawn.
    const Inputs inputs = _TakeInputs();
    if (!inputs.project || inputs.project->GetImageItemCount() <= 0)
        return false;
    int top = 0;
    bool passDraws = false;
    {
        std::lock_guard lock(m_viewLock);
        top = m_viewTop;
        passDraws = m_passDraws;
    }
    TileRange wanted;
    {
        std::lock_guard lock(m_layoutLock);
        // Before the first layout there is nothing to compare, so the answer is false; the first
        // pass is started by other means.
        if (!m_layout.laidOut)
            return false;
        // A running pass lays out for the window it started with.
        if (m_layout.thumbWidth != inputs.window.cx - inputs.left - inputs.right)
            return true;
        // A running pass draws the wanted tiles itself, following m_viewTop as it goes.
        if (passDraws)
            return false;
        wanted = WantedTiles(m_layout.stripHeight, top, inputs.window.cy);
    }
    // The tiles are read under the DC mutex, which is taken only after the layout lock has been
    // released.
    std::lock_guard lock(GetDCMutex());
    for (int t = wanted.first; t <= wanted.last; ++t)
    {
        const auto tile = m_tiles.find(t);
        // A done flag of 0 marks a slot not yet drawn into that tile.
        if (tile == m_tiles.end() ||
            std::find(tile->second.done.begin(), tile->second.done.end(), 0) != tile->second.done.end())
            return true;
    }
    return false;
}

int LxThumbRenderer::GetHeldRows()
{
    // Sums the heights of the held tiles, which is the number of strip rows currently kept in
    // memory.
    std::lock_guard lock(GetDCMutex());
    int rows = 0;
    for (const auto& [index, tile] : m_tiles)
        rows += tile.dc.GetHeight();
    return rows;
}

// ---------------------------------------------------------------------------------------------
// One pass

bool LxThumbRenderer::UpdateRenderer()
{
    // The flags are taken before the pass, so requests that arrive meanwhile wait for the next
    // pass.
    const unsigned long flags = TakePendingFlags();
    const Inputs inputs = _TakeInputs();
    bool result = true;
    // A reset drops the strip and the layout instead of drawing.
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
    // Checked between steps. The raised exception unwinds to UpdateThumbs, which swallows a cancel
    // without reporting it.
    if (IsCanceled())
        LxException::RaiseException(LXEX_CANCELED);
}

bool LxThumbRenderer::UpdateThumbs(unsigned long flags, const Inputs& inputs)
{
    LxLog* log = LxLog::Instance();
    log->Trace(3, L"UpdateThumbs started");
    PassCount pass(*this);
    {
        std::lock_guard lock(m_viewLock);
        // Set for the whole pass so that NeedsDrawing does not ask for another one. _PlanNext
        // clears it once nothing is left, and the end of the pass clears it again.
        m_passDraws = true;
    }
    // When the lock cannot be taken because of a cancel, the lambda raises a cancel before doing
    // any work.
    CancellableLock update(UpdateLock(), *this);
    ProgressScope progress(GetProgress());
    bool result = false;
    try
    {
        RunTranslatingErrors(
            [&] {
                if (!update.IsLocked())
                    LxException::RaiseException(LXEX_CANCELED);
                // A failed background is only logged; the thumbnails are still drawn.
                if (!CreateBkg())
                    log->Trace(2, L"UpdateThumbs: Background failed");
                progress.Start();
                // The caption height must be known before ComputeThumbPositions, which adds it to
                // every slot.
                ComputeLayout();
                if (_NeedsPositions(flags, inputs))
                {
                    if (!ComputeThumbPositions(inputs))
                        log->Trace(2, L"UpdateThumbs: Thumb position computation failed");
                    // Tiles of the old layout are dropped whenever the slots are laid out again,
                    // since their rows no longer match.
                    _DestroyStrip();
                }
                progress.Set(kProgressLaidOut);
                CancelUpdateCheck();
                // The pass draws from this copy, so its slot positions stay fixed even if the
                // layout is replaced during the pass.
                const Layout layout = _GetLayout();
                progress.Set(kProgressStripReady);
                result = _DrawThumbs(flags, inputs, layout, progress);
                if (!result)
                    log->Trace(2, L"UpdateThumbs: DC creation failed");
            },
            L"Thumbnails failed", kThumbSource);
    }
    catch (const LxException& error)
    {
        log->Trace(3, L"UpdateThumbs error");
        // Errors other than a cancel are reported. A cancel ends the pass quietly, and
        // UpdateRenderer restores its flags.
        if (error.GetType() != LXEX_CANCELED)
            error.ReportError();
    }
    {
        std::lock_guard lock(m_viewLock);
        m_passDraws = false;
    }
    {
        std::lock_guard lock(GetDCMutex());
        // The renderer counts as valid exactly when some tile is held, whether the pass ended
        // normally or not.
        SetValid(!m_tiles.empty());
    }
    log->Trace(3, L"UpdateThumbs stopped");
    progress.Stop();
    return result;
}

void LxThumbRenderer::ComputeLayout()
{
    // Measured once; later passes reuse the stored height.
    if (m_captionHeight.load() > 0)
        return;
    // Measured on the slot surface, which draws the captions; no pixels are needed.
    m_slotDC.SelectFont(CaptionFont());
    // Example: text 14 rows high gives a caption height of 14 + 4 = 18.
    m_captionHeight.store(m_slotDC.GetTextExtent(kWidestCaption).cy + kCaptionPadding);
}

bool LxThumbRenderer::_NeedsPositions(unsigned long flags, const Inputs& inputs) const
{
    std::lock_guard lock(m_layoutLock);
    // Thumbnails of another width would not fit the slots laid out before.
    return (flags & UPDATE_DATA) != 0 || m_layout.positions.empty() ||
           m_layout.thumbWidth != inputs.window.cx - inputs.left - inputs.right;
}

bool LxThumbRenderer::ComputeThumbPositions(const Inputs& inputs)
{
    CancelUpdateCheck();
    const int count = inputs.project ? inputs.project->GetImageItemCount() : 0;
    Layout layout;
    // The thumbnail column is the window width less both margins.
    layout.thumbWidth = inputs.window.cx - inputs.left - inputs.right;
    layout.laidOut = true;
    const int caption = m_captionHeight.load();
    long long y = 0;
    int previousSet = -1;
    // A window narrower than its margins has no room for a thumbnail.
    for (int i = 0; i < count && layout.thumbWidth >= 1; ++i)
    {
        CancelUpdateCheck();
        LxTuple4D<int> size;
        // The layout stops at the first item whose size cannot be read or is empty, so the items
        // after it get no slot.
        if (!inputs.project->GetSliceSize(i, size) || size.x < 1 || size.y < 1)
            break;
        // Each slot holds its caption, kSpacing rows and the thumbnail, so the next start is y +
        // caption + kSpacing + thumbnail height.
        const long long next = y + caption + kSpacing + ThumbSize(layout.thumbWidth, size).cy;
        // Stops before a slot would push the strip past kMaxStripRows, so every position and the
        // strip height fit in an int.
        if (next > kMaxStripRows)
            break;
        const int set =
            inputs.project->GetVolumeIndex(inputs.project->GetImageIndexByItemIndex(i, nullptr, nullptr));
        // The frame number restarts at 0 whenever the item's set differs from the previous item's:
        // sets 0, 0, 1, 1 give 0, 1, 0, 1.
        layout.indexInSet.push_back(i > 0 && set == previousSet ? layout.indexInSet.back() + 1 : 0);
        previousSet = set;
        layout.positions.push_back(static_cast<int>(y));
        y = next;
    }
    layout.stripHeight = static_cast<int>(y);
    {
        std::lock_guard lock(m_layoutLock);
        // Published in one step under the layout lock, so readers see either the old layout or the
        // whole new one.
        m_layout = layout;
    }
    LxImageDimension location = GetViewLocation();
    // The view is told the strip is window width by strip height, with unit resolution and
    // axis-aligned orientation, so its scroll positions are strip rows.
    location.SetDimensionPX(LxTuple4D<int>(inputs.window.cx, layout.stripHeight, 1, 1));
    location.SetResolutionMM(LxTuple4D<double>(1, 1, 1, 1));
    location.SetOrientation(LxImageOrientation(LxTuple4D<double>(1, 0, 0, 0), LxTuple4D<double>(0, 1, 0, 0)));
    SetViewLocation(location, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The strip in tiles

void LxThumbRenderer::_DestroyStrip()
{
    std::map<int, Tile> old;
    {
        // Not given up on a cancel: tiles of another layout must never stay.
        std::lock_guard lock(GetDCMutex());
        // Validity is cleared together with the swap, so DrawROI falls back to the base renderer
        // until new tiles arrive.
        SetValid(false);
        old.swap(m_tiles);
    }
    // `old` is freed here, after the lock.
}

bool LxThumbRenderer::_AddTile(int index, const Layout& layout, int width)
{
    // Tile index covers the rows from index × kTileRows onward. The strip's last tile is shorter
    // when the strip height is not a multiple of kTileRows.
    const int top = index * kTileRows;
    const int rows = std::min(kTileRows, layout.stripHeight - top);
    if (width < 1 || rows < 1)
        return false;
    // Made aside: the view copies the strip meanwhile.
    Tile tile;
    if (!tile.dc.Create(width, rows))
        return false;
    tile.dc.FillRect(LxRect(0, 0, width, rows), LxBrush(kBackground));
    // Each slot reaching into the tile gets one done flag, all starting at 0; slot m's flag is
    // done[m − firstSlot].
    const auto [first, last] = SlotsOfRows(layout.positions, layout.stripHeight, top, top + rows);
    tile.firstSlot = first;
    tile.done.assign(std::size_t(std::max(0, last - first + 1)), 0);
    // The new tile is inserted under the DC mutex. A cancel while waiting raises a cancel, and the
    // tile is dropped.
    CancellableLock lock(GetDCMutex(), *this);
    if (!lock.IsLocked())
        LxException::RaiseException(LXEX_CANCELED);
    // An existing tile at this index is replaced.
    m_tiles.insert_or_assign(index, std::move(tile));
    return true;
}

bool LxThumbRenderer::_PlanNext(const Layout& layout, Plan& plan)
{
    // Picks the next slot to draw and the tiles it needs, evicts tiles far from the view and
    // counts the slots still missing. It returns false when none remain.
    const int rows = GetWndSize().cy;
    plan = Plan();
    // Declared before the locks, so the evicted tiles are destroyed only after both locks are
    // released.
    std::vector<Tile> freed; // after the locks
    // The view lock is held throughout, so m_viewTop stays fixed while the plan is made; it is
    // taken before the DC mutex.
    std::lock_guard viewLock(m_viewLock);
    const TileRange wanted = WantedTiles(layout.stripHeight, m_viewTop, rows);
    {
        CancellableLock lock(GetDCMutex(), *this);
        if (!lock.IsLocked())
            LxException::RaiseException(LXEX_CANCELED);
        // One tile more on either side stays, so scrolling to and fro does not draw it again and again.
        for (auto tile = m_tiles.begin(); tile != m_tiles.end();)
        {
            // Keeps the wanted tiles plus one on each side; an empty wanted range evicts every
            // tile.
            if (wanted.Empty() || tile->first < wanted.first - 1 || tile->first > wanted.last + 1)
            {
                freed.push_back(std::move(tile->second));
                tile = m_tiles.erase(tile);
            }
            else
                ++tile;
        }
        if (!wanted.Empty())
        {
            // Missing: some wanted tile that the slot reaches into is not there or lacks it.
            auto missing = [&](int m, std::vector<int>* newTiles) {
                const auto [top, bottom] = SlotRows(layout.positions, layout.stripHeight, m);
                bool result = false;
                for (int t = top / kTileRows; t <= (bottom - 1) / kTileRows; ++t)
                {
                    if (!wanted.Holds(t))
                        continue;
                    const auto tile = m_tiles.find(t);
                    // A wanted tile that does not exist yet counts as missing, and is listed for
                    // _AddTile.
                    if (tile == m_tiles.end())
                    {
                        if (newTiles != nullptr)
                            newTiles->push_back(t);
                        result = true;
                    }
                    else
                    {
                        // A slot that lies outside the tile's done range does not count as missing
                        // here.
                        const int i = m - tile->second.firstSlot;
                        result = result || (i >= 0 && i < static_cast<int>(tile->second.done.size()) &&
                                            tile->second.done[std::size_t(i)] == 0);
                    }
                }
                return result;
            };
            const long long wantedBegin = static_cast<long long>(wanted.first) * kTileRows;
            const long long wantedEnd = (static_cast<long long>(wanted.last) + 1) * kTileRows;
            const auto [first, last] = SlotsOfRows(layout.positions, layout.stripHeight, wantedBegin, wantedEnd);
            const int top = std::clamp(m_viewTop, 0, std::max(0, layout.stripHeight - 1));
            // These are the slots of the rows currently shown. When none are shown, the order
            // starts at the first wanted slot.
            auto [shownFirst, shownLast] = SlotsOfRows(layout.positions, layout.stripHeight, top, top + rows);
            if (shownLast < shownFirst)
                shownFirst = shownLast = first;
            // The slots shown first, then those below them, then those above, nearest first.
            std::vector<int> order;
            // Example: wanted slots 3 to 9 with 5 to 6 shown give the order 5, 6, 7, 8, 9, 4, 3.
            for (int m = shownFirst; m <= last; ++m)
                order.push_back(m);
            for (int m = shownFirst - 1; m >= first; --m)
                order.push_back(m);
            for (const int m : order)
            {
                if (!missing(m, nullptr))
                    continue;
                if (plan.item < 0)
                {
                    plan.item = m;
                    // Only the first missing slot collects its new tiles; the others are only
                    // counted.
                    missing(m, &plan.newTiles);
                }
                // remaining includes plan.item, so it is at least 1 whenever the plan returns
                // true.
                ++plan.remaining;
            }
        }
    }
    if (plan.item >= 0)
        return true;
    // Cleared under the view lock, so NeedsDrawing may ask for a new pass as soon as this one has
    // nothing left.
    m_passDraws = false;
    return false;
}

// The caller holds the DC mutex. Sets the slot's flag in every held tile it spans; tiles not held
// are skipped.
void LxThumbRenderer::_MarkDoneLocked(int item, int top, int bottom)
{
    for (int t = top / kTileRows; t <= (bottom - 1) / kTileRows; ++t)
    {
        const auto tile = m_tiles.find(t);
        if (tile == m_tiles.end())
            continue;
        const int i = item - tile->second.firstSlot;
        if (i >= 0 && i < static_cast<int>(tile->second.done.size()))
            tile->second.done[std::size_t(i)] = 1;
    }
}

void LxThumbRenderer::DrawROI(LxMemDC* dc, double x, double y)
{
    // Without tiles, the base renderer draws.
    if (!IsValid())
    {
        LxRenderer::DrawROI(dc, x, y);
        return;
    }
    const LxSize window = GetWndSize();
    if (dc == nullptr || window.cx < 2 || window.cy < 2)
        return;
    // x and y are truncated to whole strip pixels.
    const int sourceX = static_cast<int>(x);
    const int sourceY = static_cast<int>(y);
    // Where no tile reaches (past the strip's end, its sides or the part held) the background shows.
    dc->FillRect(LxRect(0, 0, window.cx, window.cy), LxBrush(kBackground));
    std::lock_guard lock(GetDCMutex());
    for (const auto& [index, tile] : m_tiles)
    {
        const int top = index * kTileRows;
        const int rows = tile.dc.GetHeight();
        // A tile is skipped when it ends at or above sourceY, or starts at or below the window's
        // last row.
        if (top + rows <= sourceY || top >= sourceY + window.cy)
            continue;
        // Copied at the tile's offset from the view top, which is negative when the tile starts
        // above it.
        dc->BitBlt(0, top - sourceY, window.cx, rows, tile.dc, sourceX, 0);
    }
}

void LxThumbRenderer::Reset()
{
    // Tiles and layout are dropped. The empty layout has laidOut unset, so NeedsDrawing answers
    // false until the next pass lays out again.
    LxRenderer::Reset();
    _DestroyStrip();
    std::lock_guard lock(m_layoutLock);
    m_layout = Layout();
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

bool LxThumbRenderer::_DrawThumbs(unsigned long flags, const Inputs& inputs, const Layout& layout,
                                  ProgressScope& progress)
{
    // Without a project there is nothing to draw, which counts as success.
    if (!inputs.project)
        return true;
    const LxProject& project = *inputs.project;
    int processed = 0;
    Plan plan;
    // Each round draws one slot chosen by _PlanNext, which rereads the view top, so scrolling
    // during the pass redirects it.
    while (_PlanNext(layout, plan))
    {
        CancelUpdateCheck();
        for (const int t : plan.newTiles)
            if (!_AddTile(t, layout, inputs.window.cx))
                return false;
        const int m = plan.item;
        const auto [top, bottom] = SlotRows(layout.positions, layout.stripHeight, m);
        bool drawn = false;
        LxTuple4D<int> size;
        const boost::intrusive_ptr<const LxImageHandler> image = project.GetImageByItemIndex(m, nullptr, nullptr);
        LxSliceLoc location;
        // An item is drawn only when its size, image and location are all available.
        if (project.GetSliceSize(m, size) && size.x >= 1 && size.y >= 1 && image &&
            project.GetImageItemLoc(m, location))
        {
            const Slot slot = _SlotOf(project, layout, m, size, inputs);
            if (slot.width >= 1 && slot.height >= 1)
            {
                const boost::intrusive_ptr<LxImageCache> thumbnail = _MakeThumbnail(*image, location, slot);
                drawn = thumbnail && _DrawSlot(slot, inputs.window.cx, *thumbnail);
            }
        }
        if (!drawn)
        {
            // Its slot keeps the background; it is not tried again while its tiles stay.
            CancellableLock lock(GetDCMutex(), *this);
            if (!lock.IsLocked())
                LxException::RaiseException(LXEX_CANCELED);
            _MarkDoneLocked(m, top, bottom);
        }
        else if (LxRenderCallBack* callBack = GetCallBack())
            callBack->OnUpdateFinished(!IsCanceled(), flags);
        const int total = processed + plan.remaining;
        // Example: 5 processed with 5 remaining gives 6 + 5 × 94 / 10 = 53. The total includes the
        // current slot, so it is never 0.
        progress.Set(kProgressStripReady + long(processed) * (kProgressTotal - kProgressStripReady) / total);
        ++processed;
    }
    return true;
}

LxThumbRenderer::Slot LxThumbRenderer::_SlotOf(const LxProject& project, const Layout& layout, int m,
                                               const LxTuple4D<int>& size, const Inputs& inputs) const
{
    // Builds the geometry of slot m from the layout copy. The thumbnail height is cut to the rows
    // the slot has left after spacing and caption.
    const int caption = m_captionHeight.load();
    const auto [top, bottom] = SlotRows(layout.positions, layout.stripHeight, m);
    const LxSize thumb = ThumbSize(layout.thumbWidth, size);
    Slot slot;
    slot.item = m;
    slot.top = top;
    slot.bottom = bottom;
    slot.width = thumb.cx;
    slot.height = std::min(thumb.cy, bottom - top - kSpacing - caption);
    // A narrower thumbnail sits in the middle of the column; its caption spans the column.
    slot.left = inputs.left + (layout.thumbWidth - thumb.cx) / 2;
    slot.captionLeft = inputs.left;
    slot.captionWidth = layout.thumbWidth;
    const int set = project.GetVolumeIndex(project.GetImageIndexByItemIndex(m, nullptr, nullptr));
    // indexInSet holds one entry per laid-out slot, so m must be a laid-out slot.
    slot.caption = Caption(layout.indexInSet[std::size_t(m)], set, project.GetVolumeCount());
    return slot;
}

boost::intrusive_ptr<LxImageCache> LxThumbRenderer::_MakeThumbnail(const LxImageHandler& image,
                                                                   const LxSliceLoc& location, const Slot& slot)
{
    // Each item at its own time frame: the frames of a time series differ.
    const LxTuple4D<int> position(0, 0, location.GetImageSliceIndex(), location.GetTimeFrameIndex());
    boost::intrusive_ptr<LxImageCache> plane;
    boost::intrusive_ptr<const LxStatistics> statistics;
    // Reads the plane of the item's slice and time frame; without a plane there is no thumbnail.
    if (!image.ReadPlane(XY, position, plane, statistics, nullptr, nullptr, true) || !plane)
        return nullptr;
    const int channels = plane->GetFormat().GetChannelCount();
    LxRasterStats stats;
    // When the reader gives no stats for channel 0, every channel is measured from the plane
    // itself.
    if (!statistics || !statistics->GetStats(0, stats))
        statistics = MeasureChannels(plane);
    SetChannelRanges(*statistics, channels);
    ViewParams params;
    // Each channel with stats sets width and level in turn, so the last such channel's range is
    // the one ApplyLUT uses.
    for (int c = 0; c < channels; ++c)
    {
        if (!statistics->GetStats(c, stats))
            continue;
        // A uniform plane gets width 1, as in the slice view, and is shown.
        params.SetWW(LxWindowWidthOfRange(stats.Min(), stats.Max()));
        // The level is the middle of the range: values 100 to 300 give level 200.
        params.SetWL((stats.Max() + stats.Min()) / 2);
    }

    LxImageTools::ConvertToUnsigned(plane, true);
    const LxTuple4D<int>& extent = plane->GetDimensionPX();
    if (extent.x < 1 || extent.y < 1)
        return nullptr;
    // Scaled onto the slot's thumbnail exactly, also when the plane was resampled to square pixels.
    LxROIT<double> whole(0, 0, extent.x, extent.y);
    boost::intrusive_ptr<LxImageCache> thumbnail;
    // The x and y factors are separate: a 512 × 256 plane going into a 100 × 50 slot scales by 100
    // / 512 and 50 / 256.
    if (!LxImageTools::ScaleRoi(plane, whole, double(slot.width) / extent.x, double(slot.height) / extent.y,
                                thumbnail, kThumbCubic) ||
        !thumbnail)
        return nullptr;
    // The result must be a picture of exactly the slot's size, since _DrawSlot copies slot.width ×
    // slot.height pixels from it.
    if (!ApplyLUT(thumbnail, &params, image.GetPhotometric()) || !IsPicture(*thumbnail, slot.width, slot.height))
        return nullptr;
    return thumbnail;
}

// Composes one slot off-screen in m_slotDC, then copies it into each tile it overlaps.
bool LxThumbRenderer::_DrawSlot(const Slot& slot, int stripWidth, const LxImageCache& thumbnail)
{
    const int rows = slot.bottom - slot.top;
    if (stripWidth < 1 || rows < 1)
        return false;
    // m_slotDC is reused, and recreated only when the strip width or the slot height changes.
    if (!(m_slotDC.IsOk() && m_slotDC.GetWidth() == stripWidth && m_slotDC.GetHeight() == rows) &&
        !m_slotDC.Create(stripWidth, rows))
        return false;
    if (!CreateBitmapHeader(slot.width, slot.height, m_header))
    {
        LxLog::Instance()->Trace(2, L"UpdateThumbs: BMP header creation failed");
        return false;
    }
    // The whole slot is cleared first, so nothing of the previous slot remains.
    m_slotDC.FillRect(LxRect(0, 0, stripWidth, rows), LxBrush(kBackground));
    const auto* rgb = static_cast<const unsigned char*>(thumbnail.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), 0));
    const int x = slot.left;
    // The thumbnail starts kSpacing rows below the slot top, with the caption right under it.
    const int y = kSpacing;
    if (!DrawToMemDc(&m_slotDC, x, y, rgb, slot.width, slot.height, m_header))
        return false;
    m_slotDC.SelectPen(kFramePen);
    // Five points close the outline on the last pixel row and column inside the thumbnail.
    const LxPoint outline[] = {{x, y},
                               {x + slot.width - 1, y},
                               {x + slot.width - 1, y + slot.height - 1},
                               {x, y + slot.height - 1},
                               {x, y}};
    m_slotDC.Polyline(outline, 5);
    m_slotDC.SelectFont(CaptionFont());
    m_slotDC.SetTextColor(kWhite);
    m_slotDC.SetBkMode(LxBkMode::Transparent);
    // The caption fills the caption height under the thumbnail, across the full column.
    LxRect captionRect(slot.captionLeft, y + slot.height, slot.captionLeft + slot.captionWidth,
                       y + slot.height + m_captionHeight.load());
    m_slotDC.DrawText(slot.caption, captionRect, kCaptionFormat);

    // The DC mutex for one slot only: the view copies the strip meanwhile.
    CancellableLock lock(GetDCMutex(), *this);
    if (!lock.IsLocked())
        return false;
    // Each overlapping tile whose flag for this slot is still 0 receives the slot at its offset
    // and is marked done. The offset is negative when the slot began in an earlier tile.
    for (auto& [index, tile] : m_tiles)
    {
        const int top = index * kTileRows;
        const int i = slot.item - tile.firstSlot;
        if (top >= slot.bottom || top + tile.dc.GetHeight() <= slot.top || i < 0 ||
            i >= static_cast<int>(tile.done.size()) || tile.done[std::size_t(i)] != 0)
            continue;
        tile.dc.BitBlt(0, slot.top - top, stripWidth, rows, m_slotDC, 0, 0);
        tile.done[std::size_t(i)] = 1;
    }
    // Drawing one slot is enough for DrawROI to copy from the tiles.
    SetValid(true);
    return true;
}
