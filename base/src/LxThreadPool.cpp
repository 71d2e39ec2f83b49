/*
 * Keeps one lazily created LxThreadPool that holds the registered LxWorkingThread pointers under
 * m_lock. CancelAll asks every running worker to stop and then drops each one that is no longer
 * running. With `wait` set, it repeats this in 10 ms turns, calling the wait-turn hook each time,
 * until the list is empty.
 */
#include "LxThreadPool.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "LxWorkingThread.h"

namespace
{
std::mutex g_instanceMutex;
LxThreadPool* g_instance = nullptr;

constexpr std::chrono::milliseconds kCancelAllTurn{10};
} // namespace

LxThreadPool* LxThreadPool::Instance()
{
    std::lock_guard lock(g_instanceMutex);
    if (g_instance == nullptr)
        g_instance = new LxThreadPool;
    return g_instance;
}

void LxThreadPool::Destroy()
{
    std::lock_guard lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

void LxThreadPool::AddThread(LxWorkingThread* thread)
{
    std::lock_guard lock(m_lock);
    m_threads.push_back(thread);
}

void LxThreadPool::RemoveThread(LxWorkingThread* thread)
{
    std::lock_guard lock(m_lock);
    std::erase(m_threads, thread);
}

bool LxThreadPool::IsRegistered(const LxWorkingThread* thread) const
{
    std::lock_guard lock(m_lock);
    return std::find(m_threads.begin(), m_threads.end(), thread) != m_threads.end();
}

bool LxThreadPool::CancelAll(bool wait)
{
    for (;;)
    {
        bool empty = false;
        {
            std::lock_guard lock(m_lock);
            std::vector<LxWorkingThread*> stopped;
            for (LxWorkingThread* thread : m_threads)
            {
                // Cancel(0) only sets the worker's cancel flag and returns at once.
                if (thread->IsRunning())
                    thread->Cancel(0);
                // A worker that was never started also counts as not running, so it is dropped as
                // well.
                if (!thread->IsRunning())
                    stopped.push_back(thread);
            }
            std::erase_if(m_threads, [&stopped](LxWorkingThread* t) {
                return std::find(stopped.begin(), stopped.end(), t) != stopped.end();
            });
            empty = m_threads.empty();
        }
        // Without `wait`, a single pass reports whether the list is already empty.
        if (empty || !wait)
            return empty;
        // The lock is released during the sleep, so workers can unregister meanwhile.
        LxCallWaitTurnHook();
        std::this_thread::sleep_for(kCancelAllTurn);
    }
}
