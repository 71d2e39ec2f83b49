#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

#include "LxWorkingThread.h"

/// What a test worker did; shared so that it outlives an auto-delete worker.
struct LxWorkerProbe
{
    std::mutex mutex;
    std::condition_variable changed;
    int runs = 0;
    bool inRun = false;
    bool sawCancel = false;
    bool destroyed = false;
    std::thread::id runThread;
    std::thread::id destroyThread;
    std::string nameAtEnd;
    std::atomic<bool> release{false};

    /// Waits until pred holds; the bound only keeps a broken build from hanging.
    template <class Pred>
    bool WaitUntil(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), pred);
    }
    bool WaitInRun()
    {
        return WaitUntil([this] { return inRun; });
    }
};

/// A worker that polls like a real one until it is released or, unless it
/// ignores the flag, cancelled.
class LxTestWorker : public LxWorkingThread
{
public:
    explicit LxTestWorker(std::shared_ptr<LxWorkerProbe> probe, bool autoDelete = false, bool ignoreCancel = false) :
        LxWorkingThread(autoDelete), m_probe(std::move(probe)), m_ignoreCancel(ignoreCancel)
    {
    }
    ~LxTestWorker() override
    {
        std::lock_guard lock(m_probe->mutex);
        m_probe->destroyed = true;
        m_probe->destroyThread = std::this_thread::get_id();
        m_probe->changed.notify_all();
    }

protected:
    void Run() override
    {
        {
            std::lock_guard lock(m_probe->mutex);
            ++m_probe->runs;
            m_probe->inRun = true;
            m_probe->runThread = std::this_thread::get_id();
            m_probe->changed.notify_all();
        }
        while (!m_probe->release.load() && !(IsCanceled() && !m_ignoreCancel))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        char name[32] = {0};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard lock(m_probe->mutex);
        m_probe->inRun = false;
        m_probe->sawCancel = IsCanceled();
        m_probe->nameAtEnd = name;
        m_probe->changed.notify_all();
    }

private:
    std::shared_ptr<LxWorkerProbe> m_probe;
    bool m_ignoreCancel;
};
