/*
 * Drives a slice view through synthetic wx mouse messages and checks what each drag does to the
 * operation mode, the mouse capture, the region of interest, the slice shown, the window sent to
 * the document and the picture itself. Mouse builds each message with the modifier keys and the
 * buttons still held, and the view handles it synchronously through its event handler. Most checks
 * read a capture of the window and measure the box of lit block pixels with LitBox, so pans and
 * zooms are judged by where the block lands. The fixture's document records windowing calls, and
 * the frame records popups and pointer positions.
 */
#include "LxSliceView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>


#include "LxRasterStats.h"
#include "LxSliceViewFixture.h"
#include "LxTestPump.h"
#include "ViewParams.h"

namespace
{
using Call = LxTestDocumentCall;

/// A pixel of the block: grey and brighter than the background around the image.
bool IsLit(LxColor c)
{
    // At 40/400 the 40 HU block renders near 128 on all three channels, and −1024 HU renders
    // black, so a threshold of 100 keeps only the block.
    return c.r == c.g && c.g == c.b && c.r > 100;
}

/// The smallest rectangle holding the lit pixels inside the border; empty when none.
LxRect LitBox(const LxMemDC& dc)
{
    LxRect box;
    // The scan skips two pixels at each edge, so a 256-pixel capture is read from 2 to 253. Each
    // lit pixel adds a 1 × 1 rectangle, so right and bottom end one past the last lit pixel.
    for (int y = 2; y < dc.GetHeight() - 2; ++y)
        for (int x = 2; x < dc.GetWidth() - 2; ++x)
            if (IsLit(dc.GetPixel(x, y)))
                box.UnionRect(box, LxRect(x, y, x + 1, y + 1));
    return box;
}

// Each edge is compared on its own, so a shifted box fails even if its size is right. A tolerance
// of 0 demands exact edges.
void ExpectNear(const LxRect& actual, const LxRect& expected, int tolerance)
{
    EXPECT_NEAR(actual.left, expected.left, tolerance);
    EXPECT_NEAR(actual.top, expected.top, tolerance);
    EXPECT_NEAR(actual.right, expected.right, tolerance);
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance);
}

// The rectangle is taken by value, so the caller's rectangle keeps its place.
LxRect Moved(LxRect rect, int dx, int dy)
{
    rect.OffsetRect(dx, dy);
    return rect;
}

/// Sends a view one mouse message at a time, each as wxGTK delivers it: the
/// position, the modifier keys and the buttons held.
class Mouse
{
public:
    // The modifiers stay fixed for the object's life. The button flags persist across calls, so a
    // motion between Down and Up reports the button as held.
    explicit Mouse(LxSliceView* view, int modifiers = wxMOD_NONE) : m_view(view), m_modifiers(modifiers) {}

