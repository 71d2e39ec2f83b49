#include "LxThumbView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <wx/settings.h>

#include "LxStructTestSupport.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxTestWait.h"
#include "LxTestWindowInput.h"
#include "LxWindowCapture.h"

namespace
{
constexpr LxColor kWhite{255, 255, 255};
constexpr LxColor kBlack{0, 0, 0};
/// Client size of the view's frame, and the side of the fixture's frames.
const wxSize kClient(200, 300);
constexpr int kItemSide = 16;
/// Rows between a slot's top edge and its thumbnail.
constexpr int kSpacing = 2;

/// A mouse event of `type` at (x, y) as wx delivers it to the view.
void Mouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    event.m_leftDown = leftDown;
    window->GetEventHandler()->ProcessEvent(event);
}

void Click(wxWindow* window, int x, int y, int releaseX, int releaseY)
{
    Mouse(window, wxEVT_LEFT_DOWN, x, y, true);
    Mouse(window, wxEVT_LEFT_UP, releaseX, releaseY, false);
}

void Scroll(wxWindow* window, wxEventType type, int position = 0)
{
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

/// A thumbnail renderer that tells whether its pass was asked to stop.
class ObservedThumbRenderer : public LxThumbRenderer
{
public:
    using LxThumbRenderer::IsCanceled;
};

/// A strip whose pass, after its first thumbnail, waits until it is cancelled
/// or its frame's destruction has begun (`frameGoing`).
class WaitingThumbView : public LxThumbView
{
public:
    explicit WaitingThumbView(const std::atomic<bool>& frameGoing) : m_frameGoing(frameGoing)
    {
        SetRendererClass(&LxRenderView::MakeRenderer<ObservedThumbRenderer>);
    }
    ~WaitingThumbView() override { StopRendering(); }

    void OnUpdateFinished(bool success, unsigned long flags) override
    {
        LxThumbView::OnUpdateFinished(success, flags);
        const auto* renderer = static_cast<const ObservedThumbRenderer*>(GetRenderer());
        if (drawn.fetch_add(1) == 0)
            LxWaitUntil([this, renderer] { return m_frameGoing.load() || renderer->IsCanceled(); });
    }

    std::atomic<int> drawn{0};

private:
    const std::atomic<bool>& m_frameGoing;
};

/// A frame that says when its destruction begins, and whether its view was
/// rendering then.
class ClosingFrame : public LxTestFrame
{
public:
    ClosingFrame(std::atomic<bool>& going, const wxSize& size) : LxTestFrame(size), m_going(going) {}
    ~ClosingFrame() override
    {
        renderingThen = view->GetRenderer()->IsUpdating();
        m_going = true;
    }

    LxThumbView* view = nullptr;
    static inline bool renderingThen = false;

private:
    std::atomic<bool>& m_going;
};

class LxThumbViewTest : public LxProjectTestBase
{
protected:
    void TearDown() override
    {
        LxTestFrame::DestroyAll();
        m_document.SetProject(nullptr);
        LxProjectTestBase::TearDown();
    }

    /// `items` frames of 16 × 16 pixels, each a dark left half and a bright right one.
    ProjectPtr Items(int items)
    {
        LxTestSeries series;
        series.slices = items;
        series.format.columns = kItemSide;
        series.format.rows = kItemSide;
        series.pixels = [](int, int x, int, int) { return x < kItemSide / 2 ? 0L : 1000L; };
        return Open(LxWriteTestSeries(m_folder / ("items" + std::to_string(items)), series));
    }

    /// One file of `frames` frames, each as those of Items.
    ProjectPtr Frames(int frames)
    {
        LxTestSeries series;
        series.slices = 1;
        series.format.columns = kItemSide;
        series.format.rows = kItemSide;
        series.format.frames = frames;
        series.pixels = [](int, int x, int, int) { return x < kItemSide / 2 ? 0L : 1000L; };
        return Open(LxWriteTestSeries(m_folder / ("frames" + std::to_string(frames)), series));
    }

    /// A thumbnail view made from its class (created through LxView, as a
    /// document template does), filling a frame of `size` client pixels,
    /// initialised, with the project's strip drawn.
    LxThumbView* MakeView(const ProjectPtr& project, const wxSize& size = kClient)
    {
        LxView* made = LxTestFrame::MakeView(wxCLASSINFO(LxThumbView), m_document, project, size);
        auto* view = dynamic_cast<LxThumbView*>(made);
        EXPECT_NE(view, nullptr);
        view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
        Settle(view);
        EXPECT_TRUE(view->IsSceneValid());
        EXPECT_EQ(view->GetRenderer()->GetSliceCount(), project->GetImageItemCount());
        return view;
    }

    /// Pumps until the pass has ended and the view has handled its last notice.
    static void Settle(LxThumbView* view)
    {
        ASSERT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));
        // The pass sends its notices before it counts itself done.
        LxPumpSentMessages();
        wxTheApp->ProcessPendingEvents();
    }

    static LxMemDC Printed(LxThumbView* view)
    {
        LxMemDC dc;
        EXPECT_TRUE(LxPrintWindow(view, dc));
        return dc;
    }

    /// The largest scroll offset: the strip's end at the window's bottom.
    static int Bottom(LxThumbView* view)
    {
        return std::max(0, view->GetRenderer()->GetStripHeight() - view->GetClientSize().y);
    }

    static int ScrollBarWidth(LxThumbView* view) { return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, view); }

    /// The thumbnails' side: the strip keeps the first client width plus one,
    /// less a scroll bar's width on either side.
    static int ThumbSide(LxThumbView* view) { return kClient.x + 1 - 2 * ScrollBarWidth(view); }

    /// Where the top-left corner of item's thumbnail (its outline) lies in the window.
    static LxPoint ThumbCorner(LxThumbView* view, int item)
    {
        return LxPoint(ScrollBarWidth(view) - view->GetDrawOffset(),
                       view->GetRenderer()->GetSlicePos(item) + kSpacing - view->GetScrollOffset());
    }

    /// The thumbnail of `item` shows where the offsets put it: its outline's
    /// left corners white with the background left of them, the middle of its left
    /// half dark and of its right half bright (the points inside the window).
    static void ExpectThumbnailShown(LxThumbView* view, const LxMemDC& shown, int item)
    {
        SCOPED_TRACE("item " + std::to_string(item));
        const LxPoint corner = ThumbCorner(view, item);
        const int side = ThumbSide(view);
        const int client = view->GetClientSize().y;
        auto inside = [client](int y) { return y >= 0 && y < client; };
        for (const int y : {corner.y, corner.y + side - 1})
            if (inside(y))
            {
                EXPECT_EQ(shown.GetPixel(corner.x, y), kWhite) << y;
                EXPECT_EQ(shown.GetPixel(corner.x - 1, y), LxRenderView::kBackground) << y;
            }
        const int middle = corner.y + side / 2;
        ASSERT_TRUE(inside(middle));
        EXPECT_EQ(shown.GetPixel(corner.x + side / 4, middle), kBlack);
        EXPECT_EQ(shown.GetPixel(corner.x + 3 * side / 4, middle), kWhite);
    }

    LxTestDocument m_document;
};
} // namespace

