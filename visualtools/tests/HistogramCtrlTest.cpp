/*
 * Tests of the histogram control: drawing bars or a centred status text, the lower (red) and upper
 * (blue) window markers, and dragging those markers. The fixture puts a 600 by 240 control inside
 * a panel of a shown frame and attaches a RecordingOwner, which records every window change the
 * control reports as a width and centre pair. HistogramCtrlTestAccess reads the control's private
 * plot geometry, window bounds and pixel/value conversions. Tests render the control into a memory
 * DC with LxPrinted and count or box the dark, red or blue pixels inside the plot. Mouse and
 * cursor input reach the control as events processed by its own handler.
 */
#include "HistogramCtrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "LxImageListTestSupport.h"
#include "LxTestPixels.h"
#include "LxTestPump.h"
#include "LxTestShownFrame.h"
#include "LxTestWindowInput.h"

/// The plot geometry and the window of the last drawing.
class HistogramCtrlTestAccess
{
public:
    /// The plot's columns and its rows above the base line.
    static LxRect PlotAboveBase(const HistogramCtrl& ctrl)
    {
        // The right edge is left plus width, and the bottom is top plus height minus one. With top
        // 10 and height 200 the rectangle runs from row 10 to 209.
        return LxRect(ctrl.m_plotLeft, ctrl.m_plotTop, ctrl.m_plotLeft + ctrl.m_plotWidth,
                      ctrl.m_plotTop + ctrl.m_plotHeight - 1);
    }
    static int ValToPix(const HistogramCtrl& ctrl, double value) { return ctrl.ValToPix(value); }
    static double PixToVal(const HistogramCtrl& ctrl, int x) { return ctrl.PixToVal(x); }
    // The window's bounds, which SetWndSettings derives from a width and a centre and which
    // dragging changes.
    static std::pair<double, double> Window(const HistogramCtrl& ctrl) { return {ctrl.m_lower, ctrl.m_upper}; }
};

namespace
{
using Access = HistogramCtrlTestAccess;

struct RecordingOwner : HistogramCtrl::IOwner
{
    // Every report is kept in order, so tests can check how many came and what the last one said.
    void OnWndSettingsChanged(double width, double centre) override { calls.emplace_back(width, centre); }
    std::vector<std::pair<double, double>> calls;
};

/// 100 bins over 0 .. 99, every one holding `count` but the last, open one.
LxHistogram Flat(std::uint64_t count)
{
    std::vector<double> levels;
    for (int i = 0; i < 100; ++i)
        levels.push_back(i);
    std::vector<std::uint64_t> counts(100, count);
    // The zeroed last bin means "all counts 0" really draws nothing, and a flat histogram has one
    // empty bin at its end.
    counts.back() = 0;
    return LxHistogram(levels, counts);
}

/// Statistics over `minimum` .. `maximum`.
LxRasterStats Range(double minimum, double maximum)
{
    // Only the minimum and maximum vary between tests; the other arguments stay fixed.
    return LxRasterStats(100, minimum, maximum, 0.0, 0.0);
}
} // namespace

// The suite is named after the class it tests.
namespace histogramctrl
{
class HistogramCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Once Create succeeds, the wx parent panel owns the control, so the fixture keeps a raw
        // pointer and never deletes it.
        m_ctrl = new ::HistogramCtrl;
        // Inside a panel: a frame would stretch its only child, and a late
        // resize would move the plot under a test.
        ASSERT_TRUE(m_ctrl->Create(new wxPanel(m_frame.Get()), wxID_ANY, wxPoint(0, 0), wxSize(600, 240)));
        m_ctrl->SetOwner(&m_owner);
        // The pump waits until the requested size has taken effect, so every test starts from the
        // same plot geometry.
        ASSERT_TRUE(LxPumpUntil([this] { return m_ctrl->GetClientSize() == wxSize(600, 240); }));
    }

    /// Shows the histogram over the statistics' range.
    void Show(const LxHistogram& histogram, const LxRasterStats& stats)
    {
        m_ctrl->SetHistogram(histogram);
        m_ctrl->SetStatistics(stats);
        // Mode() returns a reference that is assigned in place; Update then repaints before the
        // test reads pixels.
        m_ctrl->Mode() = ::HistogramCtrl::MODE_HISTOGRAM;
        m_ctrl->Update();
    }

    LxRect Plot() const { return Access::PlotAboveBase(*m_ctrl); }

    // The frame is larger than the control, so the control keeps its own 600 by 240 size.
    LxTestShownFrame m_frame{"HistogramCtrl", wxSize(640, 300)};
    ::HistogramCtrl* m_ctrl = nullptr;
    RecordingOwner m_owner;
};