    // The flag is set before sending, so the press itself reports its button as down. Any button
    // other than left or right is sent as the middle button.
    void Down(wxMouseButton button, const wxPoint& p)
    {
        Held(button) = true;
        Send(button == wxMOUSE_BTN_LEFT    ? wxEVT_LEFT_DOWN
             : button == wxMOUSE_BTN_RIGHT ? wxEVT_RIGHT_DOWN
                                           : wxEVT_MIDDLE_DOWN,
             p);
    }
    void Move(const wxPoint& p) { Send(wxEVT_MOTION, p); }
    // The flag is cleared before sending, so the release reports its button as up, as wxGTK does.
    void Up(wxMouseButton button, const wxPoint& p)
    {
        Held(button) = false;
        Send(button == wxMOUSE_BTN_LEFT    ? wxEVT_LEFT_UP
             : button == wxMOUSE_BTN_RIGHT ? wxEVT_RIGHT_UP
                                           : wxEVT_MIDDLE_UP,
             p);
    }

private:
    bool& Held(wxMouseButton button)
    {
        // Any button other than left or right maps to the middle flag.
        return button == wxMOUSE_BTN_LEFT ? m_left : button == wxMOUSE_BTN_RIGHT ? m_right : m_middle;
    }
    void Send(wxEventType type, const wxPoint& p)
    {
        // The message goes straight through the view's event handler, so every mode, capture or
        // region change is visible as soon as the call returns.
        wxMouseEvent event(type);
        event.SetEventObject(m_view);
        event.SetPosition(p);
        event.SetControlDown((m_modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((m_modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((m_modifiers & wxMOD_ALT) != 0);
        event.SetLeftDown(m_left);
        event.SetRightDown(m_right);
        event.SetMiddleDown(m_middle);
        m_view->GetEventHandler()->ProcessEvent(event);
    }

    // Not owned; the view belongs to its test frame.
    LxSliceView* m_view;
    int m_modifiers;
    bool m_left = false;
    bool m_right = false;
    bool m_middle = false;
};

class LxSliceViewMouseTest : public LxSliceViewFixture
{
protected:
    // While a gesture runs, LastMode holds the tool to return to at the release, as the distance
    // and rectangle zoom cases show.
    OP_MODE Mode() { return m_document.GetViewSettings().GetMode(); }
    OP_MODE LastMode() { return m_document.GetViewSettings().GetLastMode(); }

    /// A CT slice at 40/400 in a 256 × 256 view: the block grey on black.
    LxSliceView* CtView(LxPoint block = LxPoint(kBlockMiddle, kBlockMiddle))
    {
        // After a failed expectation the method returns nullptr, so each caller asserts on the
        // result before using it.
        const ProjectPtr project = CtSlice(true, block);
        EXPECT_TRUE(project);
        if (!project)
            return nullptr;
        LxSliceView* view = MakeView(project, wxSize(kCtSide, kCtSide));
        // The window spans −160 to 240 HU: the 40 HU block sits at its middle (about 128), and
        // −1024 HU falls below it and renders black.
        view->GetViewParams()->SetWL(40);
        view->GetViewParams()->SetWW(400);
        view->SetSlice(ItemLoc(project, 0), true, false);
        EXPECT_TRUE(view->IsSceneValid());
        return view;
    }

    /// Renders the region of interest before returning and shows it.
    static void ShowRoi(LxSliceView* view, const LxROIT<double>& roi)
    {
        // The region is set before the synchronous update, so the render uses it before Redraw
        // shows the picture.
        view->GetRenderer()->SetROI(roi);
        view->OnUpdate(nullptr, HINT_SYNCHRONOUS, nullptr);
        view->Redraw();
    }

    static bool Idle(LxSliceView* view)
    {
        // Returns the pump's result, so a renderer still busy when the pump gives up fails the
        // caller's expectation.
        return LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); });
    }

    /// The document applies a window to the view as the program's does: set, then render at once.
    void ApplyWindowsTo(LxSliceView* view)
    {
        // The two flags are ignored here. The synchronous update lets a capture taken right after
        // a move show the new window.
        m_document.SetWindowingAction([view](double width, double centre, bool, bool) {
            view->GetViewParams()->SetWW(width);
            view->GetViewParams()->SetWL(centre);
            view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED | HINT_SYNCHRONOUS, nullptr);
        });
    }
};
} // namespace

