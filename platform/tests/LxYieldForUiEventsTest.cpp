// The UI-only yield of a long operation (an open read beside the UI), under
// wx's GTK event loop, in a process without windows: no input ever arrives.
#include "LxMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <wx/evtloop.h>

namespace
{
void ExitTheRunningLoop()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop != nullptr && loop->IsRunning())
        loop->ScheduleExit();
}

/// Ends the running loop through a posted call of its own once `limit` has
/// passed, unless stopped before: a loop that nothing else wakes ends all the same.
class LoopDeadline
{
public:
    explicit LoopDeadline(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (m_stopped.wait_for(lock, limit, [this] { return m_stop; }))
                  return;
              passed = true;
              LxPostToUiThread(ExitTheRunningLoop);
          })
    {
    }
    ~LoopDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
        m_thread.join();
    }

    std::atomic<bool> passed{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace

// The output console's refresh posted while an open yields: it runs as soon as
// the event loop runs again, not at the next input event.
TEST(LxYieldForUiEvents, ACallPostedWhileItYieldsRunsOnceTheLoopRunsAgainWithoutInput)
{
    LxPumpSentMessages(); // the UI thread has used the message layer, as the program's has
    bool ran = false;
    {
        wxGUIEventLoop opening;
        const wxEventLoopActivator active(&opening);
        std::thread([&ran] {
            EXPECT_TRUE(LxPostToUiThread([&ran] {
                ran = true;
                ExitTheRunningLoop();
            }));
        }).join();
        ASSERT_TRUE(LxYieldForUiEvents());
        EXPECT_FALSE(ran) << "the yield ran a posted call";
    }
    wxGUIEventLoop running;
    const LoopDeadline deadline(std::chrono::seconds(30));
    running.Run();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(deadline.passed) << "the call waited until another post woke the loop";
}
