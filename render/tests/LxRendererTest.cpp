#include "LxRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "LxImageDimension.h"
#include "LxImageOrientation.h"
#include "LxRenderTestSupport.h"
#include "LxTestLog.h"
#include "LxTestWait.h"

namespace
{
/// A renderer whose pass runs `work` between taking its flags and calling
/// back, and puts the flags back when it was cancelled.
class TestRenderer : public LxRenderer
{
public:
    ~TestRenderer() override { CancelUpdating(); }

    using LxRenderer::CopyFromMemDC;
    using LxRenderer::CreateBitmapHeader;
    using LxRenderer::CreateBkg;
    using LxRenderer::CreateMemDC;
    using LxRenderer::OnViewLocationUpdated;

    /// The pass's work; true when unset.
    std::function<bool(TestRenderer&)> work;
    /// Runs on the pass thread before the pass takes its flags.
    std::function<void()> beforeTake;

    std::vector<unsigned long> Taken() const
    {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }
    /// Passes that found nothing asked.
    int Idle() const { return m_idle.load(); }
    std::string ThreadName() const
    {
        std::lock_guard lock(m_mutex);
        return m_threadName;
    }

    // For `work`, on the pass thread.
    bool Canceled() const { return IsCanceled(); }
    ILxProgress* Progress() const { return GetProgress(); }
    /// Holds the update lock while `inside` runs; false when cancelled first.
    bool WithUpdateLock(const std::function<void()>& inside)
    {
        CancellableLock lock(UpdateLock(), *this);
        if (!lock.IsLocked())
            return false;
        inside();
        return true;
    }
    [[noreturn]] void ThrowWhileBusy()
    {
        BusyCount busy(*this);
        PassCount pass(*this);
        throw std::runtime_error("stage failed");
    }
    bool Convertible() const { return CanConvert(); }

protected:
    bool UpdateRenderer() override
    {
        if (beforeTake && GetCallBack() != nullptr)
            beforeTake();
        unsigned long flags = 0;
        if (!TakePendingUpdate(flags))
        {
            ++m_idle;
            if (LxRenderCallBack* callBack = GetCallBack())
                callBack->OnUpdateFinished(true, 0);
            return true;
        }
        {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            std::lock_guard lock(m_mutex);
            m_taken.push_back(flags);
            m_threadName = name;
        }
        bool result = work ? work(*this) : true;
        if (IsCanceled())
        {
            RestorePendingFlags(flags);
            result = false;
        }
        if (LxRenderCallBack* callBack = GetCallBack())
            callBack->OnUpdateFinished(result, flags);
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<unsigned long> m_taken;
    std::atomic<int> m_idle{0};
    std::string m_threadName;
};

std::uint32_t ReadLittleEndian(const unsigned char* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

/// A pass that sends to the UI thread through its progress display, then
/// answers whether it was cancelled meanwhile.
bool SendThenCheck(TestRenderer& renderer)
{
    renderer.Progress()->InitProgress(100, L"Reading plane XZ", -1);
    return !renderer.Canceled();
}

/// A renderer whose asynchronous pass sends to this thread (SendThenCheck).
/// The renderer goes first, while the window still takes its send.
struct SendingPass
{
    LxCountingWindow window;
    LxSendingProgress progress{window};
    TestRenderer renderer;

    SendingPass()
    {
        renderer.SetProgress(&progress);
        renderer.work = SendThenCheck;
    }
    /// Starts the pass and waits until it is in its send.
    bool Start(LxRenderCallBack* callBack, unsigned long flags)
    {
        return renderer.Update(true, callBack, flags) && LxWaitUntil([&] { return progress.Sending() == 1; });
    }
};
} // namespace

TEST(LxRenderer, BitmapHeaderHoldsTheFortyBytesOfATopDownPicture)
{
    LxBuffer<unsigned char> header;
    header.Resize(12);
    ASSERT_TRUE(TestRenderer::CreateBitmapHeader(300, 200, header));
    ASSERT_EQ(header.GetSize(), 40u);
    const unsigned char* b = header.GetData();
    EXPECT_EQ(ReadLittleEndian(b + 0, 4), 40u);                          // header size
    EXPECT_EQ(ReadLittleEndian(b + 4, 4), 300u);                         // width
    EXPECT_EQ(static_cast<std::int32_t>(ReadLittleEndian(b + 8, 4)), -200); // rows top-down
    EXPECT_EQ(ReadLittleEndian(b + 12, 2), 1u);                          // planes
    EXPECT_EQ(ReadLittleEndian(b + 14, 2), 24u);                         // bits per pixel
    for (int i = 16; i < 40; ++i)
        EXPECT_EQ(b[i], 0) << "byte " << i; // no compression, sizes, resolutions, colours

    // A larger buffer keeps its memory and is cut to 40 bytes.
    LxBuffer<unsigned char> large;
    unsigned char* memory = large.Resize(64);
    ASSERT_TRUE(TestRenderer::CreateBitmapHeader(1, 1, large));
    EXPECT_EQ(large.GetData(), memory);
    EXPECT_EQ(large.GetSize(), 40u);
}

TEST(LxRenderer, WindowSizeChangesMergeIntoThePendingFlags)
{
    TestRenderer renderer;
    renderer.SetWndSize(LxSize(100, 80));
    EXPECT_TRUE(renderer.Update(false, nullptr, UPDATE_WINDOWING));
    renderer.SetWndSize(LxSize(100, 80)); // the same size: nothing to do
    EXPECT_TRUE(renderer.Update(false, nullptr, 0));
    renderer.SetWndSize(LxSize(120, 80));
    renderer.SetWndSize(LxSize(130, 80));
    EXPECT_TRUE(renderer.Update(false, nullptr, UPDATE_OVERLAY));

    const std::vector<unsigned long> expected = {UPDATE_WND_SIZE | UPDATE_WINDOWING, 0,
                                                 UPDATE_WND_SIZE | UPDATE_OVERLAY};
    EXPECT_EQ(renderer.Taken(), expected);
    EXPECT_EQ(renderer.GetWndSize(), LxSize(130, 80));
}

TEST(LxRenderer, PassesRunWithAndWithoutCallbacks)
{
    struct Case
    {
        const char* name;
        bool async;
        bool withCallBack;
        bool result;
    };
    const Case cases[] = {
        {"synchronous, callback ignored", false, true, true},
        {"synchronous, failing", false, false, false},
        {"asynchronous with callback", true, true, true},
        {"asynchronous failing with callback", true, true, false},
        {"asynchronous without callback", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRenderer renderer;
        LxRecordingCallBack callBack;
        std::atomic<std::thread::id> passThread{};
        renderer.work = [&](TestRenderer&) {
            passThread = std::this_thread::get_id();
            return c.result;
        };
        const bool started = renderer.Update(c.async, c.withCallBack ? &callBack : nullptr, UPDATE_SLICE);
        if (!c.async)
        {
            EXPECT_EQ(started, c.result);
            EXPECT_EQ(passThread.load(), std::this_thread::get_id());
            EXPECT_EQ(callBack.Count(), 0u);
            continue;
        }
        EXPECT_TRUE(started);
        ASSERT_TRUE(LxWaitUntil([&] { return !renderer.IsUpdating(); }));
        EXPECT_NE(passThread.load(), std::this_thread::get_id());
        EXPECT_EQ(renderer.ThreadName(), "RenderThread");
        if (!c.withCallBack)
            continue;
        const auto calls = callBack.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].success, c.result);
        EXPECT_EQ(calls[0].flags, UPDATE_SLICE);
        EXPECT_EQ(calls[0].thread, passThread.load());
    }
}

// The pass counts from Update until after its callback: a view that checks
// IsUpdating in its callback still sees the pass.
TEST(LxRenderer, PassCountsUntilAfterItsCallback)
{
    struct SeesPass : LxRenderCallBack
    {
        TestRenderer* renderer = nullptr;
        std::atomic<int> updating{-1};
        void OnUpdateFinished(bool, unsigned long) override { updating = renderer->IsUpdating() ? 1 : 0; }
    } callBack;
    TestRenderer renderer;
    callBack.renderer = &renderer;
    ASSERT_TRUE(renderer.Update(true, &callBack, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return !renderer.IsUpdating(); }));
    EXPECT_EQ(callBack.updating.load(), 1);
}