TEST_F(LxSliceViewMouseTest, EachDefaultGestureRunsForItsDragAndTheToolComesBackAtTheRelease)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    struct Case
    {
        wxMouseButton button;
        int modifiers;
        OP_MODE during;
    };
    // Each case pairs a button and keys with the gesture expected during the drag; OP_NONE means
    // no gesture binds, as with no key or the middle button.
    const std::vector<Case> cases{
        {wxMOUSE_BTN_LEFT, wxMOD_CONTROL, OP_GESTURE_PAN},
        {wxMOUSE_BTN_RIGHT, wxMOD_SHIFT, OP_GESTURE_SMOOTH_ZOOM},
        {wxMOUSE_BTN_LEFT, wxMOD_ALT, OP_GESTURE_REGION_ZOOM},
        {wxMOUSE_BTN_LEFT, wxMOD_SHIFT, OP_GESTURE_WINDOW_LEVEL},
        {wxMOUSE_BTN_RIGHT, wxMOD_CONTROL, OP_GESTURE_SCROLL},
        // Ctrl's binding is tried before Shift's, Shift's before Alt's.
        {wxMOUSE_BTN_LEFT, wxMOD_CONTROL | wxMOD_SHIFT, OP_GESTURE_PAN},
        {wxMOUSE_BTN_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT, OP_GESTURE_SCROLL},
        {wxMOUSE_BTN_LEFT, wxMOD_SHIFT | wxMOD_ALT, OP_GESTURE_WINDOW_LEVEL},
        {wxMOUSE_BTN_LEFT, wxMOD_NONE, OP_NONE},
        {wxMOUSE_BTN_MIDDLE, wxMOD_SHIFT, OP_NONE},
    };
    // Every case runs under both tools, so a gesture must take over from either one and hand it
    // back at the release.
    for (const OP_MODE tool : {OP_NONE, OP_WINDOW_LEVEL})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(tool) + ": button " + std::to_string(c.button) + " keys " +
                         std::to_string(c.modifiers));
            m_document.GetViewSettings().SetMode(tool);
            Mouse mouse(view, c.modifiers);
            mouse.Down(c.button, wxPoint(128, 128));
            // With no gesture bound, the press leaves the current tool in place.
            EXPECT_EQ(Mode(), c.during == OP_NONE ? tool : c.during);
            // The window/level tool drags with the left button alone; the other buttons only start gestures.
            const bool toolDrag = tool == OP_WINDOW_LEVEL && c.button == wxMOUSE_BTN_LEFT;
            // Capture is held only while a drag runs: a gesture, or a left drag of the
            // window/level tool.
            EXPECT_EQ(view->HasCapture(), c.during != OP_NONE || toolDrag);
            mouse.Up(c.button, wxPoint(128, 128));
            EXPECT_EQ(Mode(), tool);
            EXPECT_FALSE(view->HasCapture());
            // Waiting for the renderer keeps one case's render from overlapping the next case's
            // capture checks.
            EXPECT_TRUE(Idle(view));
        }
}

TEST_F(LxSliceViewMouseTest, APanDragMovesThePictureWithThePointerDuringAndAfterTheDrag)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    const LxRect before = LitBox(Printed(view));
    ASSERT_FALSE(before.IsRectEmpty());

    Mouse mouse(view, wxMOD_CONTROL);
    // The two moves add up to (30, 20) from the press; the lit box must follow by that much.
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    mouse.Move(wxPoint(115, 110));
    mouse.Move(wxPoint(130, 120));
    EXPECT_FALSE(view->GetRenderer()->IsUpdating()); // the picture moves without a render
    ExpectNear(LitBox(Printed(view)), Moved(before, 30, 20), 1);
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(130, 120));
    ExpectNear(LitBox(Printed(view)), Moved(before, 30, 20), 1);
    // The Ctrl gesture ends back at OP_NONE, the tool set at the start.
    EXPECT_EQ(Mode(), OP_NONE);

    // The pan tool does the same without a key, and stays.
    m_document.GetViewSettings().SetMode(OP_PAN);
    Mouse plain(view);
    // Dragging (−30, −20) with the pan tool brings the block back to where it began.
    plain.Down(wxMOUSE_BTN_LEFT, wxPoint(130, 120));
    plain.Move(wxPoint(100, 100));
    plain.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    ExpectNear(LitBox(Printed(view)), before, 1);
    EXPECT_EQ(Mode(), OP_PAN);
}

