#include "LxSlide.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace
{
constexpr auto kClaimTimeout = std::chrono::milliseconds(10000);
constexpr auto kWaitStep = std::chrono::milliseconds(200);
constexpr int kMaxWaitSteps = 51;
constexpr int kCreateAttempts = 100;
const wchar_t* const kCacheFileName = L"qorcache.qorbin";

std::uint64_t Address(const void* p)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

/// Times a scope in processor ticks into a profiler, when stopped.
class LxTickTimer
{
public:
    explicit LxTickTimer(LxProfiler& profiler) : m_profiler(profiler), m_start(LxProfiler::ReadTicks()) {}
    ~LxTickTimer() { StopAndCount(); }
    void StopAndCount()
    {
        if (m_counted)
            return;
        m_counted = true;
        m_profiler.AddCall(LxProfiler::ReadTicks() - m_start);
    }

private:
    LxProfiler& m_profiler;
    std::uint64_t m_start;
    bool m_counted = false;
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

/// Writes or reads all `size` bytes at `offset`; false with errno set on failure.
bool WriteAll(int fd, const unsigned char* data, std::uint64_t size, std::uint64_t offset)
{
    while (size > 0)
    {
        const ssize_t done = pwrite(fd, data, static_cast<std::size_t>(size), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= std::uint64_t(done);
        offset += std::uint64_t(done);
    }
    return true;
}

bool ReadAll(int fd, unsigned char* data, std::uint64_t size, std::uint64_t offset)
{
    while (size > 0)
    {
        const ssize_t done = pread(fd, data, static_cast<std::size_t>(size), static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
        {
            if (done == 0)
                errno = EIO; // the file is shorter than it was made
            return false;
        }
        data += done;
        size -= std::uint64_t(done);
        offset += std::uint64_t(done);
    }
    return true;
}

/// A buffer of at least `bytes` kept by the calling thread for its next slices
/// (freshly allocated memory costs a page fault per page on every use).
unsigned char* ThreadSliceBuffer(std::size_t bytes)
{
    thread_local std::unique_ptr<unsigned char[]> buffer;
    thread_local std::size_t capacity = 0;
    if (capacity < bytes)
    {
        buffer.reset();
        capacity = 0;
        buffer.reset(new unsigned char[bytes]);
        capacity = bytes;
    }
    return buffer.get();
}

/// Same file at `path` as the one open on `fd` (no one replaced or removed it).
bool IsSameFile(int fd, const wxString& path)
{
    struct stat opened{};
    struct stat named{};
    if (fstat(fd, &opened) != 0 || lstat(path.utf8_str(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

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
    std::uint64_t SliceSize() const { return std::uint64_t(elementSize) * x * y * channels; }
};

// ---------------------------------------------------------------------------------------------
// Caching thread

void LxSlide::CacheThread::Cancel(std::uint32_t timeout)
{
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
        slide->InitAllSlices();
        slide->ComputeHistogram();
        LxLog::Instance()->Trace(2, L"Stop slide initialization thread %I64u", id);
    }
    m_slide.store(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Life

LxSlide::LxSlide()
{
    LxLog::Instance()->Trace(2, L"Slide created. Address 0x%I64x", Address(this));
}

LxSlide::~LxSlide()
{
    LxLog::Instance()->Trace(2, L"Start Slide deletion. Address 0x%I64x", Address(this));
    m_bulkCancel.store(true);
    m_thread.Cancel(LX_INFINITE);
    _ReleaseCacheFile();
    LxLog::Instance()->Trace(2, L"Slide deleted. Address 0x%I64x", Address(this));
    m_statistics.reset();
    m_statuses.clear();
    m_instance.reset();
}

void LxSlide::_ReleaseCacheFile()
{
    if (!m_cachePath.empty())
    {
        unlink(m_cachePath.utf8_str());
        m_cachePath.clear();
    }
    if (m_cacheFd >= 0)
    {
        close(m_cacheFd); // drops the flock
        m_cacheFd = -1;
    }
}

LxCode LxSlide::Init(boost::intrusive_ptr<LxDriverInstance> instance)
{
    LxCode result;
    {
        std::lock_guard lock(m_mutex);
        result.Set(2, nullptr);
        m_instance = std::move(instance);
        Geometry geometry;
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
    geometry.planar = format.GetChannelFormat() != LxInterleavedChannels;
    geometry.slope = format.GetSlope();
    geometry.intercept = format.GetIntercept();
    geometry.strides = properties->GetStridePX();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The cache file

bool LxSlide::_CreateCacheFile(std::uint64_t fileSize, LxCode& result)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        // Exclusive creation: another slide (of any process) may take the same name meanwhile.
        const int fd = open(m_cachePath.utf8_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST && LxFileTools::MakeSureUniqueFileName(m_cachePath))
                continue;
            break;
        }
        // The lock marks the file as live for the start-up clean-up of other
        // processes; one that removed the file before the lock was taken is detected here.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !IsSameFile(fd, m_cachePath))
        {
            close(fd);
            LxFileTools::MakeSureUniqueFileName(m_cachePath);
            continue;
        }
        const int error = posix_fallocate(fd, 0, static_cast<off_t>(fileSize));
        if (error != 0)
        {
            result.Set(2, L"Cannot allocate space for temporary cache file.");
            LxLog::Instance()->ReportError(L"Cannot allocate space for temporary cache file. Required space %I64u MB",
                                           fileSize / 1048576u);
            unlink(m_cachePath.utf8_str());
            close(fd);
            return false;
        }
        m_cacheFd = fd;
        return true;
    }
    result.Set(2, L"Cannot create temporary cache file.");
    LxLog::Instance()->ReportError(L"Cannot create temporary cache file.");
    return false;
}

LxCode LxSlide::InitCache()
{
    std::lock_guard lock(m_mutex);
    LxCode result;
    result.Set(2, nullptr);
    LxLog::Instance()->Trace(2, L"Slide cache initialization. Address 0x%I64x", Address(this));
    if (m_cacheFd >= 0)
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

    m_cachePath = LxFileTools::CombinePath(folder, kCacheFileName);
    LxFileTools::MakeSureUniqueFileName(m_cachePath);
    m_sliceSize = geometry.SliceSize();
    const std::uint64_t slices = std::uint64_t(std::max(geometry.z, 0)) * std::uint64_t(std::max(geometry.t, 0));
    if (m_sliceSize == 0 || slices == 0 || geometry.x <= 0 || geometry.y <= 0 || geometry.channels <= 0)
    {
        m_cachePath.clear();
        return result;
    }
    const std::uint64_t fileSize = m_sliceSize * slices;
    LxLog::Instance()->Trace(2, L"Use temporary cache file %s. File size %I64u.", m_cachePath.wc_str(), fileSize);

    if (!_CreateCacheFile(fileSize, result))
    {
        m_cachePath.clear();
        return result;
    }
    m_statuses.assign(static_cast<std::size_t>(slices), SliceNotValid);
    result.Set(0, nullptr);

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
    return m_cacheFd >= 0;
}

bool LxSlide::_GetSlicePlace(int z, int t, int& fd, std::uint64_t& offset) const
{
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    if (m_cacheFd < 0 || index < 0 || static_cast<std::size_t>(index) >= m_statuses.size())
        return false;
    fd = m_cacheFd;
    offset = m_sliceSize.load() * std::uint64_t(index);
    return true;
}

wxString LxSlide::GetCachePath() const
{
    std::lock_guard lock(m_mutex);
    return m_cachePath;
}

void LxSlide::CancelCaching()
{
    m_thread.Cancel(LX_INFINITE);
}

void LxSlide::CleanCache()
{
    const wxString folder = LxOptions::Instance()->GetTempDir();
    if (folder.empty())
        return;
    LxFileTools::FileItr files(folder, L"*.qorbin");
    for (bool more = files.First(); more; more = files.Next())
    {
        if (files.IsDirectory())
            continue;
        const wxString path = files.FullPath();
        const int fd = open(path.utf8_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A live slide holds its file locked; such files stay.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && IsSameFile(fd, path))
            unlink(path.utf8_str());
        else
            LxLog::Instance()->Trace(3, L"Cache file %s is in use", path.wc_str());
        close(fd);
    }
}

// ---------------------------------------------------------------------------------------------
// Slice statuses

int LxSlide::GetSliceIndex(int z, int t) const
{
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
        m_statusChanged.notify_all();
    }
}

unsigned char LxSlide::GetSliceStatus(int z, int t) const
{
    std::lock_guard lock(m_mutex);
    const int index = GetSliceIndex(z, t);
    if (index >= 0 && static_cast<std::size_t>(index) < m_statuses.size())
        return m_statuses[static_cast<std::size_t>(index)];
    return SliceNotValid;
}

// ---------------------------------------------------------------------------------------------
// Caching

void LxSlide::InitAllSlices()
{
    LxLog::Instance()->Trace(3, L"LxSlide::InitAllSlices START");
    Geometry geometry;
    if (_GetGeometry(geometry))
    {
        for (int t = 0; t < geometry.t && !m_bulkCancel.load(); ++t)
            for (int z = 0; z < geometry.z && !m_bulkCancel.load(); ++z)
                InitSlice(z, t, false);
    }
    LxLog::Instance()->Trace(3, L"LxSlide::InitAllSlices DONE");
}

LxCode LxSlide::InitSlice(int z, int t, bool wait)
{
    const bool waitArgument = wait;
    LxLog::Instance()->Trace(3, L"LxSlide::InitSlice %d, %d, %d START", z, t, int(wait));
    LxCode result;
    result.Set(2, nullptr);

    bool valid = false;
    {
        std::lock_guard lock(m_mutex);
        valid = m_cacheFd >= 0;
    }
    if (valid)
    {
        bool claimed = false;
        int index = -1;
        std::unique_lock lock(m_mutex, kClaimTimeout);
        if (lock.owns_lock())
        {
            index = GetSliceIndex(z, t);
            if (index < 0 || static_cast<std::size_t>(index) >= m_statuses.size())
            {
                wait = false;
            }
            else
            {
                unsigned char& status = m_statuses[static_cast<std::size_t>(index)];
                if (status == SliceNotValid)
                {
                    status = SliceProcessing;
                    claimed = true;
                    wait = false;
                }
                else if (status != SliceProcessing)
                {
                    wait = false;
                }
            }
            lock.unlock();
        }
        else
        {
            LxLog::Instance()->Trace(0, L"LxSlide::InitSlice %d, %d, %d POSSIBLE DEADLOK - SKIP SLICE FOR NOW", z, t,
                                     int(wait));
            wait = false;
        }

        if (wait)
        {
            // Another thread is caching the slice: woken when a status changes, and at
            // least every 200 ms, for at most 51 such steps.
            const auto deadline = std::chrono::steady_clock::now() + kWaitStep * kMaxWaitSteps;
            std::unique_lock waitLock(m_mutex);
            for (;;)
            {
                const unsigned char status = GetSliceStatus(z, t);
                if (status != SliceProcessing)
                {
                    if (status == SliceReady)
                        result.Set(0, nullptr);
                    break;
                }
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline)
                {
                    LxLog::Instance()->Trace(0, L"LxSlide::InitSlice %d, %d, %d FAILED TO WAIT FOR A SLIDE", z, t,
                                             int(waitArgument));
                    break;
                }
                m_statusChanged.wait_until(waitLock, std::min(now + kWaitStep, deadline));
            }
        }
        else if (claimed)
        {
            LxTickTimer timer(InitSliceProfiler());
            unsigned char status = SliceFailed;
            boost::intrusive_ptr<LxDriverInstance> instance = _GetInstance();
            if (instance)
            {
                try
                {
                    // Decoded into this thread's slice buffer, then written at the slice's place.
                    const std::uint64_t sliceSize = m_sliceSize.load();
                    unsigned char* slice = ThreadSliceBuffer(static_cast<std::size_t>(sliceSize));
                    const int size = static_cast<int>(std::min<std::uint64_t>(sliceSize, 0x7FFFFFFF));
                    int fd = -1;
                    std::uint64_t offset = 0;
                    if (instance->ReadSlice(z, t, slice, size))
                    {
                        if (_GetSlicePlace(z, t, fd, offset) && WriteAll(fd, slice, sliceSize, offset))
                        {
                            ProcessSliceRaster(z, t, slice, sliceSize);
                            status = SliceReady;
                            result.Set(0, nullptr);
                        }
                        else
                        {
                            LxLog::Instance()->ReportError(L"Cannot write slice %d, %d into the cache file: %S", z, t,
                                                           std::strerror(errno));
                        }
                    }
                }
                catch (const std::exception& error)
                {
                    // A failed slice is final: waiting readers see it at once.
                    LxLog::Instance()->ReportError(L"Cannot cache slice %d, %d: %S", z, t, error.what());
                }
            }
            SetSliceStatus(z, t, status);
        }
        else
        {
            result.Set(0, nullptr);
        }
    }
    LxLog::Instance()->Trace(3, L"LxSlide::InitSlice %d, %d, %d STOP", z, t, int(waitArgument));
    return result;
}

LxCode LxSlide::ReadSlice(int z, int t, void* target)
{
    LxLog::Instance()->Trace(3, L"LxSlide::ReadSlice %d, %d START", z, t);
    LxCode result;
    result.Set(2, nullptr);
    if (target != nullptr)
    {
        bool copied = false;
        if (IsCacheValid() && GetSliceStatus(z, t) == SliceReady)
        {
            int fd = -1;
            std::uint64_t offset = 0;
            if (_GetSlicePlace(z, t, fd, offset) &&
                ReadAll(fd, static_cast<unsigned char*>(target), m_sliceSize.load(), offset))
                copied = true;
            else
                LxLog::Instance()->ReportError(L"Cannot read slice %d, %d from the cache file: %S", z, t,
                                               std::strerror(errno));
        }
        if (!copied)
        {
            boost::intrusive_ptr<LxDriverInstance> instance = _GetInstance();
            if (instance)
            {
                if (const unsigned char* data = instance->GetSliceDataPtr(z, t))
                {
                    std::memcpy(target, data, static_cast<std::size_t>(m_sliceSize));
                    copied = true;
                }
            }
        }
        if (copied)
            result.Set(0, nullptr);
    }
    LxLog::Instance()->Trace(3, L"LxSlide::ReadSlice %d, %d STOP", z, t);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Planes

void LxSlide::_CopyRows(EOrientation orientation, const Geometry& geometry, const LxTuple4D<int>& position,
                       const unsigned char* slice, unsigned char* target, int k, ILxOperationCanceller* canceller,
                       bool& cancelled) const
{
    const std::uint64_t voxel = geometry.VoxelSize();
    const std::uint64_t X = std::uint64_t(geometry.x);
    const std::uint64_t Y = std::uint64_t(geometry.y);
    const std::uint64_t Z = std::uint64_t(geometry.z);
    const std::uint64_t slicePlane = X * Y * voxel;
    for (int p = 0; p < geometry.Planes() && !cancelled; ++p)
    {
        const unsigned char* source = slice + std::uint64_t(p) * slicePlane;
        if (orientation == XZ)
        {
            unsigned char* row = target + std::uint64_t(p) * X * Z * voxel + std::uint64_t(k) * X * voxel;
            std::memcpy(row, source + std::uint64_t(position.y) * X * voxel, X * voxel);
        }
        else
        {
            unsigned char* row = target + std::uint64_t(p) * Y * Z * voxel + std::uint64_t(k) * Y * voxel;
            const unsigned char* column = source + std::uint64_t(position.x) * voxel;
            for (std::uint64_t y = 0; y < Y; ++y)
                std::memcpy(row + y * voxel, column + y * X * voxel, voxel);
        }
        if (canceller != nullptr && canceller->WasOperationCancelled())
            cancelled = true;
    }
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
    if (_GetGeometry(geometry) && position.t >= 0 && position.t < geometry.t)
    {
        if (orientation == XY)
        {
            if (position.z >= 0 && position.z < geometry.z)
            {
                InitSlice(position.z, position.t, true);
                result = ReadSlice(position.z, position.t, target);
            }
        }
        else if ((orientation == XZ || orientation == YZ) && target != nullptr &&
                 (orientation == XZ ? position.y >= 0 && position.y < geometry.y
                                    : position.x >= 0 && position.x < geometry.x) &&
                 m_sliceSize == geometry.SliceSize() && m_sliceSize > 0)
        {
            std::unique_ptr<unsigned char[]> scratch(new unsigned char[static_cast<std::size_t>(m_sliceSize)]);
            ILxProgressId id = 0;
            if (progress != nullptr)
                id = progress->InitProgress(geometry.z, orientation == XZ ? L"Reading plane XZ" : L"Reading plane YZ",
                                            -1);
            bool cancelled = false;
            int k = 0;
            for (int z = geometry.z - 1; z >= 0 && !cancelled; --z, ++k)
            {
                InitSlice(z, position.t, true);
                if (ReadSlice(z, position.t, scratch.get()).GetCode() <= 1)
                    _CopyRows(orientation, geometry, position, scratch.get(), static_cast<unsigned char*>(target), k,
                              canceller, cancelled);
                if (progress != nullptr && k % 10 == 0)
                    progress->SetProgressCurrent(id, k);
            }
            if (progress != nullptr)
                progress->SetProgressStop(id);
            result.Set(cancelled ? 2 : 0, nullptr);
        }
    }
    if (result.GetCode() <= 1)
        statistics = _GetStatisticsSet();
    LxLog::Instance()->Trace(3, L"LxSlide::ReadPlane (%d, %d, %d %d) DONE", position.x, position.y, position.z,
                             position.t);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Statistics and histograms

void LxSlide::ProcessSliceRaster(int z, int t, void* data, std::uint64_t size)
{
    LxLog::Instance()->Trace(3, L"LxSlide::ProcessSliceRaster %d, %d START", z, t);
    LxTickTimer timer(ProcessSliceRasterProfiler());
    Geometry geometry;
    if (data != nullptr && size > 0 && z >= 0 && t >= 0 && _GetGeometry(geometry) && GetSliceIndex(z, t) >= 0 &&
        size >= geometry.SliceSize())
    {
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
        const LxImageRaster raster(data, LxTuple5D<int>(geometry.x, geometry.y, 1, 1, geometry.channels),
                                   LxTuple5D<int>(geometry.strides.x, geometry.strides.y, geometry.strides.z,
                                                  geometry.strides.t, geometry.planar ? geometry.x * geometry.y : 1),
                                   geometry.type);
        for (int c = 0; c < geometry.channels; ++c)
        {
            LxRasterStats stats;
            if (!raster.GetChannel(c).ComputeStatistics(stats))
                continue;
            stats.ApplySlopeAndIntercept(geometry.slope, geometry.intercept);
            if (const boost::intrusive_ptr<LxChannelStatistics> channel = set->GetChannel(c))
                channel->AddStats(stats);
        }
    }
    LxLog::Instance()->Trace(3, L"LxSlide::ProcessSliceRaster %d, %d DONE", z, t);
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
    if (slope == 0.0 || !stats.IsInitialised())
        return false;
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
    if (set && _GetGeometry(geometry) && counts.size() == static_cast<std::size_t>(geometry.channels) &&
        IsCacheValid() && GetSliceStatus(z, t) == SliceReady)
    {
        const std::uint64_t sliceSize = m_sliceSize.load();
        unsigned char* slice = ThreadSliceBuffer(static_cast<std::size_t>(sliceSize));
        int fd = -1;
        std::uint64_t offset = 0;
        if (_GetSlicePlace(z, t, fd, offset) && ReadAll(fd, slice, sliceSize, offset))
        {
            const LxImageRaster raster(slice, LxTuple5D<int>(geometry.x, geometry.y, 1, 1, geometry.channels),
                                       LxTuple5D<int>(geometry.strides.x, geometry.strides.y, geometry.strides.z,
                                                      geometry.strides.t, geometry.planar ? geometry.x * geometry.y : 1),
                                       geometry.type);
            for (int c = 0; c < geometry.channels; ++c)
            {
                LxRasterStats stats;
                StoredRange range;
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

void LxSlide::ComputeHistogram()
{
    LxLog::Instance()->Trace(3, L"LxSlide::ComputeHistogram START");
    Geometry geometry;
    const boost::intrusive_ptr<LxStatistics> set = _GetStatisticsSet();
    if (set && _GetGeometry(geometry) && geometry.channels > 0)
    {
        const int bins = geometry.elementSize == 1 ? 256 : 2048;
        std::vector<std::vector<std::uint64_t>> counts(std::size_t(geometry.channels),
                                                       std::vector<std::uint64_t>(std::size_t(bins), 0));
        std::vector<std::uint64_t*> countPointers;
        for (auto& channelCounts : counts)
            countPointers.push_back(channelCounts.data());

        for (int t = 0; t < geometry.t && !m_bulkCancel.load(); ++t)
            for (int z = 0; z < geometry.z && !m_bulkCancel.load(); ++z)
                ComputeSliceHistorgam(z, t, bins, countPointers);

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
            const double width = (range.high - range.low) / bins;
            const bool reversed = geometry.slope < 0.0;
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