// A strip shorter than the window has no scroll bar and starts at the
// window's left edge; a longer one gets the bar (0 to 10000, the page the
// part shown) and moves left by half its width, so that the thumbnails stay
// centred in the narrower window.
TEST_F(LxThumbViewTest, ScrollBarOnlyForAStripLongerThanTheWindow)
{
    const ProjectPtr shortStrip = Items(1);
    ASSERT_TRUE(shortStrip);
    LxThumbView* view = MakeView(shortStrip);
    const int bar = ScrollBarWidth(view);
    ASSERT_GT(bar, 1);
    EXPECT_LT(view->GetRenderer()->GetStripHeight(), view->GetClientSize().y);
    EXPECT_EQ(view->GetClientSize().x, kClient.x);
    EXPECT_EQ(view->GetDrawOffset(), 0);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    LxMemDC shown = Printed(view);
    ExpectThumbnailShown(view, shown, 0);
    EXPECT_EQ(ThumbCorner(view, 0), LxPoint(bar, kSpacing));
    // Below the strip the background shows.
    EXPECT_EQ(shown.GetPixel(kClient.x / 2, kClient.y - 2), LxRenderView::kBackground);
    // Nothing scrolls a strip that fits: it stays at the top.
    LxWheel(view, -120);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    Mouse(view, wxEVT_LEFT_DOWN, 100, 250, true);
    Mouse(view, wxEVT_MOTION, 100, 150, true);
    Mouse(view, wxEVT_LEFT_UP, 100, 150, false);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    ExpectThumbnailShown(view, Printed(view), 0);

    LxTestFrame::DestroyAll();
    const ProjectPtr longStrip = Items(6);
    ASSERT_TRUE(longStrip);
    view = MakeView(longStrip);
    const int strip = view->GetRenderer()->GetStripHeight();
    EXPECT_GT(strip, view->GetClientSize().y);
    // The bar takes its room from the client area.
    EXPECT_LT(view->GetClientSize().x, kClient.x);
    EXPECT_EQ(view->GetDrawOffset(), (bar + 1) / 2);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetScrollRange(wxVERTICAL), LxThumbView::kScrollRange + 1);
    EXPECT_EQ(view->GetScrollThumb(wxVERTICAL),
              int(double(view->GetClientSize().y) / strip * LxThumbView::kScrollRange));
    shown = Printed(view);
    EXPECT_EQ(ThumbCorner(view, 0), LxPoint(bar - (bar + 1) / 2, kSpacing));
    ExpectThumbnailShown(view, shown, 0);
    ExpectThumbnailShown(view, shown, 1);
}

