/*
 * Exercises the process-wide worker registry through its singleton. Workers register themselves on
 * construction, and CancelAll reports whether every worker has stopped, dropping those that have.
 * Because every test shares the one instance, each test brings its workers to an end before it
 * returns, so later tests start from an empty registry.
 */
#include "LxThreadPool.h"

#include <gtest/gtest.h>

#include "LxTestWorker.h"

namespace
{
/// Counts the calls of its own Cancel, which CancelAll must reach.
class CountingWorker : public LxTestWorker
{
public:
    using LxTestWorker::LxTestWorker;
    // Counts before forwarding, so the test can check that CancelAll reached this override exactly
    // once.
    void Cancel(std::uint32_t timeout) override
    {
        ++cancelCalls;
        LxTestWorker::Cancel(timeout);
    }
    std::atomic<int> cancelCalls{0};
};
} // namespace

TEST(LxThreadPool, CancelAllDropsIdleWorkersAndCancelsRunningOnes)
{
    LxThreadPool* pool = LxThreadPool::Instance();
    auto idleProbe = std::make_shared<LxWorkerProbe>();
    auto busyProbe = std::make_shared<LxWorkerProbe>();
    LxTestWorker idle(idleProbe);
    CountingWorker busy(busyProbe, false, true); // keeps running after the cancel
    ASSERT_TRUE(busy.Start());
    ASSERT_TRUE(busyProbe->WaitInRun());

    // Returns false because the busy worker is still running after its cancel. In the same pass
    // the idle worker, which was never started, is dropped from the registry, but it is not
    // cancelled.
    EXPECT_FALSE(pool->CancelAll(false));
    EXPECT_FALSE(pool->IsRegistered(&idle));
    EXPECT_TRUE(pool->IsRegistered(&busy));
    EXPECT_TRUE(busy.IsCanceled());
    EXPECT_EQ(busy.cancelCalls.load(), 1);
    EXPECT_FALSE(idle.IsCanceled());

    busyProbe->release = true;
    ASSERT_TRUE(busy.Wait(LX_INFINITE));
    // Now that the busy worker has ended, nothing is left running, so the call returns true and
    // removes it.
    EXPECT_TRUE(pool->CancelAll(false));
    EXPECT_FALSE(pool->IsRegistered(&busy));
}

TEST(LxThreadPool, CancelAllWithWaitReturnsWhenEveryWorkerEnded)
{
    LxThreadPool* pool = LxThreadPool::Instance();
    auto probeA = std::make_shared<LxWorkerProbe>();
    auto probeB = std::make_shared<LxWorkerProbe>();
    LxTestWorker a(probeA);
    auto* b = new LxTestWorker(probeB, true);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b->Start());
    ASSERT_TRUE(probeA->WaitInRun());
    ASSERT_TRUE(probeB->WaitInRun());

    // With a wait, every worker must see its cancel and end before the call returns true. The
    // auto-delete worker then deletes itself, and the test waits for that separately.
    EXPECT_TRUE(pool->CancelAll(true));
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(probeA->sawCancel);
    EXPECT_TRUE(probeB->sawCancel);
    EXPECT_FALSE(pool->IsRegistered(&a));
    ASSERT_TRUE(probeB->WaitUntil([&] { return probeB->destroyed; }));
    EXPECT_FALSE(pool->IsRegistered(b)); // address compared only
}

// A worker that has just been started must not be dropped as "stopped"
// before its thread gets going.
TEST(LxThreadPool, CancelAllSeesAWorkerStartedAMomentAgo)
{
    LxThreadPool* pool = LxThreadPool::Instance();
    // Repeated because the gap between Start returning and the thread running is short and is only
    // hit by chance.
    for (int i = 0; i < 100; ++i)
    {
        SCOPED_TRACE(i);
        auto probe = std::make_shared<LxWorkerProbe>();
        LxTestWorker worker(probe, false, true);
        ASSERT_TRUE(worker.Start());
        EXPECT_FALSE(pool->CancelAll(false));
        EXPECT_TRUE(pool->IsRegistered(&worker));
        EXPECT_TRUE(worker.IsCanceled());
        probe->release = true;
        ASSERT_TRUE(worker.Wait(LX_INFINITE));
        EXPECT_EQ(probe->runs, 1);
    }
}

TEST(LxThreadPool, RemoveThreadRemovesEveryOccurrence)
{
    LxThreadPool* pool = LxThreadPool::Instance();
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    // The worker is already registered by its constructor, so this adds a second entry;
    // RemoveThread must clear both of them.
    pool->AddThread(&worker);
    pool->RemoveThread(&worker);
    EXPECT_FALSE(pool->IsRegistered(&worker));
}

TEST(LxThreadPool, DestroyForgetsTheWorkers)
{
    auto probe = std::make_shared<LxWorkerProbe>();
    LxTestWorker worker(probe);
    ASSERT_TRUE(LxThreadPool::Instance()->IsRegistered(&worker));
    LxThreadPool::Destroy();
    EXPECT_FALSE(LxThreadPool::Instance()->IsRegistered(&worker));
    // The fresh instance made after Destroy has no workers, so CancelAll finds nothing running and
    // returns true.
    EXPECT_TRUE(LxThreadPool::Instance()->CancelAll(false));
}
