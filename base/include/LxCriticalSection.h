#pragma once
#include <mutex>

/// A recursive lock that a thread may enter again while it holds it. TryLock
/// lets a wait be given up (renderers poll it while watching their cancel
/// flag); callers find such a lock with dynamic_cast. The lower-case forms
/// make it usable with std::lock_guard and std::unique_lock.
class LxCriticalSection
{
public:
    LxCriticalSection() = default;
    virtual ~LxCriticalSection();
    LxCriticalSection(const LxCriticalSection&) = delete;
    LxCriticalSection& operator=(const LxCriticalSection&) = delete;

    /// Waits until the calling thread owns the section; always true.
    bool Lock()
    {
        m_mutex.lock();
        return true;
    }
    /// Leaves the section once; the caller must own it.
    bool Unlock()
    {
        m_mutex.unlock();
        return true;
    }
    /// Nonzero when the section was entered without waiting; the caller then
    /// owns it and must Unlock.
    int TryLock() { return m_mutex.try_lock() ? 1 : 0; }

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};