TEST_F(LxSliceViewMouseTest, CtrlAndTheLeftButtonPanDuringTheDistanceToolWhichIsBackAtTheRelease)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    const LxRect before = LitBox(Printed(view));
    m_document.GetViewSettings().SetMode(OP_DISTANCE);
    Mouse mouse(view, wxMOD_CONTROL);
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    // The gesture replaces the distance tool for the drag, while LastMode keeps it for the
    // release.
    EXPECT_EQ(Mode(), OP_GESTURE_PAN);
    EXPECT_EQ(LastMode(), OP_DISTANCE);
    mouse.Move(wxPoint(90, 120));
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(90, 120));
    // The drag moved (−10, 20), and the block moves by the same amount.
    ExpectNear(LitBox(Printed(view)), Moved(before, -10, 20), 1);
    EXPECT_EQ(Mode(), OP_DISTANCE);
}

TEST_F(LxSliceViewMouseTest, AGestureDuringARectangleZoomKeepsTheToolBeforeItAndReturnsToIt)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    ViewSettings& settings = m_document.GetViewSettings();
    settings.SetMode(OP_PAN);
    wxCommandEvent zoomRect(wxEVT_MENU, LX_ID_ZOOM_RECT);
    // The command switches to the rectangle zoom and records the pan tool as the one to return to.
    view->GetEventHandler()->ProcessEvent(zoomRect);
    ASSERT_EQ(Mode(), OP_ZOOM_RECT);
    ASSERT_EQ(LastMode(), OP_PAN);

    Mouse mouse(view, wxMOD_SHIFT);
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    EXPECT_EQ(Mode(), OP_GESTURE_WINDOW_LEVEL);
    EXPECT_EQ(LastMode(), OP_PAN);
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    // The release returns to the pan tool, not to the rectangle zoom that was current at the
    // press.
    EXPECT_EQ(Mode(), OP_PAN);
    EXPECT_EQ(LastMode(), OP_PAN);

    // With the rectangle zoom as the tool to return to, nothing is left.
    settings.SetMode(OP_ZOOM_RECT);
    settings.SetLastMode(OP_ZOOM_RECT);
    // With OP_ZOOM_RECT as both current and last mode, the Shift gesture ends with both at
    // OP_NONE.
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    EXPECT_EQ(Mode(), OP_NONE);
    EXPECT_EQ(LastMode(), OP_NONE);
}

TEST_F(LxSliceViewMouseTest, ARectangleOverOneQuadrantFillsTheViewWithIt)
{
    // The block fills the middle half of the top-left quadrant.
    LxSliceView* view = CtView(LxPoint(32, 32));
    ASSERT_NE(view, nullptr);
    // Slice corners are mapped through the view, so the drag covers the quadrant from 0 to 128 at
    // whatever scale the view starts with.
    const wxPoint from = Wnd(view, 0, 0);
    const wxPoint to = Wnd(view, kCtSide / 2, kCtSide / 2);
    Mouse mouse(view, wxMOD_ALT);
    mouse.Down(wxMOUSE_BTN_LEFT, from);
    // This move draws a first, narrower frame whose right edge lies near from.x + 40; the next
    // move must erase it.
    mouse.Move(wxPoint(from.x + 40, from.y + 30));
    mouse.Move(to);
    {
        // The frame of the rectangle lies over the picture, three pixels wide.
        const LxMemDC shown = Printed(view);
        // One point is sampled in the three-pixel band on each side: the top band starts at
        // from.y, the bottom one at to.y − 3, the left one at from.x, the right one ends at to.x −
        // 1.
        for (const wxPoint& p : {wxPoint((from.x + to.x) / 2, from.y), wxPoint((from.x + to.x) / 2, to.y - 3),
                                 wxPoint(from.x + 2, (from.y + to.y) / 2), wxPoint(to.x - 1, (from.y + to.y) / 2)})
            EXPECT_EQ(shown.GetPixel(p.x, p.y), LxSliceView::kDragFrameColor) << p.x << "," << p.y;
        // The first frame is gone.
        EXPECT_NE(shown.GetPixel(from.x + 40 - 1, from.y + 15), LxSliceView::kDragFrameColor);
    }
    mouse.Up(wxMOUSE_BTN_LEFT, to);
    EXPECT_EQ(Mode(), OP_NONE);
    // The quadrant's 128 pixels now span the 256 of the view: the block lies in its middle half.
    ASSERT_TRUE(LxPumpUntil([view] {
        const LxRect box = LitBox(Printed(view));
        return !box.IsRectEmpty() && box.Width() > 100;
    }));
    const LxMemDC shown = Printed(view);
    // Doubling the scale maps the block's slice span 32 to 96 onto window pixels 64 to 192.
    ExpectNear(LitBox(shown), LxRect(64, 64, 192, 192), 3);
    EXPECT_NE(shown.GetPixel(128, 2), LxSliceView::kDragFrameColor);
}

