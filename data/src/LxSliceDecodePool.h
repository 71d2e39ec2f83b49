#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LxRasterStats.h"

class LxWorkingThread;

/// The workers that decode slices ahead of the caching threads of all open
/// slides, and count their histograms: about one per hardware thread, shared,
/// so that opening several series does not multiply threads. A caching thread
/// opens a Batch, queues the indices of its next slices and takes the results
/// back, in the order they finish; what a decode does with its slice is the
/// caller's DecodeFunction. Results not yet taken back are bounded (three per
/// worker), so memory stays near a few slices per worker. The workers start
/// with the first open batch and end with the last one.
///
/// Each worker holds one thread of Jp2ThreadBudget while it works: with every
/// worker busy, a JPEG 2000 slice is decoded on its worker alone, and a decode
/// with idle workers left still gets their threads from the codec. Measured
/// with bench/LxSlideBench on a series of 300 slices of 512 × 512: one slice per
/// worker caches it two to three times as fast as one worker whose slices
/// get OpenJPEG's threads.
class LxSliceDecodePool
{
public:
    class Batch;

    /// The memory of one decoded slice; given back to the pool when released.
    class Buffer
    {
    public:
        Buffer() = default;
        Buffer(Buffer&& other) noexcept;
        Buffer& operator=(Buffer&& other) noexcept;
        ~Buffer();
        unsigned char* Data() const { return m_data.get(); }
        explicit operator bool() const { return m_data != nullptr; }
        void Release();

    private:
        friend class LxSliceDecodePool;
        LxSliceDecodePool* m_pool = nullptr;
        std::unique_ptr<unsigned char[]> m_data;
        std::size_t m_size = 0;
    };

    /// One queued slice as its caching thread gets it back.
    struct Result
    {
        enum Outcome
        {
            Skipped, ///< not decoded: another thread had claimed the slice, or the batch stopped
            Decoded,
            Failed
        };
        int index = -1;
        Outcome outcome = Skipped;
        /// The slice, when decoded.
        Buffer bytes;
        /// Per channel, when decoded.
        std::vector<LxRasterStats> statistics;
        /// What else the work counted (histogram bins).
        std::vector<std::uint64_t> counts;
        /// Why the decode failed, when it knows; empty otherwise.
        std::string error;
    };

    /// Decodes slice `index` into `bytes` (the batch's slice size) on a worker
    /// and fills the rest of the result; no lock of the pool is held.
    using DecodeFunction = std::function<Result::Outcome(int index, unsigned char* bytes, Result& result)>;

    static LxSliceDecodePool& Instance();

    /// The number of workers; 0 restores the default (one per hardware thread,
    /// at most 16). Takes effect the next time the workers start.
    void SetWorkerCount(unsigned count);
    unsigned GetWorkerCount() const;
    /// Worker threads alive now.
    unsigned GetThreadCount() const;

    /// A caching thread decodes its first slice itself while fewer than the
    /// workers' number do so (a thousand images opening at once then queue
    /// their first slices instead of decoding them all at once). Leave after Enter answered true.
    bool EnterDirect();
    void LeaveDirect();

    /// A reader decodes the one slice it waits for: it counts as a worker
    /// meanwhile, so that the pool and the readers together keep to the
    /// workers' number and the reader's slice gets a core of its own.
    void EnterReader();
    void LeaveReader();
    /// Waits until no reader decodes, at most `limit`.
    void WaitForReaders(std::chrono::milliseconds limit);

    /// The decodes of one caching thread. Open, queue and take back from that thread only;
    /// Stop from any thread.
    class Batch
    {
    public:
        Batch(std::size_t sliceBytes, DecodeFunction decode);
        /// Stops, waits for the running decodes and drops their results.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        /// Queues slice `index`; a first slice goes before every other slice
        /// of any batch. Nothing once stopped.
        void Queue(int index, bool first = false);
        /// Queues the slices from `next` (moved on) up to `end` while fewer than
        /// `ahead` are outstanding, then moves every finished decode into
        /// `results`, waiting for one when there is none; false once nothing is
        /// queued or running. After Stop the running decodes still come out.
        bool Next(std::vector<Result>& results, int& next, int end, int ahead);
        /// Drops the queued decodes at once and wakes Next.
        void Stop();

    private:
        friend class LxSliceDecodePool;
        LxSliceDecodePool& m_pool;
        const std::size_t m_sliceBytes;
        const DecodeFunction m_decode;
        std::condition_variable m_changed; // with the pool's mutex
        std::deque<Result> m_done;
        int m_queued = 0;
        int m_running = 0;
        bool m_stopped = false;
        bool m_waiting = false; // its caching thread waits for m_changed
    };

private:
    struct Job
    {
        Batch* batch;
        int index;
    };
    class Worker;

    LxSliceDecodePool() = default;
    void Attach();
    void Detach();
    void Work();
    /// Runs one job of `batch` on the calling thread; under m_mutex, which it releases meanwhile.
    void RunJob(Job job, std::unique_lock<std::mutex>& lock);
    bool TakeJob(Job& job, const Batch* only);
    Buffer TakeBuffer(std::size_t size);
    void GiveBack(std::unique_ptr<unsigned char[]> data, std::size_t size);
    unsigned Limit() const { return 3 * m_activeWorkers; }

    mutable std::mutex m_mutex;
    std::condition_variable m_work; // a job came, a buffer came back, or the workers must end
    std::condition_variable m_readersGone;
    std::deque<Job> m_first;
    std::deque<Job> m_queue;
    unsigned m_decoded = 0; // decoded slices not given back yet
    unsigned m_running = 0;
    unsigned m_waiting = 0; // workers waiting for m_work
    unsigned m_direct = 0;
    unsigned m_readers = 0; // readers decoding the slice they wait for
    unsigned m_batches = 0;
    unsigned m_workerCount = 0;   // as set; 0 is the default
    unsigned m_activeWorkers = 1; // of the running workers
    bool m_ending = false;
    std::vector<std::pair<std::unique_ptr<unsigned char[]>, std::size_t>> m_free;

    mutable std::mutex m_lifecycle; // starting and ending the workers; taken before m_mutex
    std::vector<std::unique_ptr<Worker>> m_workers;
};