TEST(LxRenderer, CancelWhileThePassIsBlockedInAProgressSendEndsIt)
{
    SendingPass pass;
    TestRenderer& renderer = pass.renderer;
    LxRecordingCallBack callBack;
    ASSERT_TRUE(pass.Start(&callBack, UPDATE_SLICE));

    renderer.CancelUpdating(); // handles the send while it waits

    EXPECT_FALSE(renderer.IsUpdating());
    EXPECT_EQ(pass.window.Handled(), 1);
    const auto calls = callBack.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].success);
    // The next pass is not cancelled.
    renderer.work = nullptr;
    EXPECT_TRUE(renderer.Update(false, nullptr, 0));
}

TEST(LxRenderer, SynchronousPassWaitsForTheUpdateLockHandlingSends)
{
    SendingPass pass;
    TestRenderer& renderer = pass.renderer;
    std::atomic<bool> asyncPassDone{false};
    renderer.work = [&](TestRenderer& r) {
        return r.WithUpdateLock([&] {
            if (r.Progress() != nullptr && !asyncPassDone)
            {
                SendThenCheck(r);
                asyncPassDone = true;
            }
        });
    };
    LxRecordingCallBack callBack;
    ASSERT_TRUE(pass.Start(&callBack, 0));

    // The asynchronous pass holds the update lock and waits for this thread.
    EXPECT_TRUE(renderer.Update(false, nullptr, UPDATE_WINDOWING));

    EXPECT_TRUE(asyncPassDone.load());
    EXPECT_EQ(pass.window.Handled(), 1);
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 1; }));
    EXPECT_TRUE(callBack.Calls()[0].success);
}

