// The program's main window made by the program's start-up in this process:
// its status bar with progress, window and position, its docking panes and
// their commands, the slice views' popup menu, and the ways it closes.
#include "CMainFrame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/activityindicator.h>
#include <wx/aui/dockart.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/html/helpfrm.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/ribbon/panel.h>
#include <wx/slider.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "CLynmarAppTestBase.h"
#include "COutputWnd.h"
#include "HistogramPane.h"
#include "InfoWnd.h"
#include "LxPatientGrid.h"
#include "LxPatientIndex.h"
#include "LxVolumeListCtrl.h"
#include "SerieInfoCtrl.h"
#include "PatienIndexWnd.h"
#include "VolumeWnd.h"
#include "LxCommandIds.h"
#include "LxImageHandler.h"
#include "LxMainRibbon.h"
#include "LxPaintSurface.h"
#include "LxProject.h"
#include "LxRasterStats.h"
#include "LxScanThread.h"
#include "LxSettingsStore.h"
#include "LxSliceView.h"
#include "LxStatusBar.h"
#include "LxTestBlockedExport.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"
#include "LxTestHeldDictionary.h"
#include "LxTestLog.h"
#include "LxTestProgress.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"
#include "LxTestWindowInput.h"
#include "LxVisualLook.h"
#include "ViewParams.h"

namespace fs = std::filesystem;

// The fixture bears the suite's name, the class under test's: the frame class is ::CMainFrame here.
namespace
{
// Fixture for every test in this file, named after the suite, which is why the frame class is
// always written ::CMainFrame. Its helpers write the standard three-slice series into the scratch
// folder, open it and wait for it, read status-bar panes, count a window's paints, and let
// synthetic pointer events through to a view while the display's own pointer is kept out.
class CMainFrame : public CLynmarAppTestBase
{
protected:
    /// A series of three 4 × 3 slices with values 1000 (slice 0, first pixel)
    /// to 3023 (slice 2, last pixel: 1000 · 3 + 10 · 2 + 3), window 1500 at 2000 in the files.
    fs::path WriteSeries(const std::string& name) const
    {
        LxTestSeries series;
        series.slices = 3;
        // Runs once per written file (the slice index is ignored), so every slice carries the same
        // window tags: centre 2000, width 1500.
        series.edit = [](LxTestDicom& file, int) {
            file.Set(DCM_WindowCenter, "2000").Set(DCM_WindowWidth, "1500");
        };
        // Writes the series and returns the same path, so callers can pass the result straight to
        // OpenAndSettle.
        LxWriteTestSeries(scratch / name, series);
        return scratch / name;
    }

    /// Opens the folder in the main document and waits until the image's
    /// statistics cover every slice and the active slice view has its
    /// window; that view.
    static LxSliceView* OpenAndSettle(const fs::path& folder) { return OpenInMainAndSettle(folder, 3 * 4 * 3); }

    // Looks up the current main window on each call, so it reads the bar of whichever frame is
    // running, including one started again within a test.
    static wxString Pane(int id) { return MainWindow()->GetLxStatusBar()->GetPaneText(id); }

    /// The paints of the window from now on, counted where the window may still
    /// paint after the test has returned.
    static std::shared_ptr<int> CountPaints(wxWindow* window)
    {
        // The counter is owned by the bound lambda through the shared pointer and is never
        // unbound, so a paint arriving after the test still writes to live memory; callers may
        // keep a reference to *result for as long as the window lives.
        const auto paints = std::make_shared<int>(0);
        window->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
            ++*paints;
            // Skip lets the window's own paint handler run as well, so counting does not stop the
            // window from drawing.
            event.Skip();
        });
        return paints;
    }
    static wxSlider* Slider(int id)
    {
        // Null when the bar has no control under this id or it is not a slider; tests assert
        // non-null before they read from it.
        return dynamic_cast<wxSlider*>(MainWindow()->GetLxStatusBar()->GetControl(id));
    }

    /// From now on the pointer reaches the view only through Point: the
    /// display's own pointer, which other tests on the same display move,
    /// enters, leaves and moves over it unseen.
    void KeepDisplayPointerOut(wxWindow* view)
    {
        // Each of the three event types gets a filter that passes the event on only while
        // m_pointing is true; at other times Skip(false) ends its handling in this handler, so the
        // real pointer's motion never reaches the view's own handlers.
        for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOTION})
            view->Bind(type, [this](wxMouseEvent& event) { event.Skip(m_pointing); });
        // A synthetic leave at (-1, -1) puts the view in the "pointer outside" state, whatever the
        // real pointer was doing when the filters were bound.
        Point(view, wxEVT_LEAVE_WINDOW, -1, -1);
    }
    /// The pointer entering, leaving or moving over the view at (x, y).
    void Point(wxWindow* view, wxEventType type, int x, int y)
    {
        // The flag is raised just for this one call and lowered right after, so the event has to
        // be handled within LxMouse to pass the filters bound by KeepDisplayPointerOut.
        m_pointing = true;
        LxMouse(view, type, x, y, false);
        m_pointing = false;
    }

private:
    // True only for the duration of a Point call.
    bool m_pointing = false;
};

// ---------------------------------------------------------------------------------------------
// Status bar

// A slice can be shown before the frame's first layout, when the bar is
// lower than its panes' borders: their texts are kept, and nothing asks the
// display to redraw a rectangle of negative width (pixman says "*** BUG ***").
TEST_F(CMainFrame, PaneTextsSetBeforeTheBarHasRoomAreKeptWithoutABadRedraw)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxStatusBar* bar = main->GetLxStatusBar();
    // Two pixels of height is less than the fields' borders, so the width field's rectangle comes
    // out negative in width or height; the next assertion checks that this precondition really
    // holds.
    bar->SetSize(wxSize(40, 2));
    wxRect width;
    ASSERT_TRUE(bar->GetElementRect(::CMainFrame::ID_WINDOW_WIDTH, width));
    ASSERT_TRUE(width.width < 0 || width.height < 0) << width.width << " x " << width.height;

    // stderr is captured only around the one SetPaneText call, so any pixman complaint about the
    // bad rectangle would land in the captured text.
    testing::internal::CaptureStderr();
    bar->SetPaneText(::CMainFrame::ID_WINDOW_WIDTH, L"WW:1905");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("BUG"), std::string::npos) << said;
    // The text is kept even though the field has no room to show it, so it appears once the bar is
    // laid out.
    EXPECT_EQ(bar->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH), L"WW:1905");
}

TEST_F(CMainFrame, ProgressRecordsTakeTheSmallestFreeIdAndNeedRoom)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxStatusBar* bar = main->GetLxStatusBar();
    // Describes what the bar holds for progress id n: "text " if a text element exists at n +
    // kProgressTextBase, then "bar" for a wxGauge or "busy" for a wxActivityIndicator at n +
    // kProgressBarBase, and "" once both are gone.
    const auto elements = [bar](int id) {
        return std::string(bar->HasElement(id + ::CMainFrame::kProgressTextBase) ? "text " : "") +
               (dynamic_cast<wxGauge*>(bar->GetControl(id + ::CMainFrame::kProgressBarBase)) != nullptr ? "bar"
                : dynamic_cast<wxActivityIndicator*>(bar->GetControl(id + ::CMainFrame::kProgressBarBase)) != nullptr
                    ? "busy"
                    : "");
    };

    // With a total of 40 the first record gets id 1 and a gauge; the test reads its text from
    // element 2001 and its gauge from 1001 below.
    EXPECT_EQ(main->InitProgress(40, L"Open Serie", 0), 1u);
    EXPECT_EQ(elements(1), "text bar");
    EXPECT_EQ(bar->GetPaneText(2001), L"Open Serie");
    // A total of 0 gives an activity indicator in place of a gauge; id 1 is taken, so this record
    // gets 2.
    EXPECT_EQ(main->InitProgress(0, L"Scanning", 0), 2u);
    EXPECT_EQ(elements(2), "text busy");
    // Stopping removes both elements and the record itself.
    main->SetProgressStop(1);
    EXPECT_EQ(elements(1), "");
    EXPECT_EQ(main->GetProgressRecords().count(1), 0u);
    // The smallest free id comes back.
    EXPECT_EQ(main->InitProgress(10, L"Export", 0), 1u);
    EXPECT_EQ(elements(1), "text bar");

    // The bar's position; without a total it counts up to 100 and starts again.
    auto* gauge = dynamic_cast<wxGauge*>(bar->GetControl(1001));
    ASSERT_NE(gauge, nullptr);
    struct Step
    {
        long total;
        long current;
        int shown;
    };
    // Traced: total 10 with current 4 shows 4; current 25 is shown as 10 and -3 as 0, so the value
    // stays within 0..10. With total 0 the gauge shows 5 after current 4 and 0 after current 100.
    // The record keeps each total, including 0.
    for (const Step& step : std::vector<Step>{{10, 4, 4}, {10, 25, 10}, {10, -3, 0}, {0, 4, 5}, {0, 100, 0}})
    {
        SCOPED_TRACE(step.current);
        main->SetProgressTotal(1, step.total);
        main->SetProgressCurrent(1, step.current);
        EXPECT_EQ(gauge->GetValue(), step.shown);
        EXPECT_EQ(main->GetProgressRecords().at(1).total, step.total);
    }
    main->SetProgressStop(1);
    main->SetProgressStop(2);
    EXPECT_TRUE(main->GetProgressRecords().empty());

    // The free room exactly at the limit, and one pixel beyond it.
    struct Room
    {
        int free;
        ILxProgressId id;
    };
    // The limit is exclusive: free room of exactly kMinProgressRoom refuses the record (id 0), and
    // one pixel more accepts it (id 1).
    for (const Room& room : {Room{::CMainFrame::kMinProgressRoom, 0}, Room{::CMainFrame::kMinProgressRoom + 1, 1}})
    {
        SCOPED_TRACE(room.free);
        const wxSize client = main->GetClientSize();
        // Changes the client width by the difference between the free room wanted and the free
        // room now, so the bar ends up with exactly room.free pixels to spare.
        main->SetClientSize(client.x + room.free - bar->GetFreeSpace(), client.y);
        // Layout follows the resize asynchronously, so the loop pumps events until the free space
        // has reached the wanted value.
        ASSERT_TRUE(LxPumpUntil([&] { return bar->GetFreeSpace() == room.free; }))
            << bar->GetFreeSpace() << " free of " << bar->GetClientSize().x;
        // The field count is kept to prove that a refused record adds no field.
        const int fields = bar->GetFieldsCount();
        EXPECT_EQ(main->InitProgress(5, L"Narrow", 0), room.id);
        if (room.id == 0)
        {
            EXPECT_EQ(bar->GetFieldsCount(), fields);
            EXPECT_TRUE(main->GetProgressRecords().empty());
            // Later calls with id 0 find nothing.
            main->SetProgressCurrent(0, 3);
            main->SetProgressTotal(0, 9);
            main->SetProgressStop(0);
            EXPECT_EQ(bar->GetFieldsCount(), fields);
            EXPECT_TRUE(main->GetProgressRecords().empty());
        }
        else
            main->SetProgressStop(room.id);
    }
}

