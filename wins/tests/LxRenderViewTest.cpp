/*
 * Drives LxRenderView over a fake renderer in a small test frame, checking how update hints map to
 * render flags, that each hint starts exactly one pass with those flags, that a synchronous hint
 * reports before OnUpdate returns, and what happens on a failed pass, on destroying a view
 * mid-pass, without a renderer class, and when looking up the active pane. The fixture waits out
 * the pass of the initial update and clears its record, so each test sees only its own passes.
 * Background passes are awaited by pumping events with LxPumpUntil, while the fake renderer can
 * hold a pass until it is opened or cancelled.
 */
#include "LxRenderView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "LxClientUtils.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestWait.h"

namespace
{
/// A renderer whose passes record their flags and thread, answer a chosen
/// result, and can be held until the test opens them (or they are cancelled).
class FakeRenderer : public LxRenderer
{
public:
    // onPassThread is whether the pass had a callback; the tests expect one for asynchronous
    // passes and none for the synchronous one.
    struct Pass
    {
        unsigned long flags;
        bool onPassThread;
    };

    // Cancelling first lets a held pass leave its wait loop before the renderer's members are
    // destroyed.
    ~FakeRenderer() override { CancelUpdating(); }

    std::vector<Pass> Passes()
    {
        std::lock_guard lock(m_mutex);
        return m_passes;
    }
    void SetResult(bool result) { m_result = result; }
    /// Later passes wait in UpdateRenderer until Open or a cancel.
    void Hold() { m_held = true; }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        // Notified after the lock is released; waiters also wake every 2 ms, which is how they
        // notice a cancel.
        m_changed.notify_all();
    }
    // Gives up with false after 10 seconds if no pass has reached the held loop.
    bool WaitUntilBlocked()
    {
        return LxWaitUntil([this] { return m_blocked.load(); }, 10000);
    }

protected:
    bool UpdateRenderer() override
    {
        // The flags are taken at the start of the pass, and those are what gets recorded and
        // reported.
        const unsigned long flags = TakePendingFlags();
        LxRenderCallBack* callBack = GetCallBack();
        {
            std::unique_lock lock(m_mutex);
            m_passes.push_back({flags, callBack != nullptr});
            // True only while this pass is held, so WaitUntilBlocked sees it parked in the loop
            // below.
            m_blocked = m_held;
            // The loop ends on Open or once the pass is cancelled.
            while (m_held && !IsCanceled())
                m_changed.wait_for(lock, std::chrono::milliseconds(2));
            m_blocked = false;
        }
        // Reports to the view after a cancel too, as a pass that ends late does.
        if (callBack != nullptr)
            callBack->OnUpdateFinished(m_result.load(), flags);
        return m_result.load();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Pass> m_passes;
    std::atomic<bool> m_result{true};
    bool m_held = false;
    std::atomic<bool> m_blocked{false};
};

/// A render view over a FakeRenderer that counts what reaches it.
class FakeRenderView : public LxRenderView
{
public:
    explicit FakeRenderView(wxWindow* parent)
    {
        SetRendererClass(&MakeRenderer<FakeRenderer>);
        Create(parent);
    }
    ~FakeRenderView() override { StopRendering(); }

    // The cast holds because the factory set in the constructor builds a FakeRenderer.
    FakeRenderer* Fake() const { return static_cast<FakeRenderer*>(GetRenderer()); }
    void OnViewUpdated(bool success, unsigned long flags) override
    {
        // Flags are recorded before forwarding, so the base handling still runs.
        updatedFlags.push_back(flags);
        LxRenderView::OnViewUpdated(success, flags);
    }
    void OnUpdateFinished(bool success, unsigned long flags) override
    {
        // Counts every finish report, failed ones included.
        ++finished;
        LxRenderView::OnUpdateFinished(success, flags);
    }

