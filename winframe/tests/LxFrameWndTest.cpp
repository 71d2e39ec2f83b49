/*
 * Tests how the frame's progress interface brings calls onto the UI thread. RecordingFrame
 * overrides the four progress handlers and records each call, including whether it ran on the main
 * thread, while worker threads call the public InitProgress and SetProgress entry points. The
 * fixture creates a new event sender on the UI thread before each test. After each test it
 * destroys every frame and runs idle turns until none is still scheduled for deletion. The tests
 * check that a worker's init waits for the UI thread and returns the handler's id, that
 * notifications are queued without waiting and keep each sender's order, that calls to a destroyed
 * frame return 0 at once, that cancelling a blocked worker does not deadlock, and that a
 * main-window frame carries a worker's events to receivers.
 */
#include "LxFrameWnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "LxEvent.h"
#include "LxEventSender.h"
#include "LxTestEvents.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestWait.h"
#include "LxWorkingThread.h"

namespace
{
/// One progress handler call as the frame saw it.
struct ProgressCall
{
    // Field order matters, because every expectation below builds calls by brace initialisation in
    // this order.
    std::string what; // "init", "total", "current", "stop"
    long id = 0;
    long value = 0;
    std::wstring text;
    // The extra argument of an init; a worker's init reaches the handler with -1 here whatever it
    // passed, while a call on the UI thread keeps it.
    int extra = 0;
    // Filled by Record, so every expected call below states true: the handlers must run on the UI
    // thread even when a worker made the call.
    bool onUiThread = false;

    // The defaulted comparison covers every field, text and onUiThread included, which lets
    // EXPECT_EQ compare whole vectors of calls.
    bool operator==(const ProgressCall&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ProgressCall& c)
{
    return out << c.what << " id " << c.id << " value " << c.value << " extra " << c.extra
               << (c.onUiThread ? "" : " (off the UI thread)");
}

/// A frame as the program's frames are: it overrides the progress handlers,
/// recording them; each init gets a new id from 100 up.
class RecordingFrame : public LxFrameWnd
{
public:
    // Creates the window at once with no parent; the fixture's TearDown destroys it.
    RecordingFrame() { Create(nullptr, wxID_ANY, "LxFrameWnd"); }

    // Returns a copy made under the lock, so a test can inspect it while the pump may still be
    // appending.
    std::vector<ProgressCall> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::size_t CallCount()
    {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }

    // m_nextId is changed outside the lock; the tests expect init to run only on the UI thread, so
    // ids 100, 101 and so on are handed out in the order the calls are handled.
    ILxProgressId OnInitProgress(long total, const wchar_t* text, int extra) override
    {
        const ILxProgressId id = m_nextId++;
        // A null text is recorded as an empty string.
        Record({"init", static_cast<long>(id), total, text != nullptr ? text : L"", extra});
        return id;
    }
    void OnSetProgressTotal(ILxProgressId id, long total) override { Record({"total", static_cast<long>(id), total, L"", 0}); }
    void OnSetProgressCurrent(ILxProgressId id, long current) override
    {
        Record({"current", static_cast<long>(id), current, L"", 0});
    }
    void OnStopProgress(ILxProgressId id) override { Record({"stop", static_cast<long>(id), 0, L"", 0}); }

private:
    void Record(ProgressCall call)
    {
        // Whether the call runs on the main thread is taken at the moment the handler runs, not
        // from the thread that called.
        call.onUiThread = wxThread::IsMain();
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    std::mutex m_mutex;
    std::vector<ProgressCall> m_calls;
    // First id handed out: the first test expects 100 from the UI-thread init and 101 from the
    // worker's.
    ILxProgressId m_nextId = 100;
};

/// Reports progress until cancelled: an init (which waits for the UI thread), then notifications.
class ProgressWorker : public LxWorkingThread
{
public:
    explicit ProgressWorker(ILxProgress* progress) : m_progress(progress) {}
    std::atomic<bool> aboutToInit{false};

protected:
    // Repeats init, current and stop until cancelled, so a cancel can arrive at any point,
    // including inside an init that waits for the UI thread.
    void Run() override
    {
        // Set before the first InitProgress, so once the test sees it, the worker is at or inside
        // its first init.
        aboutToInit = true;
        while (!IsCanceled())
        {
            const ILxProgressId id = m_progress->InitProgress(10, L"Scanning", 0);
            m_progress->SetProgressCurrent(id, 1);
            m_progress->SetProgressStop(id);
        }
    }

private:
    ILxProgress* m_progress;
};

class LxFrameWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops any sender left from an earlier test and makes a new one here, so the UI thread
        // creates it.
        LxEventSender::Destroy();
        LxEventSender::Instance(); // on the UI thread
    }
    void TearDown() override
    {
        // Frames a test already destroyed are skipped, so that Destroy is not called on them a
        // second time.
        for (wxFrame* frame : m_frames)
            if (!frame->IsBeingDeleted())
                frame->Destroy();
        // Frames are deleted on an idle turn; their addresses are only compared.
        LxPumpUntil([this] {
            // Idle processing is what deletes the frames that Destroy scheduled; pumping ends once
            // none of this test's frames is still scheduled.
            wxTheApp->ProcessIdle();
            for (wxFrame* frame : m_frames)
                if (wxTheApp->IsScheduledForDestruction(frame))
                    return false;
            return true;
        });
        // The sender goes last, after the frames are gone.
        LxEventSender::Destroy();
    }