TEST_F(CMainFrame, StatusBarShowsTheActiveViewsWindowAndTheMousePosition)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // Before any series is open the panes show 10000 for both width and centre.
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:10000");
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_CENTRE), L"WL:10000");

    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    // The view reports a change of its state (as a slice change does).
    main->OnActivePaneStateChanged();
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:1500");
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_CENTRE), L"WL:2000");
    ASSERT_NE(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER), nullptr);
    ASSERT_NE(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER), nullptr);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER)->GetMin(), 0);
    // The width slider runs from 0 to the data's span: 3023 - 1000 = 2023. The centre slider
    // covers the data itself, 1000..3023.
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER)->GetMax(), 3023 - 1000);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER)->GetValue(), 1500);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetMin(), 1000);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetMax(), 3023);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetValue(), 2000);
    // The histogram pane's edits follow.
    auto* width = dynamic_cast<wxTextCtrl*>(main->GetHistogramPane()->FindWindow(HistogramPane::ID_WIDTH));
    auto* centre = dynamic_cast<wxTextCtrl*>(main->GetHistogramPane()->FindWindow(HistogramPane::ID_CENTRE));
    ASSERT_NE(width, nullptr);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(width->GetValue(), L"1500");
    EXPECT_EQ(centre->GetValue(), L"2000");

    // Each coordinate with one decimal.
    main->OnViewMouseMove(LxTuple4D<double>(12.34, -0.06, 7.0, 0.0));
    EXPECT_EQ(Pane(::CMainFrame::ID_X_COORDINATE), L"12.3");
    EXPECT_EQ(Pane(::CMainFrame::ID_Y_COORDINATE), L"-0.1");
    EXPECT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"7.0");
    EXPECT_EQ(Pane(::CMainFrame::ID_T_COORDINATE), L"0.0");
}

// The pointer's Z in the status bar is that of the slice's middle, the Image
// Position of its file, not its lower edge half a slice below.
TEST_F(CMainFrame, ThePointersZIsThatOfTheSlicesImagePosition)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    struct Case
    {
        const char* name;
        double firstZ;
        double spacing;
        const wchar_t* z;
    };
    // "ct" puts slice 0 at Z -1.2375, shown as -1.2. "thick" has slices 7 apart with slice 0 at 0,
    // so the pane shows 0.0 and not -3.5, the slice's lower edge.
    const Case cases[] = {{"ct", -1.2375, 2.5, L"-1.2"}, {"thick", 0.0, 7.0, L"0.0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestSeries series;
        series.slices = 3;
        series.sliceSpacing = c.spacing;
        LxTestGeometry geometry = LxTestAxial();
        geometry.first = {0.0, 0.0, c.firstZ};
        LxWriteTestVolume(scratch / c.name, series, geometry);
        LxSliceView* view = OpenInMainAndSettle(scratch / c.name, 3 * 4 * 3);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetSlice().GetImageSliceIndex(), 0);
        const wxSize size = view->GetClientSize();
        // The pointer moves to the middle of the view, which shows slice 0, so the Z read is that
        // slice's.
        LxMouse(view, wxEVT_MOTION, size.x / 2, size.y / 2, false);
        EXPECT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), c.z);
    }
}

// The pointer's position follows what lies under it when the picture changes
// and the pointer stays where it is: a wheel step, and another view of the
// layout entered (slices 2.5 apart, Z 0.0 at slice 0).
TEST_F(CMainFrame, ThePointersPositionFollowsANewPictureUnderAStillPointer)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxTestSeries series;
    series.slices = 4;
    series.sliceSpacing = 2.5;
    LxTestGeometry geometry = LxTestAxial();
    geometry.first = {0.0, 0.0, 0.0};
    LxWriteTestVolume(scratch / "ct", series, geometry);
    LxSliceView* view = OpenInMainAndSettle(scratch / "ct", 4 * 4 * 3);
    ASSERT_NE(view, nullptr);
    // A view counts as showing the slice once it is on that slice and its renderer has finished,
    // so a pane read after this is not racing a redraw.
    const auto shows = [](LxSliceView* pane, int slice) {
        return pane->GetSlice().GetImageSliceIndex() == slice && !pane->GetRenderer()->IsUpdating();
    };
    // Without this, the display's real pointer could move over the view and overwrite the position
    // set through Point.
    KeepDisplayPointerOut(view);
    const wxSize size = view->GetClientSize();
    Point(view, wxEVT_MOTION, size.x / 2, size.y / 2);
    ASSERT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"0.0");
    {
        SCOPED_TRACE("a wheel step forward and one back");
        // One wheel step forward goes to slice 1, at Z 2.5, and no motion event is sent, so the
        // pane can only change because the picture under the pointer changed.
        LxWheel(view);
        EXPECT_TRUE(LxPumpUntil([&] { return shows(view, 1) && Pane(::CMainFrame::ID_Z_COORDINATE) == L"2.5"; }));
        EXPECT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"2.5");
        // A delta of -120 is one step back, to slice 0 at Z 0.0.
        LxWheel(view, -120);
        EXPECT_TRUE(LxPumpUntil([&] { return shows(view, 0) && Pane(::CMainFrame::ID_Z_COORDINATE) == L"0.0"; }));
        EXPECT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"0.0");
    }
    {
        SCOPED_TRACE("the view beside entered");
        // The layout's views replace this one.
        const auto slice = view->GetSlice();
        main->SetLayout(3);
        MainDocument()->SetUpViews(HINT_PROJECT_CHANGED, slice);
        // In this layout the grid holds panes at (0, 0) and (0, 1); the wait below expects them on
        // slices 0 and 1.
        auto* left = dynamic_cast<LxSliceView*>(main->GetPane(::CMainFrame::GridPaneId(0, 0)));
        auto* right = dynamic_cast<LxSliceView*>(main->GetPane(::CMainFrame::GridPaneId(0, 1)));
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        KeepDisplayPointerOut(left);
        KeepDisplayPointerOut(right);
        ASSERT_TRUE(LxPumpUntil([&] { return shows(left, 0) && shows(right, 1); }));
        Point(left, wxEVT_MOTION, 20, 20);
        ASSERT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"0.0");
        // Leaving the left view at its right edge and entering the right view at x 0 stand in for
        // the pointer crossing from one view to the other without any motion on the right view.
        Point(left, wxEVT_LEAVE_WINDOW, left->GetClientSize().x, 20);
        Point(right, wxEVT_ENTER_WINDOW, 0, 20);
        EXPECT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"2.5");
        // The view left behind changes nothing any more.
        LxPostCommand(main, LX_ID_ZOOM_IN);
        EXPECT_TRUE(LxPumpUntil([&] { return !left->GetRenderer()->IsUpdating() && !right->GetRenderer()->IsUpdating(); }));
        EXPECT_EQ(Pane(::CMainFrame::ID_Z_COORDINATE), L"2.5");
    }
}

