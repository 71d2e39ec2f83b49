#include "LxMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/utils.h>
#include "LxTestPump.h"
#include "LxTestWait.h"

namespace
{
// A console application with an event loop, made once for the whole run:
// the lanes wake wx's main thread through it.
class ConsoleAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (wxAppConsole::GetInstance() != nullptr)
            return;
        static char name[] = "LxPlatformTests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxAppConsole);
        ASSERT_TRUE(wxEntryStart(argc, argv));
    }
};
[[maybe_unused]] ::testing::Environment* const g_consoleApp =
    ::testing::AddGlobalTestEnvironment(new ConsoleAppEnvironment);

// The bound only keeps a broken build from hanging; nothing is timed.
constexpr int kPatienceMs = 30000;

/// Turns LxPumpSentMessages alone (no event loop) until pred holds.
template <class Pred> bool PumpSentUntil(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!pred() && std::chrono::steady_clock::now() < end)
    {
        LxPumpSentMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

struct Call
{
    unsigned message;
    LxWPARAM wParam;
    LxLPARAM lParam;
    std::thread::id thread;
};

/// A window of the calling thread that records what reaches it and answers
/// wParam + lParam unless told otherwise.
class RecordingWindow : public LxMessageTarget
{
public:
    RecordingWindow() : m_handle(LxRegisterWindow(this)) {}
    ~RecordingWindow() { LxUnregisterWindow(m_handle); }

    LxHWND Handle() const { return m_handle; }
    std::vector<Call> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::size_t CallCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }

    std::function<LxLRESULT(unsigned, LxWPARAM, LxLPARAM)> onMessage;

    LxLRESULT OnLxMessage(unsigned message, LxWPARAM wParam, LxLPARAM lParam) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({message, wParam, lParam, std::this_thread::get_id()});
        }
        if (onMessage)
            return onMessage(message, wParam, lParam);
        return static_cast<LxLRESULT>(wParam + lParam);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    const LxHWND m_handle;
};

const unsigned kTestMessage = LxRegisterWindowMessage(L"WM_LX_TEST_MESSAGE");

/// A nested event loop, as a modal dialog runs one, that counts the times
/// anything wakes it.
class CountingLoop : public wxEventLoop
{
public:
    void WakeUp() override
    {
        ++wakeUps;
        wxEventLoop::WakeUp();
    }
    std::atomic<int> wakeUps{0};
};
} // namespace

TEST(LxMessages, SameNameGivesTheSameIdOnEveryThread)
{
    const unsigned first = LxRegisterWindowMessage(L"WM_LX_REGISTRY_A");
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(LxRegisterWindowMessage(L"WM_LX_REGISTRY_A"), first);
    EXPECT_NE(LxRegisterWindowMessage(L"WM_LX_REGISTRY_B"), first);

    std::vector<unsigned> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = LxRegisterWindowMessage((L"WM_LX_REGISTRY_" + std::to_wstring(i % 2)).c_str());
        });
    for (auto& t : threads)
        t.join();
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i], seen[i % 2]);
    }
    EXPECT_NE(seen[0], seen[1]);
}

TEST(LxMessages, CallsOnTheWindowsThreadRunTheHandlerDirectly)
{
    RecordingWindow window;
    int depth = 0;
    std::vector<int> order;
    window.onMessage = [&](unsigned, LxWPARAM wParam, LxLPARAM) -> LxLRESULT {
        order.push_back(static_cast<int>(wParam));
        if (wParam == 1 && depth++ == 0)
        {
            EXPECT_TRUE(LxSendNotifyMessage(window.Handle(), kTestMessage, 2, 0)); // nested, runs at once
        }
        order.push_back(-static_cast<int>(wParam));
        return 40 + static_cast<LxLRESULT>(wParam);
    };
    EXPECT_EQ(LxSendMessage(window.Handle(), kTestMessage, 1, 0), 41);
    EXPECT_EQ(order, (std::vector<int>{1, 2, -2, -1}));
    for (const Call& call : window.Calls())
        EXPECT_EQ(call.thread, std::this_thread::get_id());
}

