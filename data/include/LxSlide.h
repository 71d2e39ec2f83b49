#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "EOrientation.h"
#include "LxCode.h"
#include "LxObject.h"
#include "LxStatistics.h"
#include "LxTuple.h"
#include "LxWorkingThread.h"

class ILxOperationCanceller;
class ILxProgress;
class LxDriverInstance;
class LxHistogram;
class LxImageProperties;
class LxRasterStats;

/// The slice cache of one opened image: every decoded slice in one temporary
/// file, raw and without header (slice (z, t) at byte S × (z + t × Z)), with a
/// status byte per slice, filled in the background by the caching thread
/// while readers take planes out of it. Slices are written and read with
/// positioned I/O on the file's descriptor, one slice at a time.
///
/// Call New, Init, InitCache, then ReadPlane from any thread. The slide's
/// mutex guards the cache file, the statuses, the driver instance and the
/// statistics pointer; it is never held while a slice is decoded or copied.
/// Each slice is claimed by exactly one thread (status 0 → 1 under the mutex).
/// Destruction cancels the caching thread and waits for it, so never release
/// the last reference on the caching thread itself.
class LxSlide : public LxObject
{
    LX_DECLARE_OBJECT(LxSlide)

public:
    static constexpr unsigned char SliceNotValid = 0;
    static constexpr unsigned char SliceProcessing = 1;
    static constexpr unsigned char SliceReady = 2;
    static constexpr unsigned char SliceFailed = 3;

    /// Caches every slice of its slide, then computes the histograms.
    class CacheThread : public LxWorkingThread
    {
    public:
        CacheThread() : LxWorkingThread(false) {}
        ~CacheThread() override = default;

        /// Also raises the slide's bulk-processing cancel flag.
        void Cancel(std::uint32_t timeout) override;
        /// The slide to work for; set before Start, cleared when the run ends.
        void SetSlide(LxSlide* slide) { m_slide.store(slide); }

    protected:
        void Run() override;

    private:
        std::atomic<LxSlide*> m_slide{nullptr};
    };

    /// Binds the driver instance (the old one is released); code 0 when one is set.
    LxCode Init(boost::intrusive_ptr<LxDriverInstance> instance);
    /// Creates the cache file, reserves its full size on disk, locks it as live
    /// and starts the caching thread. Failure (code 2, with a message) leaves
    /// the slide without a cache: reads then go to the driver instance.
    LxCode InitCache();
    /// One plane at `position` (x, y, z, t) into `target`: XY gets one slice
    /// (S bytes); XZ and YZ get C planes (planar images; one interleaved plane
    /// otherwise) whose row k comes from slice Z − 1 − k. Positions outside
    /// the extent fail. On success `statistics` receives the statistics set
    /// (possibly null). `canceller` and `progress` may be null.
    LxCode ReadPlane(EOrientation orientation, const LxTuple4D<int>& position, void* target,
                     boost::intrusive_ptr<const LxStatistics>& statistics, ILxOperationCanceller* canceller,
                     ILxProgress* progress);
    /// The cache file is open.
    bool IsCacheValid() const;
    /// Cancels the caching thread and waits until it has stopped.
    void CancelCaching();
    void StartBulkProcessing() { m_bulkCancel.store(false); }
    void CancelBulkProcessing() { m_bulkCancel.store(true); }

    /// Forward to the statistics set; false while there is none.
    bool GetHistogram(int channel, LxHistogram& out) const;
    bool GetStatistics(int channel, LxRasterStats& out) const;
    bool IsHistogramReady(int channel) const;

    /// Deletes every "*.qorbin" file of the options' temporary folder that no
    /// live slide (of this or another process) holds locked.
    static void CleanCache();

    /// The caching thread's two steps: cache every slice, frame after frame;
    /// then count the histograms.
    void InitAllSlices();
    void ComputeHistogram();

protected:
    LxSlide();
    ~LxSlide() override;

    /// Claims and caches slice (z, t); with `wait`, waits for a slice that
    /// another thread is caching. Code 2 when the cache is not valid, the
    /// claimed slice failed or the wait ran out.
    LxCode InitSlice(int z, int t, bool wait);
    /// The slice from the file when it is ready, else the driver's in-memory slice.
    LxCode ReadSlice(int z, int t, void* target);
    void SetSliceStatus(int z, int t, unsigned char status);
    unsigned char GetSliceStatus(int z, int t) const;
    /// z + t × Z; −1 without driver instance or properties (except for t = 0).
    int GetSliceIndex(int z, int t) const;
    void ComputeSliceHistorgam(int z, int t, int bins, std::vector<std::uint64_t*>& counts);
    void ProcessSliceRaster(int z, int t, void* data, std::uint64_t size);

    /// The cache file's path; empty without a cache.
    wxString GetCachePath() const;
    /// S: bytes of one slice with all its channels.
    std::uint64_t GetSliceSize() const { return m_sliceSize.load(); }

private:
    struct Geometry;
    bool _GetGeometry(Geometry& geometry) const;
    boost::intrusive_ptr<LxDriverInstance> _GetInstance() const;
    boost::intrusive_ptr<LxStatistics> _GetStatisticsSet() const;
    bool _CreateCacheFile(std::uint64_t fileSize, LxCode& result);
    void _ReleaseCacheFile();
    /// The cache file's descriptor and the byte offset of slice (z, t); false without a cache.
    bool _GetSlicePlace(int z, int t, int& fd, std::uint64_t& offset) const;
    void _CopyRows(EOrientation orientation, const Geometry& geometry, const LxTuple4D<int>& position,
                   const unsigned char* slice, unsigned char* target, int k, ILxOperationCanceller* canceller,
                   bool& cancelled) const;

    int m_cacheFd = -1; // the cache file, open and flock-ed exactly while the cache is valid
    boost::intrusive_ptr<LxDriverInstance> m_instance;
    std::vector<unsigned char> m_statuses;
    mutable std::recursive_timed_mutex m_mutex;
    mutable std::condition_variable_any m_statusChanged; // with m_mutex: a slice's status changed
    wxString m_cachePath;
    std::atomic<std::uint64_t> m_sliceSize{0}; // set by Init and InitCache, before any reader
    CacheThread m_thread;
    std::atomic<bool> m_bulkCancel{false};
    boost::intrusive_ptr<LxStatistics> m_statistics;
};