TEST(LxRenderer, CancelledPassPutsItsFlagsBack)
{
    SendingPass pass;
    TestRenderer& renderer = pass.renderer;
    ASSERT_TRUE(pass.Start(nullptr, UPDATE_SLICE | UPDATE_DATA));
    renderer.CancelUpdating();

    renderer.work = nullptr;
    ASSERT_TRUE(renderer.Update(false, nullptr, UPDATE_WINDOWING));
    const std::vector<unsigned long> taken = renderer.Taken();
    ASSERT_EQ(taken.size(), 2u);
    // The new window comes with the slice the cancelled pass never showed.
    EXPECT_EQ(taken[1], UPDATE_SLICE | UPDATE_DATA | UPDATE_WINDOWING);
}

// A synchronous pass takes the flags of an asynchronous one that has not taken
// them yet; that one then finds nothing asked, which differs from flags 0.
TEST(LxRenderer, PassWhoseFlagsASynchronousPassTookFindsNothingAsked)
{
    TestRenderer renderer;
    std::atomic<bool> atTake{false};
    std::atomic<bool> release{false};
    renderer.beforeTake = [&] {
        atTake = true;
        LxWaitUntil([&] { return release.load(); });
    };
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer.Update(true, &callBack, UPDATE_OVERLAY));
    ASSERT_TRUE(LxWaitUntil([&] { return atTake.load(); }));

    EXPECT_TRUE(renderer.Update(false, nullptr, UPDATE_OVERLAY));
    release = true;
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 1; }));
    EXPECT_EQ(renderer.Idle(), 1);

    EXPECT_TRUE(renderer.Update(false, nullptr, 0)); // asks for everything
    EXPECT_EQ(renderer.Taken(), (std::vector<unsigned long>{UPDATE_OVERLAY, 0}));
    EXPECT_EQ(renderer.Idle(), 1);
}

namespace
{
/// A renderer whose passes hold until released, ignoring any cancel as a long
/// decode would, with the log tracing while it lives.
struct GatedPasses
{
    GatedPasses()
    {
        renderer.work = [this](TestRenderer&) {
            ++started;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        };
    }
    ~GatedPasses() { release = true; }
    GatedPasses(const GatedPasses&) = delete;
    GatedPasses& operator=(const GatedPasses&) = delete;