TEST(LxMessages, AWorkersSendIsHandledOnTheWindowsThreadBeforeTheWorkerGoesOn)
{
    RecordingWindow window;
    std::atomic<bool> handled{false};
    window.onMessage = [&](unsigned, LxWPARAM, LxLPARAM lParam) -> LxLRESULT {
        handled = true;
        return static_cast<LxLRESULT>(lParam) * 2;
    };
    std::atomic<bool> handledWhenReturned{false};
    std::atomic<LxLRESULT> result{0};
    std::atomic<bool> finished{false};
    // The parameters are pointer-sized: a value above 32 bits survives the trip.
    const LxLPARAM big = (LxLPARAM{1} << 40) + 3;
    std::thread worker([&] {
        result = LxSendMessage(window.Handle(), kTestMessage, 0, big);
        handledWhenReturned = handled.load();
        finished = true;
    });
    ASSERT_TRUE(LxPumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(handledWhenReturned);
    EXPECT_EQ(result, static_cast<LxLRESULT>(big * 2));
    const std::vector<Call> calls = window.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(calls[0].lParam, big);
}

TEST(LxMessages, SendsAndNotificationsOfEachWorkerArriveInTheOrderMade)
{
    RecordingWindow window;
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&window, w] {
            for (int i = 0; i < kPerWorker; ++i)
            {
                // Every tenth one waits; the others are notifications.
                if (i % 10 == 0)
                    LxSendMessage(window.Handle(), kTestMessage, static_cast<LxWPARAM>(w), static_cast<LxLPARAM>(i));
                else
                    EXPECT_TRUE(LxSendNotifyMessage(window.Handle(), kTestMessage, static_cast<LxWPARAM>(w),
                                                    static_cast<LxLPARAM>(i)));
            }
        });
    EXPECT_TRUE(LxPumpUntil([&] { return window.CallCount() == kWorkers * kPerWorker; }));
    for (auto& t : workers)
        t.join();
    std::vector<int> next(kWorkers, 0);
    for (const Call& call : window.Calls())
    {
        ASSERT_LT(call.wParam, static_cast<LxWPARAM>(kWorkers));
        EXPECT_EQ(call.lParam, static_cast<LxLPARAM>(next[call.wParam]++)) << "worker " << call.wParam;
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
}

TEST(LxMessages, PumpingAloneReleasesAWaitingSender)
{
    // A wait of the UI thread that only pumps the sent lane, as worker
    // cancellation does, keeps a sending worker going.
    RecordingWindow window;
    std::atomic<int> step{0};
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
        {
            LxSendMessage(window.Handle(), kTestMessage, 0, static_cast<LxLPARAM>(i));
            step = i;
        }
    });
    EXPECT_TRUE(PumpSentUntil([&] { return step.load() == 3; }));
    worker.join();
    EXPECT_EQ(window.CallCount(), 3u);
}

TEST(LxMessages, MessagesToAWindowThatIsGoneComeBackAtOnce)
{
    LxHWND gone = 0;
    {
        RecordingWindow window;
        gone = window.Handle();
        EXPECT_TRUE(LxIsWindow(gone));
    }
    EXPECT_FALSE(LxIsWindow(gone));
    struct Case
    {
        const char* caller;
        bool onWorker;
    };
    for (const Case& c : {Case{"UI thread", false}, Case{"worker", true}})
    {
        SCOPED_TRACE(c.caller);
        LxLRESULT sent = -1;
        bool notified = true;
        bool posted = true;
        auto calls = [&] {
            sent = LxSendMessage(gone, kTestMessage, 1, 2);
            notified = LxSendNotifyMessage(gone, kTestMessage, 1, 2);
            posted = LxPostMessage(gone, kTestMessage, 1, 2);
        };
        if (c.onWorker)
            std::thread(calls).join(); // would hang if the send waited
        else
            calls();
        EXPECT_EQ(sent, 0);
        EXPECT_FALSE(notified);
        EXPECT_FALSE(posted);
    }
    EXPECT_EQ(LxSendMessage(0, kTestMessage, 1, 2), 0);
}

