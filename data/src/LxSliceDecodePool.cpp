/*
 * Runs the shared decode pool. Caching threads open batches and queue slice indices into two
 * shared queues, with first slices ahead of the rest. Workers, or a batch's own thread when no
 * worker runs, pull jobs, call the batch's decode function without the pool lock and push each
 * result back onto its batch. Queues and counters are guarded by m_mutex, and m_lifecycle, which
 * guards starting and joining the workers, is taken before m_mutex wherever both are held. Decoded
 * buffers count against a bound of three per active worker until released, and then go back to a
 * free list for reuse.
 */
#include "LxSliceDecodePool.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <thread>

#include "Jp2Codec.h"
#include "LxWorkingThread.h"

namespace
{
constexpr unsigned kMaxWorkers = 16;

unsigned DefaultWorkerCount()
{
    // hardware_concurrency may answer 0 when it cannot tell, so the clamp gives at least one
    // worker and at most 16.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
}
} // namespace

/// One worker of the pool. It ends when the pool's last batch closes, not on a
/// cancel: the caching threads answer cancels, and their batches then close.
namespace
{
/// How much nicer than the thread that made them the workers run (each thread has its own nice value here).
constexpr int kBackgroundNice = 5;
} // namespace

class LxSliceDecodePool::Worker : public LxWorkingThread
{
public:
    explicit Worker(LxSliceDecodePool& pool) : LxWorkingThread(false), m_pool(pool) {}

protected:
    void Run() override
    {
        SetThreadName("Slice Decoder");
        // Caching ahead yields to the threads that paint what the user waits for.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        if (errno == 0)
            setpriority(PRIO_PROCESS, 0, std::min(nice + kBackgroundNice, 19));
        // Work returns only once the pool is ending and no queued job is left for this worker to
        // take.
        m_pool.Work();
    }

private:
    LxSliceDecodePool& m_pool;
};

// ---------------------------------------------------------------------------------------------
// Buffers

LxSliceDecodePool::Buffer::Buffer(Buffer&& other) noexcept
    : m_pool(other.m_pool), m_data(std::move(other.m_data)), m_size(other.m_size)
{
    // The moved-from buffer loses its pool, so its destructor gives nothing back.
    other.m_pool = nullptr;
    other.m_size = 0;
}

LxSliceDecodePool::Buffer& LxSliceDecodePool::Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other)
    {
        // This buffer's own memory goes back to its pool before it takes over the other's.
        Release();
        m_pool = other.m_pool;
        m_data = std::move(other.m_data);
        m_size = other.m_size;
        other.m_pool = nullptr;
        other.m_size = 0;
    }
    return *this;
}

LxSliceDecodePool::Buffer::~Buffer()
{
    Release();
}

void LxSliceDecodePool::Buffer::Release()
{
    // Only a buffer tied to a pool gives memory back. RunJob ties a buffer only for a decoded
    // result, so GiveBack's decrement of m_decoded pairs with exactly one increment.
    if (m_pool != nullptr && m_data)
        m_pool->GiveBack(std::move(m_data), m_size);
    m_data.reset();
    m_pool = nullptr;
    m_size = 0;
}

// Called with m_mutex held. When no free buffer has the asked size, it returns an empty buffer of
// that size and RunJob allocates the memory.
LxSliceDecodePool::Buffer LxSliceDecodePool::TakeBuffer(std::size_t size)
{
    Buffer buffer;
    buffer.m_size = size;
    if (m_free.empty())
        return buffer;
    auto found = std::find_if(m_free.begin(), m_free.end(), [size](const auto& free) { return free.second == size; });
    if (found != m_free.end())
        buffer.m_data = std::move(found->first);
    else
        found = m_free.begin(); // the caller allocates one of its size: one of another size goes
    // Either the matching entry or, when none matches, the first entry leaves the free list, so
    // buffers of an older slice size drain away one per request.
    m_free.erase(found);
    return buffer;
}