TEST_F(LxSliceViewMouseTest, ARectangleZoomOfAClickLeavesTheRegionAsItWas)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    // A 128-wide region centred on the slice gives a zoomed starting state that a rejected drag
    // must keep.
    ShowRoi(view, LxROIT<double>(64, 64, 128, 128));
    const LxROIT<double> zoomed = view->GetRenderer()->GetROI();
    const LxRect before = LitBox(Printed(view));
    // A click, a 2 × 2 drag, and a drag 40 wide but only 2 tall must all leave the region
    // unchanged.
    for (const wxSize drag : {wxSize(0, 0), wxSize(2, 2), wxSize(40, 2)})
    {
        SCOPED_TRACE(std::to_string(drag.x) + "x" + std::to_string(drag.y));
        Mouse mouse(view, wxMOD_ALT);
        mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
        mouse.Move(wxPoint(100, 100) + drag);
        mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100) + drag);
        // The region is checked again after the renderer is idle, so a late render cannot change
        // it.
        EXPECT_EQ(view->GetRenderer()->GetROI(), zoomed);
        ASSERT_TRUE(Idle(view));
        EXPECT_EQ(view->GetRenderer()->GetROI(), zoomed);
        ExpectNear(LitBox(Printed(view)), before, 0);
        EXPECT_EQ(Mode(), OP_NONE);
    }
}

TEST_F(LxSliceViewMouseTest, SmoothZoomScalesTheRegionByOneStepPerMessage)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    // The region starts 128 wide, centred at 128, the point each step must keep.
    ShowRoi(view, LxROIT<double>(64, 64, 128, 128));
    const int blockWidth = LitBox(Printed(view)).Width();
    Mouse mouse(view, wxMOD_SHIFT);
    mouse.Down(wxMOUSE_BTN_RIGHT, wxPoint(100, 100));
    struct Step
    {
        wxPoint to;
        double width;
    };
    // Right enlarges the region (the picture shrinks), left reduces it; the distance does not count.
    const std::vector<Step> steps{{{101, 100}, 128 * 1.05},
                                  {{180, 100}, 128 * 1.05 * 1.05},
                                  {{170, 140}, 128 * 1.05 * 1.05 * 0.95},
                                  {{170, 100}, 128 * 1.05 * 1.05 * 0.95}};
    for (const Step& step : steps)
    {
        mouse.Move(step.to);
        const LxROIT<double> roi = view->GetRenderer()->GetROI();
        EXPECT_NEAR(roi.width, step.width, 1e-6);
        EXPECT_NEAR(roi.height, step.width, 1e-6);
        EXPECT_NEAR(roi.x + roi.width / 2, 128, 1e-6); // about the centre
    }
    const int shrunk = LitBox(Printed(view)).Width();
    // The block shrinks by the region's growth: its width divided by 1.047375, within 2 pixels.
    EXPECT_NEAR(shrunk, blockWidth / (1.05 * 1.05 * 0.95), 2);
    mouse.Up(wxMOUSE_BTN_RIGHT, wxPoint(170, 100));
    EXPECT_EQ(Mode(), OP_NONE);
    // A right release that ended a gesture opens no context menu.
    EXPECT_TRUE(m_frame->Popups().empty());
}