    const LxScopedTraceLevel tracing{3};
    std::atomic<bool> release{false}; // before the renderer, whose pass reads them to its end
    std::atomic<int> started{0};
    TestRenderer renderer;
};
} // namespace

// A request while a pass runs returns at once; the running pass ends as it
// would, and of the requests made meanwhile only one pass runs, with all their
// flags, on the same pass thread.
TEST(LxRenderer, RequestsWhileAPassRunsWaitWithoutBlockingAndMergeIntoOnePass)
{
    LxCapturedLog log;
    GatedPasses gated;
    TestRenderer& renderer = gated.renderer;
    std::atomic<bool>& release = gated.release;
    std::atomic<int>& started = gated.started;
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer.Update(true, &callBack, UPDATE_SLICE));
    ASSERT_TRUE(LxWaitUntil([&] { return started == 1; }));

    EXPECT_TRUE(renderer.Update(true, &callBack, UPDATE_WINDOWING));
    EXPECT_TRUE(renderer.Update(true, &callBack, UPDATE_OVERLAY));
    EXPECT_EQ(started.load(), 1); // neither waited for the running pass
    EXPECT_TRUE(renderer.IsUpdating());
    release = true;
    ASSERT_TRUE(LxWaitUntil([&] { return !renderer.IsUpdating(); }));

    EXPECT_EQ(log.Count(LxLogger::LOG_TRACE, L"Wait for thread to stop."), 0);
    EXPECT_EQ(renderer.Taken(), (std::vector<unsigned long>{UPDATE_SLICE, UPDATE_WINDOWING | UPDATE_OVERLAY}));
    const auto calls = callBack.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].success);
    EXPECT_TRUE(calls[1].success);
    EXPECT_EQ(calls[1].flags, UPDATE_WINDOWING | UPDATE_OVERLAY);
    EXPECT_EQ(calls[0].thread, calls[1].thread);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
}

// CancelUpdating still stops the running pass and the one asked for after it,
// tracing while it waits; the next request runs uncancelled.
TEST(LxRenderer, CancelStopsTheRunningAndTheWaitingPassTracingItsWait)
{
    LxCapturedLog log;
    GatedPasses gated;
    TestRenderer& renderer = gated.renderer;
    std::atomic<bool>& release = gated.release;
    std::atomic<int>& started = gated.started;
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer.Update(true, &callBack, UPDATE_SLICE));
    ASSERT_TRUE(LxWaitUntil([&] { return started == 1; }));
    ASSERT_TRUE(renderer.Update(true, &callBack, UPDATE_WINDOWING));
    std::thread releaser([&] {
        LxWaitUntil([&] { return log.Count(LxLogger::LOG_TRACE, L"Wait for thread to stop.") >= 2; });
        release = true;
    });
    renderer.CancelUpdating();
    releaser.join();
    EXPECT_FALSE(renderer.IsUpdating());
    EXPECT_GE(log.Count(LxLogger::LOG_TRACE, L"Wait for thread to stop."), 2);
    auto calls = callBack.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].success);
    EXPECT_FALSE(calls[1].success);

    ASSERT_TRUE(renderer.Update(true, &callBack, UPDATE_OVERLAY));
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 3; }));
    calls = callBack.Calls();
    EXPECT_TRUE(calls[2].success);
    // The cancelled passes' work comes with the new request.
    EXPECT_EQ(calls[2].flags, UPDATE_SLICE | UPDATE_WINDOWING | UPDATE_OVERLAY);
}

TEST(LxRenderer, DestructionWaitsForThePassAndItsCallback)
{
    LxRecordingCallBack callBack;
    {
        SendingPass pass;
        ASSERT_TRUE(pass.Start(&callBack, UPDATE_SLICE));
    }
    // The callback came before the renderer was gone, and none comes after.
    EXPECT_EQ(callBack.Count(), 1u);
}