TEST(LxMessages, ASendPendingWhenItsWindowGoesReturnsZero)
{
    auto window = std::make_unique<RecordingWindow>();
    const LxHWND handle = window->Handle();
    EXPECT_FALSE(LxHasSentMessages()); // before the worker starts: it may send at once
    std::atomic<bool> finished{false};
    LxLRESULT result = -1;
    std::thread worker([&] {
        result = LxSendMessage(handle, kTestMessage, 5, 6);
        finished = true;
    });
    // Not pumping: the send stays queued until the window goes.
    ASSERT_TRUE(LxWaitUntil([] { return LxHasSentMessages(); }));
    EXPECT_FALSE(finished);
    window.reset();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(LxHasSentMessages()); // nothing left for the window that is gone
}

TEST(LxMessages, AWaitForSentMessagesEndsWhenOneArrivesForThisThread)
{
    // The UI thread waits on it while only the sent lane may run: it must
    // wake for a worker's send, and only for one to its own windows.
    RecordingWindow window;
    EXPECT_FALSE(LxWaitForSentMessages(std::chrono::milliseconds(5)));
    LxLRESULT result = -1;
    std::thread worker([&] { result = LxSendMessage(window.Handle(), kTestMessage, 3, 4); });
    EXPECT_TRUE(LxWaitForSentMessages(std::chrono::seconds(10)));
    EXPECT_TRUE(LxHasSentMessages());
    EXPECT_TRUE(LxWaitForSentMessages(std::chrono::milliseconds(0))); // it does not handle it
    LxPumpSentMessages();
    worker.join();
    EXPECT_EQ(result, 7);

    // A notification for a worker's window does not end this thread's wait.
    std::atomic<LxHWND> handle{0};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        RecordingWindow own;
        handle = own.Handle();
        while (!stop.load())
            std::this_thread::yield();
    });
    ASSERT_TRUE(LxWaitUntil([&] { return handle.load() != 0; }));
    ASSERT_TRUE(LxSendNotifyMessage(handle.load(), kTestMessage, 0, 0));
    EXPECT_FALSE(LxWaitForSentMessages(std::chrono::milliseconds(5)));
    stop = true;
    owner.join();
}

