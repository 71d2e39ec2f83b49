/*
 * Tests the event sender's delivery rules. An event raised on a worker is sent to receivers on the
 * UI thread, and the worker waits until they return. Events raised with no main window or after
 * StopMessaging reach nobody. The UI thread's waits on a worker pump that worker's sends. The
 * receiver list stays consistent when receivers are added, removed or destroyed during a pass.
 * Every test builds its receivers for the fixture's UI thread and reads their calls back from the
 * shared log.
 */
#include "LxEventSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "LxEventTestSupport.h"
#include "LxThreadPool.h"
#include "LxWorkingThread.h"

namespace
{
/// Raises begin/end events until cancelled, or `count` of them when count > 0.
class EventRaisingWorker : public LxWorkingThread
{
public:
    explicit EventRaisingWorker(int count) : m_count(count) {}

    std::atomic<bool> aboutToRaise{false};
    std::atomic<int> raised{0};

protected:
    void Run() override
    {
        // Set before the first event, so the test starts its wait only once Run is under way and
        // the wait meets a worker that is sending, not one that has not started.
        aboutToRaise = true;
        // Stops on cancel or, with a positive count, once that many events have ended; each pass
        // adds one begin and one end to the log.
        while (!IsCanceled() && (m_count == 0 || raised.load() < m_count))
        {
            LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false);
            ++raised;
        }
    }

private:
    const int m_count;
};

// Flattens a log to receiver names, tagging EV_VIEW_CHANGED entries with (inner) so calls for the
// nested event stand apart from the outer pass; begin and end entries look the same.
std::vector<std::string> Names(const std::vector<LxSeen>& seen)
{
    std::vector<std::string> names;
    for (const LxSeen& s : seen)
        names.push_back(s.receiver + (s.type == LxEvent::EV_VIEW_CHANGED ? "(inner)" : ""));
    return names;
}
} // namespace

class LxEventSenderTest : public LxEventFixture
{
};

TEST_F(LxEventSenderTest, AWorkersEventReachesTheUiThreadBeforeTheWorkerGoesOn)
{
    LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
    bool innerNested = false;
    // Setting the return flag in begin lets the worker read it right after construction, which
    // shows that the begin ran on the UI thread before the constructor returned.
    receiver.onBegin = [&](LxEvent* event) {
        event->SetReturnFlag();
        if (event->GetType() == LxEvent::EV_SERIES_ADDED)
            innerNested = event->HasParent(LxEvent::EV_DIRECTORY_SCAN);
    };
    std::size_t afterBegin = 0, afterInner = 0, afterEnd = 0;
    bool flagSeen = false;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        {
            LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false);
            // Size is 1 here: the worker's constructor did not return until the UI thread had
            // logged the begin.
            afterBegin = m_log.Size();
            flagSeen = scan.IsReturnFlag();
            {
                LxEvent added(LxEvent::EV_SERIES_ADDED, nullptr, 0, false);
            }
            // The inner event's begin and end add two entries, giving 3; the outer end then makes
            // 4.
            afterInner = m_log.Size();
        }
        afterEnd = m_log.Size();
        finished = true;
    });
    // Nothing else handles the worker's sends: without this pumping the worker would block in its
    // first begin for good.
    ASSERT_TRUE(LxPumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(afterBegin, 1u);
    EXPECT_EQ(afterInner, 3u);
    EXPECT_EQ(afterEnd, 4u);
    EXPECT_TRUE(flagSeen);
    EXPECT_TRUE(innerNested);
    EXPECT_EQ(m_log.Taken(), (std::vector<LxSeen>{Saw("pane", true, LxEvent::EV_DIRECTORY_SCAN),
                                                  Saw("pane", true, LxEvent::EV_SERIES_ADDED),
                                                  Saw("pane", false, LxEvent::EV_SERIES_ADDED),
                                                  Saw("pane", false, LxEvent::EV_DIRECTORY_SCAN)}));
}

