#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include <pthread.h>

#include "LxCriticalSection.h"

/// The timeout of Cancel and Wait that never runs out (callers may pass -1).
constexpr std::uint32_t LX_INFINITE = 0xFFFFFFFFu;

/// A thread as the system names it to debuggers and tools.
using LxThreadId = pthread_t;

/// Called on each turn of the waits in LxWorkingThread::Cancel and Wait and in
/// LxThreadPool::CancelAll, on the waiting thread. The message layer installs
/// its pump here so that a wait on the UI thread keeps handling sent
/// messages (a worker may be blocked in a send to the UI thread); the hook
/// must return at once on other threads. Null (the default) does nothing.
using LxWaitTurnHook = void (*)();
void LxSetWaitTurnHook(LxWaitTurnHook hook);
/// Runs the installed hook once, if any.
void LxCallWaitTurnHook();

/// Base of every worker thread. Run is the body, on a new thread; it polls
/// IsCanceled and returns soon after it turns true. Each object is
/// registered with LxThreadPool for its whole life.
///
/// An auto-delete worker deletes itself on its own thread when Run returns.
/// Call into it only while its Run surely has not returned (LxThreadPool's
/// lock keeps a registered worker alive); Cancel and Wait then never touch
/// the object after it may have deleted itself. Any other worker is deleted
/// by its owner after its thread has ended (the destructor does not wait).
class LxWorkingThread
{
public:
    explicit LxWorkingThread(bool autoDelete = false);
    /// Unregisters; does not stop or wait for the thread.
    virtual ~LxWorkingThread();
    LxWorkingThread(const LxWorkingThread&) = delete;
    LxWorkingThread& operator=(const LxWorkingThread&) = delete;

    /// Sets the cancel flag, then waits in 100 ms turns while the thread runs,
    /// at most the smallest multiple of 100 ms that reaches `timeout`
    /// (LX_INFINITE: until it has ended). Overrides must not wait for the
    /// worker when `timeout` is 0: LxThreadPool::CancelAll calls them under its lock.
    virtual void Cancel(std::uint32_t timeout);
    virtual bool IsCanceled() const { return m_cancel.load(); }

    bool IsAutoDelete() const;
    /// The owner gives the worker up instead of deleting it: it leaves the
    /// registry at once (CancelAll no longer waits for it) and is deleted on
    /// its own thread when Run returns, or here when it has ended. For a
    /// worker that may be blocked in a call that does not answer; its Run
    /// must then use nothing the owner frees. The caller no longer uses it.
    void DeleteWhenDone();
    /// True from Start until the thread has finished Run.
    bool IsRunning() const;
    /// Clears the cancel flag and starts Run on a new thread; false when the
    /// worker is running already or no thread could be made.
    bool Start();
    /// Waits up to `timeout` ms for the thread to end; false at once for 0 and
    /// when the time ran out, true when the thread ended or never started.
    bool Wait(std::uint32_t timeout);

    /// Names the worker's thread while it runs (at most 15 characters are kept).
    void SetThreadName(const char* name);
    /// Names any thread of the process that is still running or not yet joined.
    static void SetThreadName(LxThreadId threadId, const char* name);

protected:
    /// The worker's body, run on the new thread.
    virtual void Run() = 0;

private:
    struct RunState;

    static unsigned Process(void* object);
    void OnBeginProcessing();
    /// Whether the worker deletes itself now, decided with the end.
    bool OnEndProcessing();
    std::shared_ptr<RunState> CurrentRun() const;
    /// Leaves LxThreadPool's registry, once.
    void Unregister();

    bool m_autoDelete; // guarded by m_lock once started
    std::shared_ptr<RunState> m_run; // the latest thread; outlives an auto-delete object
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    bool m_registered = true;
    mutable LxCriticalSection m_lock; // guards m_run, m_running, m_autoDelete and m_registered
};
