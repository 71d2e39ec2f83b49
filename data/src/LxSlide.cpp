/*
 * Caches the slices of one image in a temporary file and builds per-channel statistics and
 * histograms over them. Each slice has a status in m_statuses (not valid, processing, ready,
 * failed), guarded by m_mutex. Whoever claims a slice first, a reader or a pool worker of the
 * caching thread, decodes it from the driver, writes it at its index times the slice size, merges
 * its statistics and sets a final status, while other threads wait on m_statusChanged. The caching
 * thread that InitCache starts caches every slice ahead through one pool batch, finishes any
 * slices left over, then counts histograms through a second batch. Reads come from the file when a
 * slice is ready, and otherwise from the driver's memory or a fresh decode.
 */
#include "LxSlide.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "ILxOperationCanceller.h"
#include "ILxProgress.h"
#include "LxDriverInstance.h"
#include "LxFileTools.h"
#include "LxHistogram.h"
#include "LxImageProperties.h"
#include "LxImageRaster.h"
#include "LxLog.h"
#include "LxOptions.h"
#include "LxProfiler.h"
#include "LxRasterStats.h"
#include "LxSliceDecodePool.h"
#include "LxSlideFile.h"

namespace
{
// A claim that cannot get the slide's lock within 10 s passes the slice by rather than blocking.
constexpr auto kClaimTimeout = std::chrono::milliseconds(10000);
constexpr auto kWaitStep = std::chrono::milliseconds(200);
constexpr int kMaxWaitSteps = 51;
constexpr auto kCancelPoll = std::chrono::milliseconds(20);
/// Slices of one slide queued or decoded ahead of its writes, per worker of the pool.
constexpr int kAheadPerWorker = 2;
/// How long a starting caching thread lets the decodes of readers go first.
constexpr auto kReaderGrace = std::chrono::milliseconds(50);
// MakeSureUniqueFileName alters this base name, so slides sharing a temporary folder get separate
// files.
const wchar_t* const kCacheFileName = L"qorcache.qorbin";

std::uint64_t Address(const void* p)
{
    // The pointer as an integer, for the %I64x trace format.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

/// Times a scope in processor ticks into a profiler.
class LxTickTimer
{
public:
    explicit LxTickTimer(LxProfiler& profiler) : m_profiler(profiler), m_start(LxProfiler::ReadTicks()) {}
    // The elapsed ticks are added when the scope ends, whichever path leaves it.
    ~LxTickTimer() { m_profiler.AddCall(LxProfiler::ReadTicks() - m_start); }
    LxTickTimer(const LxTickTimer&) = delete;
    LxTickTimer& operator=(const LxTickTimer&) = delete;

private:
    LxProfiler& m_profiler;
    std::uint64_t m_start;
};

LxProfiler& InitSliceProfiler()
{
    static LxProfiler* profiler = new LxProfiler(L"InitSlice"); // lives to the end of the process
    return *profiler;
}

LxProfiler& ProcessSliceRasterProfiler()
{
    static LxProfiler* profiler = new LxProfiler(L"ProcessSliceRaster");
    return *profiler;
}

/// A buffer of at least `bytes` kept by the calling thread for its next slices
/// (freshly allocated memory costs a page fault per page on every use).
unsigned char* ThreadSliceBuffer(std::size_t bytes)
{
    // Per thread, so concurrent readers and workers never share it; it only grows, so a thread
    // keeps memory for the largest slice it has read.
    thread_local std::unique_ptr<unsigned char[]> buffer;
    thread_local std::size_t capacity = 0;
    if (capacity < bytes)
    {
        // The old buffer is freed before the larger one is allocated, so both are never held at
        // once; capacity is zeroed first, so a throwing new leaves an empty, consistent pair.
        buffer.reset();
        capacity = 0;
        buffer.reset(new unsigned char[bytes]);
        capacity = bytes;
    }
    return buffer.get();
}

/// While it lives, a reader decoding the slice it waits for counts as a worker of the decode pool.
class ReaderScope
{
public:
    explicit ReaderScope(bool active) : m_active(active)
    {
        if (m_active)
            LxSliceDecodePool::Instance().EnterReader();
    }
    ~ReaderScope()
    {
        if (m_active)
            LxSliceDecodePool::Instance().LeaveReader();
    }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    bool m_active;
};

// Ready and failed never change again; not valid and processing still do.
bool IsFinal(unsigned char status)
{
    return status == LxSlide::SliceReady || status == LxSlide::SliceFailed;
}
} // namespace

// A snapshot of the image's extent, data type, channel layout, rescale and strides, filled by
// _GetGeometry under the slide's lock.
struct LxSlide::Geometry
{
    int x = 0, y = 0, z = 0, t = 0, channels = 0;
    LxTypesEnum type = LxundefType;
    unsigned elementSize = 0;
    bool planar = true;
    double slope = 1.0, intercept = 0.0;
    LxTuple4D<int> strides;

    /// Bytes of a whole voxel as the slice stores it side by side.
    std::uint64_t VoxelSize() const { return planar ? elementSize : std::uint64_t(elementSize) * channels; }
    /// Channel planes kept one after the other.
    int Planes() const { return planar ? channels : 1; }
    // For 512 × 512 with 3 channels of 2 bytes, a slice is 1,572,864 bytes, planar or not.
    std::uint64_t SliceSize() const { return std::uint64_t(elementSize) * x * y * channels; }
    int Slices() const { return z * t; }