TEST_F(LxEventSenderTest, WithoutMainWindowAWorkersEventReachesNobodyAndDoesNotWait)
{
    LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
    // Without a main window the worker's send has nowhere to go; the join returns only because the
    // event does not wait for the UI thread.
    m_mainWindow.reset();
    std::thread([] { LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false); }).join(); // nobody pumps
    EXPECT_EQ(m_log.Size(), 0u);
}

TEST_F(LxEventSenderTest, UiThreadWaitsPumpWorkersBlockedInAnEvent)
{
    // Nothing but the waits themselves pumps here (no event loop runs): a
    // wait that did not pump would never end.
    enum class How
    {
        Cancel,
        Wait,
        CancelAll
    };
    struct Case
    {
        const char* name;
        How how;
        int count; // events the worker raises; 0: until cancelled
    };
    // Wait is given a count of 3 because a worker that raises until cancelled would never end by
    // itself.
    for (const Case& c : {Case{"Cancel(infinite)", How::Cancel, 0}, Case{"Wait(infinite)", How::Wait, 3},
                          Case{"CancelAll(true)", How::CancelAll, 0}})
    {
        SCOPED_TRACE(c.name);
        LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
        auto worker = std::make_unique<EventRaisingWorker>(c.count);
        ASSERT_TRUE(worker->Start());
        // Spins until Run has started, so the wait below begins while the worker is sending rather
        // than before it runs.
        while (!worker->aboutToRaise.load())
            std::this_thread::yield();
        switch (c.how)
        {
        case How::Cancel:
            worker->Cancel(LX_INFINITE);
            break;
        case How::Wait:
            EXPECT_TRUE(worker->Wait(LX_INFINITE));
            break;
        case How::CancelAll:
            EXPECT_TRUE(LxThreadPool::Instance()->CancelAll(true));
            break;
        }
        EXPECT_FALSE(worker->IsRunning());
        if (c.count > 0)
        {
            EXPECT_EQ(worker->raised.load(), c.count);
        }
        const std::vector<LxSeen> seen = m_log.Taken();
        // Each raised event adds one begin and then one end, so the log alternates and holds twice
        // the raised count; for example, 3 events give 6 entries, with begins at the even indices.
        EXPECT_EQ(seen.size(), 2u * static_cast<std::size_t>(worker->raised.load()));
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], Saw("pane", i % 2 == 0, LxEvent::EV_DIRECTORY_SCAN)) << i;
    }
}