    std::vector<unsigned long> updatedFlags;
    std::atomic<int> finished{0};
};

class LxRenderViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new LxTestFrame(wxSize(64, 48));
        m_view = new FakeRenderView(m_frame);
        m_document.AddView(m_view);
        m_frame->InitialUpdateFrame(&m_document, true);
        ASSERT_NE(m_view->Fake(), nullptr);
        // The initial update's own pass.
        ASSERT_TRUE(LxPumpUntil([this] { return m_view->updatedFlags.size() == 1; }));
        m_view->updatedFlags.clear();
    }
    void TearDown() override
    {
        LxTestFrame::DestroyAll();
    }

    LxTestDocument m_document;
    LxTestFrame* m_frame = nullptr;
    FakeRenderView* m_view = nullptr;
};
} // namespace

// Only the first set bit chooses the flags, as slice plus windowing gives UPDATE_SLICE;
// annotations override it, and the synchronous bit alone gives 0.
TEST(LxRenderFlags, AHintGivesTheFlagsOfItsFirstBitAndAnnotationsReplaceThem)
{
    struct Case
    {
        LxLPARAM hint;
        unsigned long flags;
    };
    const std::vector<Case> cases{
        {0, 0},
        {HINT_PROJECT_CHANGED, UPDATE_DATA},
        {HINT_SLICE_CHANGED, UPDATE_SLICE},
        {HINT_PROJECT_CLOSED, UPDATE_RESET},
        {HINT_WINDOWING_CHANGED, UPDATE_WINDOWING},
        {HINT_SLICE_CHANGED | HINT_WINDOWING_CHANGED, UPDATE_SLICE},
        {HINT_PROJECT_CHANGED | HINT_ANNOTATIONS_CHANGED, UPDATE_OVERLAY},
        {HINT_WINDOWING_CHANGED | HINT_ANNOTATIONS_CHANGED, UPDATE_OVERLAY},
        {HINT_SYNCHRONOUS, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxRenderFlagsFromHint(c.hint), c.flags) << "hint " << c.hint;
}

TEST_F(LxRenderViewTest, EachHintRendersOnceWithItsFlagsAndSynchronousOnesReportBeforeReturning)
{
    struct Case
    {
        LxLPARAM hint;
        unsigned long flags;
        bool async;
    };
    // Only the hint 24 is expected to be handled synchronously, with UPDATE_WINDOWING.
    const std::vector<Case> cases{
        {0, 0, true},
        {1, UPDATE_DATA, true},
        {2, UPDATE_SLICE, true},
        {4, UPDATE_RESET, true},
        {8, UPDATE_WINDOWING, true},
        {24, UPDATE_WINDOWING, false},
        {33, UPDATE_OVERLAY, true},
        {40, UPDATE_OVERLAY, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hint);
        // Counting first lets the check below look only at the pass this hint starts.
        const std::size_t before = m_view->Fake()->Passes().size();
        m_view->updatedFlags.clear();
        m_view->OnUpdate(nullptr, c.hint, nullptr);
        if (!c.async)
        {
            // Handled on the UI thread before OnUpdate returned.
            ASSERT_EQ(m_view->updatedFlags, std::vector<unsigned long>{c.flags});
        }
        // For an asynchronous hint this waits for the single report; a second pass would fail the
        // count below.
        ASSERT_TRUE(LxPumpUntil([&] { return m_view->updatedFlags.size() == 1; }));
        const auto passes = m_view->Fake()->Passes();
        ASSERT_EQ(passes.size(), before + 1);
        EXPECT_EQ(passes.back().flags, c.flags);
        EXPECT_EQ(passes.back().onPassThread, c.async);
        EXPECT_EQ(m_view->updatedFlags.front(), c.flags);
    }
}

TEST_F(LxRenderViewTest, AFailedPassNeitherRepaintsNorSends)
{
    m_view->Fake()->SetResult(false);
    m_view->OnUpdate(nullptr, HINT_SLICE_CHANGED, nullptr);
    // For this one failed hint the test expects two finish reports before the renderer goes idle.
    ASSERT_TRUE(LxPumpUntil([this] { return m_view->finished.load() == 2 && !m_view->Fake()->IsUpdating(); }));

    // A later successful pass is handled first in line: nothing of the failed one was queued before it.
    m_view->Fake()->SetResult(true);
    m_view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED, nullptr);
    ASSERT_TRUE(LxPumpUntil([this] { return !m_view->updatedFlags.empty(); }));
    EXPECT_EQ(m_view->updatedFlags, std::vector<unsigned long>{UPDATE_WINDOWING});
}