// Each slice shown changes only what differs: the time frame's controls of a
// series without time frames and the window's controls stay as they are and
// are not repainted with each slice (each repaint of a ribbon panel or of the
// bar came before the picture of the next slice).
TEST_F(CMainFrame, ASliceShownRepaintsNeitherTheTimeFramePanelNorTheStatusBar)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    // Walks up from the time slider to the ribbon panel that holds it, whose paints are then
    // counted.
    wxWindow* timePanel = main->FindWindow(LX_ID_TIME_SLIDER);
    while (timePanel != nullptr && dynamic_cast<wxRibbonPanel*>(timePanel) == nullptr)
        timePanel = timePanel->GetParent();
    ASSERT_NE(timePanel, nullptr);
    LxStatusBar* bar = main->GetLxStatusBar();
    // References into the shared counters stay valid because the bound paint handlers keep the
    // counters alive.
    int& panelPaints = *CountPaints(timePanel);
    int& barPaints = *CountPaints(bar);
    KeepDisplayPointerOut(view);
    // Enough slices that a repaint with each slice, or with every other one, stands out
    // from the few repaints of the whole window that a loaded display sends meanwhile.
    constexpr int kSteps = 30;
    // 30 / 3 = 10: a repaint with every slice (30) or with every other one (15) would exceed it,
    // while a few whole-window repaints would not.
    constexpr int kFewRepaints = kSteps / 3;
    // Steps 1..31 wheel forward through slices 1, 2, 0, 1, and so on: step % 3 is the slice
    // expected after each step, so a wheel step forward from the last slice lands on slice 0.
    for (int step = 1; step <= kSteps + 1; ++step)
    {
        const int slice = step % 3;
        SCOPED_TRACE(slice);
        LxWheel(view);
        // Waits until the view shows the slice with its renderer idle and the ribbon's go-to box
        // shows the slice's 1-based number, so every change of this step is already made.
        EXPECT_TRUE(LxPumpUntil([&] {
            return view->GetSlice().GetImageSliceIndex() == slice && !view->GetRenderer()->IsUpdating() &&
                   main->GetRibbon()->GetNumberBox(LX_ID_GOTO_SLICE)->GetValue() == wxString::Format(L"%d", slice + 1);
        }));
        // Update paints whatever is pending now, so the paints caused by this step are counted
        // within it.
        main->Update();
        // What the opening left to change may change once, at the first step.
        if (step == 1)
            panelPaints = barPaints = 0;
    }
    EXPECT_LT(panelPaints, kFewRepaints);
    EXPECT_LT(barPaints, kFewRepaints);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:1500");
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetValue(), 2000);
}

// The pointer's coordinates change several fields per picture: the bar paints
// them together with the next frame, not once per field while they change.
TEST_F(CMainFrame, FieldsChangedTogetherArePaintedOnceWithTheNextFrame)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    KeepDisplayPointerOut(view);
    LxStatusBar* bar = main->GetLxStatusBar();
    // Flushes pending paints first, so the counter starts from a bar with nothing left to paint.
    main->Update();
    const int& paints = *CountPaints(bar);
    const int fields[] = {::CMainFrame::ID_X_COORDINATE, ::CMainFrame::ID_Y_COORDINATE, ::CMainFrame::ID_Z_COORDINATE};
    for (const int id : fields)
    {
        wxRect field;
        // Each field must have a visible, non-empty rectangle, or no repaint of it would be due at
        // all.
        ASSERT_TRUE(bar->GetElementRect(id, field) && !field.IsEmpty());
        ASSERT_TRUE(bar->SetPaneText(id, wxString::Format(L"%d.5", id)));
    }
    // No paint happens while the three texts are being set.
    EXPECT_EQ(paints, 0);
    // The paint only comes later from the event loop, once for all three fields together.
    EXPECT_TRUE(LxPumpUntil([&paints] { return paints > 0; }));
    for (const int id : fields)
        EXPECT_EQ(Pane(id), wxString::Format(L"%d.5", id));
}

// A view that paints itself leaves the docking panes' captions, borders and
// sashes alone (GTK paints the frame under it too); the frame's own paint
// still draws them.
TEST_F(CMainFrame, AViewPaintingItselfLeavesTheDockingPanesFramesUnpainted)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    // Shared: the manager keeps its art, and may paint with it, after the test.
    class CountingArt : public wxAuiDefaultDockArt
    {
    public:
        // The counter is shared with the art object, which the manager owns once it is handed over
        // and may still use after the test.
        explicit CountingArt(std::shared_ptr<int> drawn) : m_drawn(std::move(drawn)) {}
        void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
                         wxAuiPaneInfo& pane) override
        {
            ++*m_drawn;
            wxAuiDefaultDockArt::DrawCaption(dc, window, text, rect, pane);
        }
        void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override
        {
            ++*m_drawn;
            wxAuiDefaultDockArt::DrawBorder(dc, window, rect, pane);
        }

    private:
        std::shared_ptr<int> m_drawn;
    };
    // SetArtProvider takes the raw object from new; the test keeps only its own share of the
    // counter.
    const auto counted = std::make_shared<int>(0);
    int& drawn = *counted;
    main->GetDockingManager().SetArtProvider(new CountingArt(counted));
    // A full repaint proves that the manager draws with the counting art before anything is
    // measured.
    main->Refresh();
    ASSERT_TRUE(LxPumpUntil([&drawn] { return drawn > 0; }));
    main->Update();
    // Update flushes any remaining frame paints, so the count from here on comes only from the
    // view's paint.
    drawn = 0;
    const int& viewPaints = *CountPaints(view);
    view->Refresh();
    // The view is repainted on its own; the wait then lets its paint arrive before the count is
    // read.
    LxPaintNow(*view);
    ASSERT_TRUE(LxPumpUntil([&viewPaints] { return viewPaints > 0; }));
    // The view's paint must not have drawn any caption or border.
    EXPECT_EQ(drawn, 0);
    main->Refresh();
    // A refresh of the frame itself draws the captions and borders again.
    EXPECT_TRUE(LxPumpUntil([&drawn] { return drawn > 0; }));
}

TEST_F(CMainFrame, WindowSlidersSetTheWindowAndAWidthOfZeroReachesNoView)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    main->OnActivePaneStateChanged();
    ViewParams* params = view->GetViewParams();
    ASSERT_NE(params, nullptr);

    // Moving the width slider changes only the width: 800, with the centre still 2000.
    MoveSlider(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER), 800);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:800");
    EXPECT_EQ(params->GetWW(), 800.0);
    EXPECT_EQ(params->GetWL(), 2000.0);
    MoveSlider(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER), 1200);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_CENTRE), L"WL:1200");
    EXPECT_EQ(params->GetWL(), 1200.0);
    // The render from the moves above has to finish first, so that IsUpdating below reflects only
    // the zero move.
    EXPECT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));

    // At width 0 the pane shows the slider's value, but the view keeps 800 and its renderer does
    // not start.
    MoveSlider(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER), 0);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:0");
    EXPECT_EQ(params->GetWW(), 800.0);
    EXPECT_FALSE(view->GetRenderer()->IsUpdating());
}

TEST_F(CMainFrame, AfterCloseTheStatusBarShowsNoValuesOfTheClosedSeries)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    main->OnActivePaneStateChanged();
    main->OnViewMouseMove(LxTuple4D<double>(12.34, -0.06, 7.0, 0.0));
    ASSERT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:1500");

    // Closing the project sets the bar back to its values with nothing open.
    LxPostCommand(main, LX_ID_CLOSE_PROJECT);
    ASSERT_FALSE(MainDocument()->GetProject());
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:10000");
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_CENTRE), L"WL:10000");
    // With nothing open the width slider stands at 100 and the centre slider ends at 200.
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER)->GetValue(), 100);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetMax(), 200);
    // All four coordinate panes become empty once nothing is open.
    for (int id : {::CMainFrame::ID_X_COORDINATE, ::CMainFrame::ID_Y_COORDINATE, ::CMainFrame::ID_Z_COORDINATE,
                   ::CMainFrame::ID_T_COORDINATE})
        EXPECT_EQ(Pane(id), L"") << id;
}

