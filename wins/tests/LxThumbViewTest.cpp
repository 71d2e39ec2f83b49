#include "LxThumbView.h"

#include <gtest/gtest.h>

#include <vector>

#include <wx/settings.h>

#include "LxStructTestSupport.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxWindowCapture.h"

namespace
{
constexpr LxColor kWhite{255, 255, 255};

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

/// One notch of the vertical wheel: up for a positive rotation.
void Wheel(wxWindow* window, int rotation)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(window);
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    window->GetEventHandler()->ProcessEvent(event);
}

void Scroll(wxWindow* window, wxEventType type, int position = 0)
{
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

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
        series.format.columns = 16;
        series.format.rows = 16;
        series.pixels = [](int, int x, int, int) { return x < 8 ? 0L : 1000L; };
        return Open(LxWriteTestSeries(m_folder / ("items" + std::to_string(items)), series));
    }

    /// A thumbnail view made from its class, filling a frame of `size` client
    /// pixels, initialised, with the project's strip drawn.
    LxThumbView* MakeView(const ProjectPtr& project, const wxSize& size = wxSize(200, 300))
    {
        auto* frame = new LxTestFrame(size);
        auto* view = dynamic_cast<LxThumbView*>(wxCLASSINFO(LxThumbView)->CreateObject());
        EXPECT_NE(view, nullptr);
        view->Create(frame);
        frame->SendSizeEvent();
        m_document.SetProject(project);
        m_document.AddView(view);
        view->SetProject(project);
        frame->InitialUpdateFrame(&m_document, true);
        frame->SendSizeEvent();
        view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
        EXPECT_TRUE(WaitForStrip(view, project->GetImageItemCount()));
        return view;
    }

    /// Pumps until the strip has `items` slots and its pass has ended.
    static bool WaitForStrip(LxThumbView* view, int items)
    {
        return LxPumpUntil([&] {
            return !view->GetRenderer()->IsUpdating() && view->IsSceneValid() &&
                   view->GetRenderer()->GetSliceCount() == items;
        });
    }

    static LxMemDC Printed(LxThumbView* view)
    {
        wxTheApp->ProcessPendingEvents();
        LxMemDC dc;
        EXPECT_TRUE(LxPrintWindow(view, dc));
        return dc;
    }

    static int Bottom(LxThumbView* view)
    {
        return std::max(0, view->GetRenderer()->GetStripHeight() - view->GetClientSize().y);
    }

    static int ScrollBarWidth(LxThumbView* view) { return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, view); }

    LxTestDocument m_document;
};
} // namespace

// A strip shorter than the window has no scroll bar and starts at the
// window's left edge; a longer one gets the bar and moves left by half its
// width, so that the thumbnails stay centred in the narrower window.
TEST_F(LxThumbViewTest, ScrollBarOnlyForAStripLongerThanTheWindow)
{
    const ProjectPtr shortStrip = Items(1);
    ASSERT_TRUE(shortStrip);
    LxThumbView* view = MakeView(shortStrip);
    const int bar = ScrollBarWidth(view);
    ASSERT_GT(bar, 1);
    EXPECT_LT(view->GetRenderer()->GetStripHeight(), view->GetClientSize().y);
    EXPECT_EQ(view->GetDrawOffset(), 0);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetClientSize().x, 200);
    // The thumbnail's outline starts at the margin, the scroll bar's width.
    LxMemDC shown = Printed(view);
    EXPECT_EQ(shown.GetPixel(bar, 2), kWhite);
    EXPECT_EQ(shown.GetPixel(bar - 1, 2), LxRenderView::kBackground);

    LxTestFrame::DestroyAll();
    const ProjectPtr longStrip = Items(6);
    ASSERT_TRUE(longStrip);
    view = MakeView(longStrip);
    EXPECT_GT(view->GetRenderer()->GetStripHeight(), view->GetClientSize().y);
    EXPECT_EQ(view->GetDrawOffset(), (bar + 1) / 2);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetScrollRange(wxVERTICAL), LxThumbView::kScrollRange + 1);
    EXPECT_EQ(view->GetScrollThumb(wxVERTICAL),
              int(double(view->GetClientSize().y) / view->GetRenderer()->GetStripHeight() * LxThumbView::kScrollRange));
    shown = Printed(view);
    const int left = bar - (bar + 1) / 2;
    EXPECT_EQ(shown.GetPixel(left, 2), kWhite);
    EXPECT_EQ(shown.GetPixel(left - 1, 2), LxRenderView::kBackground);
}

