#pragma once
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ILxProgress.h"
#include "LxMemDC.h"
#include "LxMessages.h"
#include "LxRenderer.h"

/// Records every OnUpdateFinished, from any thread.
class LxRecordingCallBack : public LxRenderCallBack
{
public:
    struct Call
    {
        bool success;
        unsigned long flags;
        std::thread::id thread;
    };

    void OnUpdateFinished(bool success, unsigned long flags) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({success, flags, std::this_thread::get_id()});
    }
    std::vector<Call> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::size_t Count() const { return Calls().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

/// A window of the creating thread (the tests' UI thread) that answers every
/// message with 1, counting them.
class LxCountingWindow : public LxMessageTarget
{
public:
    LxCountingWindow() : m_handle(LxRegisterWindow(this)) {}
    ~LxCountingWindow() { LxUnregisterWindow(m_handle); }
    LxCountingWindow(const LxCountingWindow&) = delete;
    LxCountingWindow& operator=(const LxCountingWindow&) = delete;

    LxHWND Handle() const { return m_handle; }
    int Handled() const { return m_handled.load(); }

    LxLRESULT OnLxMessage(unsigned, LxWPARAM, LxLPARAM) override
    {
        ++m_handled;
        return 1;
    }

private:
    LxHWND m_handle;
    std::atomic<int> m_handled{0};
};

/// A progress display of a frame window: InitProgress is a blocking send to
/// the window's thread, as the frame carries calls from workers over.
class LxSendingProgress : public ILxProgress
{
public:
    explicit LxSendingProgress(const LxCountingWindow& window) : m_window(window.Handle()) {}

    ILxProgressId InitProgress(long, const wchar_t*, int) override
    {
        ++m_sending;
        return static_cast<ILxProgressId>(LxSendMessage(m_window, LxRegisterWindowMessage(L"LxTestProgressInit"), 0, 0));
    }
    void SetProgressTotal(ILxProgressId, long) override {}
    void SetProgressCurrent(ILxProgressId, long) override {}
    void SetProgressStop(ILxProgressId) override {}

    /// InitProgress calls so far (counted before the send).
    int Sending() const { return m_sending.load(); }

private:
    LxHWND m_window;
    std::atomic<int> m_sending{0};
};

/// A progress display that fails: the first call (InitProgress) throws
/// std::runtime_error("progress lost").
class LxFailingProgress : public ILxProgress
{
public:
    ILxProgressId InitProgress(long, const wchar_t*, int) override { throw std::runtime_error("progress lost"); }
    void SetProgressTotal(ILxProgressId, long) override {}
    void SetProgressCurrent(ILxProgressId, long) override {}
    void SetProgressStop(ILxProgressId) override {}
};

/// The grey level of a pixel that must be grey (its channels equal).
inline int Grey(const LxMemDC& dc, int x, int y)
{
    const LxColor c = dc.GetPixel(x, y);
    EXPECT_EQ(c.r, c.g) << x << "," << y;
    EXPECT_EQ(c.g, c.b) << x << "," << y;
    return c.r;
}