void LxSliceDecodePool::GiveBack(std::unique_ptr<unsigned char[]> data, std::size_t size)
{
    // Declared outside the locked block, so dropped memory is freed after the mutex is released,
    // even on the early return.
    std::unique_ptr<unsigned char[]> dropped;
    {
        std::lock_guard lock(m_mutex);
        // A released result frees room under Limit, so a worker held back by that bound may now
        // take a job.
        --m_decoded;
        // Kept for the next slices: fresh memory costs a page fault per page.
        if (m_batches > 0 && m_free.size() < Limit())
            m_free.emplace_back(std::move(data), size);
        else
            dropped = std::move(data);
        // Only a worker held back by the bound needs to hear of it; waking more costs the writer its core.
        if (m_waiting == 0)
            return;
    }
    // The notify comes after the lock is released, so the woken worker does not block on the mutex
    // at once.
    m_work.notify_one();
}

// ---------------------------------------------------------------------------------------------
// The pool

LxSliceDecodePool& LxSliceDecodePool::Instance()
{
    static LxSliceDecodePool* pool = new LxSliceDecodePool; // used by caching threads until the process ends
    return *pool;
}

void LxSliceDecodePool::SetWorkerCount(unsigned count)
{
    std::lock_guard lock(m_mutex);
    // Counts above 16 are cut to 16, and 0 keeps the default.
    m_workerCount = std::min(count, kMaxWorkers);
}

unsigned LxSliceDecodePool::GetWorkerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_workerCount == 0 ? DefaultWorkerCount() : m_workerCount;
}

unsigned LxSliceDecodePool::GetThreadCount() const
{
    std::lock_guard lock(m_lifecycle);
    return unsigned(m_workers.size());
}

bool LxSliceDecodePool::EnterDirect()
{
    // The count is read before taking m_mutex, because GetWorkerCount locks it too and std::mutex
    // cannot be locked twice by one thread.
    const unsigned workers = GetWorkerCount();
    std::lock_guard lock(m_mutex);
    // With 8 workers and eight threads already decoding directly, a ninth caller gets false and
    // queues its first slice instead.
    if (m_direct >= workers)
        return false;
    ++m_direct;
    return true;
}

void LxSliceDecodePool::LeaveDirect()
{
    std::lock_guard lock(m_mutex);
    --m_direct;
}

void LxSliceDecodePool::EnterReader()
{
    std::lock_guard lock(m_mutex);
    ++m_readers;
}

void LxSliceDecodePool::LeaveReader()
{
    {
        std::lock_guard lock(m_mutex);
        // Only the last reader to leave wakes anyone: threads in WaitForReaders, and workers whose
        // places in the active-worker bound the readers held.
        if (--m_readers > 0)
            return;
        m_readersGone.notify_all();
        if (m_waiting == 0)
            return;
    }
    m_work.notify_all();
}

void LxSliceDecodePool::WaitForReaders(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // Returns at the limit even while readers still decode, and the caller is not told which case
    // happened.
    m_readersGone.wait_for(lock, limit, [this] { return m_readers == 0; });
}

void LxSliceDecodePool::Attach()
{
    // m_lifecycle is held for the whole start, so an Attach and a Detach cannot start and join
    // workers at the same time.
    std::lock_guard life(m_lifecycle);
    unsigned count = 0;
    {
        std::lock_guard lock(m_mutex);
        ++m_batches;
        // With workers already running, only the batch count grows.
        if (!m_workers.empty())
            return;
        count = m_workerCount == 0 ? DefaultWorkerCount() : m_workerCount;
        // m_activeWorkers takes the requested count before any thread starts; Limit is three times
        // it, e.g. 24 outstanding decoded slices for 8 workers.
        m_activeWorkers = count;
        // Clears the ending flag left by the previous Detach, so new workers do not return at
        // once.
        m_ending = false;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        auto worker = std::make_unique<Worker>(*this);
        // A worker that fails to start is dropped. If none starts, GetThreadCount is 0 and
        // Batch::Next decodes on its own thread.
        if (worker->Start())
            m_workers.push_back(std::move(worker));
    }
    // Without any worker the batches decode on their caching threads (Batch::Next).
}