TEST_F(LxSliceViewMouseTest, TheScrollGestureMovesOneSlicePerMessageAndWrapsAround)
{
    LxTestSeries series;
    series.slices = 3;
    series.format.columns = 64;
    series.format.rows = 64;
    // Slices hold 100, 200 and 300. At level 200 and width 200 the window runs from 100 to 300.
    series.pixels = [](int slice, int, int, int) -> long { return 100 * (slice + 1); };
    const ProjectPtr project = Open(LxWriteTestVolume(m_folder / "volume", series, LxTestAxial()));
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(128, 128));
    view->GetViewParams()->SetWL(200);
    view->GetViewParams()->SetWW(200);
    view->SetSlice(ItemLoc(project, 0), true, false);
    Mouse mouse(view, wxMOD_CONTROL);
    mouse.Down(wxMOUSE_BTN_RIGHT, wxPoint(60, 60));
    struct Step
    {
        wxPoint to;
        int slice;
    };
    // Each message moves one slice with the sign of x: right twice gives 1 then 2, right again
    // wraps to 0, one pixel left wraps back to 2, and a vertical move stays on 2.
    const std::vector<Step> steps{{{61, 60}, 1}, {{120, 60}, 2}, {{121, 60}, 0}, {{120, 90}, 2}, {{120, 20}, 2}};
    for (const Step& step : steps)
    {
        mouse.Move(step.to);
        EXPECT_EQ(view->GetSlice().GetImageSliceIndex(), step.slice) << step.to.x << "," << step.to.y;
    }
    // The last slice shown: 300 at 200/200 is white.
    EXPECT_TRUE(LxPumpUntil([view] { return Printed(view).GetPixel(64, 64) == LxColor(255, 255, 255); }));
    mouse.Up(wxMOUSE_BTN_RIGHT, wxPoint(120, 20));
    EXPECT_EQ(Mode(), OP_NONE);
    EXPECT_TRUE(m_frame->Popups().empty());
}

TEST_F(LxSliceViewMouseTest, WindowLevelMovesByTheChannelRangeAndStaysInsideIt)
{
    // Stored 24 and 4024 at −1024 HU: channel 0 runs from −1000 to 3000; the block is 40 HU.
    const LxTestPixelFn block = Block();
    // Stored 24 is −1000 HU and 4024 is 3000 HU. Two corner pixels fix the range at −1000 to 3000,
    // the block stays 40 HU, and the rest is −1000.
    const ProjectPtr project = Open(CtFiles(1, [block](int frame, int x, int y, int sample) -> long {
        if (y == 0 && x < 2)
            return x == 0 ? 24 : 4024;
        return block(frame, x, y, sample) == kBlockValue ? kBlockValue : 24;
    }));
    ASSERT_TRUE(project);
    // Statistics are computed in the background, so the pump waits until their range is known
    // before any drag.
    ASSERT_TRUE(LxPumpUntil([&] {
        LxRasterStats stats;
        return project->GetImage(0)->GetStatistics(0, stats) && stats.Min() == -1000 && stats.Max() == 3000;
    }));

    struct Case
    {
        OP_MODE tool;
        int modifiers;
    };
    for (const Case& c : {Case{OP_NONE, wxMOD_SHIFT}, Case{OP_WINDOW_LEVEL, wxMOD_NONE}})
    {
        SCOPED_TRACE(c.tool);
        // Each pass gets a new view, which it destroys at its end.
        LxSliceView* view = MakeView(project, wxSize(kCtSide, kCtSide));
        ApplyWindowsTo(view);
        view->GetViewParams()->SetWL(40);
        view->GetViewParams()->SetWW(400);
        view->SetSlice(ItemLoc(project, 0), true, false);
        m_document.GetViewSettings().SetMode(c.tool);
        // Clearing the calls leaves only this drag's windowing calls to compare.
        m_document.ClearCalls();
        const wxPoint centre = Wnd(view, 128, 128);
        EXPECT_NEAR(Printed(view).GetPixel(centre.x, centre.y).r, 128, 1); // 255 · 200 / 400

        Mouse mouse(view, c.modifiers);
        mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
        // The move of (10, 5) raises the width from 400 to 440 and the centre from 40 to 60,
        // matching the first expected call.
        mouse.Move(wxPoint(110, 105)); // a step of 4 per pixel
        // 255 · (40 − (60 − 220)) / 440 = 115.9
        EXPECT_NEAR(Printed(view).GetPixel(centre.x, centre.y).r, 116, 1);
        // Far moves clamp: the width stops at 4000, the range's width, and the centre at 3000, its
        // top. Moving back clamps them to a width of 1 and a centre of −1000.
        mouse.Move(wxPoint(2110, 1105));
        mouse.Move(wxPoint(-900, -1000));
        mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(-900, -1000));
        // One call per move, in order, each giving width then centre with both flags true.
        EXPECT_EQ(m_document.Calls(Call::UPDATE_WINDOWING),
                  (std::vector<Call>{Call::UpdateWindowing(440, 60, true, true),
                                     Call::UpdateWindowing(4000, 3000, true, true),
                                     Call::UpdateWindowing(1, -1000, true, true)}));
        // The gesture case returns to OP_NONE, and the tool case keeps the window/level tool.
        EXPECT_EQ(Mode(), c.tool);
        m_frame->Destroy();
    }
}

