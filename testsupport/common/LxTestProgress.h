#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "ILxProgress.h"
#include "LxFormat.h"
#include "LxTestBlockedCall.h"

/// Records every progress call as a line ("init 100 Open Serie 0",
/// "total 7 100", "current 7 50", "stop 7"); InitProgress answers 7. For
/// tests of code that reports progress on the calling thread.
class LxRecordedProgress : public ILxProgress
{
public:
    static constexpr ILxProgressId kId = 7;

    ILxProgressId InitProgress(long total, const wchar_t* text, int extra) override
    {
        calls.push_back(LxFormat(L"init %ld %s %d", total, text, extra));
        return kId;
    }
    void SetProgressTotal(ILxProgressId id, long total) override
    {
        calls.push_back(LxFormat(L"total %d %ld", int(id), total));
    }
    void SetProgressCurrent(ILxProgressId id, long current) override
    {
        calls.push_back(LxFormat(L"current %d %ld", int(id), current));
    }
    void SetProgressStop(ILxProgressId id) override { calls.push_back(LxFormat(L"stop %d", int(id))); }

    std::vector<wxString> calls;
};

/// Holds the reporting thread in one progress call until the test opens the
/// gate, so that the test acts at a known point of a worker's run: at
/// InitProgress, or at SetProgressCurrent of one chosen value. Any thread.
class LxGatedProgress : public ILxProgress
{
public:
    /// Holds at SetProgressCurrent(current); a negative value holds at InitProgress.
    explicit LxGatedProgress(long current = -1) : m_current(current) {}

    ILxProgressId InitProgress(long, const wchar_t*, int) override
    {
        if (m_current < 0)
            Hold();
        return 1;
    }
    void SetProgressTotal(ILxProgressId, long) override {}
    void SetProgressCurrent(ILxProgressId, long current) override
    {
        if (current == m_current)
            Hold();
    }
    void SetProgressStop(ILxProgressId) override {}

    /// Waits until a thread is held; false after `seconds`.
    bool WaitHeld(int seconds = 60) { return m_gate.WaitHeld(seconds); }
    /// Lets every held thread go on, and every later one pass.
    void Open() { m_gate.Open(); }

private:
    void Hold() { m_gate.Hold(); }

    const long m_current;
    LxBlockedCall m_gate;
};

/// Passes every call on to another progress (a frame's), and tells when a
/// thread has entered InitProgress, before it passes that call on; so a
/// test acts while a worker waits in the frame's InitProgress. Any thread.
class LxTappedProgress : public ILxProgress
{
public:
    explicit LxTappedProgress(ILxProgress& target) : m_target(target) {}

    ILxProgressId InitProgress(long total, const wchar_t* text, int extra) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_entered = true;
        }
        m_changed.notify_all();
        return m_target.InitProgress(total, text, extra);
    }
    void SetProgressTotal(ILxProgressId id, long total) override { m_target.SetProgressTotal(id, total); }
    void SetProgressCurrent(ILxProgressId id, long current) override { m_target.SetProgressCurrent(id, current); }
    void SetProgressStop(ILxProgressId id) override { m_target.SetProgressStop(id); }

    /// Waits until a thread has entered InitProgress; false after `seconds`.
    bool WaitEntered(int seconds = 60)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_entered; });
    }

private:
    ILxProgress& m_target;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
};