TEST_F(CMainFrame, AWindowOutsideTheDataKeepsBothValuesWhenOneSliderMoves)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // Data 1000 .. 3023; "CT - Bone" is 3500 wide at 500.
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    // Sets a window of 3500 at 500: the width exceeds the width slider's 2023 and the centre is
    // below the data's minimum of 1000.
    MainDocument()->UpdateWindowing(3500, 500, true, false);
    main->OnActivePaneStateChanged();
    // The sliders report 3500 and 500 even though both are outside their data ranges.
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER)->GetValue(), 3500);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetValue(), 500);

    // Moving only the centre keeps the out-of-range width of 3500 and does not clamp it to the
    // data.
    MoveSlider(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER), 1200);
    EXPECT_EQ(view->GetViewParams()->GetWW(), 3500.0);
    EXPECT_EQ(view->GetViewParams()->GetWL(), 1200.0);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:3500");
    MoveSlider(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER), 3000);
    EXPECT_EQ(view->GetViewParams()->GetWW(), 3000.0);
    EXPECT_EQ(view->GetViewParams()->GetWL(), 1200.0);
}

// At the widths a user opens the window at, both window sliders and their
// zoom buttons lie whole in the bar, at their own height, and a zoom button
// moves its slider one step and the window with it.
TEST_F(CMainFrame, WindowSlidersAndTheirZoomButtonsAreWholeAndUsableAtEveryWidth)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    LxStatusBar* bar = main->GetLxStatusBar();
    // The check runs at each width in turn, with the window 768 high.
    for (const int width : {1024, 1280})
    {
        SCOPED_TRACE(width);
        main->SetSize(width, 768);
        LxPumpUntil([main, width] { return main->GetSize().x == width; });
        for (const int id : {::CMainFrame::ID_WINDOW_WIDTH_SLIDER, ::CMainFrame::ID_WINDOW_CENTRE_SLIDER})
            for (const int element : {id, id + ::CMainFrame::kSliderLessBase, id + ::CMainFrame::kSliderMoreBase})
            {
                wxWindow* control = bar->GetControl(element);
                ASSERT_NE(control, nullptr) << element;
                EXPECT_TRUE(control->IsShown());
                // The control's rectangle must lie entirely within the bar's client area, so no
                // part of it is cut off.
                EXPECT_TRUE(wxRect(bar->GetClientSize()).Contains(control->GetRect())) << element;
                // A control shorter than its best height would be squeezed.
                EXPECT_GE(control->GetSize().y, control->GetBestSize().y) << element;
            }
    }
    // A window of 400 at 1500 gives the button steps below something to count from.
    MainDocument()->UpdateWindowing(400, 1500, true, false);
    main->OnActivePaneStateChanged();
    // Sends a button event directly to the control's own handler, as a click would.
    const auto press = [bar](int element) {
        wxWindow* button = bar->GetControl(element);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->HandleWindowEvent(click);
    };
    // More on the width: 400 + 1 = 401, with the centre left at 1500.
    press(::CMainFrame::ID_WINDOW_WIDTH_SLIDER + ::CMainFrame::kSliderMoreBase);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_WIDTH_SLIDER)->GetValue(), 401);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_WIDTH), L"WW:401");
    EXPECT_EQ(view->GetViewParams()->GetWW(), 401.0);
    EXPECT_EQ(view->GetViewParams()->GetWL(), 1500.0);
    // Less on the centre: 1500 - 1 = 1499, with the width left at 401.
    press(::CMainFrame::ID_WINDOW_CENTRE_SLIDER + ::CMainFrame::kSliderLessBase);
    EXPECT_EQ(Slider(::CMainFrame::ID_WINDOW_CENTRE_SLIDER)->GetValue(), 1499);
    EXPECT_EQ(Pane(::CMainFrame::ID_WINDOW_CENTRE), L"WL:1499");
    EXPECT_EQ(view->GetViewParams()->GetWW(), 401.0);
    EXPECT_EQ(view->GetViewParams()->GetWL(), 1499.0);
}

// ---------------------------------------------------------------------------------------------
// Navigation controls

// In a three-plane layout the slice slider of a side pane counts its rows, more
// than the image has slices: the pane goes where the slider and the box say.
TEST_F(CMainFrame, ASidePanesSliderReachesRowsBeyondTheSliceCount)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxTestSeries series;
    series.slices = 3;
    // 7 columns by 6 rows over 3 slices: a pane cutting across the rows has 6 positions, 0..5,
    // twice the slice count.
    series.format.columns = 7;
    series.format.rows = 6;
    LxWriteTestVolume(scratch / "volume", series, LxTestAxial());
    MainDocument()->OpenDirectory(LxPathText(scratch / "volume"));
    ASSERT_TRUE(MainDocument()->GetProject());
    main->SetLayout(17);
    MainDocument()->SetUpViews(HINT_PROJECT_CHANGED, MainDocument()->GetActiveSliceView()->GetSlice());
    LxSliceView* side = nullptr;
    // Takes the layout's XZ pane as the side pane.
    for (LxView* view : MainDocument()->GetViews())
        if (auto* slice = dynamic_cast<LxSliceView*>(view); slice != nullptr && slice->GetSlice().GetSliceType() == XZ)
            side = slice;
    ASSERT_NE(side, nullptr);
    // The pane is made active and the controls refreshed, so the slider reflects this pane's
    // range.
    main->SetActivePane(side);
    main->OnActivePaneStateChanged();
    auto* slider = dynamic_cast<wxSlider*>(main->FindWindow(LX_ID_SLICE_SLIDER));
    auto* box = dynamic_cast<wxTextCtrl*>(main->FindWindow(LX_ID_GOTO_SLICE));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(slider->GetMax(), 5);

    // Row 4 is beyond slices 0..2, yet the pane goes there and the box shows the 1-based 5.
    MoveSlider(slider, 4);
    EXPECT_EQ(side->GetSlice().GetImageSliceIndex(), 4);
    EXPECT_EQ(slider->GetValue(), 4);
    EXPECT_EQ(box->GetValue(), L"5");
}

TEST_F(CMainFrame, NavigationControlsFollowTheActivePaneAndNavigate)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // One image of 5 slices at 3 trigger times.
    LxTestSeries series;
    series.slices = 5;
    // Three trigger times give three time frames, so the time slider's maximum is 2; five slices
    // give a slice maximum of 4.
    LxWriteTestVolume(scratch / "volume", series, LxTestAxial(), {0.0, 50.0, 100.0});
    MainDocument()->OpenDirectory(LxPathText(scratch / "volume"));
    ASSERT_TRUE(MainDocument()->GetProject());
    main->SetLayout(4);
    MainDocument()->SetUpViews(HINT_PROJECT_CHANGED, MainDocument()->GetActiveSliceView()->GetSlice());

    const auto slider = [main](int id) { return dynamic_cast<wxSlider*>(main->FindWindow(id)); };
    const auto box = [main](int id) { return dynamic_cast<wxTextCtrl*>(main->FindWindow(id)); };
    ASSERT_NE(slider(LX_ID_SLICE_SLIDER), nullptr);
    ASSERT_NE(slider(LX_ID_TIME_SLIDER), nullptr);
    ASSERT_NE(box(LX_ID_GOTO_SLICE), nullptr);
    ASSERT_NE(box(LX_ID_GOTO_TIME), nullptr);
    struct Shown
    {
        int slice;
        int frame;
    };
    // Waits until both sliders show the expected values and ranges, then checks each item so any
    // mismatch is named; the boxes show 1-based numbers.
    const auto expectShown = [&](const Shown& expected) {
        // The controls follow once the active pane has drawn its slice.
        LxPumpUntil([&] {
            return slider(LX_ID_SLICE_SLIDER)->GetValue() == expected.slice &&
                   slider(LX_ID_TIME_SLIDER)->GetValue() == expected.frame &&
                   slider(LX_ID_SLICE_SLIDER)->GetMax() == 4 && slider(LX_ID_TIME_SLIDER)->GetMax() == 2;
        });
        LxSliceView* active = MainDocument()->GetActiveSliceView();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->GetSlice().GetVolumeSliceIndex(), expected.slice);
        EXPECT_EQ(active->GetSlice().GetTimeFrameIndex(), expected.frame);
        EXPECT_EQ(slider(LX_ID_SLICE_SLIDER)->GetMax(), 4);
        EXPECT_EQ(slider(LX_ID_SLICE_SLIDER)->GetValue(), expected.slice);
        EXPECT_EQ(box(LX_ID_GOTO_SLICE)->GetValue(), wxString::Format(L"%d", expected.slice + 1));
        EXPECT_EQ(slider(LX_ID_TIME_SLIDER)->GetMax(), 2);
        EXPECT_EQ(slider(LX_ID_TIME_SLIDER)->GetValue(), expected.frame);
        EXPECT_EQ(box(LX_ID_GOTO_TIME)->GetValue(), wxString::Format(L"%d", expected.frame + 1));
    };
    // ChangeValue sets the text without sending a text event, so the Enter event processed next is
    // the only one the box handles.
    const auto typeInto = [&](int id, const wxString& text) {
        box(id)->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, id);
        enter.SetEventObject(box(id));
        box(id)->GetEventHandler()->ProcessEvent(enter);
    };

    {
        SCOPED_TRACE("opened, the first pane active");
        expectShown({0, 0});
    }
    {
        SCOPED_TRACE("the pane showing slice 3 made active");
        LxSliceView* last = dynamic_cast<LxSliceView*>(main->GetPane(::CMainFrame::GridPaneId(1, 1)));
        ASSERT_NE(last, nullptr);
        // A press and release on the pane at (1, 1), which the test expects to show slice 3, make
        // it the active pane.
        LxPress(last, 5, 5);
        LxMouse(last, wxEVT_LEFT_UP, 5, 5, false);
        expectShown({3, 0});
    }
    {
        SCOPED_TRACE("next slice");
        LxPostCommand(main, LX_ID_NEXT_SLICE);
        expectShown({4, 0});
    }
    {
        SCOPED_TRACE("slice slider");
        MoveSlider(slider(LX_ID_SLICE_SLIDER), 1);
        expectShown({1, 0});
    }
    {
        SCOPED_TRACE("time slider");
        // The time frame changes while the slice stays at 1.
        MoveSlider(slider(LX_ID_TIME_SLIDER), 2);
        expectShown({1, 2});
    }
    {
        SCOPED_TRACE("slice number typed");
        // Typing "3" goes to slice index 2; the time frame stays at 2.
        typeInto(LX_ID_GOTO_SLICE, L"3");
        expectShown({2, 2});
    }
    {
        SCOPED_TRACE("time frame number typed");
        // Typing "1" goes to time frame 0, with the slice left at 2.
        typeInto(LX_ID_GOTO_TIME, L"1");
        expectShown({2, 0});
    }
}