void LxSliceDecodePool::Detach()
{
    std::lock_guard life(m_lifecycle);
    std::vector<std::pair<std::unique_ptr<unsigned char[]>, std::size_t>> free;
    {
        std::lock_guard lock(m_mutex);
        // Only the last batch to detach ends the workers.
        if (--m_batches > 0)
            return;
        m_ending = true;
        // The free buffers are swapped out here and freed when this function returns, outside
        // m_mutex.
        free.swap(m_free);
    }
    m_work.notify_all();
    // Joins every worker while m_lifecycle is still held, so no Attach can start new workers
    // meanwhile.
    for (const auto& worker : m_workers)
        worker->Wait(LX_INFINITE);
    m_workers.clear();
}

// Called with m_mutex held. m_first is searched before m_queue, so any batch's first slice runs
// before every ordinary slice; with `only` set, only that batch's jobs are taken.
bool LxSliceDecodePool::TakeJob(Job& job, const Batch* only)
{
    for (std::deque<Job>* queue : {&m_first, &m_queue})
    {
        const auto found = only == nullptr ? queue->begin()
                                           : std::find_if(queue->begin(), queue->end(),
                                                          [&](const Job& j) { return j.batch == only; });
        if (found == queue->end())
            continue;
        job = *found;
        queue->erase(found);
        // The job moves from the batch's queued count to its running count and to the pool's,
        // which Batch::Next and ~Batch watch.
        --job.batch->m_queued;
        ++job.batch->m_running;
        ++m_running;
        return true;
    }
    return false;
}

void LxSliceDecodePool::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        // A job is taken only while decoded-but-unreleased plus running slices stay under Limit,
        // and running slices plus readers stay under the active workers. For example, with 4
        // workers and one reader, at most 3 jobs run at once.
        const auto ready = [&] {
            return m_ending || ((!m_first.empty() || !m_queue.empty()) && m_decoded + m_running < Limit() &&
                                m_running + m_readers < m_activeWorkers);
        };
        if (!ready())
        {
            // m_waiting tells GiveBack, Queue and LeaveReader whether any notify is needed at all.
            ++m_waiting;
            m_work.wait(lock, ready);
            --m_waiting;
        }
        Job job{};
        // When woken for ending with both queues empty, the worker returns; a job still queued
        // runs first.
        if (!TakeJob(job, nullptr))
        {
            if (m_ending)
                return;
            continue;
        }
        RunJob(job, lock);
    }
}

// Called with m_mutex held and returns with it held; the decode itself runs unlocked.
void LxSliceDecodePool::RunJob(Job job, std::unique_lock<std::mutex>& lock)
{
    Batch& batch = *job.batch;
    Buffer buffer = TakeBuffer(batch.m_sliceBytes);
    lock.unlock();

    Result result;
    result.index = job.index;
    if (!buffer)
        buffer.m_data.reset(new (std::nothrow) unsigned char[batch.m_sliceBytes]);
    if (buffer)
    {
        // Holds one codec thread from the shared budget for this decode, released on both the
        // normal and the caught-exception path.
        const unsigned budget = Jp2ThreadBudget::Acquire(1);
        try
        {
            result.outcome = batch.m_decode(job.index, buffer.Data(), result);
        }
        catch (const std::exception& error)
        {
            result.outcome = Result::Failed;
            result.error = error.what();
        }
        Jp2ThreadBudget::Release(budget);
    }
    else
    {
        result.outcome = Result::Failed;
        result.error = "there is not enough memory for the slice";
    }

    lock.lock();
    if (result.outcome == Result::Decoded)
    {
        // Only a decoded result ties its buffer to the pool and counts in m_decoded until the
        // caching thread releases it.
        buffer.m_pool = this;
        result.bytes = std::move(buffer);
        ++m_decoded;
    }
    else if (buffer && m_free.size() < Limit())
    {
        // A buffer no result keeps returns to the free list while the list has room; moving m_data
        // out leaves the buffer empty, so the later free is skipped.
        m_free.emplace_back(std::move(buffer.m_data), buffer.m_size);
    }
    --m_running;
    --batch.m_running;
    batch.m_done.push_back(std::move(result));
    // The caching thread is notified only while it sleeps in Next or in ~Batch.
    if (batch.m_waiting)
        batch.m_changed.notify_all();
    if (buffer)
    {
        // Memory of a result that was not kept goes after the lock.
        lock.unlock();
        // m_pool is null here, so assigning an empty buffer frees the memory without calling
        // GiveBack.
        buffer = Buffer();
        lock.lock();
    }
}