// A press and release less than 3 pixels apart navigates to the item under
// it, not asynchronously; on the first slot's top edge and below the last
// thumbnail nothing happens.
TEST_F(LxThumbViewTest, ClickNavigatesToTheItemUnderIt)
{
    const ProjectPtr project = Items(3);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project, wxSize(kClient.x, 700));
    const LxThumbRenderer* renderer = view->GetRenderer();
    const int strip = renderer->GetStripHeight();
    ASSERT_LT(strip + 10, view->GetClientSize().y);
    const int second = renderer->GetSlicePos(1);
    ASSERT_GT(second, 0);

    Click(view, 100, second + 40, 102, second + 42);
    Click(view, 100, second + 40, 103, second + 40); // moved 3 pixels: no click
    Click(view, 100, second + 40, 100, second + 37);
    Click(view, 100, strip + 5, 100, strip + 5);     // below every thumbnail
    Click(view, 100, 0, 100, 0);                     // the first slot's top edge
    Click(view, 100, 30, 99, 31);
    Click(view, 100, strip - 1, 100, strip - 1);     // the last row of the strip
    EXPECT_EQ(m_document.Calls(), (std::vector<LxTestDocumentCall>{LxTestDocumentCall::NavigateToImageItem(1, false),
                                                                   LxTestDocumentCall::NavigateToImageItem(0, false),
                                                                   LxTestDocumentCall::NavigateToImageItem(2, false)}));
    EXPECT_FALSE(view->HasCapture());
}

