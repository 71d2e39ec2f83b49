#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

/// Stands for a call that does not answer (a hung file system): every thread
/// that enters Hold waits there until the test opens the gate. Any thread.
class LxBlockedCall
{
public:
    void Hold()
    {
        std::unique_lock lock(m_mutex);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool Held()
    {
        std::lock_guard lock(m_mutex);
        return m_held > 0;
    }
    /// Waits until a thread is held; false after `seconds`.
    bool WaitHeld(int seconds = 60)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_held > 0; });
    }
    /// Lets every held thread go on, and every later one pass.
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_open = false;
};