// ---------------------------------------------------------------------------------------------
// Panes and their commands

struct PaneCase
{
    // The caption expected on the pane.
    const char* name;
    // The command that toggles the pane.
    int command;
    // Returns the pane's window from the frame.
    wxWindow* (*pane)(::CMainFrame&);
    // Whether the pane is expected to be shown at start.
    bool shown;
    /// wxAUI_DOCK_LEFT, wxAUI_DOCK_RIGHT, or 0 for a floating pane.
    int dock;
};

// Expected at start: Output hidden at the right, Information and Patient Index shown at the right,
// Image sets shown at the left, and Histogram hidden and floating.
const std::vector<PaneCase> kPanes = {
    {"Output", LX_ID_VIEW_OUTPUT, [](::CMainFrame& f) -> wxWindow* { return f.GetOutputPane(); }, false,
     wxAUI_DOCK_RIGHT},
    {"Information", LX_ID_VIEW_INFORMATION, [](::CMainFrame& f) -> wxWindow* { return f.GetInformationPane(); }, true,
     wxAUI_DOCK_RIGHT},
    {"Patient Index", LX_ID_VIEW_PATIENT_INDEX,
     [](::CMainFrame& f) -> wxWindow* { return f.GetPatientIndexPane(); }, true, wxAUI_DOCK_RIGHT},
    {"Image sets", LX_ID_VIEW_IMAGE_SETS, [](::CMainFrame& f) -> wxWindow* { return f.GetImageSetsPane(); }, true,
     wxAUI_DOCK_LEFT},
    {"Histogram", LX_ID_VIEW_HISTOGRAM, [](::CMainFrame& f) -> wxWindow* { return f.GetHistogramPane(); }, false, 0},
};

TEST_F(CMainFrame, DockingPanesStartInPlaceAndTheirCommandsShowAndHideThem)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    for (const PaneCase& c : kPanes)
    {
        SCOPED_TRACE(c.name);
        wxWindow* pane = c.pane(*main);
        ASSERT_NE(pane, nullptr);
        // Looked up by window, so each entry's accessor and the manager's record have to refer to
        // the same pane.
        wxAuiPaneInfo& info = main->GetDockingManager().GetPane(pane);
        ASSERT_TRUE(info.IsOk());
        EXPECT_EQ(info.caption, c.name);
        EXPECT_EQ(info.IsShown(), c.shown);
        EXPECT_EQ(info.IsFloating(), c.dock == 0);
        if (c.dock != 0)
        {
            EXPECT_EQ(info.dock_direction, c.dock);
        }
        // The command is posted twice: first it flips the pane to the opposite of its start state,
        // then back again, checking the tick and the screen each time.
        for (const bool shown : {!c.shown, c.shown})
        {
            LxPostCommand(main, c.command);
            EXPECT_EQ(info.IsShown(), shown);
            EXPECT_EQ(LxUpdateCommand(main, c.command).ticked, shown);
            // A pane that is shown has to be on screen; a hidden one is not checked.
            EXPECT_EQ(pane->IsShownOnScreen() || !shown, true);
        }
    }
}

TEST_F(CMainFrame, OpeningTwoImageSetsShowsTheImageSetsPane)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    wxAuiPaneInfo& info = main->GetDockingManager().GetPane(main->GetImageSetsPane());
    struct Case
    {
        const char* name;
        int sets;
        bool shown;
    };
    for (const Case& c : {Case{"one image set", 1, false}, Case{"two image sets", 2, true}})
    {
        SCOPED_TRACE(c.name);
        // Each iteration begins with the pane shown, so this command hides it before the folder
        // opens.
        LxPostCommand(main, LX_ID_VIEW_IMAGE_SETS);
        ASSERT_FALSE(info.IsShown());
        std::vector<LxTestSeries> series(std::size_t(c.sets));
        for (LxTestSeries& one : series)
            one.slices = 2;
        // Writes one or two series into a single folder; only two of them should bring up the
        // pane.
        LxWriteTestSeriesInOrder(scratch / c.name, series);
        MainDocument()->OpenDirectory(LxPathText(scratch / c.name));
        EXPECT_EQ(info.IsShown(), c.shown);
        // If the opening showed the pane it is hidden first, so that the last command always
        // leaves it shown for the next iteration.
        if (info.IsShown())
            LxPostCommand(main, LX_ID_VIEW_IMAGE_SETS);
        LxPostCommand(main, LX_ID_VIEW_IMAGE_SETS);
    }
}

TEST_F(CMainFrame, WithTheConsoleShownAnOpeningPutsTheSliceCachingIntoItsDebugList)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // The console starts hidden (see kPanes), so this command shows it.
    LxPostCommand(main, LX_ID_VIEW_OUTPUT);
    ASSERT_TRUE(main->GetDockingManager().GetPane(main->GetOutputPane()).IsShown());
    ASSERT_NE(OpenAndSettle(WriteSeries("ct")), nullptr);
    COutputList* debug = main->GetOutputPane()->GetDebugList();
    const auto has = [debug](const wchar_t* text) {
        for (int line = 0; line < debug->GetLineCount(); ++line)
            if (debug->GetLine(line).Contains(text))
                return true;
        return false;
    };
    // Both the start and the stop line of the slice initialization must reach the debug list.
    EXPECT_TRUE(LxPumpUntil([&] { return has(L"Start slide initialization thread"); }));
    EXPECT_TRUE(LxPumpUntil([&] { return has(L"Stop slide initialization thread"); }));
}

TEST_F(CMainFrame, TheConsoleHasTheRebuildScanFromItsFirstLine)
{
    // No patient index: the scan of "Recent Series" rebuilds it.
    ASSERT_TRUE(Start());
    ::CMainFrame* main = MainWindow();
    ASSERT_NE(main, nullptr);
    COutputList* debug = main->GetOutputPane()->GetDebugList();
    // No patient index exists, so the scan starts with the program; the line must reach the debug
    // list although the window was never shown.
    EXPECT_TRUE(LxPumpUntil([debug] {
        for (int line = 0; line < debug->GetLineCount(); ++line)
            if (debug->GetLine(line).Contains(L"Scanning thread started ("))
                return true;
        return false;
    }));
}

TEST_F(CMainFrame, DockedPanesStartWideEnoughToReadWhatTheyShow)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    SerieInfoCtrl* info = main->GetInformationPane()->GetInfo();
    LxPatientGrid* patients = main->GetPatientIndexPane()->GetPatientIndex()->GetGrid();
    LxVolumeListCtrl* imageSets = main->GetImageSetsPane()->GetList();
    struct Case
    {
        const char* name;
        wxWindow* shown;
        int wanted;
    };
    // What each pane must be wide enough to show: the information's two columns together, the
    // patient grid's first column, and one thumbnail plus its margin on both sides.
    const Case cases[] = {
        {"the information's two columns", info, info->GetColumnWidth(0) + info->GetColumnWidth(1)},
        {"a patient's name", patients, patients->GetColumn(0)->GetWidth()},
        {"a thumbnail with its caption", imageSets,
         LxVolumeListCtrl::Worker::kThumbSize + 2 * imageSets->GetSpacing().marginX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The panes settle after the first layout, so the width is awaited rather than read once.
        EXPECT_TRUE(LxPumpUntil([&c] { return c.shown->GetClientSize().x >= c.wanted; }))
            << c.shown->GetClientSize().x << " of " << c.wanted;
    }
}