TEST_F(HistogramCtrl, APlotWhosePeakFarExceedsThePlotHeightStillDrawsAndAllZeroCountsDrawNone)
{
    struct Case
    {
        const char* name;
        std::uint64_t count;
        bool drawn;
    };
    // Each of the 100 bins spreads over several columns: 1e6 per bin is far
    // above ten times the plot's height in every column.
    const std::vector<Case> cases{{"peak above the height", 1000000, true}, {"all counts 0", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Show(Flat(c.count), Range(0, 99));
        const LxRect plot = Plot();
        // The plot must be more than ten rows tall for 1e6 per bin to exceed ten times its height
        // in every column.
        ASSERT_GT(plot.Height(), 10);
        const LxMemDC dc = LxPrinted(m_ctrl);
        // A bar in every column, the tallest up to the plot's top.
        const LxRect aboveBase(plot.left, plot.bottom - 1, plot.right, plot.bottom);
        EXPECT_EQ(LxPixelCount(dc, aboveBase, LxIsDark), c.drawn ? plot.Width() : 0);
        if (c.drawn)
            EXPECT_EQ(LxPixelBox(dc, plot, LxIsDark).top, plot.top);
        else
            EXPECT_EQ(LxPixelCount(dc, plot, LxIsDark), 0);
    }
}

TEST_F(HistogramCtrl, ClearingLeavesOnlyTheTextOfThePreviousPicture)
{
    // Counts in the first tenth of the range only: bars at the plot's left end.
    LxHistogram histogram = Flat(0);
    for (int i = 0; i < 10; ++i)
        histogram.SetValue(i, 1000);
    Show(histogram, Range(0, 99));
    const LxRect plot = Plot();
    // A strip one twelfth of the plot wide, lying inside the first tenth that holds bars. For
    // example, a 480-column plot gives a 40-column strip, while the ten bins cover 48 columns.
    const LxRect left(plot.left, plot.top, plot.left + plot.Width() / 12, plot.bottom);
    ASSERT_GT(LxPixelCount(LxPrinted(m_ctrl), left, LxIsDark), 0);

    wxMemoryDC measure;
    // The text width is measured with the default GUI font; the check allows 4 pixels for the
    // difference.
    measure.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    for (const auto& [mode, text] : {std::pair{::HistogramCtrl::MODE_WAITING, ::HistogramCtrl::kWaitText},
                                     std::pair{::HistogramCtrl::MODE_NO_DATA, ::HistogramCtrl::kNoDataText}})
    {
        SCOPED_TRACE(mode);
        // Changing only the mode removes the bars, even though the histogram data stays set.
        m_ctrl->Mode() = mode;
        m_ctrl->Update();
        const LxMemDC dc = LxPrinted(m_ctrl);
        EXPECT_EQ(LxPixelCount(dc, left, LxIsDark), 0);
        // One line of text in the middle of the plot, as wide as the text.
        const LxRect box = LxPixelBox(dc, plot, LxIsDark);
        EXPECT_NEAR(box.Width(), measure.GetTextExtent(text).x, 4);
        EXPECT_NEAR(box.CenterPoint().x, plot.CenterPoint().x, 3);
        EXPECT_NEAR(box.CenterPoint().y, plot.CenterPoint().y, 3);
    }
    m_ctrl->Mode() = ::HistogramCtrl::MODE_HISTOGRAM;
    // Clear must drop back to MODE_NO_DATA whatever mode was set, leaving only that text and no
    // bars.
    m_ctrl->Clear();
    EXPECT_EQ(m_ctrl->Mode(), ::HistogramCtrl::MODE_NO_DATA);
    EXPECT_EQ(LxPixelCount(LxPrinted(m_ctrl), left, LxIsDark), 0);
}

TEST_F(HistogramCtrl, MarkersArePaintedAtTheWindowOnlyWhenShown)
{
    Show(Flat(10), Range(0, 1000));
    // A width of 400 around 500 gives the window 300 .. 700.
    m_ctrl->SetWndSettings(400, 500);
    EXPECT_EQ(Access::Window(*m_ctrl), std::make_pair(300.0, 700.0));
    const LxRect client(0, 0, m_ctrl->GetClientSize().x, m_ctrl->GetClientSize().y);
    // Markers stay unpainted until ShowMinMax is set, so no red pixel appears anywhere.
    EXPECT_EQ(LxPixelCount(LxPrinted(m_ctrl), client, LxIsRed), 0);

    m_ctrl->ShowMinMax() = true;
    const LxMemDC dc = LxPrinted(m_ctrl);
    const LxRect plot = Plot();
    for (const auto& [value, colour] : {std::pair{300.0, &LxIsRed}, std::pair{700.0, &LxIsBlue}})
    {
        SCOPED_TRACE(value);
        const LxRect marker = LxPixelBox(dc, client, colour);
        const int x = Access::ValToPix(*m_ctrl, value);
        // A marker may be up to about three columns wide, from x - 1 to x + 2. It runs from the
        // plot's top down to at least the plot's bottom.
        EXPECT_GE(marker.left, x - 1);
        EXPECT_LE(marker.right, x + 2);
        EXPECT_EQ(marker.top, plot.top);
        EXPECT_GE(marker.bottom, plot.bottom);
    }

    // An empty range has no place for them.
    m_ctrl->SetStatistics(Range(5, 5));
    m_ctrl->Update();
    EXPECT_EQ(LxPixelCount(LxPrinted(m_ctrl), client, LxIsRed), 0);
    EXPECT_EQ(LxPixelCount(LxPrinted(m_ctrl), client, LxIsBlue), 0);
}

TEST_F(HistogramCtrl, DraggingAMarkerReportsTheWindowAndStopsBeforeTheOtherMarker)
{
    Show(Flat(10), Range(0, 1000));
    m_ctrl->SetWndSettings(400, 500);
    m_ctrl->ShowMinMax() = true;
    const int lower = Access::ValToPix(*m_ctrl, 300);
    const int upper = Access::ValToPix(*m_ctrl, 700);
    const int y = Plot().CenterPoint().y;

    // A press away from both markers drags nothing.
    LxMouse(m_ctrl, wxEVT_LEFT_DOWN, (lower + upper) / 2, y, true);
    LxMouse(m_ctrl, wxEVT_MOTION, lower - 40, y, true);
    LxMouse(m_ctrl, wxEVT_LEFT_UP, lower - 40, y, false);
    EXPECT_TRUE(m_owner.calls.empty());
    EXPECT_FALSE(m_ctrl->HasCapture());

    // One pixel right of the lower marker still grabs it. The press captures the mouse, so moves
    // beyond the control still arrive.
    LxMouse(m_ctrl, wxEVT_LEFT_DOWN, lower + 1, y, true);
    EXPECT_EQ(m_ctrl->Operation(), ::HistogramCtrl::OPERATION_LOWER);
    EXPECT_TRUE(m_ctrl->HasCapture());
    LxMouse(m_ctrl, wxEVT_MOTION, lower - 40, y, true);
    // The upper bound stays at 700 and the lower bound follows the mouse. The report is the width
    // 700 - moved and the midpoint; a pixel worth 260 would give (440, 480).
    const double moved = Access::PixToVal(*m_ctrl, lower - 40);
    ASSERT_EQ(m_owner.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(m_owner.calls[0].first, 700 - moved);
    EXPECT_DOUBLE_EQ(m_owner.calls[0].second, (700 + moved) / 2);
    const LxMemDC dc = LxPrinted(m_ctrl);
    EXPECT_NEAR(LxPixelBox(dc, LxSurfaceRect(dc), LxIsRed).left, lower - 40, 2);

    // Onto the upper marker and past it: the lower one stops a pixel or so
    // before the gap of (1000 - 0) / 250.
    for (int x = lower - 40; x <= upper + 30; ++x)
        LxMouse(m_ctrl, wxEVT_MOTION, x, y, true);
    const double last = Access::Window(*m_ctrl).first;
    // The value of one plot column. The lower bound stops within one such step below 700 - 4, 4
    // being the range 1000 divided by 250. For example, with 500 columns it lands between 693.99
    // and 696.
    const double pixel = 1000.0 / Plot().Width();
    EXPECT_LT(last, 700 - 1000 / 250.0);
    EXPECT_GT(last, 700 - 1000 / 250.0 - pixel - 0.01);
    // The last report matches the window the control finally holds.
    EXPECT_EQ(m_owner.calls.back(), std::make_pair(700 - last, (700 + last) / 2));
    // The release ends the drag and must release the capture taken on the press.
    LxMouse(m_ctrl, wxEVT_LEFT_UP, upper + 30, y, false);
    EXPECT_EQ(m_ctrl->Operation(), ::HistogramCtrl::OPERATION_NONE);
    EXPECT_FALSE(m_ctrl->HasCapture());

    // A move without the button does nothing.
    const std::size_t calls = m_owner.calls.size();
    // The final argument false means no button is held, so this move is not a drag.
    LxMouse(m_ctrl, wxEVT_MOTION, 10, y, false);
    EXPECT_EQ(m_owner.calls.size(), calls);
}

TEST_F(HistogramCtrl, AWindowBesideTheRangeShowsBothMarkersAtItsEndAndEachStillDrags)
{
    struct Case
    {
        const char* name;
        double centre;
        double end;
        int move;
    };
    // Width 400 on -1024 .. 3071: above the range, then below it.
    for (const Case& c : {Case{"above", 5000, 3071, -40}, Case{"below", -5000, -1024, 40}})
    {
        SCOPED_TRACE(c.name);
        m_owner.calls.clear();
        Show(Flat(10), Range(-1024, 3071));
        m_ctrl->SetWndSettings(400, c.centre);
        m_ctrl->ShowMinMax() = true;
        m_ctrl->Refresh();
        EXPECT_EQ(Access::Window(*m_ctrl), std::make_pair(c.end, c.end));
        const LxMemDC dc = LxPrinted(m_ctrl);
        const LxRect red = LxPixelBox(dc, LxSurfaceRect(dc), LxIsRed);
        const LxRect blue = LxPixelBox(dc, LxSurfaceRect(dc), LxIsBlue);
        // Both markers sit in the same column and one may paint over the other, so only one colour
        // box may be found, but never neither.
        ASSERT_FALSE(red.IsRectEmpty() && blue.IsRectEmpty());
        const int x = Access::ValToPix(*m_ctrl, c.end);
        EXPECT_NEAR((red.IsRectEmpty() ? blue : red).CenterPoint().x, x, 2);

        const int y = Plot().CenterPoint().y;
        // A press on the shared column grabs the marker that can move back into the range. Moving
        // left from the top end drags the lower bound, leaving the upper at 3071; moving right
        // from the bottom end drags the upper bound, leaving the lower at -1024.
        LxMouse(m_ctrl, wxEVT_LEFT_DOWN, x, y, true);
        LxMouse(m_ctrl, wxEVT_MOTION, x + c.move, y, true);
        LxMouse(m_ctrl, wxEVT_LEFT_UP, x + c.move, y, false);
        ASSERT_EQ(m_owner.calls.size(), 1u);
        const auto [lower, upper] = Access::Window(*m_ctrl);
        EXPECT_LT(lower, upper);
        EXPECT_EQ(c.move < 0 ? upper : lower, c.end);
        // The reported width is positive, so the collapsed window opens up again.
        EXPECT_GT(m_owner.calls[0].first, 0.0);
    }
}

TEST_F(HistogramCtrl, MarkersOfASmallRangeNeverGiveAWindowBelowOne)
{
    // 100 values: a five-hundredth of the range is 0.4.
    Show(Flat(10), Range(0, 100));
    // The window is 30 .. 70; the lower marker is then dragged onto and past the upper one.
    m_ctrl->SetWndSettings(40, 50);
    m_ctrl->ShowMinMax() = true;
    const int lower = Access::ValToPix(*m_ctrl, 30);
    const int upper = Access::ValToPix(*m_ctrl, 70);
    const int y = Plot().CenterPoint().y;
    LxMouse(m_ctrl, wxEVT_LEFT_DOWN, lower, y, true);
    for (int x = lower; x <= upper + 10; ++x)
        LxMouse(m_ctrl, wxEVT_MOTION, x, y, true);
    LxMouse(m_ctrl, wxEVT_LEFT_UP, upper + 10, y, false);
    ASSERT_FALSE(m_owner.calls.empty());
    // The gap a fifth of a hundredth would allow is 0.4, yet no report may ever give a width below
    // 1.
    for (const auto& [width, centre] : m_owner.calls)
        EXPECT_GE(width, 1.0) << centre;
}

TEST_F(HistogramCtrl, ALostCaptureEndsTheDrag)
{
    Show(Flat(10), Range(0, 1000));
    m_ctrl->SetWndSettings(400, 500);
    m_ctrl->ShowMinMax() = true;
    const int upper = Access::ValToPix(*m_ctrl, 700);
    const int y = Plot().CenterPoint().y;
    LxMouse(m_ctrl, wxEVT_LEFT_DOWN, upper, y, true);
    ASSERT_EQ(m_ctrl->Operation(), ::HistogramCtrl::OPERATION_UPPER);
    // The capture-lost event is sent straight to the control's handler, as when another window
    // takes the mouse. It must cancel the drag, so the later move reports nothing and the window
    // stays 300 .. 700.
    wxMouseCaptureLostEvent lost(m_ctrl->GetId());
    lost.SetEventObject(m_ctrl);
    m_ctrl->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(m_ctrl->Operation(), ::HistogramCtrl::OPERATION_NONE);
    LxMouse(m_ctrl, wxEVT_MOTION, upper + 50, y, true);
    EXPECT_TRUE(m_owner.calls.empty());
    EXPECT_EQ(Access::Window(*m_ctrl), std::make_pair(300.0, 700.0));
}

TEST_F(HistogramCtrl, TheSizingCursorShowsNearAMarkerAndThroughoutADrag)
{
    Show(Flat(10), Range(0, 1000));
    m_ctrl->SetWndSettings(400, 500);
    const int lower = Access::ValToPix(*m_ctrl, 300);
    const int y = Plot().CenterPoint().y;
    // HasCursor is true only when the control's set-cursor handler chose a cursor; the test takes
    // that as the sizing cursor.
    const auto sizing = [this, y](int x) {
        wxSetCursorEvent event(x, y);
        event.SetEventObject(m_ctrl);
        m_ctrl->GetEventHandler()->ProcessEvent(event);
        return event.HasCursor();
    };
    EXPECT_FALSE(sizing(lower)); // markers hidden
    m_ctrl->ShowMinMax() = true;
    EXPECT_TRUE(sizing(lower));
    // One pixel right of the upper marker is still near enough.
    EXPECT_TRUE(sizing(Access::ValToPix(*m_ctrl, 700) + 1));
    EXPECT_FALSE(sizing(lower + 60));
    LxMouse(m_ctrl, wxEVT_LEFT_DOWN, lower, y, true);
    // Once a drag has begun, the cursor stays even 60 pixels from the marker, and goes again after
    // the release.
    EXPECT_TRUE(sizing(lower + 60));
    LxMouse(m_ctrl, wxEVT_LEFT_UP, lower, y, false);
    EXPECT_FALSE(sizing(lower + 60));
}
} // namespace histogramctrl