// The wheel moves by (client width + 1) / 3 and stops at both ends; the
// picture moves with it, and a click then counts in strip rows.
TEST_F(LxThumbViewTest, WheelStepsAThirdOfTheWidthAndStopsAtTheEnds)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    const int step = (view->GetClientSize().x + 1) / 3;
    const int strip = view->GetRenderer()->GetStripHeight();
    const int bottom = Bottom(view);
    ASSERT_GT(bottom, 2 * step);

    LxWheel(view, -120);
    EXPECT_EQ(view->GetScrollOffset(), step);
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL), int(double(LxThumbView::kScrollRange) * step / strip));
    ExpectThumbnailShown(view, Printed(view), 1);
    LxWheel(view, 120);
    LxWheel(view, 120);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 0);
    for (int i = 0; i < 40; ++i)
        LxWheel(view, -120);
    EXPECT_EQ(view->GetScrollOffset(), bottom);
    // The strip's end lies at the window's bottom: the last thumbnail whole,
    // its caption's slot ending with the window.
    ExpectThumbnailShown(view, Printed(view), 5);
    const LxThumbRenderer* renderer = view->GetRenderer();
    const int slot = renderer->GetSlicePos(1) - renderer->GetSlicePos(0);
    const int client = view->GetClientSize().y;
    EXPECT_EQ(ThumbCorner(view, 5).y - kSpacing + slot, client);

    Click(view, 100, client - 5, 100, client - 5);
    EXPECT_EQ(m_document.Calls(), std::vector<LxTestDocumentCall>{LxTestDocumentCall::NavigateToImageItem(5, false)});
}

// SB_BOTTOM shows the last thumbnail at the window's bottom; every other
// scroll-bar code keeps the offset inside the strip as well.
TEST_F(LxThumbViewTest, ScrollBarKeepsTheOffsetInsideTheStrip)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    const int strip = view->GetRenderer()->GetStripHeight();
    const int bottom = Bottom(view);
    ASSERT_GT(bottom, 0);

    Scroll(view, wxEVT_SCROLLWIN_BOTTOM);
    EXPECT_EQ(view->GetScrollOffset(), bottom);
    ExpectThumbnailShown(view, Printed(view), 5);

    struct Case
    {
        const char* name;
        wxEventType type;
        int position;
        int offset; // expected
    };
    const int middle = strip / 2;
    const std::vector<Case> cases{
        {"top", wxEVT_SCROLLWIN_TOP, 0, 0},
        {"line up at the top", wxEVT_SCROLLWIN_LINEUP, 0, 0},
        {"track to the middle", wxEVT_SCROLLWIN_THUMBTRACK, LxThumbView::kScrollRange / 2, middle},
        {"release past the end", wxEVT_SCROLLWIN_THUMBRELEASE, LxThumbView::kScrollRange, bottom},
        {"page down at the end", wxEVT_SCROLLWIN_PAGEDOWN, 0, bottom},
        {"track before the start", wxEVT_SCROLLWIN_THUMBTRACK, -500, 0},
        {"page up at the top", wxEVT_SCROLLWIN_PAGEUP, 0, 0},
    };
    ASSERT_LT(middle, bottom);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scroll(view, c.type, c.position);
        EXPECT_EQ(view->GetScrollOffset(), c.offset);
        EXPECT_GE(view->GetScrollPos(wxVERTICAL), 0);
    }

    // Small and big steps: a twentieth of 0.8 pages and 0.8 pages, in scroll positions.
    const int big = int(view->GetScrollThumb(wxVERTICAL) * 0.8);
    Scroll(view, wxEVT_SCROLLWIN_PAGEDOWN);
    EXPECT_EQ(view->GetScrollOffset(), int(double(strip) * big / LxThumbView::kScrollRange));
    ExpectThumbnailShown(view, Printed(view), 1);
    Scroll(view, wxEVT_SCROLLWIN_TOP);
    Scroll(view, wxEVT_SCROLLWIN_LINEDOWN);
    EXPECT_EQ(view->GetScrollOffset(), int(double(strip) * (big / 20) / LxThumbView::kScrollRange));
}