// A press and release less than 3 pixels apart navigates to the item under
// it; below the last thumbnail nothing happens.
TEST_F(LxThumbViewTest, ClickNavigatesToTheItemUnderIt)
{
    const ProjectPtr project = Items(3);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project, wxSize(200, 700));
    const LxThumbRenderer* renderer = view->GetRenderer();
    ASSERT_LT(renderer->GetStripHeight(), 690);
    const int second = renderer->GetSlicePos(1);

    Click(view, 100, second + 40, 102, second + 42);
    Click(view, 100, second + 40, 103, second + 40); // moved 3 pixels: no click
    Click(view, 100, renderer->GetStripHeight() + 5, 100, renderer->GetStripHeight() + 5);
    Click(view, 100, 30, 100, 31);
    EXPECT_EQ(m_document.Calls(), (std::vector<LxTestDocumentCall>{LxTestDocumentCall::NavigateToImageItem(1, false),
                                                                   LxTestDocumentCall::NavigateToImageItem(0, false)}));
}

// The wheel moves by a third of the window's width (plus one) and stops at
// both ends; a click then counts in strip rows.
TEST_F(LxThumbViewTest, WheelStepsAThirdOfTheWidthAndStopsAtTheEnds)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    const int step = (view->GetClientSize().x + 1) / 3;
    const int bottom = Bottom(view);
    ASSERT_GT(bottom, 2 * step);

    Wheel(view, -120);
    EXPECT_EQ(view->GetScrollOffset(), step);
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL),
              int(double(LxThumbView::kScrollRange) * step / view->GetRenderer()->GetStripHeight()));
    Wheel(view, 120);
    Wheel(view, 120);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    for (int i = 0; i < 40; ++i)
        Wheel(view, -120);
    EXPECT_EQ(view->GetScrollOffset(), bottom);

    // The last item lies at the bottom of the window now.
    const int client = view->GetClientSize().y;
    Click(view, 100, client - 5, 100, client - 5);
    EXPECT_EQ(m_document.Calls(), std::vector<LxTestDocumentCall>{LxTestDocumentCall::NavigateToImageItem(5, false)});
}

TEST_F(LxThumbViewTest, ScrollBarBottomShowsTheLastThumbnail)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    const LxThumbRenderer* renderer = view->GetRenderer();
    Scroll(view, wxEVT_SCROLLWIN_BOTTOM);
    EXPECT_EQ(view->GetScrollOffset(), Bottom(view));
    // The last thumbnail's dark left half shows above its caption at the window's bottom.
    const int last = renderer->GetSlicePos(5) - view->GetScrollOffset();
    ASSERT_GT(last, 0);
    const LxMemDC shown = Printed(view);
    const int thumbLeft = ScrollBarWidth(view) - view->GetDrawOffset();
    EXPECT_EQ(shown.GetPixel(thumbLeft, last + 2), kWhite);
    EXPECT_EQ(shown.GetPixel(thumbLeft + 10, last + 20), LxColor(0, 0, 0));

    Scroll(view, wxEVT_SCROLLWIN_TOP);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    Scroll(view, wxEVT_SCROLLWIN_THUMBTRACK, LxThumbView::kScrollRange / 2);
    EXPECT_EQ(view->GetScrollOffset(), renderer->GetStripHeight() / 2);
    Scroll(view, wxEVT_SCROLLWIN_PAGEDOWN);
    Scroll(view, wxEVT_SCROLLWIN_PAGEDOWN);
    Scroll(view, wxEVT_SCROLLWIN_PAGEDOWN);
    EXPECT_EQ(view->GetScrollOffset(), Bottom(view));
    Scroll(view, wxEVT_SCROLLWIN_LINEUP);
    EXPECT_LT(view->GetScrollOffset(), Bottom(view));
    EXPECT_GE(view->GetScrollOffset(), 0);
}