TEST_F(LxSliceViewMouseTest, WindowLevelOnAnImageWithoutARangeLeavesTheWindowAsItIs)
{
    // A flat image has no value range, so there is no scale for the drag to move by.
    const ProjectPtr project = Volume(LxTestAxial(), "flat"); // every pixel 100
    ASSERT_TRUE(project);
    LxSliceView* view = MakeView(project, wxSize(128, 128));
    ApplyWindowsTo(view);
    view->GetViewParams()->SetWL(100);
    view->GetViewParams()->SetWW(50);
    view->SetSlice(ItemLoc(project, 0), true, false);
    ASSERT_TRUE(view->IsSceneValid());
    m_document.ClearCalls();
    Mouse mouse(view, wxMOD_SHIFT);
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(60, 60));
    mouse.Move(wxPoint(70, 65));
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(70, 65));
    // The drag sends no windowing call and leaves the width at 50.
    EXPECT_TRUE(m_document.Calls(Call::UPDATE_WINDOWING).empty());
    EXPECT_EQ(view->GetViewParams()->GetWW(), 50);
    // The picture still renders.
    view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED | HINT_SYNCHRONOUS, nullptr);
    EXPECT_TRUE(view->IsSceneValid());
}

TEST_F(LxSliceViewMouseTest, AMutedViewIgnoresTheButtonsButReportsWhereThePointerIs)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    view->SetMute(true);
    const LxRect before = LitBox(Printed(view));
    m_frame->ClearRecords();
    // Two key sets times three buttons: six presses, each with one motion.
    for (const int modifiers : {wxMOD_CONTROL, wxMOD_SHIFT})
        for (const wxMouseButton button : {wxMOUSE_BTN_LEFT, wxMOUSE_BTN_RIGHT, wxMOUSE_BTN_MIDDLE})
        {
            Mouse mouse(view, modifiers);
            mouse.Down(button, wxPoint(100, 100));
            // A muted view starts no gesture and takes no capture, whatever the button and keys.
            EXPECT_EQ(Mode(), OP_NONE);
            EXPECT_FALSE(view->HasCapture());
            mouse.Move(wxPoint(130, 120));
            mouse.Up(button, wxPoint(130, 120));
        }
    EXPECT_TRUE(m_document.Calls(Call::UPDATE_WINDOWING).empty());
    ExpectNear(LitBox(Printed(view)), before, 0);
    LxTuple4D<double> world;
    view->WndToWorld(LxTuple2D<double>(130, 120), world);
    // Six entries, one for each motion sent; presses and releases add none.
    ASSERT_EQ(m_frame->MousePositions().size(), 6u);
    EXPECT_EQ(m_frame->MousePositions().back(), world);
    // A nonzero point shows the conversion gave a real position, so the equality above is not two
    // zero tuples matching.
    EXPECT_NE(world, LxTuple4D<double>(0, 0, 0, 0));
}