// Only a changed or closed project concerns the strip: hints 8 and 32 (and
// 2) change nothing, 1 and 4 scroll to the top; with no thumbnails left the
// wheel does nothing.
TEST_F(LxThumbViewTest, HintsOfProjectChangesScrollToTheTopOthersChangeNothing)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    LxWheel(view, -120);
    const int offset = view->GetScrollOffset();
    ASSERT_GT(offset, 0);
    const int position = view->GetScrollPos(wxVERTICAL);
    for (const LxLPARAM hint : {HINT_WINDOWING_CHANGED, HINT_ANNOTATIONS_CHANGED, HINT_SLICE_CHANGED})
    {
        SCOPED_TRACE(hint);
        view->OnUpdate(nullptr, hint, nullptr);
        EXPECT_FALSE(view->GetRenderer()->IsUpdating());
        EXPECT_EQ(view->GetScrollOffset(), offset);
        EXPECT_EQ(view->GetScrollPos(wxVERTICAL), position);
    }
    ExpectThumbnailShown(view, Printed(view), 1);

    view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 0);
    Settle(view);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    ExpectThumbnailShown(view, Printed(view), 0);

    LxWheel(view, -120);
    ASSERT_GT(view->GetScrollOffset(), 0);
    view->SetProject(nullptr);
    view->OnUpdate(nullptr, HINT_PROJECT_CLOSED, nullptr);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    Settle(view);
    EXPECT_FALSE(view->IsSceneValid());
    EXPECT_EQ(view->GetDrawOffset(), 0);
    EXPECT_EQ(view->GetClientSize().x, kClient.x);
    LxWheel(view, -120);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    const LxMemDC shown = Printed(view);
    EXPECT_EQ(shown.GetPixel(kClient.x / 2, kClient.y / 2), LxRenderView::kBackground);
    EXPECT_EQ(shown.GetPixel(ScrollBarWidth(view), kSpacing), LxRenderView::kBackground);
}

// Dragging moves the strip with the pointer, also straight up or down, and
// never past its ends; a release where the drag last scrolled is a click.
TEST_F(LxThumbViewTest, DragScrollsWithinTheStrip)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    const int bottom = Bottom(view);

    Mouse(view, wxEVT_LEFT_DOWN, 100, 250, true);
    EXPECT_TRUE(view->HasCapture());
    Mouse(view, wxEVT_MOTION, 100, 200, true); // straight up: the strip follows
    EXPECT_EQ(view->GetScrollOffset(), 50);
    ExpectThumbnailShown(view, Printed(view), 0);
    Mouse(view, wxEVT_MOTION, 90, 190, true);
    EXPECT_EQ(view->GetScrollOffset(), 60);
    Mouse(view, wxEVT_MOTION, 80, 190, true); // sideways alone: nothing moves
    EXPECT_EQ(view->GetScrollOffset(), 60);
    Mouse(view, wxEVT_MOTION, 90, 250, true); // back down past the top
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 0);
    Mouse(view, wxEVT_MOTION, 90, -5000, true);
    EXPECT_EQ(view->GetScrollOffset(), bottom);
    ExpectThumbnailShown(view, Printed(view), 5);
    Mouse(view, wxEVT_LEFT_UP, 90, -4000, false);
    // That was a drag, not a click.
    EXPECT_TRUE(m_document.Calls().empty());
    EXPECT_FALSE(view->HasCapture());

    // Without the button held the pointer moves nothing.
    Mouse(view, wxEVT_MOTION, 90, 5000, false);
    EXPECT_EQ(view->GetScrollOffset(), bottom);

    Mouse(view, wxEVT_LEFT_DOWN, 100, 100, true);
    Mouse(view, wxEVT_MOTION, 110, 110, true);
    Mouse(view, wxEVT_LEFT_UP, 111, 111, false);
    EXPECT_EQ(view->GetScrollOffset(), bottom - 10);
    EXPECT_EQ(m_document.Calls(), std::vector<LxTestDocumentCall>{LxTestDocumentCall::NavigateToImageItem(
                                      view->GetRenderer()->GetSlice(LxPoint(0, bottom - 10 + 111)), false)});
}

