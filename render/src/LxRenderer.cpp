/*
 * Shared machinery of the renderers: inputs under an input lock, one pass thread that waits for
 * requests and runs UpdateRenderer, a cancel that waits for passes to end, the view and cache
 * locations, and the off-screen surface with the rectangle of it that holds a picture. Update runs
 * a pass on the caller's thread or queues a request for the pass thread, which it starts on first
 * use. m_running counts requested and running passes, and CancelUpdating waits for it to reach
 * zero. The DC mutex guards the surfaces and the drawn rectangle; writers on the pass side take it
 * through CancellableLock, so a cancel makes them give up instead of waiting.
 */
#include "LxRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>

#include "LxComError.h"
#include "LxException.h"
#include "LxGraphics.h"
#include "LxImageCache.h"
#include "LxImageRaster.h"
#include "LxImageTools.h"
#include "LxLog.h"
#include "LxPlatformException.h"
#include "LxProject.h"
#include "LxRasterStats.h"
#include "LxStatistics.h"
#include "LxWorkingThread.h"

namespace
{
/// How long one turn of a wait lasts: sent messages are handled between turns.
constexpr auto kWaitTurn = std::chrono::milliseconds(10);
/// How often a cancellable lock tries again: a copy of the picture takes about that long.
constexpr auto kLockRetry = std::chrono::milliseconds(2);
// First pause of a cancellable lock, doubled after each failed try up to kLockRetry: 50, 100, 200,
// 400, 800, 1600, then 2000 µs.
constexpr auto kLockFirstRetry = std::chrono::microseconds(50);
/// How often a cancel that waits says so.
constexpr auto kWaitTrace = std::chrono::milliseconds(200);
// Length in bytes of the header CreateBitmapHeader writes; it is also stored in the header's first
// four bytes and checked by DrawToMemDc.
constexpr unsigned kBitmapHeaderSize = 40;

/// Fills `area` of `dc` with the background except where a picture is or will be.
void FillAround(LxMemDC& dc, const LxRect& area, const LxRect& picture)
{
    const LxBrush background(LxRenderer::kBackground);
    LxRect kept;
    // With no overlap, the whole area gets the background.
    if (!kept.IntersectRect(area, picture))
    {
        dc.FillRect(area, background);
        return;
    }
    // Four bands: full width above and below the overlap, then left and right of it between its
    // top and bottom. Area (0,0,100,100) with picture (20,30,60,70) fills rows 0–30 and 70–100,
    // then columns 0–20 and 60–100 of rows 30–70.
    dc.FillRect(LxRect(area.left, area.top, area.right, kept.top), background);
    dc.FillRect(LxRect(area.left, kept.bottom, area.right, area.bottom), background);
    dc.FillRect(LxRect(area.left, kept.top, kept.left, kept.bottom), background);
    dc.FillRect(LxRect(kept.right, kept.top, area.right, kept.bottom), background);
}

// Writes the low `bytes` bytes of value, least significant first: 0x12345678 with 2 bytes gives
// 0x78, 0x56.
void PutLittleEndian(unsigned char* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Cancellable lock

LxRenderer::CancellableLock::CancellableLock(LxCriticalSection& mutex, const LxRenderer& renderer,
                                             bool lockNow)
    : m_mutex(mutex), m_renderer(renderer)
{
    // Without lockNow the mutex is taken only by a later Lock call.
    if (lockNow)
        Lock();
}

LxRenderer::CancellableLock::~CancellableLock()
{
    // Releases only what this object holds, so a lock that gave up on a cancel unlocks nothing.
    Unlock();
}

bool LxRenderer::CancellableLock::Lock()
{
    // Calling Lock again while holding the mutex locks nothing more.
    if (m_locked)
        return true;
    // Holders mostly let go within a copy of a picture: look again soon, then less often.
    auto pause = kLockFirstRetry;
    while (!m_mutex.try_lock())
    {
        // Returns false with the mutex not held, so callers must check IsLocked before touching
        // what it guards.
        if (m_renderer.IsCanceled())
            return false;
        // The holder may be a pass blocked in a send to this thread.
        LxCallWaitTurnHook();
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, kLockRetry);
    }
    // Set only after try_lock succeeds, so Unlock never releases a mutex this object did not take.
    m_locked = true;
    return true;
}

void LxRenderer::CancellableLock::Unlock()
{
    if (!m_locked)
        return;
    m_mutex.unlock();
    m_locked = false;
}

// ---------------------------------------------------------------------------------------------
// Pass counting

LxRenderer::PassCount::PassCount(LxRenderer& renderer) : m_renderer(renderer)
{
    // Counts a synchronous pass in m_running, so CancelUpdating waits for it as for a queued one.
    ++m_renderer.m_running;
}

LxRenderer::PassCount::~PassCount()
{
    {
        // Decremented under the pass mutex: CancelUpdating tests m_running under it, so it cannot
        // read the old count and then sleep through this notify.
        std::lock_guard lock(m_renderer.m_passMutex);
        --m_renderer.m_running;
    }
    m_renderer.m_passEnded.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Life, inputs

LxRenderer::LxRenderer() = default;

LxRenderer::~LxRenderer()
{
    // The cancel first lets a running pass end and m_running drain; only then is the thread told
    // to stop and joined.
    CancelUpdating();
    {
        std::lock_guard lock(m_passMutex);
        m_stop = true;
    }
    m_requestMade.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LxRenderer::SetProject(boost::intrusive_ptr<LxProject> project)
{
    // Declared before the guard, so it is destroyed after the guard has released the input lock.
    boost::intrusive_ptr<LxProject> old;
    std::lock_guard lock(m_inputLock);
    old.swap(m_project);
    m_project = std::move(project);
    // `old` goes after the lock: the last reference may take the project's own lock.
}

boost::intrusive_ptr<const LxProject> LxRenderer::GetProject() const
{
    std::lock_guard lock(m_inputLock);
    return m_project;
}

void LxRenderer::SetWndSize(const LxSize& size)
{
    std::lock_guard lock(m_inputLock);
    // The same size sets no flag, so it forces no new layout.
    if (size == m_wndSize)
        return;
    m_wndSize = size;
    // Read by the next pass together with every other pending flag.
    m_pendingFlags.fetch_or(UPDATE_WND_SIZE);
}

LxSize LxRenderer::GetWndSize() const
{
    std::lock_guard lock(m_inputLock);
    return m_wndSize;
}

void LxRenderer::SetMargins(long x, long y)
{
    std::lock_guard lock(m_inputLock);
    m_marginX = x;
    m_marginY = y;
}

void LxRenderer::SetViewSettings(const ViewSettings& settings)
{
    // Copied by the settings' own Copy, outside the input lock.
    m_viewSettings.Copy(settings);
}

// ---------------------------------------------------------------------------------------------
// Passes

bool LxRenderer::Update(bool async, LxRenderCallBack* callBack, unsigned long flags)
{
    // Flags pile up before either path, so the next pass that takes them sees every request made
    // since the last one.
    m_pendingFlags.fetch_or(_Requested(flags));
    if (!async)
    {
        // Runs on the caller's thread and returns the pass's own result.
        PassCount pass(*this);
        return UpdateRenderer();
    }
    // The pass thread never queues a request for itself; its flags stay pending for the next pass.
    if (_IsPassThread())
        return false;
    {
        std::lock_guard lock(m_passMutex);
        // Started lazily under the pass mutex, so two callers cannot both start a thread.
        if (!m_thread.joinable())
        {
            try
            {
                m_thread = std::thread(&LxRenderer::_PassThread, this);
            }
            catch (const std::system_error& error)
            {
                // No request is queued; the flags stay pending.
                LxLog::Instance()->ReportError(L"Cannot start a render thread: %S", error.what());
                return false;
            }
        }
        // A request still waiting gives way: its flags are pending, and this one's callback is told.
        m_requestCallBack = callBack;
        // A request not yet taken counts once in m_running however many times Update is called;
        // the newest callback replaces the older.
        if (!m_requested)
        {
            m_requested = true;
            ++m_running;
        }
    }
    m_requestMade.notify_one();
    return true;
}

void LxRenderer::_PassThread()
{
    // Named before the pass does anything, so every tool sees the name.
    LxWorkingThread::SetThreadName(pthread_self(), GetThreadName());
    // Lets _IsPassThread recognise this thread in Update, GetCallBack and CancelUpdating.
    m_passThreadId.store(std::this_thread::get_id());
    std::unique_lock lock(m_passMutex);
    for (;;)
    {
        m_requestMade.wait(lock, [this] { return m_requested || m_stop; });
        if (m_stop)
            break;
        // Taken under the mutex: an Update during the pass sets a fresh request, which gives
        // exactly one more pass.
        m_requested = false;
        m_callBack = m_requestCallBack;
        // A cancel meant for the pass before; one still waiting holds for this pass too.
        if (m_cancelHolds == 0)
            m_cancel.store(false);
        // The pass runs unlocked, so Update and CancelUpdating can take the mutex meanwhile.
        lock.unlock();
        try
        {
            UpdateRenderer();
        }
        catch (...)
        {
            // Passes catch what they raise; nothing may end the process from here.
            LxLog::Instance()->ReportError(L"A render pass ended with an unexpected exception");
        }
        lock.lock();
        // Ends the pass under the mutex and wakes CancelUpdating waiters.
        --m_running;
        m_passEnded.notify_all();
    }
    // A request taken neither before stop is uncounted, so no waiter stays blocked on it.
    if (m_requested)
    {
        m_requested = false;
        --m_running;
        m_passEnded.notify_all();
    }
}

// Rethrows COM, platform and standard exceptions as LxException with `text` and `source`;
// exceptions of none of these types pass through unchanged.
void LxRenderer::RunTranslatingErrors(const std::function<void()>& step, const wchar_t* text, const char* source)
{
    try
    {
        step();
    }
    catch (const LxComError& error)
    {
        LxException::RaiseError(error, text, source, -1);
    }
    catch (const LxPlatformException& error)
    {
        // A platform error keeps its own message; `text` is dropped.
        LxException::RaiseError(error.GetErrorMessage().wc_str(), nullptr, source, -1);
    }
    catch (const std::exception& error)
    {
        LxException::RaiseError(error, text, source, -1);
    }
}

LxRenderCallBack* LxRenderer::GetCallBack() const
{
    // Only the pass thread gets the callback; a synchronous pass on another thread gets null.
    return _IsPassThread() ? m_callBack : nullptr;
}

void LxRenderer::CancelUpdating()
{
    // Set first, so a running pass sees it at its next check.
    m_cancel.store(true);
    // On the pass thread it only flags: waiting for itself would never end.
    if (_IsPassThread())
        return;
    auto lastTrace = std::chrono::steady_clock::now();
    std::unique_lock lock(m_passMutex);
    // While held, a pass started meanwhile keeps the cancel flag and stops at once.
    ++m_cancelHolds;
    while (m_running.load() > 0)
    {
        m_cancel.store(true);
        // Waits in 10 ms turns; between turns the mutex is released and the hook runs, so a pass
        // blocked in a send to this thread can finish.
        if (m_passEnded.wait_for(lock, kWaitTurn, [this] { return m_running.load() <= 0; }))
            break;
        lock.unlock();
        // The pass may be blocked in a send to this thread.
        LxCallWaitTurnHook();
        const auto now = std::chrono::steady_clock::now();
        // Traced at most once every 200 ms.
        if (now - lastTrace >= kWaitTrace)
        {
            LxLog::Instance()->Trace(3, L"Wait for thread to stop.");
            lastTrace = now;
        }
        lock.lock();
    }
    // The last waiter clears the flag, so later passes run normally.
    if (--m_cancelHolds == 0)
        m_cancel.store(false);
}

// ---------------------------------------------------------------------------------------------
// Locations

void LxRenderer::SetViewLocation(const LxImageDimension& location, bool notify)
{
    {
        std::lock_guard lock(m_locationLock);
        m_viewLocation = location;
    }
    // Recomputing the cache location is left to the caller when notify is false.
    if (notify)
        OnViewLocationUpdated();
}

void LxRenderer::ResetViewLocation()
{
    // View and cache locations are cleared under one lock, so no reader sees only one of them
    // reset.
    std::lock_guard lock(m_locationLock);
    m_viewLocation.Reset();
    m_cacheLocation.Reset();
}

LxImageDimension LxRenderer::GetViewLocation() const
{
    std::lock_guard lock(m_locationLock);
    return m_viewLocation;
}

LxImageDimension LxRenderer::GetCacheLocation() const
{
    std::lock_guard lock(m_locationLock);
    return m_cacheLocation;
}

void LxRenderer::_SetCacheLocation(const LxImageDimension& location)
{
    std::lock_guard lock(m_locationLock);
    m_cacheLocation = location;
}

// The cache location is the view location with its pixel extent doubled in x and y and the same
// centre in mm: an 800 × 600 view gives a 1600 × 1200 cache.
void LxRenderer::OnViewLocationUpdated()
{
    LxImageDimension cache = GetViewLocation();
    const LxTuple4D<double> centre = cache.GetCenterMM();
    LxTuple4D<int> extent = cache.GetDimensionPX();
    extent.x *= 2;
    extent.y *= 2;
    cache.SetDimensionPX(extent);
    cache.SetOriginByCenterMM(centre);
    _SetCacheLocation(cache);
}

void LxRenderer::WndToScene(const LxTuple2D<int>& wnd, LxTuple4D<double>& scene) const
{
    // A 2-D point gets z and t of 0.
    WndToScene(LxTuple4D<int>(wnd.x, wnd.y, 0, 0), scene);
}

void LxRenderer::WndToScene(const LxTuple4D<int>& wnd, LxTuple4D<double>& scene) const
{
    std::lock_guard lock(m_locationLock);
    // wnd.z is not used; z is passed as 0.
    scene = m_viewLocation.PXtoMM(LxTuple4D<double>(wnd.x, wnd.y, 0.0, wnd.t));
}

void LxRenderer::SceneToWnd(const LxTuple4D<double>& scene, LxTuple2D<int>& wnd) const
{
    std::array<double, 4> p{};
    {
        std::lock_guard lock(m_locationLock);
        // The inverse matrix times (x, y, z, 1), read under the location lock.
        p = m_viewLocation.GetInversedTransformationMatrix().Multiply({scene.x, scene.y, scene.z, 1.0});
    }
    // floor sends negatives down (−0.5 gives −1); the 1e-7 nudge turns a result such as 41.9999999
    // into 42, not 41.
    wnd = LxTuple2D<int>(static_cast<int>(std::floor(p[0] + 1e-7)), static_cast<int>(std::floor(p[1] + 1e-7)));
}

// ---------------------------------------------------------------------------------------------
// Pictures

bool LxRenderer::CreateBkg()
{
    const LxSize window = GetWndSize();
    // A window without area is no error; nothing is made.
    if (window.cx <= 0 || window.cy <= 0)
        return true;
    std::lock_guard lock(m_dcMutex);
    // Kept when at least as large in both directions, so it grows but never shrinks.
    if (m_bkgDC.IsOk() && m_bkgSize.cx >= window.cx && m_bkgSize.cy >= window.cy)
        return true;
    m_bkgDC.Destroy();
    // Left unfilled: no copy reads its pixels (CopyFromMemDC fills the background itself).
    if (!LxGraphics::CreateMemDC(&m_bkgDC, window.cx, window.cy, nullptr))
        return false;
    m_bkgSize = window;
    return true;
}

bool LxRenderer::CreateBitmapHeader(int width, int height, LxBuffer<unsigned char>& header)
{
    // Forty bytes, all zero except size, width, height, planes and bits per pixel.
    unsigned char* bytes = header.Resize(kBitmapHeaderSize);
    if (bytes == nullptr)
        return false;
    std::fill(bytes, bytes + kBitmapHeaderSize, 0);
    PutLittleEndian(bytes + 0, kBitmapHeaderSize, 4);
    PutLittleEndian(bytes + 4, static_cast<std::uint32_t>(width), 4);
    // The negative height as two's complement: height 3 is stored as 0xFFFFFFFD.
    PutLittleEndian(bytes + 8, static_cast<std::uint32_t>(-height), 4); // negative: rows run top-down
    PutLittleEndian(bytes + 12, 1, 2);                                 // planes
    PutLittleEndian(bytes + 14, 24, 2);                                // bits per pixel
    return true;
}

bool LxRenderer::CreateMemDC(int width, int height)
{
    std::lock_guard lock(m_dcMutex);
    const bool made = CreateMemDC(m_memDC, width, height);
    // The new surface is filled with the background, so all of it counts as drawn; empty on
    // failure.
    m_drawn = made ? LxRect(0, 0, m_memDC.GetWidth(), m_memDC.GetHeight()) : LxRect();
    return made;
}

bool LxRenderer::CreateMemDC(LxMemDC& dc, int width, int height) const
{
    const LxSize window = GetWndSize();
    const LxBrush brush(kBackground);
    // At least the window's size in each direction.
    return LxGraphics::CreateMemDC(&dc, std::max(window.cx, width), std::max(window.cy, height), &brush);
}

bool LxRenderer::PrepareMemDC(int width, int height, const LxRect& picture)
{
    std::lock_guard lock(m_dcMutex);
    // Invalid until a copy into the surface marks it valid again.
    m_valid.store(false);
    const LxSize window = GetWndSize();
    const int w = std::max(window.cx, width);
    const int h = std::max(window.cy, height);
    m_drawn = LxRect();
    // A surface of the exact size is reused; its old pixels stay until drawn over or filled.
    if (!m_memDC.IsOk() || m_memDC.GetWidth() != w || m_memDC.GetHeight() != h)
    {
        m_memDC.Destroy();
        // The margins are not filled: a view seldom pans into them.
        if (!LxGraphics::CreateMemDC(&m_memDC, w, h, nullptr))
            return false;
    }
    // Only the picture, clipped to the surface, counts as drawn; the rest is filled later by
    // FillUndrawn or around each copy.
    m_drawn.IntersectRect(picture, LxRect(0, 0, w, h));
    return true;
}

void LxRenderer::FillUndrawn()
{
    std::lock_guard lock(m_dcMutex);
    if (!m_memDC.IsOk())
        return;
    const LxRect whole(0, 0, m_memDC.GetWidth(), m_memDC.GetHeight());
    // Once filled, the whole surface counts as drawn, so a repeat call does nothing.
    if (m_drawn == whole)
        return;
    FillAround(m_memDC, whole, m_drawn);
    m_drawn = whole;
}

LxMemDC& LxRenderer::GetDC()
{
    // The caller gets a surface with no unfilled pixels.
    FillUndrawn();
    return m_memDC;
}

void LxRenderer::DestroyMemDC()
{
    CancellableLock lock(m_dcMutex, *this);
    // After a cancel, the surface is left as it is.
    if (!lock.IsLocked())
        return;
    m_valid.store(false);
    m_hasPicture.store(false);
    m_memDC.Destroy();
    m_drawn = LxRect();
}

bool LxRenderer::DrawToMemDc(LxMemDC* dc, int x, int y, const unsigned char* rgb, int width, int height,
                             const LxBuffer<unsigned char>& header) const
{
    // Bad arguments draw nothing; the result then only tells whether dc is usable.
    if (dc == nullptr || rgb == nullptr || header.GetSize() < kBitmapHeaderSize || width < 1 || height < 1)
        return dc != nullptr && dc->IsOk();
    // The surface takes the row pitch, so rows need no padded copy.
    dc->SetDIBitsToDevice(x, y, width, height, rgb, width * 3, 24);
    return dc->IsOk();
}

bool LxRenderer::DrawToMemDc(int x, int y, const unsigned char* rgb, int width, int height,
                             const LxBuffer<unsigned char>& header)
{
    CancellableLock lock(m_dcMutex, *this);
    // A cancel is not a failure: nothing is drawn and true is returned.
    if (!lock.IsLocked())
        return true;
    m_valid.store(false);
    if (header.GetData() == nullptr || header.GetSize() < kBitmapHeaderSize)
        return false;
    LxRect drawn;
    // The drawn rectangle grows to take in the block clipped to the surface.
    if (drawn.IntersectRect(LxRect(x, y, x + width, y + height),
                            LxRect(0, 0, m_memDC.GetWidth(), m_memDC.GetHeight())))
        m_drawn.UnionRect(m_drawn, drawn);
    const bool result = DrawToMemDc(&m_memDC, x, y, rgb, width, height, header);
    // Valid when the surface is still usable after the copy.
    m_valid.store(m_memDC.IsOk());
    if (m_memDC.IsOk())
        m_hasPicture.store(true);
    return result;
}

bool LxRenderer::CopyFromMemDC(LxMemDC* dc, int sourceX, int sourceY, int width, int height)
{
    const LxSize window = GetWndSize();
    // A window under 2 pixels in either direction copies nothing.
    if (window.cx < 2 || window.cy < 2)
        return false;
    std::lock_guard lock(m_dcMutex);
    // Without both surfaces nothing is copied, and the result is still true.
    if (dc != nullptr && m_memDC.IsOk() && m_bkgDC.IsOk())
    {
        // Beyond what was drawn (the margins, or past them) the view shows the background.
        LxRect drawn = m_drawn;
        // The drawn rectangle in dc's coordinates. Drawn (0,0,500,400) copied from (300,0) at 300
        // × 300 gives (−300,0,200,400), clipped to (0,0,200,300); columns 200–300 get the
        // background.
        drawn.OffsetRect(-sourceX, -sourceY);
        LxRect copied;
        copied.IntersectRect(drawn, LxRect(0, 0, width, height));
        FillAround(*dc, LxRect(0, 0, width, height), copied);
        if (!copied.IsRectEmpty())
            dc->BitBlt(copied.left, copied.top, copied.Width(), copied.Height(), m_memDC, copied.left + sourceX,
                       copied.top + sourceY);
    }
    return true;
}

void LxRenderer::DrawROI(LxMemDC* dc, double x, double y)
{
    const LxSize window = GetWndSize();
    // The origin is truncated toward zero.
    if (IsValid() && window.cx > 0 && window.cy > 0)
    {
        CopyFromMemDC(dc, static_cast<int>(x), static_cast<int>(y), window.cx, window.cy);
        return;
    }
    // With no picture, dc is filled only when no pass is running; during a pass it keeps what it
    // showed.
    if (IsValid() || IsUpdating() || dc == nullptr)
        return;
    LxLog::Instance()->Trace(3, L"LxRenderer::DrawROI() Fill rect");
    dc->FillRect(LxRect(0, 0, window.cx, window.cy), LxBrush(kBackground));
}

void LxRenderer::Draw(LxMemDC* dc)
{
    DrawROI(dc, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Plane statistics

boost::intrusive_ptr<LxStatistics> LxRenderer::MeasureChannels(const boost::intrusive_ptr<LxImageCache>& plane)
{
    // Each channel's range is measured on stored values, then mapped through the plane's slope and
    // intercept; plane must not be null.
    const int channels = plane->GetFormat().GetChannelCount();
    boost::intrusive_ptr<LxStatistics> statistics = LxStatistics::New();
    statistics->SetChannelCount(channels);
    const LxImageRaster raster = LxImageTools::CreateRasterObj(plane);
    for (int c = 0; c < channels; ++c)
    {
        LxRasterStats stats;
        raster.GetChannel(c).ComputeStatistics(stats);
        stats.ApplySlopeAndIntercept(plane->GetFormat().GetSlope(), plane->GetFormat().GetIntercept());
        statistics->GetChannel(c)->AddStats(stats);
    }
    return statistics;
}

void LxRenderer::SetChannelRanges(const LxStatistics& statistics, int channels)
{
    // Resized to the channel count; a failed resize leaves the loop without a single turn.
    double* minimums = m_channelMin.Resize(unsigned(channels));
    double* maximums = m_channelMax.Resize(unsigned(channels));
    for (int c = 0; c < channels && minimums != nullptr && maximums != nullptr; ++c)
    {
        LxRasterStats stats;
        const bool known = statistics.GetStats(c, stats);
        // A channel without statistics gets the range 0 to 0.
        minimums[c] = known ? stats.Min() : 0.0;
        maximums[c] = known ? stats.Max() : 0.0;
    }
}

// ---------------------------------------------------------------------------------------------

void LxRenderer::Reset()
{
    DestroyMemDC();
    m_imageSize.store(LxSize());
    ResetViewLocation();
    // Cleared again here, as DestroyMemDC returns without clearing them when a cancel stops its
    // lock.
    m_valid.store(false);
    m_hasPicture.store(false);
}