TEST(LxRenderer, CountersComeDownWhenAStageThrows)
{
    TestRenderer renderer;
    renderer.work = [](TestRenderer& r) -> bool { r.ThrowWhileBusy(); };
    EXPECT_THROW(renderer.Update(false, nullptr, 0), std::runtime_error);
    EXPECT_FALSE(renderer.IsUpdating());
    EXPECT_TRUE(renderer.Convertible());

    LxCapturedLog log;
    ASSERT_TRUE(renderer.Update(true, nullptr, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return !renderer.IsUpdating(); }));
    EXPECT_TRUE(renderer.Convertible());
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"render pass"), 1);
}

TEST(LxRenderer, WithoutAPictureTheWindowShowsTheBackground)
{
    TestRenderer renderer;
    renderer.SetWndSize(LxSize(40, 30));
    LxMemDC window;
    ASSERT_TRUE(window.Create(50, 40));
    renderer.Draw(&window);
    EXPECT_EQ(window.GetPixel(0, 0), LxRenderer::kBackground);
    EXPECT_EQ(window.GetPixel(39, 29), LxRenderer::kBackground);
    EXPECT_EQ(window.GetPixel(40, 30), LxColor(0, 0, 0)); // outside the window area

    // While a pass runs nothing is drawn.
    LxMemDC other;
    ASSERT_TRUE(other.Create(50, 40));
    std::atomic<bool> release{false};
    renderer.work = [&](TestRenderer&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    ASSERT_TRUE(renderer.Update(true, nullptr, 0));
    renderer.Draw(&other);
    release = true;
    EXPECT_EQ(other.GetPixel(0, 0), LxColor(0, 0, 0));
}

TEST(LxRenderer, CopyNeedsAWindowOfTwoPixels)
{
    TestRenderer renderer;
    renderer.SetWndSize(LxSize(20, 1));
    ASSERT_TRUE(renderer.CreateBkg());
    ASSERT_TRUE(renderer.CreateMemDC(20, 10));
    LxMemDC target;
    ASSERT_TRUE(target.Create(20, 10));
    EXPECT_FALSE(renderer.CopyFromMemDC(&target, 0, 0, 20, 1));

    renderer.SetWndSize(LxSize(20, 10));
    ASSERT_TRUE(renderer.CreateBkg());
    EXPECT_TRUE(renderer.CopyFromMemDC(&target, 0, 0, 20, 10));
    EXPECT_EQ(target.GetPixel(5, 5), LxRenderer::kBackground); // the new surface's fill
}

TEST(LxRenderer, CacheLocationIsTheViewLocationDoubledAboutItsCentre)
{
    TestRenderer renderer;
    LxImageDimension view;
    view.SetResolutionMM(LxTuple4D<double>(0.5, 0.5, 1, 1));
    view.SetOrientation(LxImageOrientation(LxTuple4D<double>(1, 0, 0, 0), LxTuple4D<double>(0, 1, 0, 0)));
    view.SetOriginMM(LxTuple4D<double>(10, 20, 0, 0));
    view.SetDimensionPX(LxTuple4D<int>(100, 80, 1, 1));
    renderer.SetViewLocation(view, true);

    const LxImageDimension cache = renderer.GetCacheLocation();
    EXPECT_EQ(cache.GetDimensionPX(), LxTuple4D<int>(200, 160, 1, 1));
    const LxTuple4D<double> a = cache.GetCenterMM();
    const LxTuple4D<double> b = view.GetCenterMM();
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);

    // Window pixels map through the view location and back.
    LxTuple4D<double> scene;
    renderer.WndToScene(LxTuple2D<int>(4, 6), scene);
    EXPECT_NEAR(scene.x, 12.0, 1e-9);
    EXPECT_NEAR(scene.y, 23.0, 1e-9);
    LxTuple2D<int> wnd;
    renderer.SceneToWnd(scene, wnd);
    EXPECT_EQ(wnd, LxTuple2D<int>(4, 6));

    renderer.ResetViewLocation();
    EXPECT_EQ(renderer.GetViewLocation().GetDimensionPX(), LxTuple4D<int>(0, 0, 0, 0));
}