    // Kept as a raw pointer: wx deletes the frame after Destroy, and the fixture only compares
    // addresses.
    RecordingFrame* NewFrame()
    {
        auto* frame = new RecordingFrame;
        m_frames.push_back(frame);
        return frame;
    }

    std::vector<wxFrame*> m_frames;
};
} // namespace

TEST_F(LxFrameWndTest, InitOnTheUiThreadKeepsExtraAndFromAWorkerBringsMinusOne)
{
    RecordingFrame* frame = NewFrame();
    ILxProgress* progress = frame;
    // On the UI thread the call goes straight to the handler, which returns the first id, 100, and
    // keeps extra 7.
    EXPECT_EQ(progress->InitProgress(100, L"Sorting 3 files", 7), 100u);

    std::atomic<ILxProgressId> fromWorker{0};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        // The negative total reaches the handler unchanged (-5 in the record), but extra arrives
        // as -1.
        fromWorker = progress->InitProgress(-5, L"Reading plane XZ", 7);
        finished = true;
    });
    // The worker's init waits for the UI thread, so the test pumps until it returns; it joins only
    // afterwards.
    ASSERT_TRUE(LxPumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker.load(), 101u); // the id the handler returned
    EXPECT_EQ(frame->Calls(), (std::vector<ProgressCall>{{"init", 100, 100, L"Sorting 3 files", 7, true},
                                                         {"init", 101, -5, L"Reading plane XZ", -1, true}}));
}

TEST_F(LxFrameWndTest, AWorkersNotificationsDoNotWaitAndArriveInOrder)
{
    RecordingFrame* frame = NewFrame();
    // Id 7 was never returned by an init; notifications are forwarded with whatever id they carry.
    std::thread worker([frame] {
        frame->SetProgressTotal(7, 300);
        frame->SetProgressCurrent(7, 12);
        frame->SetProgressStop(7);
    });
    // The join returns with no pumping, which shows that total, current and stop were queued
    // without waiting.
    worker.join(); // returned while nobody has pumped
    // The queued calls run only when the UI thread pumps, so none has been handled yet.
    EXPECT_EQ(frame->CallCount(), 0u);
    ASSERT_TRUE(LxPumpUntil([&] { return frame->CallCount() == 3; }));
    EXPECT_EQ(frame->Calls(), (std::vector<ProgressCall>{{"total", 7, 300, L"", 0, true},
                                                         {"current", 7, 12, L"", 0, true},
                                                         {"stop", 7, 0, L"", 0, true}}));
}