// Only a changed or closed project concerns the strip: both scroll to the top.
TEST_F(LxThumbViewTest, HintsOfProjectChangesScrollToTheTopOthersChangeNothing)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    for (const LxLPARAM hint : {HINT_WINDOWING_CHANGED, HINT_ANNOTATIONS_CHANGED, HINT_SLICE_CHANGED})
    {
        Wheel(view, -120);
        const int offset = view->GetScrollOffset();
        ASSERT_GT(offset, 0);
        view->OnUpdate(nullptr, hint, nullptr);
        EXPECT_FALSE(view->GetRenderer()->IsUpdating()) << hint;
        EXPECT_EQ(view->GetScrollOffset(), offset) << hint;
    }

    view->OnUpdate(nullptr, HINT_PROJECT_CHANGED, nullptr);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 0);
    ASSERT_TRUE(WaitForStrip(view, 6));

    Wheel(view, -120);
    ASSERT_GT(view->GetScrollOffset(), 0);
    view->SetProject(nullptr);
    view->OnUpdate(nullptr, HINT_PROJECT_CLOSED, nullptr);
    EXPECT_EQ(view->GetScrollOffset(), 0);
    ASSERT_TRUE(LxPumpUntil([&] { return !view->GetRenderer()->IsUpdating(); }));
    EXPECT_FALSE(view->IsSceneValid());
    EXPECT_EQ(view->GetDrawOffset(), 0);
    EXPECT_EQ(Printed(view).GetPixel(100, 100), LxRenderView::kBackground);
}

// Dragging moves the strip with the pointer, also straight up or down, and
// never past its ends.
TEST_F(LxThumbViewTest, DragScrollsWithinTheStrip)
{
    const ProjectPtr project = Items(6);
    ASSERT_TRUE(project);
    LxThumbView* view = MakeView(project);
    const int bottom = Bottom(view);

    Mouse(view, wxEVT_LEFT_DOWN, 100, 250, true);
    Mouse(view, wxEVT_MOTION, 100, 200, true); // straight up: the strip follows
    EXPECT_EQ(view->GetScrollOffset(), 50);
    Mouse(view, wxEVT_MOTION, 90, 190, true);
    EXPECT_EQ(view->GetScrollOffset(), 60);
    Mouse(view, wxEVT_MOTION, 90, 250, true); // back down past the top
    EXPECT_EQ(view->GetScrollOffset(), 0);
    Mouse(view, wxEVT_MOTION, 90, -5000, true);
    EXPECT_EQ(view->GetScrollOffset(), bottom);
    Mouse(view, wxEVT_LEFT_UP, 90, -4000, false);
    // That was a drag, not a click.
    EXPECT_TRUE(m_document.Calls().empty());
    EXPECT_FALSE(view->HasCapture());

    // A release where the drag last scrolled counts as a click.
    Mouse(view, wxEVT_LEFT_DOWN, 100, 100, true);
    Mouse(view, wxEVT_MOTION, 110, 90, true);
    Mouse(view, wxEVT_LEFT_UP, 111, 91, false);
    ASSERT_EQ(m_document.Calls().size(), 1u);
    EXPECT_EQ(m_document.Calls()[0],
              LxTestDocumentCall::NavigateToImageItem(view->GetRenderer()->GetSlice(LxPoint(0, bottom + 91)), false));
}