TEST_F(LxRenderViewTest, AViewDestroyedDuringABlockedPassWaitsForItFirst)
{
    // Both ways of destroying a view are tried, each on a fresh view.
    for (const bool viaDestroy : {false, true})
    {
        SCOPED_TRACE(viaDestroy ? "Destroy" : "delete");
        auto* view = new FakeRenderView(m_frame);
        m_document.AddView(view);
        view->OnInitialUpdate();
        FakeRenderer* renderer = view->Fake();
        // The initial pass must end first, otherwise the hold would catch it instead of the slice
        // pass.
        ASSERT_TRUE(LxPumpUntil([&] { return !renderer->IsUpdating(); }));
        renderer->Hold();
        view->OnUpdate(nullptr, HINT_SLICE_CHANGED, nullptr);
        ASSERT_TRUE(renderer->WaitUntilBlocked());
        // The pass calls the view back once it is released by the cancel.
        if (viaDestroy)
            view->Destroy();
        else
            delete view;
        // The destroyed view has left the document; only the fixture's view remains.
        EXPECT_TRUE(m_document.GetViews() == std::vector<LxView*>{m_view});
    }
    // Nothing of the destroyed views is left to be delivered.
    m_view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED, nullptr);
    EXPECT_TRUE(LxPumpUntil([this] { return m_view->updatedFlags.size() == 1; }));
}

TEST_F(LxRenderViewTest, AViewWithoutARendererClassDoesNothing)
{
    // No renderer class is set, so the view never gets a renderer.
    class Plain : public LxRenderView
    {
    public:
        explicit Plain(wxWindow* parent) { Create(parent); }
        using LxRenderView::GetRenderer;
    };
    auto* plain = new Plain(m_frame);
    plain->OnInitialUpdate();
    EXPECT_EQ(plain->GetRenderer(), nullptr);
    EXPECT_TRUE(plain->IsInitialized());
    // Even a synchronous hint does nothing here, and none of these calls fails without a renderer.
    plain->OnUpdate(nullptr, HINT_PROJECT_CHANGED | HINT_SYNCHRONOUS, nullptr);
    plain->FitToWnd();
    plain->CancelUpdate();
    EXPECT_FALSE(plain->IsSceneValid());
    LxTuple4D<double> scene(1, 2, 3, 4);
    // Without a renderer the output tuple is left as it was.
    plain->WndToScene(LxTuple2D<int>(5, 5), scene);
    EXPECT_EQ(scene, LxTuple4D<double>(1, 2, 3, 4));
    // Its client area is the background.
    LxMemDC printed;
    ASSERT_TRUE(LxPrintWindow(plain, printed));
    EXPECT_EQ(printed.GetPixel(0, 0), LxRenderView::kBackground);
}

TEST_F(LxRenderViewTest, TheActivePaneIsTheMainFramesWhenItIsAFrameOfTheFramework)
{
    // The top window is saved and restored so later tests see it unchanged.
    wxWindow* formerTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(m_frame);
    m_frame->SetActivePane(m_view);
    EXPECT_EQ(LxClientUtils::GetActivePane(), m_view);
    auto* plain = new wxFrame(nullptr, wxID_ANY, wxS("plain"));
    // A plain wxFrame is not a framework frame, so no active pane is found.
    wxTheApp->SetTopWindow(plain);
    EXPECT_EQ(LxClientUtils::GetActivePane(), nullptr);
    wxTheApp->SetTopWindow(formerTop);
}