TEST_F(LxFrameWndTest, ProgressFromSeveralWorkersArrivesInTheOrderEachSentIt)
{
    RecordingFrame* frame = NewFrame();
    constexpr int kWorkers = 4;
    constexpr long kSteps = 100;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([frame] {
            // Each worker waits in its init until the pump below handles it, then queues its
            // remaining notifications.
            const ILxProgressId id = frame->InitProgress(kSteps, L"Scanning directory", -1);
            frame->SetProgressTotal(id, kSteps);
            for (long i = 1; i <= kSteps; ++i)
                frame->SetProgressCurrent(id, i);
            frame->SetProgressStop(id);
        });
    // Each worker makes an init, a total, kSteps current calls and a stop: 4 × (100 + 3) = 412
    // calls.
    const std::size_t expected = kWorkers * (kSteps + 3);
    EXPECT_TRUE(LxPumpUntil([&] { return frame->CallCount() == expected; }));
    for (auto& t : workers)
        t.join();

    // Per display: init, total, current 1..n, stop, in that order.
    std::map<long, std::vector<ProgressCall>> byId;
    // Calls are grouped by the id each init returned; the workers may interleave, and only the
    // order within each worker is checked.
    for (const ProgressCall& call : frame->Calls())
    {
        EXPECT_TRUE(call.onUiThread);
        byId[call.id].push_back(call);
    }
    ASSERT_EQ(byId.size(), static_cast<std::size_t>(kWorkers));
    for (const auto& [id, calls] : byId)
    {
        SCOPED_TRACE(id);
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(kSteps + 3));
        EXPECT_EQ(calls.front().what, "init");
        EXPECT_EQ(calls[1], (ProgressCall{"total", id, kSteps, L"", 0, true}));
        // Index i + 1: with init at 0 and total at 1, current 1 sits at 2 and current 100 at 101,
        // which leaves 102 for stop (103 calls).
        for (long i = 1; i <= kSteps; ++i)
            EXPECT_EQ(calls[static_cast<std::size_t>(i + 1)], (ProgressCall{"current", id, i, L"", 0, true}));
        EXPECT_EQ(calls.back(), (ProgressCall{"stop", id, 0, L"", 0, true}));
    }
}

TEST_F(LxFrameWndTest, CallsFromAWorkerToADestroyedFrameReturnAtOnce)
{
    RecordingFrame* frame = NewFrame();
    // One init is pending when the frame goes; the next calls come after.
    ILxProgressId pending = 99;
    ILxProgressId after = 99;
    std::thread worker([&] {
        // This init is queued for the UI thread and waits; the frame is destroyed while it waits,
        // and it then returns 0.
        pending = frame->InitProgress(10, L"Sorting", 0);
        // Made after the frame is gone; this call and the notifications after it return without
        // waiting for any pump.
        after = frame->InitProgress(10, L"Sorting", 0);
        frame->SetProgressCurrent(1, 5);
        frame->SetProgressStop(1);
    });
    // LxWaitUntil does not pump, so the init stays unhandled until the frame is destroyed.
    EXPECT_TRUE(LxWaitUntil([] { return LxHasSentMessages(); })); // the init is queued, nobody pumps
    // The handle is taken before Destroy, so the test can check afterwards that the native window
    // no longer exists.
    const LxHWND handle = frame->GetSafeHwnd();
    // Nothing pumps here, so the waiting worker must be released by the destruction itself.
    frame->Destroy(); // no pumping meanwhile
    worker.join();
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(after, 0u);
    EXPECT_FALSE(LxIsWindow(handle));
    bool drained = false; // anything still queued for the frame would run before this
    // The posted lambda is queued behind anything still waiting for the frame; once it has run,
    // every leftover has had its turn, and the count below shows that none reached a handler.
    ASSERT_TRUE(LxPostToUiThread([&drained] { drained = true; }));
    ASSERT_TRUE(LxPumpUntil([&drained] { return drained; }));
    EXPECT_EQ(frame->CallCount(), 0u);
}