TEST_F(CMainFrame, HistogramPaneFloatsHiddenUntilItsCommandsShowIt)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    HistogramPane* histogram = main->GetHistogramPane();
    ASSERT_NE(histogram, nullptr);
    wxAuiPaneInfo& info = main->GetDockingManager().GetPane(histogram);
    ASSERT_TRUE(info.IsOk());
    EXPECT_TRUE(info.IsFloating());
    EXPECT_FALSE(info.IsShown());
    EXPECT_EQ(LxUpdateCommand(main, LX_ID_VIEW_HISTOGRAM).ticked, false);

    LxPostCommand(main, LX_ID_VIEW_HISTOGRAM);
    EXPECT_TRUE(info.IsShown());
    EXPECT_EQ(LxUpdateCommand(main, LX_ID_VIEW_HISTOGRAM).ticked, true);
    // Twice 6000 by twice 4000 twips, centred over the client area.
    const wxSize expected(12000 * 96 / 1440, 8000 * 96 / 1440);
    wxWindow* floating = wxGetTopLevelParent(histogram);
    ASSERT_NE(floating, main);
    EXPECT_TRUE(LxPumpUntil([&] { return floating->IsShownOnScreen(); }));
    EXPECT_NEAR(floating->GetSize().x, expected.x, 2);
    EXPECT_NEAR(floating->GetSize().y, expected.y, 2);
    const wxRect client(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
    // The floating window's horizontal middle must lie within 2 pixels of the middle of the client
    // area.
    EXPECT_NEAR(floating->GetPosition().x + floating->GetSize().x / 2, client.x + client.width / 2, 2);

    LxPostCommand(main, LX_ID_VIEW_HISTOGRAM);
    EXPECT_FALSE(info.IsShown());
    EXPECT_EQ(LxUpdateCommand(main, LX_ID_VIEW_HISTOGRAM).ticked, false);
    // A click on the window width's pane shows it again and gives it the focus.
    wxRect widthPane;
    ASSERT_TRUE(main->GetLxStatusBar()->GetElementRect(::CMainFrame::ID_WINDOW_WIDTH, widthPane));
    // A left-button release in the middle of the window width's pane brings back the hidden
    // histogram pane.
    LxMouse(main->GetLxStatusBar(), wxEVT_LEFT_UP, widthPane.x + widthPane.width / 2,
            widthPane.y + widthPane.height / 2, false);
    EXPECT_TRUE(LxPumpUntil([&info] { return info.IsShown(); }));
    // Focus may land on a child of the pane, so a descendant counts too.
    EXPECT_TRUE(LxPumpUntil([histogram] {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && (focus == histogram || histogram->IsDescendant(const_cast<wxWindow*>(focus)));
    }));
}

TEST_F(CMainFrame, TheHistogramPaneShowsTheShownSliceAndFollowsTheViewsScrolling)
{
    // Shown before the opening, and shown only after it.
    for (const bool shownFirst : {true, false})
    {
        SCOPED_TRACE(shownFirst);
        ::CMainFrame* main = StartShown();
        ASSERT_NE(main, nullptr);
        HistogramPane* histogram = main->GetHistogramPane();
        ASSERT_NE(histogram, nullptr);
        const auto line = [histogram] {
            return histogram->FindWindow(HistogramPane::ID_STATISTICS)->GetLabel().utf8_string();
        };
        // The pane may come back shown from the run before, with the kept docking layout.
        const auto show = [main, histogram] {
            // Posts the command only when the pane is hidden, since the command toggles it.
            if (!main->GetDockingManager().GetPane(histogram).IsShown())
                LxPostCommand(main, LX_ID_VIEW_HISTOGRAM);
        };
        if (shownFirst)
            show();
        LxSliceView* view = OpenAndSettle(WriteSeries(shownFirst ? "first" : "later"));
        ASSERT_NE(view, nullptr);
        if (!shownFirst)
            show();
        ASSERT_TRUE(main->GetDockingManager().GetPane(histogram).IsShown());
        // Slice 0 holds 1000..1023, so its statistics line must begin with those two values.
        EXPECT_TRUE(LxPumpUntil([&] { return line().rfind("Min Value: 1000, Max Value: 1023,", 0) == 0; }))
            << line();

        // The wheel, as the user scrolls: one slice a step.
        for (const int slice : {1, 2, 1})
        {
            // One step of 120 forward or -120 back, whichever leads to the target slice: 0 → 1 → 2
            // → 1.
            LxWheel(view, slice > view->GetSlice().GetImageSliceIndex() ? 120 : -120);
            ASSERT_EQ(view->GetSlice().GetVolumeSliceIndex(), slice);
            // Slice s spans 1000 · (s + 1) to that plus 23; slice 2, for instance, gives 3000 and
            // 3023.
            const std::string expected = "Min Value: " + std::to_string(1000 * (slice + 1)) +
                                         ", Max Value: " + std::to_string(1000 * (slice + 1) + 23) + ",";
            EXPECT_TRUE(LxPumpUntil([&] { return line().rfind(expected, 0) == 0; })) << line();
        }
        // Each pass closes and exits the program, so the next pass starts afresh.
        CloseMainWindow();
        Exit();
    }
}

TEST_F(CMainFrame, TheVisualLookChosenIsAppliedTickedAndKeptForTheNextStart)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // The default look, then another one chosen.
    EXPECT_EQ(LxGetApplicationLook(), ::CMainFrame::kDefaultLook);
    EXPECT_TRUE(LxUpdateCommand(main, ::CMainFrame::kDefaultLook).ticked);
    // The look is chosen by posting its command; the same number is then read back as the current
    // look.
    LxPostCommand(main, 145);
    EXPECT_EQ(LxGetApplicationLook(), 145);
    EXPECT_TRUE(LxUpdateCommand(main, 145).ticked);
    EXPECT_FALSE(LxUpdateCommand(main, ::CMainFrame::kDefaultLook).ticked);
    int stored = 0;
    // The choice is written to the settings under kLookKey in the Application section.
    EXPECT_TRUE(LxSettingsStore(L"Application").Read(::CMainFrame::kLookKey, stored));
    EXPECT_EQ(stored, 145);

    CloseMainWindow();
    Exit();
    // The current look is cleared before the restart, so the 145 seen afterwards can only have
    // come from the stored settings.
    LxSetApplicationLook(0);
    ::CMainFrame* again = StartShown();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LxGetApplicationLook(), 145);
}

TEST_F(CMainFrame, StatusBarCommandShowsAndHidesIt)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // The bar starts shown, so the first command hides it and the second shows it again.
    for (const bool shown : {false, true})
    {
        LxPostCommand(main, LX_ID_VIEW_STATUS_BAR);
        EXPECT_EQ(main->GetLxStatusBar()->IsShown(), shown);
        EXPECT_EQ(LxUpdateCommand(main, LX_ID_VIEW_STATUS_BAR).ticked, shown);
    }
}

TEST_F(CMainFrame, APaneTooThinOnceShownFloatsAtItsCorner)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // A pane docked at the left of a client area 2 pixels high.
    auto* pane = new wxPanel(main);
    wxAuiManager& manager = main->GetDockingManager();
    // A hidden pane docked at the left without caption or border; with the client area 2 pixels
    // high it would get almost no height once shown.
    manager.AddPane(pane, wxAuiPaneInfo().Name(L"Thin").Left().CaptionVisible(false).PaneBorder(false).Hide());
    manager.Update();
    main->SetClientSize(400, 2);
    ASSERT_TRUE(LxPumpUntil([main] { return main->GetClientSize().y == 2; })) << main->GetClientSize().y;

    // Shown in so little room, the pane floats at 300 × 300 at a non-negative position, and it is
    // more than 3 pixels high.
    main->ShowPane(pane, true);
    wxAuiPaneInfo& info = manager.GetPane(pane);
    EXPECT_TRUE(info.IsShown());
    EXPECT_TRUE(info.IsFloating());
    EXPECT_EQ(info.floating_size, wxSize(300, 300));
    EXPECT_GE(info.floating_pos.x, 0);
    EXPECT_GE(info.floating_pos.y, 0);
    EXPECT_GT(pane->GetSize().y, 3);

    // A pane of its full size stays docked.
    main->ShowPane(pane, false);
    // The pane is docked again at the left before the frame regains its full height.
    info.Dock().Left();
    main->SetClientSize(400, 300);
    ASSERT_TRUE(LxPumpUntil([main] { return main->GetClientSize().y == 300; }));
    main->ShowPane(pane, true);
    // With 300 pixels of height the pane stays docked once shown.
    EXPECT_TRUE(info.IsDocked());
}

// ---------------------------------------------------------------------------------------------
// Popup menu

