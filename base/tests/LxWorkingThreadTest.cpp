#include "LxWorkingThread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "LxFaultSignals.h"
#include "LxTestFaults.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestWorker.h"
#include "LxThreadPool.h"

namespace
{
using Clock = std::chrono::steady_clock;

std::atomic<int> g_hookCalls{0};

/// A worker whose Run overflows its thread's stack.
class OverflowingWorker : public LxWorkingThread
{
protected:
    void Run() override { std::printf("%d", LxOverflowStack()); }
};

/// Installs a counting wait hook for one test.
struct CountingHook
{
    CountingHook()
    {
        g_hookCalls = 0;
        LxSetWaitTurnHook([] { ++g_hookCalls; });
    }
    ~CountingHook() { LxSetWaitTurnHook(nullptr); }
};
} // namespace

TEST(LxWorkingThread, RunsUntilCanceled)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(probe->WaitInRun());
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_NE(probe->runThread, std::this_thread::get_id());

    worker.Cancel(LX_INFINITE);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(probe->sawCancel);
    EXPECT_EQ(probe->runs, 1);
    EXPECT_TRUE(worker.Wait(LX_INFINITE));
}

TEST(LxWorkingThread, SecondStartOnRunningWorkerFailsAndClearsCancel)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe, false, true);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(probe->WaitInRun());
    worker.Cancel(0);
    EXPECT_TRUE(worker.IsCanceled());

    EXPECT_FALSE(worker.Start());
    EXPECT_FALSE(worker.IsCanceled());
    EXPECT_TRUE(worker.IsRunning());

    probe->release = true;
    ASSERT_TRUE(worker.Wait(LX_INFINITE));
    EXPECT_EQ(probe->runs, 1);
}

// Start must count as running before the new thread gets going; otherwise a
// second Start in that gap makes a second thread.
TEST(LxWorkingThread, CountsAsRunningAsSoonAsStartReturns)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    constexpr int kRounds = 100;
    for (int i = 0; i < kRounds; ++i)
    {
        SCOPED_TRACE(i);
        probe->release = false;
        ASSERT_TRUE(worker.Start());
        EXPECT_TRUE(worker.IsRunning());
        EXPECT_FALSE(worker.Start());
        probe->release = true;
        ASSERT_TRUE(worker.Wait(LX_INFINITE));
        EXPECT_FALSE(worker.IsRunning());
    }
    EXPECT_EQ(probe->runs, kRounds);
}

TEST(LxWorkingThread, CancelWithTimeoutGivesUpOnAWorkerThatIgnoresIt)
{
    CountingHook hook;
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe, false, true);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(probe->WaitInRun());

    const auto start = Clock::now();
    worker.Cancel(250);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300)); // three turns of 100 ms
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_TRUE(worker.IsCanceled());
    EXPECT_EQ(g_hookCalls.load(), 3);

    probe->release = true;
    EXPECT_TRUE(worker.Wait(LX_INFINITE));
    EXPECT_FALSE(worker.IsRunning());
}

TEST(LxWorkingThread, CancelOnIdleWorkerOnlySetsTheFlag)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    worker.Cancel(0);
    EXPECT_TRUE(worker.IsCanceled());
    EXPECT_FALSE(worker.IsRunning());
    worker.Cancel(LX_INFINITE); // nothing to wait for
    EXPECT_EQ(probe->runs, 0);

    probe->release = true;
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.IsCanceled());
    ASSERT_TRUE(worker.Wait(LX_INFINITE));
    EXPECT_FALSE(probe->sawCancel);
}

TEST(LxWorkingThread, WaitReportsWhetherTheThreadEnded)
{
    CountingHook hook;
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    EXPECT_FALSE(worker.Wait(0));
    EXPECT_TRUE(worker.Wait(100)); // never started: nothing to wait for

    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(probe->WaitInRun());
    EXPECT_FALSE(worker.Wait(0));
    EXPECT_FALSE(worker.Wait(50));
    EXPECT_GE(g_hookCalls.load(), 1);

    probe->release = true;
    EXPECT_TRUE(worker.Wait(LX_INFINITE));
    EXPECT_TRUE(worker.Wait(10)); // ended stays ended
}

TEST(LxWorkingThread, AutoDeleteWorkerIsDeletedOnItsOwnThread)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    auto* worker = new LxTestWorker(probe, true);
    EXPECT_TRUE(worker->IsAutoDelete());
    EXPECT_TRUE(LxThreadPool::Instance()->IsRegistered(worker));
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(probe->WaitInRun());

    probe->release = true;
    ASSERT_TRUE(probe->WaitUntil([&] { return probe->destroyed; }));
    EXPECT_EQ(probe->destroyThread, probe->runThread);
    EXPECT_NE(probe->destroyThread, std::this_thread::get_id());
    EXPECT_FALSE(LxThreadPool::Instance()->IsRegistered(worker)); // address compared only
}