TEST_F(LxFrameWndTest, CancellingAWorkerBlockedInInitDoesNotDeadlock)
{
    RecordingFrame* frame = NewFrame();
    ProgressWorker worker(frame);
    ASSERT_TRUE(worker.Start());
    // Spins until the worker is about to block in its first init.
    while (!worker.aboutToInit.load())
        std::this_thread::yield();
    // Cancel handles the worker's pending init while it waits, so the worker can leave its loop;
    // the checks below make sure each call ran on the UI thread.
    worker.Cancel(LX_INFINITE); // pumps the sent lane on each turn; no event loop runs
    EXPECT_FALSE(worker.IsRunning());
    // Notifications queued before the cancel are handled by this pump; ending on a stop shows that
    // the last cycle arrived whole.
    ASSERT_TRUE(LxPumpUntil([&] {
        const std::vector<ProgressCall> calls = frame->Calls();
        return !calls.empty() && calls.back().what == "stop";
    }));
    for (const ProgressCall& call : frame->Calls())
        EXPECT_TRUE(call.onUiThread);
}

TEST_F(LxFrameWndTest, APlainFrameIsMadeByItsClassAndDoesNothing)
{
    // Made through wx class information, so the class must be creatable by its default
    // constructor, with the window created separately.
    wxObject* object = wxCLASSINFO(LxFrameWnd)->CreateObject();
    auto* frame = wxDynamicCast(object, LxFrameWnd);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->Create(nullptr, wxID_ANY, "plain"));
    m_frames.push_back(frame);
    EXPECT_TRUE(frame->IsKindOf(wxCLASSINFO(LxFrameWnd)));

    ILxProgress* progress = frame;
    // The base handlers do nothing, and init returns 0.
    EXPECT_EQ(progress->InitProgress(100, L"caption", 7), 0u);
    progress->SetProgressTotal(0, 5);
    progress->SetProgressCurrent(0, 1);
    progress->SetProgressStop(0);
    ILxProgressId fromWorker = 99;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        // From a worker the call still waits for the UI thread, which the pump below provides, and
        // it returns the base handler's 0.
        fromWorker = progress->InitProgress(100, L"caption", 7);
        progress->SetProgressCurrent(0, 1);
        finished = true;
    });
    ASSERT_TRUE(LxPumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker, 0u);
    EXPECT_EQ(frame->GetActivePane(), nullptr);
    EXPECT_EQ(frame->LxShowPopupMenu(nullptr, frame, 1, 2, 3, 4), 0);
}

TEST_F(LxFrameWndTest, AsMainWindowItCarriesAWorkersEventsToTheReceivers)
{
    LxSeenLog log;
    LxRecordingReceiver receiver(log, "pane");
    auto* frame = new LxTestFrame(wxSize(64, 64));
    m_frames.push_back(frame);
    // Sets both wx's top window and the handle that LxGetMainWindow returns, as the next two
    // checks show.
    frame->SetAsMainWindow();
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(LxGetMainWindow(), frame->GetSafeHwnd());
    std::size_t seenAfterBegin = 0;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        {
            // Per the expected log, construction reaches the receiver as a begin (true) and
            // destruction as an end (false), both on the UI thread.
            LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false);
            // Read between construction and destruction: the begin has already been handled, so
            // the constructor waited for the UI thread.
            seenAfterBegin = log.Size(); // the UI thread is done with it while this waits
        }
        finished = true;
    });
    ASSERT_TRUE(LxPumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(seenAfterBegin, 1u);
    EXPECT_EQ(log.Taken(), (std::vector<LxSeen>{{"pane", true, LxEvent::EV_DIRECTORY_SCAN, true},
                                                {"pane", false, LxEvent::EV_DIRECTORY_SCAN, true}}));

    // Once the frame is destroyed, LxGetMainWindow returns 0, so the next worker event has no
    // window to go to.
    frame->Destroy(); // no main window any more: a worker's event reaches nobody and does not wait
    EXPECT_EQ(LxGetMainWindow(), 0u);
    // Joined with no pumping, so a worker event that waited here would hang the test.
    std::thread([] { LxEvent scan(LxEvent::EV_DIRECTORY_SCAN, nullptr, 0, false); }).join();
    EXPECT_EQ(log.Size(), 0u);
}