    /// The raster view of one slice, all channels.
    LxImageRaster Raster(const void* data) const
    {
        // For planar data the channel step is a whole x × y plane; interleaved channels sit 1
        // apart.
        return LxImageRaster(const_cast<void*>(data), LxTuple5D<int>(x, y, 1, 1, channels),
                             LxTuple5D<int>(strides.x, strides.y, strides.z, strides.t, planar ? x * y : 1), type);
    }
};

// ---------------------------------------------------------------------------------------------
// The slide's mutex

void LxSlide::Lock::lock()
{
    // The max time point means waiting without a deadline.
    try_lock_until(std::chrono::steady_clock::time_point::max());
}

bool LxSlide::Lock::try_lock()
{
    std::lock_guard guard(m_guard);
    const std::thread::id self = std::this_thread::get_id();
    // Fails at once when another thread holds the lock; the owning thread may lock again, and each
    // lock needs its own unlock.
    if (m_depth > 0 && m_owner != self)
        return false;
    m_owner = self;
    ++m_depth;
    return true;
}

bool LxSlide::Lock::try_lock_until(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(m_guard);
    const std::thread::id self = std::this_thread::get_id();
    const auto isFree = [&] { return m_depth == 0 || m_owner == self; };
    // The max time point takes the untimed wait rather than a deadline.
    if (deadline == std::chrono::steady_clock::time_point::max())
        m_released.wait(guard, isFree);
    else if (!m_released.wait_until(guard, deadline, isFree))
        return false;
    m_owner = self;
    ++m_depth;
    return true;
}

void LxSlide::Lock::unlock()
{
    {
        std::lock_guard guard(m_guard);
        // Only the owner's last unlock clears the owner and wakes one waiter.
        if (--m_depth > 0)
            return;
        m_owner = std::thread::id();
    }
    m_released.notify_one();
}

// ---------------------------------------------------------------------------------------------
// Caching thread

void LxSlide::CacheThread::Cancel(std::uint32_t timeout)
{
    // Stops the slide's live batch first, so Next stops queuing and returns once its running
    // decodes end, then passes the timeout to the thread's own cancel.
    if (LxSlide* slide = m_slide.load())
        slide->CancelBulkProcessing();
    LxWorkingThread::Cancel(timeout);
}

void LxSlide::CacheThread::Run()
{
    SetThreadName("Caching Thread");
    if (LxSlide* slide = m_slide.load())
    {
        const auto id = static_cast<std::uint64_t>(pthread_self());
        LxLog::Instance()->Trace(2, L"Start slide initialization thread %I64u", id);
        slide->StartBulkProcessing();
        // A cancel that came between Start and here must not be lost.
        if (IsCanceled())
            slide->CancelBulkProcessing();
        // Caching every slice comes first, because the histograms take their ranges from the
        // finished statistics.
        slide->InitAllSlices();
        slide->ComputeHistogram();
        LxLog::Instance()->Trace(2, L"Stop slide initialization thread %I64u", id);
    }
    // Cleared at the end, so a later Cancel no longer reaches the slide.
    m_slide.store(nullptr);
}

void LxSlide::CancelBulkProcessing()
{
    // The flag is set before taking the lock, so decodes checking it stop even while the lock is
    // busy; m_stopDecodes is set only while a StopHook lives.
    m_bulkCancel.store(true);
    std::lock_guard lock(m_mutex);
    if (m_stopDecodes)
        m_stopDecodes();
}

// ---------------------------------------------------------------------------------------------
// Life

LxSlide::LxSlide() : m_file(std::make_unique<LxSlideFile>())
{
    LxLog::Instance()->Trace(2, L"Slide created. Address 0x%I64x", Address(this));
}

LxSlide::~LxSlide()
{
    LxLog::Instance()->Trace(2, L"Start Slide deletion. Address 0x%I64x", Address(this));
    // The flag is set first so decodes in flight skip their slices; then the caching thread is
    // waited for without limit before its file is removed.
    m_bulkCancel.store(true);
    m_thread.Cancel(LX_INFINITE);
    m_file->Remove();
    LxLog::Instance()->Trace(2, L"Slide deleted. Address 0x%I64x", Address(this));
    m_statistics.reset();
    m_statuses.clear();
    m_instance.reset();
}

LxCode LxSlide::Init(boost::intrusive_ptr<LxDriverInstance> instance)
{
    LxCode result;
    {
        std::lock_guard lock(m_mutex);
        // Code 2 until an instance is set, then 0.
        result.Set(2, nullptr);
        m_instance = std::move(instance);
        Geometry geometry;
        // The slice size is 0 without an instance or its properties, and InitCache then creates no
        // file.
        m_sliceSize.store(_GetGeometry(geometry) ? geometry.SliceSize() : 0);
        if (m_instance)
            result.Set(0, nullptr);
    }
    LxLog::Instance()->Trace(2, L"Slide initialization. Address 0x%I64x", Address(this));
    return result;
}

boost::intrusive_ptr<LxDriverInstance> LxSlide::_GetInstance() const
{
    std::lock_guard lock(m_mutex);
    return m_instance;
}

boost::intrusive_ptr<LxStatistics> LxSlide::_GetStatisticsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_statistics;
}