// A worker that ignores its cancel (blocked in a call that does not answer)
// is given up by its owner: nothing waits for it any more, and it is deleted
// on its own thread once the call returns; one that has ended goes at once.
TEST(LxWorkingThread, AWorkerGivenUpLeavesTheRegistryAndIsDeletedWhenDone)
{
    auto blocked = std::make_shared<LxWorkerProbe>();
    auto* worker = new LxTestWorker(blocked, false, true);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(blocked->WaitInRun());
    worker->Cancel(50);

    worker->DeleteWhenDone();
    EXPECT_FALSE(LxThreadPool::Instance()->IsRegistered(worker)); // address compared only
    EXPECT_TRUE(LxThreadPool::Instance()->CancelAll(false));
    {
        std::lock_guard lock(blocked->mutex);
        EXPECT_FALSE(blocked->destroyed);
    }
    blocked->release = true;
    ASSERT_TRUE(blocked->WaitUntil([&] { return blocked->destroyed; }));
    EXPECT_EQ(blocked->destroyThread, blocked->runThread);

    auto ended = std::make_shared<LxWorkerProbe>();
    auto* done = new LxTestWorker(ended);
    ended->release = true;
    ASSERT_TRUE(done->Start());
    ASSERT_TRUE(done->Wait(LX_INFINITE));
    done->DeleteWhenDone();
    std::lock_guard lock(ended->mutex);
    EXPECT_TRUE(ended->destroyed);
    EXPECT_EQ(ended->destroyThread, std::this_thread::get_id());
}

// Cancel and Wait on an auto-delete worker must not touch the object once
// it may have deleted itself (run under valgrind or a sanitizer to see it).
namespace
{
std::shared_ptr<LxWorkerProbe> g_releasedByHook;
} // namespace

TEST(LxWorkingThread, CancelAndWaitOutliveAnAutoDeleteWorker)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        auto probe = std::make_shared<LxWorkerProbe>();
        auto* worker = new LxTestWorker(probe, true);
        ASSERT_TRUE(worker->Start());
        ASSERT_TRUE(probe->WaitInRun());
        if (i % 2 == 0)
        {
            worker->Cancel(LX_INFINITE);
        }
        else
        {
            // Released from inside the wait, so the worker ends while Wait runs.
            g_releasedByHook = probe;
            LxSetWaitTurnHook([] { g_releasedByHook->release = true; });
            EXPECT_TRUE(worker->Wait(LX_INFINITE));
            LxSetWaitTurnHook(nullptr);
            g_releasedByHook.reset();
        }
        std::lock_guard lock(probe->mutex);
        EXPECT_TRUE(probe->destroyed); // the waits end only after the thread has finished
    }
}

TEST(LxWorkingThread, NamesItsThread)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    worker.SetThreadName("Not started"); // no thread yet: nothing happens

    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(probe->WaitInRun());
    worker.SetThreadName("Caching Thread of the slide");
    probe->release = true;
    ASSERT_TRUE(worker.Wait(LX_INFINITE));
    EXPECT_EQ(probe->nameAtEnd, "Caching Thread "); // 15 characters kept

    char old[32] = {0};
    pthread_getname_np(pthread_self(), old, sizeof(old));
    LxWorkingThread::SetThreadName(pthread_self(), "Velmora test");
    char now[32] = {0};
    pthread_getname_np(pthread_self(), now, sizeof(now));
    LxWorkingThread::SetThreadName(pthread_self(), old);
    EXPECT_STREQ(now, "Velmora test");
}

TEST(LxWorkingThreadDeathTest, AStackOverflowInRunIsLoggedBeforeTheProcessEnds)
{
    // The child is a fork of this process, so it writes where the parent reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    const LxTestFolder scratch;
    const auto log = scratch / "fault.qorlog";
    EXPECT_EXIT(
        {
            if (!LxInstallFaultHandlers(log.c_str()))
                std::_Exit(3);
            OverflowingWorker worker;
            worker.Start();
            worker.Wait(LX_INFINITE);
            std::_Exit(4);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(LxReadFile(log).ends_with(" ERROR:Structured exception\nDetails:\nError. Memory access violation\n"))
        << LxReadFile(log);
}