// A frame closed while its strip fills stops the pass before its own
// destruction; a pass started while it closes runs on into the frame's
// destruction and ends with the view. Neither reaches the frame once its
// destruction has begun (the sanitizers see any call that would).
TEST_F(LxThumbViewTest, ClosingTheFrameWhileTheStripFillsLeavesTheFrameAlone)
{
    const ProjectPtr project = Items(3);
    ASSERT_TRUE(project);
    struct Case
    {
        const char* name;
        bool startedWhileClosing;
    };
    for (const Case& c : {Case{"a pass running when the frame closes", false},
                          Case{"a pass started while the frame closes", true}})
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> frameGoing{false};
        auto* frame = new ClosingFrame(frameGoing, kClient);
        auto* view = new WaitingThumbView(frameGoing);
        frame->view = view;
        LxTestFrame::PlaceView(view, frame, m_document, project);
        if (c.startedWhileClosing)
        {
            frame->Close(true);
            view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
            // Nothing is pumped: the closed frame is deleted on the idle turn below.
            ASSERT_TRUE(LxWaitUntil([view] { return view->drawn.load() > 0; }));
        }
        else
        {
            view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
            ASSERT_TRUE(LxPumpUntil([view] { return view->drawn.load() > 0; }));
            frame->Close(true);
        }

        ASSERT_TRUE(LxPumpUntil([frame] {
            wxTheApp->ProcessIdle();
            return !wxTheApp->IsScheduledForDestruction(frame);
        }));
        EXPECT_TRUE(frameGoing.load());
        EXPECT_EQ(ClosingFrame::renderingThen, c.startedWhileClosing);
        EXPECT_TRUE(m_document.GetViews().empty());
    }
}

// A frame that lays its pane out only after the pane's first update: the
// strip takes the width the view gets then, not the pixel it had.
TEST_F(LxThumbViewTest, AViewSizedAfterItsFirstUpdateDrawsItsStripAtItsLaterWidth)
{
    const ProjectPtr project = Items(1);
    ASSERT_TRUE(project);
    auto* frame = new LxTestFrame(kClient);
    auto* view = new LxThumbView;
    ASSERT_TRUE(view->Create(frame, wxID_ANY, wxDefaultPosition, wxSize(1, 1)));
    m_document.SetProject(project);
    m_document.AddView(view);
    view->SetProject(project);
    frame->InitialUpdateFrame(&m_document, true);
    ASSERT_LE(view->GetClientSize().x, 1);
    view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
    Settle(view);

    frame->SendSizeEvent(); // the frame sizes its only pane now
    ASSERT_EQ(view->GetClientSize(), kClient);
    Settle(view);
    ASSERT_EQ(view->GetRenderer()->GetSliceCount(), 1);
    ExpectThumbnailShown(view, Printed(view), 0);
    // From now on the strip keeps that width.
    frame->SetClientSize(wxSize(kClient.x + 40, kClient.y));
    frame->SendSizeEvent();
    Settle(view);
    EXPECT_EQ(ThumbCorner(view, 0), LxPoint(ScrollBarWidth(view), kSpacing));
    ExpectThumbnailShown(view, Printed(view), 0);
}

// A strip far longer than the part of it held: scrolling draws what comes
// into view, down to the last thumbnail.
TEST_F(LxThumbViewTest, ScrollingALongStripDrawsWhatComesIntoView)
{
    constexpr int kItems = 300;
    const ProjectPtr project = Frames(kItems);
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageItemCount(), kItems);
    LxThumbView* view = MakeView(project);
    LxThumbRenderer* renderer = view->GetRenderer();
    const int bound = 4 * LxThumbRenderer::kTileRows;
    ASSERT_GT(renderer->GetStripHeight(), 2 * bound);
    EXPECT_LE(renderer->GetHeldRows(), bound);

    Scroll(view, wxEVT_SCROLLWIN_BOTTOM);
    Settle(view);
    ExpectThumbnailShown(view, Printed(view), kItems - 1);
    EXPECT_LE(renderer->GetHeldRows(), bound);

    Scroll(view, wxEVT_SCROLLWIN_THUMBTRACK, LxThumbView::kScrollRange / 2);
    Settle(view);
    // The first slot that starts inside the window.
    const int item = renderer->GetSlice(LxPoint(0, view->GetScrollOffset() + 1)) + 1;
    ASSERT_GT(item, 1);
    ExpectThumbnailShown(view, Printed(view), item);
}