// ---------------------------------------------------------------------------------------------
// Batches

LxSliceDecodePool::Batch::Batch(std::size_t sliceBytes, DecodeFunction decode)
    : m_pool(LxSliceDecodePool::Instance()), m_sliceBytes(sliceBytes), m_decode(std::move(decode))
{
    // Every batch attaches, so the workers live as long as any batch does; Detach in the
    // destructor balances it.
    m_pool.Attach();
}

LxSliceDecodePool::Batch::~Batch()
{
    // Stops first so no queued job of this batch can start, then waits for the running ones, which
    // still point at this batch.
    Stop();
    std::deque<Result> left;
    {
        std::unique_lock lock(m_pool.m_mutex);
        m_waiting = true;
        m_changed.wait(lock, [&] { return m_running == 0; });
        m_waiting = false;
        left.swap(m_done);
    }
    left.clear(); // gives the buffers back, which takes the pool's lock
    m_pool.Detach();
}

void LxSliceDecodePool::Batch::Queue(int index, bool first)
{
    {
        std::lock_guard lock(m_pool.m_mutex);
        // After Stop, Queue does nothing.
        if (m_stopped)
            return;
        (first ? m_pool.m_first : m_pool.m_queue).push_back(Job{this, index});
        ++m_queued;
        if (m_pool.m_waiting == 0)
            return;
    }
    m_pool.m_work.notify_one();
}

bool LxSliceDecodePool::Batch::Next(std::vector<Result>& results, int& next, int end, int ahead)
{
    // Read before taking m_mutex, because GetThreadCount locks m_lifecycle, which must come before
    // m_mutex.
    const bool withoutWorkers = m_pool.GetThreadCount() == 0;
    std::unique_lock lock(m_pool.m_mutex);
    for (;;)
    {
        int queued = 0;
        // Tops up to `ahead` outstanding slices, counting queued, running and
        // finished-but-not-taken ones. For example, ahead 16 with 5 queued, 8 running and 1 done
        // queues 2 more.
        for (; !m_stopped && next < end && m_queued + m_running + int(m_done.size()) < ahead; ++next, ++queued)
        {
            m_pool.m_queue.push_back(Job{this, next});
            ++m_queued;
        }
        if (queued > 0 && m_pool.m_waiting > 0)
            m_pool.m_work.notify_all();
        if (!m_done.empty())
        {
            for (Result& result : m_done)
                results.push_back(std::move(result));
            m_done.clear();
            return true;
        }
        // Nothing of this batch is left, so after Stop this answers false once the running decodes
        // have come out.
        if (m_queued == 0 && m_running == 0)
            return false;
        Job job{};
        // With no worker threads, the caching thread runs its own jobs one at a time through the
        // same RunJob path.
        if (withoutWorkers && m_pool.TakeJob(job, this))
        {
            m_pool.RunJob(job, lock);
            continue;
        }
        m_waiting = true;
        // Woken when RunJob lands a result, by Stop, or spuriously; the loop rechecks everything
        // each time.
        m_changed.wait(lock);
        m_waiting = false;
    }
}

void LxSliceDecodePool::Batch::Stop()
{
    std::lock_guard lock(m_pool.m_mutex);
    m_stopped = true;
    // Removes this batch's jobs from both queues and zeroes m_queued; decodes already running
    // finish and still land in m_done.
    for (std::deque<Job>* queue : {&m_pool.m_first, &m_pool.m_queue})
        queue->erase(std::remove_if(queue->begin(), queue->end(), [&](const Job& job) { return job.batch == this; }),
                     queue->end());
    m_queued = 0;
    // Wakes Next whether or not it waits, since m_waiting is not checked here.
    m_changed.notify_all();
}
