/*
 * Checks how the base library ties worker threads to the UI thread. An error reported on a worker
 * is posted rather than sent, so the UI thread's message-box hook shows it only later, on the UI
 * thread. A worker blocked in an event's begin moves on only while the wait hook installed by
 * LxBaseInitialize pumps its send. The hook may run on any thread, so captured boxes go through a
 * mutex-guarded vector. TearDown removes the hook and calls LxBaseInitialize again, undoing any
 * LxBaseTerminate a test did.
 */
#include "LxBaseLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "LxEventTestSupport.h"
#include "LxReporter.h"
#include "LxWorkingThread.h"

namespace
{
// One message box the hook was asked to show, with the thread that showed it, so a test can check
// that it was the UI thread.
struct Shown
{
    std::wstring text;
    std::thread::id thread;
};
std::mutex g_shownMutex;
std::vector<Shown> g_shown;

// Returns every captured box and empties the list in one locked step, so a box recorded at the
// same moment lands either in this result or in the next one.
std::vector<Shown> TakeShown()
{
    std::lock_guard lock(g_shownMutex);
    return std::exchange(g_shown, {});
}

/// Raises one event, then polls its cancel flag.
class OneEventWorker : public LxWorkingThread
{
public:
    std::atomic<bool> raised{false};

protected:
    // The inner block makes the event begin and end before raised is set, so raised stays false
    // for as long as the worker is stuck sending the begin to the UI thread.
    void Run() override
    {
        {
            LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false);
        }
        raised = true;
        while (!IsCanceled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};
} // namespace

class LxBaseLibraryTest : public LxEventFixture
{
protected:
    void TearDown() override
    {
        LxReporter::SetMessageBox(nullptr);
        LxBaseInitialize();
        LxEventFixture::TearDown();
    }
};

TEST_F(LxBaseLibraryTest, AnErrorReportedOnAWorkerIsShownLaterOnTheUiThread)
{
    // Reports that earlier tests left in the queue go first, unseen.
    bool drained = false;
    ASSERT_TRUE(LxPostToUiThread([&drained] { drained = true; }));
    ASSERT_TRUE(LxPumpUntil([&drained] { return drained; }));
    LxReporter::SetMessageBox([](const wxString& text) {
        std::lock_guard lock(g_shownMutex);
        g_shown.push_back({text.ToStdWstring(), std::this_thread::get_id()});
    });
    // Drops boxes recorded before the report under test, such as ones the drain above showed
    // through this hook.
    TakeShown();
    std::thread([] { LxReporter::Instance()->ReportError(L"Scan failed: 100% of nothing"); }).join();
    LxPumpSentMessages(); // a wait's pump shows no box: the report is posted, not sent
    EXPECT_TRUE(TakeShown().empty());

    std::vector<Shown> shown;
    ASSERT_TRUE(LxPumpUntil([&] {
        for (Shown& s : TakeShown())
            shown.push_back(std::move(s));
        return !shown.empty();
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Scan failed: 100% of nothing");
    // The reporting thread was joined long before, so this also shows that the box was not shown
    // on the thread that reported it.
    EXPECT_EQ(shown[0].thread, m_uiThread);
}

TEST_F(LxBaseLibraryTest, TheWaitHookIsWhatKeepsAWorkerInASendGoing)
{
    LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
    OneEventWorker worker;
    LxBaseTerminate(); // waits no longer pump
    ASSERT_TRUE(worker.Start());
    // With no pumping the UI thread never answers the begin, so Cancel gives up after its limit of
    // 300 with the worker still running, raised false and nothing logged.
    worker.Cancel(300); // gives up with the worker still blocked in its begin
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.raised.load());
    EXPECT_EQ(m_log.Size(), 0u);

    LxBaseInitialize();
    // With the hook back, the infinite cancel pumps the pending begin and end; the worker then
    // sees its cancel flag and returns.
    worker.Cancel(LX_INFINITE);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.raised.load());
    EXPECT_EQ(m_log.Taken(), (std::vector<LxSeen>{Saw("pane", true, LxEvent::EV_DIRECTORY_SCAN),
                                                  Saw("pane", false, LxEvent::EV_DIRECTORY_SCAN)}));
}