bool LxSlide::_GetGeometry(Geometry& geometry) const
{
    std::lock_guard lock(m_mutex);
    if (!m_instance)
        return false;
    const LxImageProperties* properties = m_instance->GetProperties();
    if (properties == nullptr)
        return false;
    const LxTuple4D<int>& extent = properties->GetDimensionPX();
    const LxImageFormat& format = properties->GetFormat();
    geometry.x = extent.x;
    geometry.y = extent.y;
    geometry.z = extent.z;
    geometry.t = extent.t;
    geometry.channels = format.GetChannelCount();
    geometry.type = format.GetDataType();
    geometry.elementSize = LxGetTypeSizeFromType(geometry.type);
    // Any channel format other than interleaved counts as planar.
    geometry.planar = format.GetChannelFormat() != LxInterleavedChannels;
    geometry.slope = format.GetSlope();
    geometry.intercept = format.GetIntercept();
    geometry.strides = properties->GetStridePX();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The cache file

LxCode LxSlide::InitCache()
{
    std::lock_guard lock(m_mutex);
    LxCode result;
    result.Set(2, nullptr);
    LxLog::Instance()->Trace(2, L"Slide cache initialization. Address 0x%I64x", Address(this));
    // A file that already exists is left as it is, and code 2 is returned without touching it.
    if (m_file->IsCreated())
        return result;

    Geometry geometry;
    if (!_GetGeometry(geometry))
        return result;

    const wxString folder = LxOptions::Instance()->GetTempDir();
    if (folder.empty())
    {
        result.Set(2, L"Temporary directory is not defined.");
        LxLog::Instance()->ReportError(L"Temporaty directory is not defined. Caching disabled.");
        return result;
    }

    wxString path = LxFileTools::CombinePath(folder, kCacheFileName);
    LxFileTools::MakeSureUniqueFileName(path);
    m_sliceSize = geometry.SliceSize();
    // Negative extents count as 0, and the product is taken in 64 bits.
    const std::uint64_t slices = std::uint64_t(std::max(geometry.z, 0)) * std::uint64_t(std::max(geometry.t, 0));
    if (m_sliceSize == 0 || slices == 0 || geometry.x <= 0 || geometry.y <= 0 || geometry.channels <= 0)
        return result;
    // For example, 300 slices of 512 × 512 × 2 bytes need 157,286,400 bytes, which the message
    // shows as 150 MB.
    const std::uint64_t fileSize = m_sliceSize * slices;
    // A cache never fills the disk: one that does not fit leaves the slices to the driver.
    if (std::uint64_t spare = 0; !LxSlideFile::HasRoomFor(folder, fileSize, spare))
    {
        result.Set(2, L"The slice cache of \"%s\" needs %I64u MB; the temporary folder \"%s\" can spare %I64u MB.",
                   m_instance->GetSliceURI(0, 0).wc_str(), fileSize / 1048576u, folder.wc_str(), spare / 1048576u);
        LxLog::Instance()->ReportError(L"%s Caching disabled.", result.GetMessageText());
        return result;
    }
    LxLog::Instance()->Trace(2, L"Use temporary cache file %s. File size %I64u.", path.wc_str(), fileSize);

    switch (m_file->Create(path, fileSize))
    {
    case LxSlideFile::Created::CannotCreate:
        result.Set(2, L"Cannot create temporary cache file.");
        LxLog::Instance()->ReportError(L"Cannot create temporary cache file.");
        return result;
    case LxSlideFile::Created::CannotAllocate:
        result.Set(2, L"Cannot allocate space for temporary cache file.");
        LxLog::Instance()->ReportError(L"Cannot allocate space for temporary cache file. Required space %I64u MB",
                                       fileSize / 1048576u);
        return result;
    case LxSlideFile::Created::Yes:
        break;
    }
    // Statuses and write failures are sized only once the file exists, so every index check
    // against them also implies a file.
    m_statuses.assign(static_cast<std::size_t>(slices), SliceNotValid);
    m_unwritten.assign(static_cast<std::size_t>(slices), false);
    result.Set(0, nullptr);

    // The thread gets the slide before Start, so Run sees it.
    m_thread.SetSlide(this);
    if (!m_thread.Start())
    {
        // Readers still cache the slices they ask for.
        m_thread.SetSlide(nullptr);
        LxLog::Instance()->ReportError(L"Cannot start the caching thread.");
    }
    return result;
}

bool LxSlide::IsCacheValid() const
{
    std::lock_guard lock(m_mutex);
    return m_file->IsCreated();
}

bool LxSlide::_GetSliceOffset(int z, int t, std::uint64_t& offset) const
{
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    if (!m_file->IsCreated() || index < 0 || static_cast<std::size_t>(index) >= m_statuses.size())
        return false;
    // The offset is index × slice size, e.g. slice 3 of 1 MB slices starts at 3 MB.
    offset = m_sliceSize.load() * std::uint64_t(index);
    return true;
}

bool LxSlide::_WriteSlice(int z, int t, const unsigned char* data)
{
    std::uint64_t offset = 0;
    // errno is preset, so a failure before any system call still logs a meaningful reason.
    errno = ENOENT;
    if (_GetSliceOffset(z, t, offset) && m_file->Write(data, m_sliceSize.load(), offset))
        return true;
    LxLog::Instance()->ReportError(L"Cannot write slice %d, %d into the cache file: %S", z, t, std::strerror(errno));
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    if (index >= 0 && static_cast<std::size_t>(index) < m_unwritten.size())
        m_unwritten[static_cast<std::size_t>(index)] = true;
    return false;
}

bool LxSlide::_IsUnwritten(int z, int t) const
{
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    return index >= 0 && static_cast<std::size_t>(index) < m_unwritten.size() &&
           m_unwritten[static_cast<std::size_t>(index)];
}

wxString LxSlide::GetCachePath() const
{
    std::lock_guard lock(m_mutex);
    return m_file->GetPath();
}

void LxSlide::CancelCaching()
{
    m_thread.Cancel(LX_INFINITE);
}

void LxSlide::CleanCache()
{
    LxSlideFile::CleanFolder(LxOptions::Instance()->GetTempDir());
}

// ---------------------------------------------------------------------------------------------
// Slice statuses

int LxSlide::GetSliceIndex(int z, int t) const
{
    // t 0 needs no properties, so that case takes no lock. For example, z 5 and t 2 with 40 slices
    // per volume give index 85.
    if (t == 0)
        return z;
    std::lock_guard lock(m_mutex);
    if (!m_instance)
        return -1;
    const LxImageProperties* properties = m_instance->GetProperties();
    if (properties == nullptr)
        return -1;
    return z + t * properties->GetDimensionPX().z;
}

void LxSlide::SetSliceStatus(int z, int t, unsigned char status)
{
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    if (index >= 0 && static_cast<std::size_t>(index) < m_statuses.size())
    {
        m_statuses[static_cast<std::size_t>(index)] = status;
        // Wakes every thread in _WaitForSlice, and each rechecks its own slice.
        m_statusChanged.notify_all();
    }
}

unsigned char LxSlide::GetSliceStatus(int z, int t) const
{
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    if (index >= 0 && static_cast<std::size_t>(index) < m_statuses.size())
        return m_statuses[static_cast<std::size_t>(index)];
    // An index out of range, or any slice before the cache exists, reads as not valid.
    return SliceNotValid;
}

// ---------------------------------------------------------------------------------------------
// Caching one slice

LxSlide::Claim LxSlide::_ClaimSlice(int z, int t, bool wait)
{
    std::unique_lock lock(m_mutex, std::defer_lock);
    // On timeout the slice is passed by; _FinishAllSlices later returns to any slice left not
    // valid.
    if (!lock.try_lock_until(std::chrono::steady_clock::now() + kClaimTimeout))
    {
        LxLog::Instance()->Trace(0, L"LxSlide::InitSlice %d, %d, %d POSSIBLE DEADLOK - SKIP SLICE FOR NOW", z, t,
                                 int(wait));
        return Claim::Passed;
    }
    const int index = GetSliceIndex(z, t);
    if (index < 0 || static_cast<std::size_t>(index) >= m_statuses.size())
        return Claim::Passed;
    unsigned char& status = m_statuses[static_cast<std::size_t>(index)];
    // Only a not-valid slice is claimed, moving to processing under the lock, so one thread
    // decodes each slice.
    if (status == SliceNotValid)
    {
        status = SliceProcessing;
        return Claim::Claimed;
    }
    // A slice in processing is Busy only for a caller willing to wait; ready, failed, or a caller
    // not waiting gives Passed.
    return status == SliceProcessing && wait ? Claim::Busy : Claim::Passed;
}

unsigned char LxSlide::_WaitForSlice(int z, int t, bool waitArgument, Request& request)
{
    // Woken when a status changes, and at least every 200 ms (every 20 ms for a
    // reader that can be cancelled), for at most 51 × 200 ms.
    const auto deadline = std::chrono::steady_clock::now() + kWaitStep * kMaxWaitSteps;
    const auto step = request.canceller != nullptr ? kCancelPoll : kWaitStep;
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        const unsigned char status = GetSliceStatus(z, t);
        if (status != SliceProcessing)
            return status;
        if (request.canceller != nullptr && request.canceller->WasOperationCancelled())
        {
            request.cancelled = true;
            return status;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
        {
            LxLog::Instance()->Trace(0, L"LxSlide::InitSlice %d, %d, %d FAILED TO WAIT FOR A SLIDE", z, t,
                                     int(waitArgument));
            // Timing out returns processing, which _InitSlice treats as not ready.
            return status;
        }
        // wait_until releases the lock while asleep, so the decoding thread can set the status.
        m_statusChanged.wait_until(lock, std::min(now + step, deadline));
    }
}

bool LxSlide::_DecodeSlice(int z, int t, unsigned char* buffer, std::string& error)
{
    const boost::intrusive_ptr<LxDriverInstance> instance = _GetInstance();
    if (!instance)
        return false;
    try
    {
        // The driver takes an int size, so the size is capped at 0x7FFFFFFF, the largest int.
        const auto size = static_cast<int>(std::min<std::uint64_t>(m_sliceSize.load(), 0x7FFFFFFF));
        return instance->ReadSlice(z, t, buffer, size);
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
        return false;
    }
}

bool LxSlide::_CacheClaimedSlice(int z, int t, unsigned char* buffer)
{
    LxTickTimer timer(InitSliceProfiler());
    // Starts as failed, so every path that does not complete the write still ends the claim with a
    // final status.
    unsigned char status = SliceFailed;
    bool decoded = false;
    std::string error;
    try
    {
        decoded = _DecodeSlice(z, t, buffer, error);
        if (decoded && _WriteSlice(z, t, buffer))
        {
            // Statistics are merged only after a successful write, so they count just the slices
            // the file holds.
            ProcessSliceRaster(z, t, buffer, m_sliceSize.load());
            status = SliceReady;
        }
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
        status = SliceFailed;
    }
    // A failed slice is final: waiting readers see it at once.
    if (!error.empty())
        LxLog::Instance()->ReportError(L"Cannot cache slice %d, %d: %S", z, t, error.c_str());
    SetSliceStatus(z, t, status);
    // Returns whether the decode succeeded even when the write failed, so a caller's own buffer
    // still holds a usable slice.
    return decoded;
}

LxCode LxSlide::_InitSlice(int z, int t, bool wait, Request& request)
{
    LxLog::Instance()->Trace(3, L"LxSlide::InitSlice %d, %d, %d START", z, t, int(wait));
    LxCode result;
    result.Set(2, nullptr);
    // kept and cancelled are outputs, reset on each call so a reused Request carries no old
    // answers.
    request.kept = false;
    request.cancelled = false;
    // Without a cache file nothing is claimed and the result stays code 2.
    if (IsCacheValid())
    {
        switch (_ClaimSlice(z, t, wait))
        {
        case Claim::Claimed:
        {
            // The caller keeps what it decoded, even when the file could not take it.
            unsigned char* buffer =
                request.keep != nullptr ? request.keep : ThreadSliceBuffer(std::size_t(m_sliceSize.load()));
            // A first-slice reader counts against the pool's active workers while it decodes, so
            // the pool leaves a core to it.
            const ReaderScope reader(request.first);
            request.kept = _CacheClaimedSlice(z, t, buffer) && request.keep != nullptr;
            if (GetSliceStatus(z, t) == SliceReady)
                result.Set(0, nullptr);
            break;
        }
        case Claim::Busy:
            if (_WaitForSlice(z, t, wait, request) == SliceReady)
                result.Set(0, nullptr);
            break;
        case Claim::Passed:
            // Passed covers a slice already final, one out of range, or a lock timeout; success is
            // reported and ReadSlice sorts out the data.
            result.Set(0, nullptr);
            break;
        }
    }
    LxLog::Instance()->Trace(3, L"LxSlide::InitSlice %d, %d, %d STOP", z, t, int(wait));
    return result;
}

LxCode LxSlide::InitSlice(int z, int t, bool wait)
{
    Request request;
    return _InitSlice(z, t, wait, request);
}

LxCode LxSlide::ReadSlice(int z, int t, void* target)
{
    LxLog::Instance()->Trace(3, L"LxSlide::ReadSlice %d, %d START", z, t);
    LxCode result;
    result.Set(2, nullptr);
    if (target != nullptr)
    {
        const bool cached = IsCacheValid();
        bool copied = false;
        const unsigned char status = cached ? GetSliceStatus(z, t) : SliceNotValid;
        // The file should hold the slice but could not take or give it.
        bool lost = status == SliceFailed && _IsUnwritten(z, t);
        std::uint64_t offset = 0;
        if (status == SliceReady)
        {
            errno = ENOENT;
            copied = _GetSliceOffset(z, t, offset) && m_file->Read(target, m_sliceSize.load(), offset);
            if (!copied)
            {
                lost = true;
                LxLog::Instance()->ReportError(L"Cannot read slice %d, %d from the cache file: %S", z, t,
                                               std::strerror(errno));
            }
        }
        // The driver is asked only when the file gave nothing.
        const boost::intrusive_ptr<LxDriverInstance> instance = copied ? nullptr : _GetInstance();
        if (instance)
        {
            // A slice the driver keeps in memory is copied even when the cache should hold it.
            if (const unsigned char* data = instance->GetSliceDataPtr(z, t))
            {
                std::memcpy(target, data, static_cast<std::size_t>(m_sliceSize));
                copied = true;
            }
            else if (!cached || lost)
            {
                // Without the file, the driver converts the slice itself (palette and
                // YCbCr images have no in-memory slice).
                std::string error;
                copied = _DecodeSlice(z, t, static_cast<unsigned char*>(target), error);
                if (!error.empty())
                    LxLog::Instance()->ReportError(L"Cannot read slice %d, %d: %S", z, t, error.c_str());
            }
        }
        if (copied)
            result.Set(0, nullptr);
    }
    LxLog::Instance()->Trace(3, L"LxSlide::ReadSlice %d, %d STOP", z, t);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Caching every slice

void LxSlide::InitAllSlices()
{
    LxLog::Instance()->Trace(3, L"LxSlide::InitAllSlices START");
    Geometry geometry;
    if (_GetGeometry(geometry) && geometry.Slices() > 0 && !m_bulkCancel.load())
    {
        // The pool pass comes first, then a sweep for slices it skipped or readers still hold.
        _CacheAhead(geometry);
        _FinishAllSlices(geometry);
    }
    LxLog::Instance()->Trace(3, L"LxSlide::InitAllSlices DONE");
}

/// Lets a cancel stop the batch at once, while the batch lives.
class LxSlide::StopHook
{
public:
    StopHook(LxSlide& slide, LxSliceDecodePool::Batch& batch) : m_slide(slide)
    {
        {
            std::lock_guard lock(m_slide.m_mutex);
            // The batch is captured by reference, and the destructor clears the hook under the
            // same lock, so CancelBulkProcessing never stops a destroyed batch.
            m_slide.m_stopDecodes = [&batch] { batch.Stop(); };
        }
        if (m_slide.m_bulkCancel.load()) // a cancel that came before
            batch.Stop();
    }
    ~StopHook()
    {
        std::lock_guard lock(m_slide.m_mutex);
        m_slide.m_stopDecodes = nullptr;
    }
    StopHook(const StopHook&) = delete;
    StopHook& operator=(const StopHook&) = delete;

private:
    LxSlide& m_slide;
};

void LxSlide::_CacheAhead(const Geometry& geometry)
{
    const int count = geometry.Slices();
    LxSliceDecodePool& pool = LxSliceDecodePool::Instance();
    int next = 0;
    // A thread just made often starts on the core of the thread that made it and
    // holds it for a whole time slice: a reader decoding there finishes first.
    pool.WaitForReaders(kReaderGrace);
    if (m_bulkCancel.load())
        return;
    // The first slice is decoded here (or by the reader that took it first)
    // before the pool takes the cores, unless many images are opening at once.
    if (pool.EnterDirect())
    {
        // Claims slice 0, or waits while a reader has it; next becomes 1 whatever the outcome.
        InitSlice(0, 0, true);
        pool.LeaveDirect();
        next = 1;
    }
    if (next >= count || m_bulkCancel.load())
        return;

    LxSliceDecodePool::Batch batch(
        std::size_t(m_sliceSize.load()),
        [this, &geometry](int index, unsigned char* bytes, LxSliceDecodePool::Result& result) {
            // Index to z and t: with 40 slices per volume, index 85 is z 5, t 2.
            const int z = index % geometry.z;
            const int t = index / geometry.z;
            // A slice a reader already claimed, or any slice after a cancel, comes back Skipped
            // and is left to its owner.
            if (m_bulkCancel.load() || _ClaimSlice(z, t, false) != Claim::Claimed)
                return LxSliceDecodePool::Result::Skipped;
            LxLog::Instance()->Trace(3, L"LxSlide::InitSlice %d, %d, %d START", z, t, 0);
            LxTickTimer timer(InitSliceProfiler());
            // Decode, statistics and write run in that order; stopping at the first failure leaves
            // the outcome Failed and the statistics unmerged.
            auto outcome = LxSliceDecodePool::Result::Failed;
            // The worker writes its slice itself: no one thread copies every slice.
            if (_DecodeSlice(z, t, bytes, result.error) &&
                _ComputeSliceRaster(geometry, z, t, bytes, m_sliceSize.load(), result.statistics) &&
                _WriteSlice(z, t, bytes))
                outcome = LxSliceDecodePool::Result::Decoded;
            LxLog::Instance()->Trace(3, L"LxSlide::InitSlice %d, %d, %d STOP", z, t, 0);
            return outcome;
        });
    // Declared after the batch, so it is destroyed first and unhooks Stop before the batch goes.
    const StopHook hook(*this, batch);
    // Slice 0 was not decoded here, so it goes ahead of every batch's ordinary slices.
    if (next == 0)
        batch.Queue(next++, true);
    // For example, 8 workers keep at most 16 slices of this slide queued, running or waiting to be
    // taken.
    const int ahead = kAheadPerWorker * int(pool.GetWorkerCount());
    std::vector<LxSliceDecodePool::Result> results;
    while (batch.Next(results, next, count, ahead))
    {
        for (LxSliceDecodePool::Result& result : results)
        {
            // The buffer goes back to the pool at once, because the worker already wrote it to the
            // file.
            result.bytes.Release();
            // Skipped slices belong to another thread, which sets their status itself.
            if (result.outcome != LxSliceDecodePool::Result::Skipped)
                _FinishDecoded(geometry, result.index, result.outcome == LxSliceDecodePool::Result::Decoded,
                               result.statistics, result.error);
        }
        results.clear();
    }
}

void LxSlide::_FinishDecoded(const Geometry& geometry, int index, bool written,
                             const std::vector<LxRasterStats>& statistics, const std::string& error)
{
    const int z = index % geometry.z;
    const int t = index / geometry.z;
    unsigned char status = SliceFailed;
    if (!written && !error.empty())
        LxLog::Instance()->ReportError(L"Cannot cache slice %d, %d: %S", z, t, error.c_str());
    // Only a written slice merges its statistics and becomes ready; any other outcome marks it
    // failed, a final status.
    if (written)
    {
        _MergeSliceStatistics(geometry, statistics);
        status = SliceReady;
    }
    SetSliceStatus(z, t, status);
}

// Loops on each slice until its status is final: a claim passed by a lock timeout leaves it not
// valid, and InitSlice with wait set either caches it or waits for its owner.
void LxSlide::_FinishAllSlices(const Geometry& geometry)
{
    // Slices that readers are still caching, or that a timed-out claim passed by:
    // the histograms count every slice or none.
    for (int t = 0; t < geometry.t; ++t)
        for (int z = 0; z < geometry.z; ++z)
            while (!m_bulkCancel.load() && !IsFinal(GetSliceStatus(z, t)))
                InitSlice(z, t, true);
}

// ---------------------------------------------------------------------------------------------
// Planes

void LxSlide::_CopyRows(EOrientation orientation, const Geometry& geometry, const LxTuple4D<int>& position,
                       const unsigned char* slice, unsigned char* target, int k, ILxOperationCanceller* canceller,
                       bool& cancelled) const
{
    // Sizes are in 64 bits, since products such as X × Z × voxel can exceed int for large volumes.
    const std::uint64_t voxel = geometry.VoxelSize();
    const std::uint64_t X = std::uint64_t(geometry.x);
    const std::uint64_t Y = std::uint64_t(geometry.y);
    const std::uint64_t Z = std::uint64_t(geometry.z);
    const std::uint64_t slicePlane = X * Y * voxel;
    // One pass per plane: planar images copy each channel plane, and interleaved images copy one
    // plane of whole voxels.
    for (int p = 0; p < geometry.Planes() && !cancelled; ++p)
    {
        const unsigned char* source = slice + std::uint64_t(p) * slicePlane;
        if (orientation == XZ)
        {
            // XZ: row y of the slice is contiguous, so one memcpy fills row k, which starts p × X
            // × Z + k × X voxels into the target.
            unsigned char* row = target + std::uint64_t(p) * X * Z * voxel + std::uint64_t(k) * X * voxel;
            std::memcpy(row, source + std::uint64_t(position.y) * X * voxel, X * voxel);
        }
        else
        {
            // YZ: the column at x is gathered one voxel at a time, stepping X voxels per y.
            unsigned char* row = target + std::uint64_t(p) * Y * Z * voxel + std::uint64_t(k) * Y * voxel;
            const unsigned char* column = source + std::uint64_t(position.x) * voxel;
            for (std::uint64_t y = 0; y < Y; ++y)
                std::memcpy(row + y * voxel, column + y * X * voxel, voxel);
        }
        // Cancel is checked after each plane, so a plane is never left half copied.
        if (canceller != nullptr && canceller->WasOperationCancelled())
            cancelled = true;
    }
}

void LxSlide::_ClearRows(EOrientation orientation, const Geometry& geometry, unsigned char* target, int k) const
{
    const std::uint64_t voxel = geometry.VoxelSize();
    const std::uint64_t width = std::uint64_t(orientation == XZ ? geometry.x : geometry.y);
    const std::uint64_t Z = std::uint64_t(geometry.z);
    // Zeroes the same row k in each plane that _CopyRows would have filled, so unreadable slices
    // show as black.
    for (int p = 0; p < geometry.Planes(); ++p)
        std::memset(target + (std::uint64_t(p) * Z + std::uint64_t(k)) * width * voxel, 0, width * voxel);
}

LxCode LxSlide::_SidePlaneResult(const Geometry& geometry, int t, const std::vector<int>& unreadable)
{
    LxCode result;
    if (unreadable.empty())
        return result;
    // Every slice unreadable is an error (2); only some unreadable is a warning (1), and the plane
    // is still returned.
    if (int(unreadable.size()) == geometry.z)
    {
        result.Set(2, L"None of the %d slices can be read", geometry.z);
        return result;
    }
    result.Set(1, L"%d of %d slices cannot be read: their rows are black", int(unreadable.size()), geometry.z);
    // Every pass over the plane finds the same slices: once per image is enough.
    if (!m_sidePlaneGapsReported.exchange(true))
    {
        const boost::intrusive_ptr<LxDriverInstance> instance = _GetInstance();
        // Slices are read from the top z down, so the last one recorded has the lowest z.
        const wxString file = instance ? instance->GetSliceURI(unreadable.back(), t) : wxString();
        LxLog::Instance()->ReportWarning(L"%s in the XZ and YZ planes; the first is slice %d (\"%s\")",
                                         result.GetMessageText(), unreadable.back(), file.wc_str());
    }
    return result;
}

LxCode LxSlide::ReadPlane(EOrientation orientation, const LxTuple4D<int>& position, void* target,
                          boost::intrusive_ptr<const LxStatistics>& statistics, ILxOperationCanceller* canceller,
                          ILxProgress* progress)
{
    LxLog::Instance()->Trace(3, L"LxSlide::ReadPlane (%d, %d, %d %d) START", position.x, position.y, position.z,
                             position.t);
    LxCode result;
    result.Set(2, nullptr);
    Geometry geometry;
    // t must be in range; XY also needs a valid z, XZ a valid y, YZ a valid x and a slice size
    // matching the geometry.
    if (_GetGeometry(geometry) && position.t >= 0 && position.t < geometry.t)
    {
        if (orientation == XY)
        {
            if (position.z >= 0 && position.z < geometry.z)
            {
                // A slice this reader decodes itself is already in the target.
                Request request;
                // The target itself is the decode buffer: a slice claimed here lands there, and
                // request.kept skips the copy from the file.
                request.keep = static_cast<unsigned char*>(target);
                request.first = true;
                request.canceller = canceller;
                _InitSlice(position.z, position.t, true, request);
                if (!request.cancelled)
                    result = request.kept ? LxCode() : ReadSlice(position.z, position.t, target);
            }
        }
        else if ((orientation == XZ || orientation == YZ) && target != nullptr &&
                 (orientation == XZ ? position.y >= 0 && position.y < geometry.y
                                    : position.x >= 0 && position.x < geometry.x) &&
                 m_sliceSize == geometry.SliceSize() && m_sliceSize > 0)
        {
            // One slice of scratch memory, reused for every z.
            std::unique_ptr<unsigned char[]> scratch(new unsigned char[static_cast<std::size_t>(m_sliceSize)]);
            ILxProgressId id = 0;
            if (progress != nullptr)
                id = progress->InitProgress(geometry.z, orientation == XZ ? L"Reading plane XZ" : L"Reading plane YZ",
                                            -1);
            bool cancelled = false;
            std::vector<int> unreadable; // slices whose rows are black
            int k = 0;
            // Slices go from the last z down to 0, so output row k holds slice z count − 1 − k;
            // with 40 slices, z 39 fills row 0.
            for (int z = geometry.z - 1; z >= 0 && !cancelled; --z, ++k)
            {
                Request request;
                request.keep = scratch.get();
                request.canceller = canceller;
                _InitSlice(z, position.t, true, request);
                cancelled = request.cancelled;
                if (cancelled)
                    break;
                // Code 0 or 1 counts as read.
                if (request.kept || ReadSlice(z, position.t, scratch.get()).GetCode() <= 1)
                {
                    _CopyRows(orientation, geometry, position, scratch.get(), static_cast<unsigned char*>(target), k,
                              canceller, cancelled);
                }
                else
                {
                    _ClearRows(orientation, geometry, static_cast<unsigned char*>(target), k);
                    unreadable.push_back(z);
                }
                // Progress moves only every tenth row, to keep the calls few.
                if (progress != nullptr && k % 10 == 0)
                    progress->SetProgressCurrent(id, k);
            }
            if (progress != nullptr)
                progress->SetProgressStop(id);
            if (cancelled)
                result.Set(2, nullptr);
            else
                result = _SidePlaneResult(geometry, position.t, unreadable);
        }
    }
    // Statistics come back with any usable result, including a partial plane with a warning.
    if (result.GetCode() <= 1)
        statistics = _GetStatisticsSet();
    LxLog::Instance()->Trace(3, L"LxSlide::ReadPlane (%d, %d, %d %d) DONE", position.x, position.y, position.z,
                             position.t);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Statistics and histograms

bool LxSlide::_ComputeSliceRaster(const Geometry& geometry, int z, int t, const void* data, std::uint64_t size,
                                  std::vector<LxRasterStats>& statistics)
{
    LxLog::Instance()->Trace(3, L"LxSlide::ProcessSliceRaster %d, %d START", z, t);
    LxTickTimer timer(ProcessSliceRasterProfiler());
    statistics.clear();
    // Null data, too small a buffer or a bad index leave the statistics empty, and nothing is
    // merged.
    const bool valid = data != nullptr && size > 0 && z >= 0 && t >= 0 && GetSliceIndex(z, t) >= 0 &&
                       size >= geometry.SliceSize() && geometry.channels > 0;
    if (valid)
    {
        const LxImageRaster raster = geometry.Raster(data);
        statistics.resize(std::size_t(geometry.channels));
        for (int c = 0; c < geometry.channels; ++c)
        {
            LxRasterStats& stats = statistics[std::size_t(c)];
            // Each channel's statistics are moved into rescaled units with the image's slope and
            // intercept.
            if (raster.GetChannel(c).ComputeStatistics(stats))
                stats.ApplySlopeAndIntercept(geometry.slope, geometry.intercept);
            else
                stats.Init(); // merges as nothing
        }
    }
    LxLog::Instance()->Trace(3, L"LxSlide::ProcessSliceRaster %d, %d DONE", z, t);
    return valid;
}

void LxSlide::_MergeSliceStatistics(const Geometry& geometry, const std::vector<LxRasterStats>& statistics)
{
    if (statistics.empty())
        return;
    boost::intrusive_ptr<LxStatistics> set;
    {
        // Created once, whichever thread processes the first slice.
        std::lock_guard lock(m_mutex);
        if (!m_statistics)
        {
            m_statistics = LxStatistics::New();
            m_statistics->SetChannelCount(geometry.channels);
        }
        set = m_statistics;
    }
    // Merged outside the slide's lock; channel statistics that were never initialised are not
    // added.
    for (std::size_t c = 0; c < statistics.size(); ++c)
        if (const boost::intrusive_ptr<LxChannelStatistics> channel = set->GetChannel(int(c)))
            if (statistics[c].IsInitialised())
                channel->AddStats(statistics[c]);
}

void LxSlide::ProcessSliceRaster(int z, int t, void* data, std::uint64_t size)
{
    Geometry geometry;
    std::vector<LxRasterStats> statistics;
    if (_GetGeometry(geometry) && _ComputeSliceRaster(geometry, z, t, data, size, statistics))
        _MergeSliceStatistics(geometry, statistics);
}

namespace
{
/// The stored values counted into the histogram: [low, high).
struct StoredRange
{
    double low = 0.0;
    double high = 0.0;
};

/// Every stored value of the channel's statistics, each integer value a whole unit wide so that
/// a channel of one value still has a range; unsigned 8-bit images count 0 to 255.
bool GetStoredRange(LxTypesEnum type, double slope, double intercept, const LxRasterStats& stats, StoredRange& range)
{
    if (type == Lxuint8Type)
    {
        range = {0.0, 256.0};
        return true;
    }
    // A zero slope cannot be inverted, and uninitialised statistics have no range, so that channel
    // gets no counts.
    if (slope == 0.0 || !stats.IsInitialised())
        return false;
    // The statistics are rescaled, so inverting value = stored × slope + intercept gives stored
    // values. For example, slope 2 and intercept −1024 map −1024..1024 to 0..1024, giving the
    // range [0, 1025).
    const double a = (stats.Min() - intercept) / slope;
    const double b = (stats.Max() - intercept) / slope;
    range.low = std::min(a, b);
    range.high = std::max(a, b) + 1.0;
    return true;
}
} // namespace

void LxSlide::ComputeSliceHistorgam(int z, int t, int bins, std::vector<std::uint64_t*>& counts)
{
    LxLog::Instance()->Trace(3, L"LxSlide::ComputeSliceHistorgam %d, %d START", z, t);
    Geometry geometry;
    const boost::intrusive_ptr<LxStatistics> set = _GetStatisticsSet();
    // Counts only a ready slice read back from the file, and only when counts has one array per
    // channel.
    if (set && _GetGeometry(geometry) && counts.size() == static_cast<std::size_t>(geometry.channels) &&
        IsCacheValid() && GetSliceStatus(z, t) == SliceReady)
    {
        const std::uint64_t sliceSize = m_sliceSize.load();
        // The per-thread buffer, so each pool worker reads into its own memory.
        unsigned char* slice = ThreadSliceBuffer(static_cast<std::size_t>(sliceSize));
        std::uint64_t offset = 0;
        errno = ENOENT;
        if (_GetSliceOffset(z, t, offset) && m_file->Read(slice, sliceSize, offset))
        {
            const LxImageRaster raster = geometry.Raster(slice);
            for (int c = 0; c < geometry.channels; ++c)
            {
                LxRasterStats stats;
                StoredRange range;
                // Each channel's range comes from the whole image's statistics, so every slice
                // bins into the same edges and the counts can be added.
                if (set->GetStats(c, stats) &&
                    GetStoredRange(geometry.type, geometry.slope, geometry.intercept, stats, range))
                    raster.GetChannel(c).ComputeHistogram(range.low, range.high, bins, counts[std::size_t(c)]);
            }
        }
        else
        {
            LxLog::Instance()->ReportError(L"Cannot read slice %d, %d from the cache file: %S", z, t,
                                           std::strerror(errno));
        }
    }
    LxLog::Instance()->Trace(3, L"LxSlide::ComputeSliceHistorgam %d, %d DONE", z, t);
}

void LxSlide::_CountSlices(const Geometry& geometry, int bins, std::vector<std::vector<std::uint64_t>>& counts)
{
    const int count = geometry.Slices();
    const std::size_t channels = counts.size();
    // A single slice is counted on this thread straight into the caller's arrays; no slice counts
    // nothing.
    if (count <= 1)
    {
        std::vector<std::uint64_t*> pointers;
        for (auto& channelCounts : counts)
            pointers.push_back(channelCounts.data());
        if (count == 1 && !m_bulkCancel.load())
            ComputeSliceHistorgam(0, 0, bins, pointers);
        return;
    }
    // Each slice is counted on a worker of the pool into counts of its own; they are added up here.
    LxSliceDecodePool::Batch batch(0, [this, &geometry, bins, channels](int index, unsigned char*,
                                                                        LxSliceDecodePool::Result& result) {
        if (m_bulkCancel.load())
            return LxSliceDecodePool::Result::Skipped;
        // Each result holds channels × bins counts with channel c at offset c × bins; 3 channels
        // of 256 bins make 768 entries, channel 2 starting at 512.
        result.counts.assign(channels * std::size_t(bins), 0);
        std::vector<std::uint64_t*> pointers;
        for (std::size_t c = 0; c < channels; ++c)
            pointers.push_back(result.counts.data() + c * std::size_t(bins));
        ComputeSliceHistorgam(index % geometry.z, index / geometry.z, bins, pointers);
        // Decoded here only means counted; with slice size 0 the batch's buffer goes unused.
        return LxSliceDecodePool::Result::Decoded;
    });
    const StopHook hook(*this, batch);
    int next = 0;
    const int ahead = kAheadPerWorker * int(LxSliceDecodePool::Instance().GetWorkerCount());
    std::vector<LxSliceDecodePool::Result> results;
    while (batch.Next(results, next, count, ahead))
    {
        // Results of another size, such as skipped ones with empty counts, are left out.
        for (const LxSliceDecodePool::Result& result : results)
            if (result.counts.size() == channels * std::size_t(bins))
                for (std::size_t c = 0; c < channels; ++c)
                    for (std::size_t i = 0; i < std::size_t(bins); ++i)
                        counts[c][i] += result.counts[c * std::size_t(bins) + i];
        results.clear();
    }
}

void LxSlide::ComputeHistogram()
{
    LxLog::Instance()->Trace(3, L"LxSlide::ComputeHistogram START");
    Geometry geometry;
    const boost::intrusive_ptr<LxStatistics> set = _GetStatisticsSet();
    // Needs the statistics set, which exists only once some slice has merged its statistics.
    if (set && _GetGeometry(geometry) && geometry.channels > 0)
    {
        // 256 bins for 1-byte types and 2048 otherwise.
        const int bins = geometry.elementSize == 1 ? 256 : 2048;
        std::vector<std::vector<std::uint64_t>> counts(std::size_t(geometry.channels),
                                                       std::vector<std::uint64_t>(std::size_t(bins), 0));
        _CountSlices(geometry, bins, counts);

        for (int c = 0; c < geometry.channels; ++c)
        {
            const boost::intrusive_ptr<LxChannelStatistics> channel = set->GetChannel(c);
            if (!channel)
                continue;
            LxRasterStats stats;
            channel->GetStats(stats);
            StoredRange range;
            if (!GetStoredRange(geometry.type, geometry.slope, geometry.intercept, stats, range))
                range = {stats.Min(), stats.Max() + 1.0}; // no counts: edges only
            // The lower edges of the counted stored bins, in rescaled units; a negative
            // slope turns the stored order round.
            std::vector<double> edges(std::size_t(bins), 0.0);
            std::vector<std::uint64_t> channelCounts = counts[std::size_t(c)];
            // For an 8-bit image, (256 − 0) / 256 gives one stored unit per bin.
            const double width = (range.high - range.low) / bins;
            const bool reversed = geometry.slope < 0.0;
            // Edge i is low + i × width mapped through slope and intercept. A negative slope uses
            // bins − i so the edges still ascend, and the counts are reversed to match. For
            // example, slope −1, 256 bins and width 1 give edges from −256 up to −1.
            for (int i = 0; i < bins; ++i)
                edges[std::size_t(i)] = (range.low + (reversed ? bins - i : i) * width) * geometry.slope +
                                        geometry.intercept;
            if (reversed)
                std::reverse(channelCounts.begin(), channelCounts.end());
            channel->SetHistogram(edges, channelCounts);
        }
    }
    LxLog::Instance()->Trace(3, L"LxSlide::ComputeHistogram DONE");
}

bool LxSlide::GetHistogram(int channel, LxHistogram& out) const
{
    const boost::intrusive_ptr<LxStatistics> set = _GetStatisticsSet();
    // False until some slice has created the statistics set.
    return set && set->GetHistogram(channel, out);
}

bool LxSlide::GetStatistics(int channel, LxRasterStats& out) const
{
    const boost::intrusive_ptr<LxStatistics> set = _GetStatisticsSet();
    return set && set->GetStats(channel, out);
}

bool LxSlide::IsHistogramReady(int channel) const
{
    const boost::intrusive_ptr<LxStatistics> set = _GetStatisticsSet();
    return set && set->IsHistogramReady(channel);
}
