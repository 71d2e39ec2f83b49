#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
class LxSlideFile;

/// The slice cache of one opened image: every decoded slice in one temporary
/// file, raw and without header (slice (z, t) at byte S × (z + t × Z)), with a
/// status byte per slice, filled in the background by the caching thread
/// while readers take planes out of it. The file is opened only while a slice
/// is written or read, so that many open images hold no descriptors.
///
/// Call New, Init, InitCache, then ReadPlane from any thread. The caching
/// thread owns the file, the statuses, the statistics and the histograms: it
/// decodes the first slice itself and lets the shared decode pool decode and
/// write the next ones ahead of it. A reader that finds a slice not
/// yet taken decodes it itself and keeps the bytes; one that finds it being
/// decoded waits for it. The slide's mutex guards the cache file, the
/// statuses, the driver instance and the statistics pointer; it is never held
/// while a slice is decoded or copied. Each slice is claimed by exactly one
/// thread (status 0 → 1 under the mutex), and every claimed slice ends ready
/// or failed. The histograms are set once every slice is ready or failed.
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
    /// Creates the cache file, reserves its full size on disk, marks it live
    /// and starts the caching thread. Failure (code 2, with a message) leaves
    /// the slide without a cache: reads then go to the driver instance.
    LxCode InitCache();
    /// One plane at `position` (x, y, z, t) into `target`: XY gets one slice
    /// (S bytes); XZ and YZ get C planes (planar images; one interleaved plane
    /// otherwise) whose row k comes from slice Z − 1 − k. Positions outside
    /// the extent fail. The rows of slices that cannot be read are zeros: code
    /// 1 with a message when some are, code 2 when none can be read (the first
    /// such plane of the slide also logs a warning). On success `statistics`
    /// receives the statistics set (possibly null). `canceller` and `progress`
    /// may be null; the canceller is polled after each side-plane row and while
    /// the read waits for a slice that another thread is caching, and a
    /// cancelled read fails.
    LxCode ReadPlane(EOrientation orientation, const LxTuple4D<int>& position, void* target,
                     boost::intrusive_ptr<const LxStatistics>& statistics, ILxOperationCanceller* canceller,
                     ILxProgress* progress);
    /// The cache file is open.
    bool IsCacheValid() const;
    /// Cancels the caching thread and waits until it has stopped.
    void CancelCaching();
    void StartBulkProcessing() { m_bulkCancel.store(false); }
    /// Stops the caching thread's loops; its decodes not yet started are dropped at once.
    void CancelBulkProcessing();

    /// Forward to the statistics set; false while there is none.
    bool GetHistogram(int channel, LxHistogram& out) const;
    bool GetStatistics(int channel, LxRasterStats& out) const;
    bool IsHistogramReady(int channel) const;

    /// Deletes every "*.qorbin" file of the options' temporary folder that no
    /// live slide (of this or another process) holds.
    static void CleanCache();

    /// The caching thread's two steps: cache every slice, frame after frame,
    /// until every slice is ready or failed (also those that readers cache);
    /// then count the histograms.
    void InitAllSlices();
    void ComputeHistogram();