TEST_F(LxEventSenderTest, ReceiversRemovedOrAddedDuringAPassLeaveTheOthersCalled)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> firstPass;
        std::vector<std::string> secondPass;
    };
    // Each case names what happens in a's begin during the first pass of EV_LOAD_PROJECT.
    // firstPass lists who was called in that pass and secondPass who is called on a repeat. In the
    // last case a raises EV_VIEW_CHANGED, whose begin and end reach a and b, while b removes c at
    // begin; the outer pass then goes on with b and skips c.
    const std::vector<Case> cases = {
        {"a removes itself", {"a", "b", "c"}, {"b", "c"}},
        {"a removes b", {"a", "c"}, {"a", "c"}},
        {"a destroys b", {"a", "c"}, {"a", "c"}},
        {"a adds d", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        {"b removes every receiver", {"a", "b"}, {}},
        {"a raises an event in which b removes c",
         {"a", "a(inner)", "b(inner)", "a(inner)", "b(inner)", "b"},
         {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        LxEventSender* sender = LxEventSender::Instance();
        auto a = std::make_unique<LxRecordingReceiver>(m_log, "a", m_uiThread);
        auto b = std::make_unique<LxRecordingReceiver>(m_log, "b", m_uiThread);
        auto cc = std::make_unique<LxRecordingReceiver>(m_log, "c", m_uiThread);
        std::unique_ptr<LxRecordingReceiver> d;
        // once limits a's action to the first EV_LOAD_PROJECT begin, so the second pass shows the
        // lasting effect without repeating the action.
        bool once = true;
        a->onBegin = [&](LxEvent* event) {
            if (!once || event->GetType() != LxEvent::EV_LOAD_PROJECT)
                return;
            once = false;
            if (name == "a removes itself")
                sender->RemoveReceiver(a.get());
            else if (name == "a removes b")
                sender->RemoveReceiver(b.get());
            else if (name == "a destroys b")
                b.reset();
            else if (name == "a adds d")
                d = std::make_unique<LxRecordingReceiver>(m_log, "d", m_uiThread);
            else if (name == "a raises an event in which b removes c")
            {
                LxEvent inner(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false);
            }
        };
        b->onBegin = [&](LxEvent* event) {
            if (name == "b removes every receiver")
                sender->RemoveAllReceivers();
            if (name == "a raises an event in which b removes c" && event->GetType() == LxEvent::EV_VIEW_CHANGED)
                sender->RemoveReceiver(cc.get());
        };

        LxEvent load(LxEvent::EV_LOAD_PROJECT, nullptr, 0, true); // quiet: only the explicit passes below
        // Calling Begin again on the same event repeats the whole pass, which shows the receiver
        // list as the first pass left it.
        load.Begin();
        EXPECT_EQ(Names(m_log.Taken()), c.firstPass);
        load.Begin();
        EXPECT_EQ(Names(m_log.Taken()), c.secondPass);
        // Empties the sender's list so the next case starts without receivers from this one.
        sender->RemoveAllReceivers();
    }
}

TEST_F(LxEventSenderTest, AReceiverAddedTwiceIsCalledTwiceAndLeavesCompletely)
{
    {
        LxRecordingReceiver twice(m_log, "twice", m_uiThread);
        // The receiver's constructor already added it once, so this second entry gets its own
        // begin and end call; leaving scope removes both entries.
        LxEventSender::Instance()->AddReceiver(&twice);
        LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false);
    }
    EXPECT_EQ(m_log.Taken(), (std::vector<LxSeen>{Saw("twice", true, LxEvent::EV_VIEW_CHANGED),
                                                  Saw("twice", true, LxEvent::EV_VIEW_CHANGED),
                                                  Saw("twice", false, LxEvent::EV_VIEW_CHANGED),
                                                  Saw("twice", false, LxEvent::EV_VIEW_CHANGED)}));
    LxEvent after(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false); // its destructor removed both entries
    EXPECT_EQ(m_log.Size(), 0u);
}

TEST_F(LxEventSenderTest, AfterStopMessagingNobodyIsCalledButEventsStillNest)
{
    LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
    // After StopMessaging each thread still keeps its chain of current events, but no receiver is
    // called and a worker's event does not wait for the UI thread.
    LxEventSender::Instance()->StopMessaging();
    {
        LxEvent outer(LxEvent::EV_OPEN_SERIES, nullptr, 0, false);
        LxEvent inner(LxEvent::EV_LOAD_PROJECT, nullptr, 0, false);
        EXPECT_EQ(inner.GetParent(), &outer);
        std::thread([] { LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false); }).join(); // nobody pumps
    }
    EXPECT_EQ(m_log.Size(), 0u);
}

TEST_F(LxEventSenderTest, NullEventsAreIgnored)
{
    LxRecordingReceiver receiver(m_log, "pane", m_uiThread);
    // Null is tried on both the UI thread and a worker; on the worker it must return without
    // waiting, because nothing pumps here.
    LxEventSender::Instance()->SendBegin(nullptr);
    LxEventSender::Instance()->SendEnd(nullptr);
    std::thread([] {
        LxEventSender::Instance()->SendBegin(nullptr);
        LxEventSender::Instance()->SendEnd(nullptr);
    }).join();
    EXPECT_EQ(m_log.Size(), 0u);
}