TEST_F(CMainFrame, ASliceViewsMenuShowsAndItsNewWindowReachesTheApplication)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = OpenAndSettle(WriteSeries("ct"));
    ASSERT_NE(view, nullptr);
    int reached = 0;
    const auto onNewWindow = [&reached](wxCommandEvent&) { ++reached; };
    // Bound on the application, so the count shows that the command gets all the way there.
    wxTheApp->Bind(wxEVT_MENU, onNewWindow, LX_ID_NEW_IMAGE_WINDOW);

    // Once the menu is up, the user picks its third item, "Show image in a separated window".
    EXPECT_TRUE(TypeIntoViewMenu(view, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN}));
    EXPECT_TRUE(LxPumpUntil([&reached] { return reached > 0; }));
    EXPECT_EQ(reached, 1);
    // Unbound before the test returns, since the handler refers to a local counter.
    wxTheApp->Unbind(wxEVT_MENU, onNewWindow, LX_ID_NEW_IMAGE_WINDOW);
}

// ---------------------------------------------------------------------------------------------
// Placement and panes kept from one run to the next

namespace
{
/// Moves and sizes the window and waits until it is there.
bool PlaceAt(::CMainFrame& main, const wxRect& placed)
{
    // The window manager applies the size asynchronously, so the function waits until the frame's
    // rectangle matches and returns whether it did.
    main.SetSize(placed);
    return LxPumpUntil([&] { return main.GetRect() == placed; });
}
} // namespace

TEST_F(CMainFrame, ItsPlacementAndPanesComeBackAtTheNextStart)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const wxRect placed(60, 40, 900, 700);
    ASSERT_TRUE(PlaceAt(*main, placed)) << main->GetRect().x;
    // The console shown and moved to the bottom, the image sets hidden.
    LxPostCommand(main, LX_ID_VIEW_OUTPUT);
    LxPostCommand(main, LX_ID_VIEW_IMAGE_SETS);
    wxAuiManager& manager = main->GetDockingManager();
    manager.GetPane(main->GetOutputPane()).Bottom();
    manager.Update();
    // The information pane's width is read after the layout change, to compare with the width
    // after the restart.
    const int rightWidth = main->GetInformationPane()->GetSize().x;

    CloseMainWindow();
    Exit();
    ::CMainFrame* again = StartShown();
    ASSERT_NE(again, nullptr);
    // The restart must restore the window's rectangle, the console docked at the bottom, the image
    // sets hidden with their command unticked, and the right panes' width.
    EXPECT_EQ(again->GetRect(), placed);
    wxAuiManager& restored = again->GetDockingManager();
    const wxAuiPaneInfo& output = restored.GetPane(again->GetOutputPane());
    EXPECT_TRUE(output.IsShown());
    EXPECT_EQ(output.dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_TRUE(again->GetOutputPane()->IsShownOnScreen());
    EXPECT_FALSE(restored.GetPane(again->GetImageSetsPane()).IsShown());
    EXPECT_EQ(LxUpdateCommand(again, LX_ID_VIEW_IMAGE_SETS).ticked, false);
    EXPECT_EQ(again->GetInformationPane()->GetSize().x, rightWidth);
    // The ribbon and the views keep their places.
    EXPECT_TRUE(again->GetRibbon()->IsShownOnScreen());
    EXPECT_EQ(again->GetRibbon()->GetPosition().y, 0);
    EXPECT_TRUE(again->GetCentrePanel()->IsShownOnScreen());
}

TEST_F(CMainFrame, ASizeWithNextToNoClientAreaIsNotKeptAsItsPlacement)
{
    // A window manager taking the window over passes it through such a size.
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const wxRect placed(60, 40, 900, 700);
    ASSERT_TRUE(PlaceAt(*main, placed)) << main->GetRect().x;
    // The 2 × 1 client area is what a window manager passes through; it must not replace the 900 ×
    // 700 placement already set.
    main->SetClientSize(2, 1);
    ASSERT_TRUE(LxPumpUntil([&] { return main->GetClientSize() == wxSize(2, 1); }))
        << main->GetClientSize().x << "x" << main->GetClientSize().y;

    CloseMainWindow();
    Exit();
    ::CMainFrame* again = StartShown();
    ASSERT_NE(again, nullptr);
    // After the restart the window is back at the placement set before the tiny size.
    EXPECT_EQ(again->GetRect(), placed) << again->GetRect().width << "x" << again->GetRect().height;
}

TEST_F(CMainFrame, TheKeptPlacementIsPutOnTheDisplay)
{
    // The client area of display 0, against which stored placements are adjusted.
    const wxRect area = wxDisplay(0u).GetClientArea();
    struct Case
    {
        const char* name;
        wxRect stored;
        int show;
        wxRect placed;
        bool maximized;
    };
    // show 0 writes nothing; 1 stores a normal window and 3 a maximised one. A window past the
    // right edge is moved so its right edge meets the area's: x = right + 1 - 900. One above and
    // left is moved to the area's origin; one larger than the display becomes the area. No size or
    // a size too small to use falls back to DefaultPlacement, and the maximised flag still follows
    // show.
    const Case cases[] = {
        {"none kept", wxRect(), 0, ::CMainFrame::DefaultPlacement(), false},
        {"on the display", wxRect(60, 40, 900, 700), 1, wxRect(60, 40, 900, 700), false},
        {"maximised", wxRect(60, 40, 900, 700), 3, wxRect(60, 40, 900, 700), true},
        {"beyond the right edge", wxRect(area.GetRight() + 500, 40, 900, 700), 1,
         wxRect(area.GetRight() + 1 - 900, 40, 900, 700), false},
        {"above and left of it", wxRect(area.x - 300, area.y - 200, 900, 700), 1,
         wxRect(area.x, area.y, 900, 700), false},
        {"larger than the display", wxRect(-50, -50, area.width + 400, area.height + 300), 3, area, true},
        {"no size", wxRect(60, 40, 0, 0), 1, ::CMainFrame::DefaultPlacement(), false},
        // A title bar and borders around next to nothing, as a window manager may leave it.
        {"too small to use", wxRect(0, 0, 4, 26), 1, ::CMainFrame::DefaultPlacement(), false},
        {"too small, maximised", wxRect(0, 0, 4, 26), 3, ::CMainFrame::DefaultPlacement(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing the settings file makes each case start with nothing stored.
        fs::remove(LxSettingsStore::GetFilePath().utf8_string());
        if (c.show != 0)
        {
            LxSettingsStore store(::CMainFrame::kWorkspaceSection);
            // Stored as left, top, right, bottom: x, y, x + width, y + height.
            store.Write(::CMainFrame::kWindowRectKey, LxRect(c.stored.x, c.stored.y, c.stored.x + c.stored.width,
                                                             c.stored.y + c.stored.height));
            store.Write(::CMainFrame::kShowCmdKey, c.show);
        }
        // Seeded with the opposite of the expected value, so passing proves that LoadPlacement
        // writes the flag in each case.
        bool maximized = !c.maximized;
        EXPECT_EQ(::CMainFrame::LoadPlacement(maximized), c.placed);
        EXPECT_EQ(maximized, c.maximized);
    }
}

TEST_F(CMainFrame, TheFirstWindowFillsTheWorkAreaUpToItsLargestSize)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The first window takes the work area's size, limited to the default maximum in each
    // direction.
    const wxSize expected(std::min(area.width, ::CMainFrame::kDefaultMaxWidth),
                          std::min(area.height, ::CMainFrame::kDefaultMaxHeight));
    EXPECT_TRUE(LxPumpUntil([&] { return main->GetSize() == expected; }))
        << main->GetSize().x << " x " << main->GetSize().y;
    // Centred in the area: an area 1000 wide with an expected width of 800, for instance, starts
    // 100 pixels right of the area's left edge.
    EXPECT_EQ(::CMainFrame::DefaultPlacement(), wxRect(area.GetPosition() + (area.GetSize() - expected) / 2, expected));
}

// ---------------------------------------------------------------------------------------------
// Help

const int kHelpCommands[] = {LX_ID_HELP, LX_ID_CONTEXT_HELP, LX_ID_DEFAULT_HELP, LX_ID_HELP_FINDER};

std::vector<wxWindow*> HelpWindows()
{
    // Collects the HTML help frames not already being deleted, so a closed help window pending
    // deletion is not counted.
    std::vector<wxWindow*> windows;
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxHtmlHelpFrame*>(window) != nullptr && !window->IsBeingDeleted())
            windows.push_back(window);
    return windows;
}

TEST_F(CMainFrame, EveryHelpCommandNamesTheMissingHelpFile)
{
    // The program folder is the scratch folder, which has no help file, so every help command must
    // report it missing.
    App().programDir = LxPathText(scratch.Path());
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const wxString message = L"Help file " + LxPathText(scratch / "Velmora.chm") + L" not found";
    for (const int command : kHelpCommands)
    {
        SCOPED_TRACE(command);
        LxCapturedLog log;
        // The status pane is cleared first, so each command's message is checked afresh.
        main->GetLxStatusBar()->SetPaneText(::CMainFrame::ID_STATUS_PANE, wxString());
        LxPostCommand(main, command);
        // Exactly one warning per command, with the same text as the status pane.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, message), 1);
        EXPECT_EQ(Pane(::CMainFrame::ID_STATUS_PANE), message);
    }
    // No help window is left behind when the file is missing.
    EXPECT_TRUE(HelpWindows().empty());
}