TEST_F(LxSliceViewMouseTest, ARightButtonGestureOpensNoMenuAndAPlainRightClickDoes)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    // Shift and Ctrl with the right button run the smooth zoom and the scroll gestures; neither
    // release may open a menu.
    for (const int modifiers : {wxMOD_SHIFT, wxMOD_CONTROL})
    {
        Mouse mouse(view, modifiers);
        mouse.Down(wxMOUSE_BTN_RIGHT, wxPoint(100, 100));
        mouse.Move(wxPoint(101, 100));
        mouse.Up(wxMOUSE_BTN_RIGHT, wxPoint(101, 100));
        EXPECT_TRUE(Idle(view));
    }
    EXPECT_TRUE(m_frame->Popups().empty());
    Mouse plain(view);
    plain.Down(wxMOUSE_BTN_RIGHT, wxPoint(100, 100));
    plain.Up(wxMOUSE_BTN_RIGHT, wxPoint(100, 100));
    // A right press and release without keys opens exactly one popup.
    EXPECT_EQ(m_frame->Popups().size(), 1u);
}

TEST_F(LxSliceViewMouseTest, ALostCaptureEndsTheDragAsAReleaseAtTheLastPoint)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    const LxRect before = LitBox(Printed(view));
    m_document.GetViewSettings().SetMode(OP_DISTANCE);
    Mouse mouse(view, wxMOD_CONTROL);
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    mouse.Move(wxPoint(130, 120));
    ASSERT_TRUE(view->HasCapture());
    // What wx does when another window takes the grab: the capture is gone, then the view hears of it.
    view->ReleaseMouse();
    wxMouseCaptureLostEvent lost(view->GetId());
    lost.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(lost);
    // The loss ends the gesture like a release: the distance tool returns and the pan of (30, 20)
    // stays.
    EXPECT_EQ(Mode(), OP_DISTANCE);
    ExpectNear(LitBox(Printed(view)), Moved(before, 30, 20), 1);
    // Later moves without a button change nothing.
    Mouse(view).Move(wxPoint(10, 10));
    ExpectNear(LitBox(Printed(view)), Moved(before, 30, 20), 1);
}

TEST_F(LxSliceViewMouseTest, ASecondPressDuringADragTakesNoSecondCapture)
{
    LxSliceView* view = CtView();
    ASSERT_NE(view, nullptr);
    m_document.GetViewSettings().SetMode(OP_PAN);
    // wxGTK delivers the second press of a double click as a press of its own.
    Mouse mouse(view);
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    // Two presses in a row must not capture twice; one release has to leave no capture behind.
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    mouse.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    mouse.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    EXPECT_FALSE(view->HasCapture());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    // A gesture press while the view holds the capture starts no gesture.
    Mouse pan(view, wxMOD_CONTROL);
    m_document.GetViewSettings().SetMode(OP_NONE);
    pan.Down(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    // A Shift right press during the Ctrl pan would bind the smooth zoom, but the running pan
    // keeps the mode.
    Mouse(view, wxMOD_SHIFT).Down(wxMOUSE_BTN_RIGHT, wxPoint(100, 100));
    EXPECT_EQ(Mode(), OP_GESTURE_PAN);
    pan.Up(wxMOUSE_BTN_LEFT, wxPoint(100, 100));
    EXPECT_EQ(Mode(), OP_NONE);
    // Releasing the pan returns to OP_NONE and leaves no window holding the capture.
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}
