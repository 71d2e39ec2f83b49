#include "LxWorkingThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "LxFaultSignals.h"
#include "LxThreadPool.h"

namespace
{
std::atomic<LxWaitTurnHook> g_waitTurnHook{nullptr};

constexpr std::chrono::milliseconds kCancelTurn{100};
constexpr std::chrono::milliseconds kWaitTurn{10};
constexpr std::size_t kMaxThreadName = 15; // the kernel keeps 15 bytes and a NUL

void NameThread(LxThreadId thread, const char* name)
{
    if (name == nullptr)
        return;
    char shortName[kMaxThreadName + 1] = {0};
    std::strncpy(shortName, name, kMaxThreadName);
    pthread_setname_np(thread, shortName);
}
} // namespace

void LxSetWaitTurnHook(LxWaitTurnHook hook)
{
    g_waitTurnHook.store(hook);
}

void LxCallWaitTurnHook()
{
    if (const LxWaitTurnHook hook = g_waitTurnHook.load())
        hook();
}

/// One started thread. The thread holds a reference and marks the end after
/// Process has returned, so waits stay valid once an auto-delete worker is gone.
struct LxWorkingThread::RunState
{
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
    LxThreadId thread{};

    void MarkEnded()
    {
        std::lock_guard lock(mutex);
        ended = true;
        endedChanged.notify_all();
    }
    bool IsEnded()
    {
        std::lock_guard lock(mutex);
        return ended;
    }
    /// Waits at most `turn` for the end; true when ended.
    bool WaitTurn(std::chrono::milliseconds turn)
    {
        std::unique_lock lock(mutex);
        return endedChanged.wait_for(lock, turn, [this] { return ended; });
    }
};

LxWorkingThread::LxWorkingThread(bool autoDelete) : m_autoDelete(autoDelete)
{
    LxThreadPool::Instance()->AddThread(this);
}

LxWorkingThread::~LxWorkingThread()
{
    Unregister();
}

void LxWorkingThread::Unregister()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_registered)
            return;
        m_registered = false;
    }
    LxThreadPool::Instance()->RemoveThread(this);
}

std::shared_ptr<LxWorkingThread::RunState> LxWorkingThread::CurrentRun() const
{
    std::lock_guard lock(m_lock);
    return m_run;
}

bool LxWorkingThread::IsRunning() const
{
    std::lock_guard lock(m_lock);
    return m_run != nullptr && !m_run->IsEnded() && m_running;
}

bool LxWorkingThread::Start()
{
    // The new thread's first step takes this lock, so it cannot run before
    // its state is recorded here.
    std::lock_guard lock(m_lock);
    m_cancel.store(false);
    if (IsRunning())
        return false;
    auto run = std::make_shared<RunState>();
    // Running from now on, so a second Start or a CancelAll before the new
    // thread gets going sees this worker as running.
    m_running = true;
    try
    {
        std::thread thread([run, this] {
            const LxThreadFaultStack faultStack; // a stack overflow in Run is still logged
            Process(this);
            run->MarkEnded(); // `this` may be deleted by now
        });
        {
            std::lock_guard runLock(run->mutex);
            run->thread = thread.native_handle();
        }
        thread.detach();
    }
    catch (const std::system_error&)
    {
        m_running = false;
        return false;
    }
    m_run = std::move(run);
    return true;
}

unsigned LxWorkingThread::Process(void* object)
{
    if (object == nullptr)
        return 0;
    auto* worker = static_cast<LxWorkingThread*>(object);
    worker->OnBeginProcessing();
    worker->Run();
    if (worker->OnEndProcessing())
    {
        // Leave the registry before destruction starts, so CancelAll never
        // calls into a half-destroyed object.
        worker->Unregister();
        delete worker;
    }
    return 0;
}

void LxWorkingThread::OnBeginProcessing()
{
    std::lock_guard lock(m_lock);
    m_running = true;
}

bool LxWorkingThread::OnEndProcessing()
{
    std::lock_guard lock(m_lock);
    m_running = false;
    return m_autoDelete;
}

bool LxWorkingThread::IsAutoDelete() const
{
    std::lock_guard lock(m_lock);
    return m_autoDelete;
}

void LxWorkingThread::DeleteWhenDone()
{
    // Once given up, the worker no longer touches the registry, which the
    // program's end may delete while the worker still waits.
    Unregister();
    {
        std::lock_guard lock(m_lock);
        // Until its end is recorded, the thread still uses the object and
        // deletes it itself; after that it never touches it again.
        if (m_running)
        {
            m_autoDelete = true;
            return;
        }
    }
    delete this;
}

void LxWorkingThread::Cancel(std::uint32_t timeout)
{
    // Taken before the flag is set: from then on an auto-delete worker may
    // delete itself at any moment, so only `run` is used.
    const std::shared_ptr<RunState> run = timeout == 0 ? nullptr : CurrentRun();
    m_cancel.store(true);
    if (run == nullptr)
        return;
    std::uint64_t waited = 0;
    while (!run->IsEnded() && (timeout == LX_INFINITE || waited < timeout))
    {
        LxCallWaitTurnHook();
        if (run->WaitTurn(kCancelTurn))
            return;
        waited += kCancelTurn.count();
    }
}

bool LxWorkingThread::Wait(std::uint32_t timeout)
{
    if (timeout == 0)
        return false;
    const std::shared_ptr<RunState> run = CurrentRun();
    if (run == nullptr)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;)
    {
        if (run->IsEnded())
            return true;
        LxCallWaitTurnHook();
        auto turn = kWaitTurn;
        if (timeout != LX_INFINITE)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return run->IsEnded();
            turn = std::min(turn, left);
        }
        if (run->WaitTurn(turn))
            return true;
    }
}

void LxWorkingThread::SetThreadName(const char* name)
{
    const std::shared_ptr<RunState> run = CurrentRun();
    if (run == nullptr)
        return;
    // Holding the run's mutex keeps the thread from finishing meanwhile.
    std::lock_guard lock(run->mutex);
    if (!run->ended)
        NameThread(run->thread, name);
}

void LxWorkingThread::SetThreadName(LxThreadId threadId, const char* name)
{
    NameThread(threadId, name);
}