protected:
    LxSlide();
    ~LxSlide() override;

    /// Claims and caches slice (z, t); with `wait`, waits (at most 51 × 200 ms)
    /// for a slice that another thread is caching. A claim gives up after 10 s
    /// of waiting for the mutex. Code 2 when the cache is not valid, the
    /// claimed slice failed or the wait ran out.
    LxCode InitSlice(int z, int t, bool wait);
    /// The slice from the file when it is ready, else the driver's in-memory
    /// slice; without a cache file, or for a slice the file could not take or
    /// give back, the driver converts the slice itself.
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
    class StopHook;

    /// The slide's mutex: recursive, with a lock that can give up at a
    /// deadline, built on a plain mutex and a condition variable so that
    /// thread checkers follow it. Wait on it only when locked once.
    class Lock
    {
    public:
        void lock();
        bool try_lock();
        bool try_lock_until(std::chrono::steady_clock::time_point deadline);
        void unlock();

    private:
        std::mutex m_guard;
        std::condition_variable m_released;
        std::thread::id m_owner;
        int m_depth = 0;
    };

    /// What a claim found.
    enum class Claim
    {
        Claimed, ///< this thread decodes the slice
        Busy,    ///< another thread is decoding it, and the caller waits
        Passed   ///< ready, failed, outside the image, taken without wait, or the lock timed out
    };

    bool _GetGeometry(Geometry& geometry) const;
    boost::intrusive_ptr<LxDriverInstance> _GetInstance() const;
    boost::intrusive_ptr<LxStatistics> _GetStatisticsSet() const;
    bool _GetSliceOffset(int z, int t, std::uint64_t& offset) const;

    /// What a reader brings to the caching of the slice it asks for, and what it gets.
    struct Request
    {
        /// Where a slice this reader claims is decoded; it keeps the bytes.
        unsigned char* keep = nullptr;
        /// The reader waits for this one slice, and counts as a worker of the
        /// decode pool while it decodes it.
        bool first = false;
        /// Polled while the reader waits for a slice that another thread is caching.
        ILxOperationCanceller* canceller = nullptr;
        /// `keep` holds the slice.
        bool kept = false;
        /// The canceller stopped the wait.
        bool cancelled = false;
    };

    // Caching one slice: claim it, or wait for the thread that has; decode
    // and write it; or let the pool decode it and write what comes back.
    LxCode _InitSlice(int z, int t, bool wait, Request& request);
    Claim _ClaimSlice(int z, int t, bool wait);
    unsigned char _WaitForSlice(int z, int t, bool waitArgument, Request& request);
    /// Decodes, writes and counts a claimed slice; true when `buffer` holds the decoded slice.
    bool _CacheClaimedSlice(int z, int t, unsigned char* buffer);
    bool _DecodeSlice(int z, int t, unsigned char* buffer, std::string& error);
    /// False, logged and remembered when the file cannot take the slice.
    bool _WriteSlice(int z, int t, const unsigned char* data);
    bool _IsUnwritten(int z, int t) const;
    void _CacheAhead(const Geometry& geometry);
    /// Marks a slice that a pool worker decoded and wrote ready and counts it, or marks it failed.
    void _FinishDecoded(const Geometry& geometry, int index, bool written,
                        const std::vector<LxRasterStats>& statistics, const std::string& error);
    void _FinishAllSlices(const Geometry& geometry);
    /// Adds every ready slice into `counts` (per channel, `bins` each), on the pool.
    void _CountSlices(const Geometry& geometry, int bins, std::vector<std::vector<std::uint64_t>>& counts);

    bool _ComputeSliceRaster(const Geometry& geometry, int z, int t, const void* data, std::uint64_t size,
                             std::vector<LxRasterStats>& statistics);
    void _MergeSliceStatistics(const Geometry& geometry, const std::vector<LxRasterStats>& statistics);
    void _CopyRows(EOrientation orientation, const Geometry& geometry, const LxTuple4D<int>& position,
                   const unsigned char* slice, unsigned char* target, int k, ILxOperationCanceller* canceller,
                   bool& cancelled) const;
    /// Zeros row k of every side-plane channel of `target`.
    void _ClearRows(EOrientation orientation, const Geometry& geometry, unsigned char* target, int k) const;
    /// The result of a side plane whose slices `unreadable` (of frame t) gave no rows.
    LxCode _SidePlaneResult(const Geometry& geometry, int t, const std::vector<int>& unreadable);

    std::unique_ptr<LxSlideFile> m_file; // created exactly while the cache is valid
    boost::intrusive_ptr<LxDriverInstance> m_instance;
    std::vector<unsigned char> m_statuses;
    std::vector<bool> m_unwritten; // failed slices that the driver did give but the file could not take
    mutable Lock m_mutex;
    mutable std::condition_variable_any m_statusChanged; // with m_mutex: a slice's status changed
    std::atomic<std::uint64_t> m_sliceSize{0}; // set by Init and InitCache, before any reader
    CacheThread m_thread;
    std::atomic<bool> m_bulkCancel{false};
    std::atomic<bool> m_sidePlaneGapsReported{false}; // a side plane with unreadable slices was logged
    std::function<void()> m_stopDecodes; // under m_mutex: stops the caching thread's pool decodes
    boost::intrusive_ptr<LxStatistics> m_statistics;
};
