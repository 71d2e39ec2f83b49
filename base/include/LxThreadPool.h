#pragma once
#include <vector>

#include "LxCriticalSection.h"

class LxWorkingThread;

/// The process-wide registry of worker objects, through which every worker
/// is cancelled before the application closes. It never owns or deletes a
/// worker. Instance and the registry operations are safe on any thread;
/// Destroy belongs to the UI thread at exit.
class LxThreadPool
{
public:
    /// The registry, created on first use.
    static LxThreadPool* Instance();
    /// Frees the registry; the workers are neither cancelled nor deleted.
    static void Destroy();

    /// Appends the worker (it may be added twice).
    void AddThread(LxWorkingThread* thread);
    /// Removes every occurrence of the worker.
    void RemoveThread(LxWorkingThread* thread);
    /// Cancels every running worker (Cancel(0)) and drops the workers that are
    /// not running. With `wait`, repeats every 10 ms until none is left.
    /// True when the registry is empty at the end. The UI thread calls it
    /// with false and pumps its messages between calls (a worker may be
    /// blocked in a send to the UI thread).
    bool CancelAll(bool wait);
    /// Whether the worker is registered (its address is only compared).
    bool IsRegistered(const LxWorkingThread* thread) const;

private:
    LxThreadPool() = default;
    ~LxThreadPool() = default;

    std::vector<LxWorkingThread*> m_threads;
    mutable LxCriticalSection m_lock; // guards m_threads; held while CancelAll calls Cancel(0)
};