TEST(LxMessages, ThePumpHandlesOnlyTheCallingThreadsWindows)
{
    // A window of a worker thread: the UI thread's send waits until that
    // worker pumps, and the UI thread's own pump does not touch it.
    std::atomic<LxHWND> handle{0};
    std::atomic<bool> stop{false};
    std::thread::id handledOn;
    std::thread owner([&] {
        RecordingWindow window;
        window.onMessage = [&](unsigned, LxWPARAM, LxLPARAM) -> LxLRESULT {
            handledOn = std::this_thread::get_id();
            return 7;
        };
        handle = window.Handle();
        while (!stop.load())
        {
            LxPumpSentMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (handle.load() == 0)
        std::this_thread::yield();
    LxPumpSentMessages(); // nothing here for this thread
    EXPECT_EQ(LxSendMessage(handle.load(), kTestMessage, 0, 0), 7);
    const std::thread::id ownerId = owner.get_id();
    stop = true;
    owner.join();
    EXPECT_EQ(handledOn, ownerId);
}

TEST(LxMessages, AHandlerThatThrowsStillReleasesItsSender)
{
    RecordingWindow window;
    window.onMessage = [](unsigned, LxWPARAM, LxLPARAM) -> LxLRESULT { throw std::runtime_error("handler failed"); };
    std::atomic<bool> finished{false};
    LxLRESULT result = -1;
    std::thread worker([&] {
        result = LxSendMessage(window.Handle(), kTestMessage, 1, 1);
        finished = true;
    });
    bool thrown = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!thrown && std::chrono::steady_clock::now() < end)
    {
        try
        {
            LxPumpSentMessages();
        }
        catch (const std::runtime_error&)
        {
            thrown = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, 0);
}

TEST(LxMessages, PostsWaitForTheEventLoopAndAreDroppedForAWindowThatIsGone)
{
    RecordingWindow kept;
    RecordingWindow closing;
    EXPECT_TRUE(LxPostMessage(kept.Handle(), kTestMessage, 1, 0));
    std::thread([&] { EXPECT_TRUE(LxPostMessage(kept.Handle(), kTestMessage, 2, 0)); }).join();
    EXPECT_TRUE(LxPostMessage(closing.Handle(), kTestMessage, 3, 0));

    LxPumpSentMessages(); // the sent lane only: posts stay queued
    EXPECT_EQ(kept.CallCount(), 0u);
    LxUnregisterWindow(closing.Handle()); // the window closes before its post is handled

    bool allHandled = false; // queued behind the three posts
    ASSERT_TRUE(LxPostToUiThread([&allHandled] { allHandled = true; }));
    ASSERT_TRUE(LxPumpUntil([&] { return allHandled; }));
    EXPECT_EQ(closing.CallCount(), 0u);
    ASSERT_EQ(kept.CallCount(), 2u);
    const std::vector<Call> calls = kept.Calls();
    EXPECT_EQ(calls[0].wParam, 1u);
    EXPECT_EQ(calls[1].wParam, 2u);
    EXPECT_EQ(calls[1].thread, std::this_thread::get_id());
}

TEST(LxMessages, TheMainWindowIsForgottenWhenItGoes)
{
    auto window = std::make_unique<RecordingWindow>();
    LxSetMainWindow(window->Handle());
    EXPECT_EQ(LxGetMainWindow(), window->Handle());
    window.reset();
    EXPECT_EQ(LxGetMainWindow(), 0u);
}

TEST(LxMessages, CallsPostedToTheUiThreadRunInOrderOnIt)
{
    std::vector<int> ran;
    std::set<std::thread::id> threads;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(LxPostToUiThread([&ran, &threads, i] {
                ran.push_back(i);
                threads.insert(std::this_thread::get_id());
            }));
    }).join();
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(LxPumpUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

TEST(LxMessages, WorkersNeverWakeAnEventLoopThemselves)
{
    // A nested loop may end, and be destroyed, on the UI thread at any moment:
    // a worker that woke the active loop through wx could reach it as it goes.
    RecordingWindow window;
    {
        CountingLoop nested;
        wxEventLoopActivator active(&nested);
        std::thread([&] {
            EXPECT_TRUE(LxPostMessage(window.Handle(), kTestMessage, 1, 0));
            EXPECT_TRUE(LxSendNotifyMessage(window.Handle(), kTestMessage, 2, 0));
            EXPECT_TRUE(LxPostToUiThread([] {}));
        }).join();
        EXPECT_EQ(nested.wakeUps.load(), 0);
    }
    // The next loop on the UI thread handles all of it.
    EXPECT_TRUE(LxPumpUntil([&] { return window.CallCount() == 2; }));
}

TEST(LxMessages, PostsFromAWorkerArriveWhileNestedLoopsComeAndGo)
{
    RecordingWindow window;
    constexpr int kPosts = 2000;
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i)
        {
            EXPECT_TRUE(LxPostMessage(window.Handle(), kTestMessage, 0, static_cast<LxLPARAM>(i)));
            if (i % 50 == 0)
                std::this_thread::yield();
        }
    });
    // Each turn runs a short-lived loop of its own, as modal dialogs do.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (window.CallCount() < static_cast<std::size_t>(kPosts) && std::chrono::steady_clock::now() < end)
        LxPumpUntil([turns = 0]() mutable { return turns++ > 0; });
    worker.join();
    ASSERT_TRUE(LxPumpUntil([&] { return window.CallCount() == static_cast<std::size_t>(kPosts); }));
    const std::vector<Call> calls = window.Calls();
    for (int i = 0; i < kPosts; ++i)
        ASSERT_EQ(calls[static_cast<std::size_t>(i)].lParam, static_cast<LxLPARAM>(i));
}