TEST_F(CMainFrame, EveryHelpCommandShowsTheBookInOneHelpWindow)
{
    // A book as the help window reads it: a project naming its first page.
    LxWriteFile(scratch / "Velmora.chm", "Title=Velmora DICOM Viewer\nDefault topic=start.html\n");
    LxWriteFile(scratch / "start.html", "<html><body><h1>Velmora</h1></body></html>");
    App().programDir = LxPathText(scratch.Path());
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    wxWindow* first = nullptr;
    // Help Topics once more at the end: the window it shows is still the first one.
    for (const int command : {LX_ID_HELP_FINDER, LX_ID_HELP, LX_ID_CONTEXT_HELP, LX_ID_DEFAULT_HELP, LX_ID_HELP_FINDER})
    {
        SCOPED_TRACE(command);
        // The window is hidden before each command, so being shown on screen again proves this
        // command showed it.
        if (first != nullptr)
            first->Hide();
        LxPostCommand(main, command);
        const std::vector<wxWindow*> windows = HelpWindows();
        // Each command reuses the one help window instead of adding another.
        ASSERT_EQ(windows.size(), 1u);
        if (first == nullptr)
            first = windows.front();
        EXPECT_EQ(windows.front(), first);
        EXPECT_TRUE(LxPumpUntil([first] { return first->IsShownOnScreen(); }));
    }
    // The help window goes with the main window.
    const wxWeakRef<wxWindow> help(first);
    CloseMainWindow();
    EXPECT_TRUE(LxPumpUntil([&help] {
        // Idle processing deletes windows waiting for deletion, so the wait can see the help
        // window go.
        wxTheApp->ProcessIdle();
        return !help;
    }));
}

// ---------------------------------------------------------------------------------------------
// Closing

TEST_F(CMainFrame, ACloseWhileAScanIsBlockedInASendEnds)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    WriteSeries("ct");
    LxScanThread scan;
    // The scan runs over the scratch folder, which holds the series written just before.
    scan.SetPath(LxPath(LxPathText(scratch.Path())), true);
    ASSERT_TRUE(scan.Start());
    // Nothing handles the scan's first event until the close does.
    ASSERT_TRUE(LxWaitUntil([] { return LxHasSentMessages(); }));

    CloseMainWindow();
    EXPECT_EQ(MainWindow(), nullptr);
    // The close unblocks the scan, and its thread then ends.
    EXPECT_TRUE(LxWaitUntil([&scan] { return !scan.IsRunning(); }));
}

// The program's end (a termination signal closes without asking) does not
// wait for an export whose file system does not answer.
TEST_F(CMainFrame, TheEndDoesNotWaitForAnExportBlockedInItsFileSystem)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenAndSettle(WriteSeries("ct")), nullptr);
    fs::create_directories(scratch / "out");
    // Shared with the export; once the export has let go of its share, use_count drops back to 1.
    const auto blocked = std::make_shared<LxBlockedCall>();
    ASSERT_TRUE(LxStartBlockedExport(MainDocument()->GetExportThread(), MainDocument(), LxPathText(scratch / "out"),
                                     main, blocked));
    // Captures the log around the close, to catch the warning about the export.
    LxCapturedLog log;

    CloseMainWindow();

    EXPECT_EQ(MainWindow(), nullptr);
    // The close gives up on the export after 3 seconds and says so, rather than waiting for it.
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"Image export did not stop within 3 seconds"));
    // The blocked call is released only after the close, so that the export can finish and drop
    // its share.
    blocked->Open();
    EXPECT_TRUE(LxWaitUntil([&blocked] { return blocked.use_count() == 1; }));
}

TEST_F(CMainFrame, NoToTheExportQuestionKeepsTheWindowAndTheExport)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(OpenAndSettle(WriteSeries("ct")), nullptr);
    LxExportThread& exporter = MainDocument()->GetExportThread();
    // The gate holds the export in its progress until Open, so the export is still running when
    // the close asks.
    LxGatedProgress gate(1);
    exporter.SetDocument(MainDocument());
    exporter.SetFolder(LxPathText(scratch / "out"));
    exporter.SetProgress(&gate);
    fs::create_directories(scratch / "out");
    ASSERT_TRUE(exporter.Start());
    // The question is only asked while an export runs, so the test waits until the gate holds it.
    ASSERT_TRUE(gate.WaitHeld());

    const wxString question = L"An export operation is still in process.\nIt will be aborted if you close the "
                              L"project.\nDo you want to close the project?";
    // wxTEST_DIALOG answers the expected message box with No.
    wxTEST_DIALOG(main->Close(false), LxExpectMessageBox(question, wxNO));
    EXPECT_EQ(MainWindow(), main);
    EXPECT_FALSE(main->IsBeingDeleted());
    EXPECT_TRUE(exporter.IsRunning());

    // The gate is opened afterwards, so the export can finish before the test ends.
    gate.Open();
    EXPECT_TRUE(LxPumpUntil([&exporter] { return !exporter.IsRunning(); }));
}
/// A close request that the window system brings while a folder is read beside the UI thread.
struct CloseInOpen
{
    // Names the case in test output and in the instantiated test's name.
    const char* name;
    /// Queues the request; the open's wait for its reads hands it over.
    void (*request)(::CMainFrame& main);
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CloseInOpen& close, std::ostream* out)
{
    *out << close.name;
}

// The parameterised suite reuses every helper of the CMainFrame fixture.
class CMainFrameCloseInOpen : public CMainFrame, public ::testing::WithParamInterface<CloseInOpen>
{
};

// The window manager's close and a termination signal come while an open yields to
// the window system: the window closes once the open has returned, and the open
// installs nothing in it.
TEST_P(CMainFrameCloseInOpen, TheCloseComesAfterTheOpenWhichInstallsNothing)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const fs::path folder = WriteSeries("ct");
    struct Seen
    {
        // True only while OpenDirectory runs, so each close event can be counted as during or
        // after the open.
        bool opening = false;
        int inOpen = 0;
        int afterOpen = 0;
        // Holds the open's reads until the first close event releases them.
        LxTestHeldDictionary reads; // until the request has come
    };
    // Shared, because the bound close handler keeps it and may run after the test.
    const auto seen = std::make_shared<Seen>();
    main->Bind(wxEVT_CLOSE_WINDOW, [seen](wxCloseEvent& event) {
        // Counts the event as during or after the open, releases the reads, and skips so the
        // frame's own close handling still runs.
        ++(seen->opening ? seen->inOpen : seen->afterOpen);
        seen->reads.Release();
        event.Skip();
    });
    // The request is queued before the open begins, so it can only be delivered while the open
    // waits.
    GetParam().request(*main);

    seen->opening = true;
    MainDocument()->OpenDirectory(LxPathText(folder));
    seen->opening = false;

    // Exactly one close arrives during the open, and none yet after it.
    ASSERT_EQ(seen->inOpen, 1);
    EXPECT_EQ(seen->afterOpen, 0);
    EXPECT_FALSE(main->IsBeingDeleted());
    // The window stays alive and the open leaves no project behind.
    EXPECT_EQ(MainDocument()->GetProject(), nullptr);
    const wxWeakRef<wxWindow> closing(main);
    // Once the open has returned, a second close event arrives and that one destroys the window;
    // idle processing deletes it, which clears the weak reference.
    EXPECT_TRUE(LxPumpUntil([&closing] {
        wxTheApp->ProcessIdle(); // deletes the destroyed window
        return !closing;
    }));
    EXPECT_EQ(seen->afterOpen, 1);
    EXPECT_EQ(MainWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    CMainFrame, CMainFrameCloseInOpen,
    ::testing::Values(CloseInOpen{"WindowManager",
                                  [](::CMainFrame& main) {
                                      // As a window manager asks: the window's delete event.
                                      GdkEvent* event = gdk_event_new(GDK_DELETE);
                                      // gdk_event_free releases the window reference held by the
                                      // event, so the window is referenced first.
                                      event->any.window =
                                          GDK_WINDOW(g_object_ref(gtk_widget_get_window(main.GetHandle())));
                                      // Marks the event as sent rather than produced by GDK
                                      // itself.
                                      event->any.send_event = TRUE;
                                      // gdk_event_put queues a copy of the event, so it can be
                                      // freed right after.
                                      gdk_event_put(event);
                                      gdk_event_free(event);
                                  }},
                      CloseInOpen{"Sigterm", [](::CMainFrame&) { std::raise(SIGTERM); }}),
    [](const ::testing::TestParamInfo<CloseInOpen>& info) { return std::string(info.param.name); });
} // namespace
