/*
 * Tests the histogram pane against a real slice view of the main document, docked in a frame of
 * its own by a wxAuiManager, the way the main frame docks it. The fixture writes small DICOM ramp
 * series, opens them, shows item 0 in the active view and builds the pane. The pane is then driven
 * through LxEvent notifications, radio and choice events, simulated mouse drags, text edits and
 * timer ticks delivered by hand. HeldPass blocks a render on the renderer's DC mutex so the tests
 * can observe the pane's waiting mode and the moment it leaves it. Assertions read the statistics
 * line, the control's mode, the timer, the edits, the coloured markers in a printed picture, and
 * the windowing calls recorded by the test document.
 */
#include "HistogramPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LxEventContext.h"
#include "LxOptions.h"
#include "LxSettingsStore.h"
#include "LxSliceViewFixture.h"
#include "LxTestDialogs.h"
#include "LxTestPixels.h"
#include "LxTestPump.h"
#include "LxTestWindowInput.h"
#include "LxTools.h"
#include "LxWindowCapture.h"
#include "ViewParams.h"

/// The pane's timer, to deliver its ticks.
class HistogramPaneTestAccess
{
public:
    // Reads the pane's private m_timer, so tests can check whether it runs and build tick events
    // for it.
    static wxTimer& Timer(HistogramPane& pane) { return pane.m_timer; }
};

namespace
{
/// The statistics lines of the 4 × 3 ramps: slice s holds 1000 · (s + 1) + 10 · y + x.
const std::string kSlice0Line = "Min Value: 1000, Max Value: 1023, Mean Value: 1011.50, Std. Dev.: 8.24";
// Trace for slice 0 (x 0 .. 3, y 0 .. 2): min 1000, max 1023, mean 1000 + 1.5 + 10 = 1011.5. The
// variance is 1.25 from x plus 66.67 from 10 · y, 67.92 in all, and √67.92 ≈ 8.24. Slice 1 is the
// same shifted by 1000.
const std::string kSlice1Line = "Min Value: 2000, Max Value: 2023, Mean Value: 2011.50, Std. Dev.: 8.24";
/// Both slices: the mean 1511.5; the variance 67.92 within a slice plus 500² between them.
const std::string kVolumeLine = "Min Value: 1000, Max Value: 2023, Mean Value: 1511.50, Std. Dev.: 500.07";

/// A render pass of the view held at its picture: the test holds the
/// renderer's DC mutex, so the pass, which holds the update lock meanwhile,
/// waits for it. The view answers no statistics until Release.
class HeldPass
{
public:
    // The mutex is locked before SetSlice, so the render pass the call starts blocks on it.
    // Pumping until GetStatistics fails shows that the pass has started; m_held stays false if
    // that never happened within the pump's limit.
    HeldPass(LxSliceView* view, const LxSliceLoc& location) : m_view(view)
    {
        m_view->GetRenderer()->GetDCMutex().Lock();
        m_view->SetSlice(location, true, true);
        LxRasterStats stats;
        m_held = LxPumpUntil([&] { return !m_view->GetStatistics(0, stats); });
    }
    ~HeldPass() { Release(); }
    HeldPass(const HeldPass&) = delete;
    HeldPass& operator=(const HeldPass&) = delete;

    bool IsHeld() const { return m_held; }
    /// Lets the pass finish and waits for it.
    void Release()
    {
        // The exchange makes Release run once only, so an explicit call followed by the destructor
        // unlocks the mutex a single time.
        if (std::exchange(m_released, true))
            return;
        m_view->GetRenderer()->GetDCMutex().Unlock();
        // Waits until the pass has finished, so the assertions that follow see its result.
        EXPECT_TRUE(LxPumpUntil([this] { return !m_view->GetRenderer()->IsUpdating(); }));
    }

private:
    LxSliceView* m_view;
    bool m_held = false;
    bool m_released = false;
};

void Raise(LxEvent::Type type, LxEvObj* payload = nullptr)
{
    // The tests expect the pane to have reacted once this returns.
    LxEvent event(type, payload, 0, false);
}

/// The user picks the radio button.
void Choose(wxWindow* radio)
{
    // SetValue sends no event, so the wxEVT_RADIOBUTTON a click would send is built and processed
    // by hand.
    static_cast<wxRadioButton*>(radio)->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}
} // namespace

// The suite is named after the class it tests.
namespace histogrampane
{
// The name makes the tests appear as HistogramPane.<test>. The base fixture supplies m_document,
// m_frame, m_folder, Open, MakeView and ItemLoc.
class HistogramPane : public LxSliceViewFixture
{
protected:
    // The pane and the frames are closed before the base fixture's own teardown runs.
    void TearDown() override
    {
        CloseWindows();
        LxSliceViewFixture::TearDown();
    }

    /// Destroys the pane's frame and the views' frames.
    void CloseWindows()
    {
        // The manager is uninitialised and dropped, and m_host is cleared, so the next MakePane
        // builds a fresh host frame.
        if (m_manager)
            m_manager->UnInit();
        m_manager.reset();
        m_host = nullptr;
        LxTestFrame::DestroyAll();
    }

    /// Files of a series of 4 × 3 slices, one file each: LxTestRamp's values
    /// in 16 bits, or `pixels` in 8 bits; window 1010 / 10.
    Paths RampFiles(const std::string& name, int slices, int bits = 16, LxTestPixelFn pixels = LxTestRamp)
    {
        // Every file carries window centre 1010 and width 10, i.e. 1005 .. 1015.
        LxTestSeries series;
        series.slices = slices;
        series.format.bitsAllocated = bits;
        series.pixels = std::move(pixels);
        series.edit = [](LxTestDicom& file, int) { file.Set(DCM_WindowCenter, "1010").Set(DCM_WindowWidth, "10"); };
        // More than one slice is written as a single axial volume; one slice is written as a plain
        // series.
        return slices > 1 ? LxWriteTestVolume(m_folder / name, series, LxTestAxial())
                          : LxWriteTestSeries(m_folder / name, series);
    }

    /// The main document's slice view on item 0 of the project, the active
    /// pane of the main window; renders apply the windows the document gets.
    LxSliceView* ShowView(const ProjectPtr& project)
    {
        // The EXPECT records the failure; returning null lets the caller's ASSERT_NE stop the
        // test.
        EXPECT_TRUE(project);
        if (!project)
            return nullptr;
        LxSliceView* view = MakeView(project, wxSize(256, 256));
        if (view == nullptr)
            return nullptr;
        view->SetSlice(ItemLoc(project, 0), true, false);
        // Making the document main, its frame the main window and the view the active pane is what
        // the pane follows.
        m_document.SetMain(true);
        m_frame->SetAsMainWindow();
        m_frame->SetActivePane(view);
        // The fake document applies each windowing call to this view and renders it synchronously,
        // so a test can read the view's window right after the pane asks for a change.
        m_document.SetWindowingAction([view](double width, double centre, bool, bool) {
            view->GetViewParams()->SetWW(width);
            view->GetViewParams()->SetWL(centre);
            view->OnUpdate(nullptr, HINT_WINDOWING_CHANGED | HINT_SYNCHRONOUS, nullptr);
        });
        return view;
    }

    /// A histogram pane docked in a frame of its own as the main frame docks
    /// it, told that the active pane changed.
    ::HistogramPane* MakePane()
    {
        // The host's client size, which the layout check below waits for.
        const wxSize client(700, 560);
        if (m_host == nullptr)
        {
            // Created once per test and reused by later MakePane calls until CloseWindows.
            m_host = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(300, 0));
            m_host->SetClientSize(client);
            m_manager = std::make_unique<wxAuiManager>(m_host);
            m_host->Show();
        }
        auto* pane = new ::HistogramPane;
        EXPECT_TRUE(pane->Create(L"Histogram", m_host, 353));
        // As the centre pane it fills the host's client area, so the plot's position is
        // predictable for the mouse and pixel checks.
        m_manager->AddPane(pane, wxAuiPaneInfo().Name("histogram").Caption(pane->GetLabel()).CenterPane());
        m_manager->Update();
        // Laid out for good, inside the pane's border: a late resize would
        // move the plot under a test.
        EXPECT_TRUE(LxPumpUntil([this, pane, client] {
            // Waits until the pane is on screen, the host has its final size, the pane matches the
            // rectangle the manager gave it, and it is nearly as wide as the client area.
            return pane->IsShownOnScreen() && m_host->GetClientSize() == client &&
                   pane->GetSize() == m_manager->GetPane(pane).rect.GetSize() &&
                   pane->GetSize().x > client.x - 10;
        }));
        // Sent right after creation, so the pane picks up the active view at once; several tests
        // check the statistics line immediately after MakePane.
        Raise(LxEvent::EV_ACTIVE_PANE_CHANGED);
        return pane;
    }

    /// Takes the pane out of its frame and destroys it.
    void DropPane(::HistogramPane* pane)
    {
        // Detached before Destroy, so the manager keeps no pointer to a window that is being
        // destroyed.
        m_manager->DetachPane(pane);
        pane->Destroy();
        m_manager->Update();
    }

    static ::HistogramCtrl* Ctrl(::HistogramPane* pane)
    {
        return static_cast<::HistogramCtrl*>(pane->FindWindow(::HistogramPane::ID_HISTOGRAM));
    }
    static std::string Line(::HistogramPane* pane)
    {
        return pane->FindWindow(::HistogramPane::ID_STATISTICS)->GetLabel().utf8_string();
    }
    static wxTextCtrl* Edit(::HistogramPane* pane, int id) { return static_cast<wxTextCtrl*>(pane->FindWindow(id)); }
    static bool TimerRuns(::HistogramPane* pane) { return HistogramPaneTestAccess::Timer(*pane).IsRunning(); }
    /// A tick of the pane's timer.
    static void Tick(::HistogramPane* pane)
    {
        // Built from the pane's own timer and processed synchronously, so a test decides exactly
        // when a tick happens.
        wxTimerEvent tick(HistogramPaneTestAccess::Timer(*pane));
        pane->GetEventHandler()->ProcessEvent(tick);
    }
    static LxMemDC Printed(wxWindow* window)
    {
        LxMemDC dc;
        // The control's picture is read back through this DC; red and blue pixels in it are the
        // two markers.
        EXPECT_TRUE(LxPrintWindow(window, dc));
        return dc;
    }
    std::vector<LxTestDocumentCall> WindowCalls() const
    {
        // Only the windowing calls the document recorded, in order.
        return m_document.Calls(LxTestDocumentCall::UPDATE_WINDOWING);
    }

    // Shared by every MakePane of a test and cleared by CloseWindows.
    wxFrame* m_host = nullptr;
    std::unique_ptr<wxAuiManager> m_manager;
};

TEST_F(HistogramPane, ShowsTheStatisticsLineOfTheShownSlice)
{
    LxSliceView* view = ShowView(Open(RampFiles("ramp", 1)));
    ASSERT_NE(view, nullptr);
    ::HistogramPane* pane = MakePane();
    // The statistics already exist, so the pane shows the histogram at once and starts no timer.
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_HISTOGRAM);
    EXPECT_EQ(Line(pane), kSlice0Line);
    EXPECT_FALSE(TimerRuns(pane));
    EXPECT_EQ(Edit(pane, ::HistogramPane::ID_WIDTH)->GetValue(), wxString());
}

TEST_F(HistogramPane, ListsTheChannelsByNameOrNumberAndShowsTheChosenOne)
{
    struct Case
    {
        const char* name;
        int samples;
        int bits;
        std::vector<std::string> channels;
    };
    // 8-bit three-channel data gets colour names, 16-bit three-channel data gets numbers, and one
    // sample gets a single luminosity entry.
    const std::vector<Case> cases{
        {"grey", 1, 16, {"Luminosity"}},
        {"rgb8", 3, 8, {"Red channel", "Green channel", "Blue channel"}},
        {"rgb16", 3, 16, {"Channel 1", "Channel 2", "Channel 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestSeries series;
        series.slices = 1;
        series.format.samplesPerPixel = c.samples;
        series.format.bitsAllocated = c.bits;
        // Channel k holds 10 · (k + 1) + x.
        series.pixels = [](int, int x, int, int sample) { return long(10 * (sample + 1) + x); };
        LxSliceView* view = ShowView(Open(LxWriteTestSeries(m_folder / c.name, series)));
        ASSERT_NE(view, nullptr);
        ::HistogramPane* pane = MakePane();
        auto* combo = static_cast<wxChoice*>(pane->FindWindow(::HistogramPane::ID_CHANNEL));
        std::vector<std::string> channels;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            channels.push_back(combo->GetString(i).utf8_string());
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(combo->GetSelection(), 0);
        if (c.samples == 3)
        {
            // SetSelection sends no event, so the wxEVT_CHOICE a user pick would send is built and
            // processed by hand.
            combo->SetSelection(1);
            wxCommandEvent picked(wxEVT_CHOICE, combo->GetId());
            picked.SetEventObject(combo);
            picked.SetInt(1);
            combo->GetEventHandler()->ProcessEvent(picked);
            EXPECT_EQ(Line(pane), "Min Value: 20, Max Value: 23, Mean Value: 21.50, Std. Dev.: 1.12");
        }
        // Each case starts from a new host, view and pane.
        CloseWindows();
    }
}

TEST_F(HistogramPane, EightBitDataHasNoMarkers)
{
    // Values 10 · y + x, i.e. 0 .. 23, in 8 bits.
    LxSliceView* view =
        ShowView(Open(RampFiles("ramp8", 1, 8, [](int, int x, int y, int) { return long(10 * y + x); })));
    ASSERT_NE(view, nullptr);
    ::HistogramPane* pane = MakePane();
    ASSERT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_HISTOGRAM);
    EXPECT_FALSE(Ctrl(pane)->ShowMinMax());
    // Neither marker colour appears anywhere in the printed control.
    const LxMemDC dc = Printed(Ctrl(pane));
    EXPECT_EQ(LxPixelCount(dc, LxSurfaceRect(dc), LxIsRed), 0);
    EXPECT_EQ(LxPixelCount(dc, LxSurfaceRect(dc), LxIsBlue), 0);
}

TEST_F(HistogramPane, DraggingAMarkerOfSixteenBitDataSetsTheActiveViewsWindow)
{
    // A volume: its view starts with the window of the files, 1005 .. 1015.
    LxSliceView* view = ShowView(Open(RampFiles("volume", 2)));
    // A two-slice volume keeps the window of its files: width 10, centre 1010.
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetViewParams()->GetWW(), 10.0);
    ASSERT_EQ(view->GetViewParams()->GetWL(), 1010.0);
    ::HistogramPane* pane = MakePane();
    ::HistogramCtrl* ctrl = Ctrl(pane);
    ASSERT_TRUE(ctrl->ShowMinMax());
    // Inside the slice's range 1000 .. 1023.
    LxMemDC dc = Printed(ctrl);
    // The red marker is the lower edge of the window and the blue one the upper, so red lies left
    // of blue.
    const LxRect red = LxPixelBox(dc, LxSurfaceRect(dc), LxIsRed);
    const LxRect blue = LxPixelBox(dc, LxSurfaceRect(dc), LxIsBlue);
    ASSERT_FALSE(red.IsRectEmpty());
    ASSERT_FALSE(blue.IsRectEmpty());
    EXPECT_LT(red.right, blue.left);

    const int x = red.CenterPoint().x;
    const int y = red.CenterPoint().y;
    // Dragging red 20 pixels left lowers the window's lower edge while the upper edge stays at
    // 1015. The width therefore grows and the centre becomes 1015 − width / 2.
    LxMouse(ctrl, wxEVT_LEFT_DOWN, x, y, true);
    LxMouse(ctrl, wxEVT_MOTION, x - 20, y, true);
    LxMouse(ctrl, wxEVT_LEFT_UP, x - 20, y, false);
    const std::vector<LxTestDocumentCall> calls = WindowCalls();
    ASSERT_EQ(calls.size(), 1u); // writing the edits does not call again
    EXPECT_TRUE(calls[0].update);
    EXPECT_FALSE(calls[0].sync);
    EXPECT_GT(calls[0].width, 10.0);
    EXPECT_DOUBLE_EQ(calls[0].centre, 1015.0 - calls[0].width / 2);
    EXPECT_DOUBLE_EQ(view->GetViewParams()->GetWW(), calls[0].width);
    EXPECT_DOUBLE_EQ(view->GetViewParams()->GetWL(), calls[0].centre);
    // The edits show the new window rounded to whole numbers.
    EXPECT_EQ(Edit(pane, ::HistogramPane::ID_WIDTH)->GetValue().utf8_string(),
              std::to_string(LxTools::DoubleToInt(calls[0].width)));
    EXPECT_EQ(Edit(pane, ::HistogramPane::ID_CENTRE)->GetValue().utf8_string(),
              std::to_string(LxTools::DoubleToInt(calls[0].centre)));
    dc = Printed(ctrl);
    // The marker is redrawn where the drag ended, within 2 pixels.
    EXPECT_NEAR(LxPixelBox(dc, LxSurfaceRect(dc), LxIsRed).CenterPoint().x, x - 20, 2);
}

TEST_F(HistogramPane, PleaseWaitTurnsIntoTheHistogramAtTheFirstTickAfterTheStatisticsExist)
{
    const ProjectPtr project = Open(RampFiles("volume", 2));
    LxSliceView* view = ShowView(project);
    ASSERT_NE(view, nullptr);
    ::HistogramPane* pane = MakePane();
    ASSERT_EQ(Line(pane), kSlice0Line);

    // The render of slice 1 is blocked, so its statistics do not exist yet.
    HeldPass pass(view, ItemLoc(project, 1));
    ASSERT_TRUE(pass.IsHeld());
    // A window inside the new slice's range 2000 .. 2023, outside the old one's.
    view->GetViewParams()->SetWL(2010);
    // Window 2005 .. 2015 lies inside slice 1's range but outside slice 0's, so the markers can be
    // placed only once slice 1's statistics exist.
    view->GetViewParams()->SetWW(10);
    Raise(LxEvent::EV_VIEW_CHANGED);
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_WAITING);
    EXPECT_TRUE(TimerRuns(pane));
    EXPECT_EQ(Line(pane), "");
    EXPECT_FALSE(Ctrl(pane)->ShowMinMax());
    Tick(pane);
    // A tick while the pass is still held changes nothing and leaves the timer running.
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_WAITING);
    EXPECT_TRUE(TimerRuns(pane));

    pass.Release();
    // Once the pass has finished, the next tick shows slice 1's histogram, stops the timer and
    // restores the markers.
    Tick(pane);
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_HISTOGRAM);
    EXPECT_FALSE(TimerRuns(pane));
    EXPECT_EQ(Line(pane), kSlice1Line);
    EXPECT_TRUE(Ctrl(pane)->ShowMinMax());
    // Both markers, placed in the new range.
    const LxMemDC dc = Printed(Ctrl(pane));
    const LxRect red = LxPixelBox(dc, LxSurfaceRect(dc), LxIsRed);
    const LxRect blue = LxPixelBox(dc, LxSurfaceRect(dc), LxIsBlue);
    EXPECT_FALSE(red.IsRectEmpty());
    EXPECT_FALSE(blue.IsRectEmpty());
    EXPECT_LT(red.right, blue.left);
}

TEST_F(HistogramPane, AnInvalidSliceCacheShowsNoDataWithoutPolling)
{
    // With an empty temporary folder the image cannot cache its slices, so the volume histogram
    // never becomes available.
    ASSERT_TRUE(LxOptions::Instance()->SetTempDir(wxString()));
    const ProjectPtr project = Open(RampFiles("uncached", 2));
    ASSERT_TRUE(project);
    ASSERT_FALSE(project->GetImage(0)->IsHistogramAvailable());
    ASSERT_NE(ShowView(project), nullptr);
    ::HistogramPane* pane = MakePane();
    ASSERT_EQ(Line(pane), kSlice0Line); // the slice itself is read from the files
    // Volume mode needs that cache: the pane shows no data and does not poll for it.
    Choose(pane->FindWindow(::HistogramPane::ID_VOLUME));
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_NO_DATA);
    EXPECT_FALSE(TimerRuns(pane));
    EXPECT_EQ(Line(pane), "");
}

TEST_F(HistogramPane, SwitchingBetweenSliceAndVolumeAlwaysRecomputes)
{
    const ProjectPtr project = Open(RampFiles("volume", 2));
    ASSERT_TRUE(project);
    // Waits until the volume histogram is ready, so volume mode can answer at once.
    ASSERT_TRUE(LxPumpUntil([&] { return project->GetImage(0)->IsHistogramReady(0); }));
    ASSERT_NE(ShowView(project), nullptr);
    ::HistogramPane* pane = MakePane();
    // Each switch, including back to a mode shown before, must produce that mode's line again.
    const std::vector<std::pair<int, std::string>> steps{
        {::HistogramPane::ID_VOLUME, kVolumeLine},
        {::HistogramPane::ID_SLICE, kSlice0Line},
        {::HistogramPane::ID_VOLUME, kVolumeLine},
    };
    EXPECT_EQ(Line(pane), kSlice0Line);
    for (const auto& [radio, line] : steps)
    {
        SCOPED_TRACE(radio);
        Choose(pane->FindWindow(radio));
        EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_HISTOGRAM);
        EXPECT_EQ(Line(pane), line);
    }
}

TEST_F(HistogramPane, AnotherSliceRecomputesInSliceModeButNotInVolumeMode)
{
    const ProjectPtr project = Open(RampFiles("volume", 2));
    ASSERT_TRUE(project);
    ASSERT_TRUE(LxPumpUntil([&] { return project->GetImage(0)->IsHistogramReady(0); }));
    LxSliceView* view = ShowView(project);
    ASSERT_NE(view, nullptr);
    ::HistogramPane* pane = MakePane();
    wxWindow* line = pane->FindWindow(::HistogramPane::ID_STATISTICS);

    // In slice mode the line follows the view to slice 1.
    view->SetSlice(ItemLoc(project, 1), true, false);
    Raise(LxEvent::EV_VIEW_CHANGED);
    EXPECT_EQ(Line(pane), kSlice1Line);

    Choose(pane->FindWindow(::HistogramPane::ID_VOLUME));
    ASSERT_EQ(Line(pane), kVolumeLine);
    // Overwriting the label reveals any recompute: a new slice in volume mode must leave it as it
    // is.
    line->SetLabel(L"as it was");
    view->SetSlice(ItemLoc(project, 0), true, false);
    Raise(LxEvent::EV_VIEW_CHANGED);
    EXPECT_EQ(Line(pane), "as it was");

    // The same slice again recomputes nothing in slice mode either.
    Choose(pane->FindWindow(::HistogramPane::ID_SLICE));
    // The same slice again in slice mode also leaves the overwritten label.
    ASSERT_EQ(Line(pane), kSlice0Line);
    line->SetLabel(L"as it was");
    Raise(LxEvent::EV_VIEW_CHANGED);
    EXPECT_EQ(Line(pane), "as it was");
}

TEST_F(HistogramPane, AHiddenPaneCatchesUpWhenShown)
{
    const ProjectPtr project = Open(RampFiles("volume", 2));
    LxSliceView* view = ShowView(project);
    ASSERT_NE(view, nullptr);
    ::HistogramPane* pane = MakePane();
    // Hidden through the manager; the pump below waits until the pane is really off screen.
    m_manager->GetPane(pane).Hide();
    m_manager->Update();
    ASSERT_TRUE(LxPumpUntil([pane] { return !pane->IsShownOnScreen(); }));
    view->SetSlice(ItemLoc(project, 1), true, false);
    Raise(LxEvent::EV_VIEW_CHANGED);
    // While hidden, the pane ignores the change of slice.
    EXPECT_EQ(Line(pane), kSlice0Line);
    m_manager->GetPane(pane).Show();
    m_manager->Update();
    // Showing it again brings the line up to date, which may take some event pumping.
    EXPECT_TRUE(LxPumpUntil([pane] { return Line(pane) == kSlice1Line; })) << Line(pane);
}

TEST_F(HistogramPane, WindowEditsPassOnlyWholeNumbersAndAWidthOfAtLeastOneAndPutBackWhatTheyRefuse)
{
    LxSliceView* view = ShowView(Open(RampFiles("ramp", 1)));
    ASSERT_NE(view, nullptr);
    ::HistogramPane* pane = MakePane();
    wxTextCtrl* width = Edit(pane, ::HistogramPane::ID_WIDTH);
    wxTextCtrl* centre = Edit(pane, ::HistogramPane::ID_CENTRE);

    // From the main frame: the edits and the markers follow, nothing goes back.
    pane->UpdateWndSettings(300.4, 49.6);
    // Values from the main frame are shown rounded (300.4 → 300, 49.6 → 50) and are not sent back
    // as a windowing call.
    EXPECT_EQ(width->GetValue().utf8_string(), "300");
    EXPECT_EQ(centre->GetValue().utf8_string(), "50");
    EXPECT_TRUE(WindowCalls().empty());

    struct Case
    {
        const wchar_t* width;
        const wchar_t* centre;
        bool passed;
        double expectedWidth;
        double expectedCentre;
        /// The edit whose text is refused, put back and said; 0 for none.
        int refused = 0;
    };
    // Empty text and a lone "-" pass nothing and say nothing. A zero width, a non-number, trailing
    // letters and an overflowing width are refused with a message. Surrounding spaces, a plus sign
    // and a negative centre are accepted.
    const std::vector<Case> cases{
        {L"500", L"1010", true, 500, 1010},
        {L"", L"1010", false, 0, 0},
        {L"0", L"1010", false, 0, 0, ::HistogramPane::ID_WIDTH},
        {L"500", L"abc", false, 0, 0, ::HistogramPane::ID_CENTRE},
        {L"500", L"-", false, 0, 0},
        {L"500", L"12abc", false, 0, 0, ::HistogramPane::ID_CENTRE},
        {L"99999999999999999999", L"1010", false, 0, 0, ::HistogramPane::ID_WIDTH},
        {L"20", L"-20", true, 20, -20},
        {L" 600 ", L"+7", true, 600, 7},
    };
    // The texts last accepted, which a refused edit must show again.
    wxString accepted[2] = {L"300", L"50"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.width) + L" / " + c.centre);
        const double shownWidth = view->GetViewParams()->GetWW();
        const double shownCentre = view->GetViewParams()->GetWL();
        m_document.ClearCalls();
        // Answers OK to each message box and records the text of every box shown.
        LxMessageBoxAnswers answers({wxOK});
        // ChangeValue sends no event; the centre is cleared first, so SetValue changes it and
        // sends exactly one change event with both texts in place.
        width->ChangeValue(c.width);
        centre->ChangeValue(L"");
        centre->SetValue(c.centre); // as typed: one change event
        const std::vector<LxTestDocumentCall> calls = WindowCalls();
        if (c.refused != 0)
        {
            const bool wide = c.refused == ::HistogramPane::ID_WIDTH;
            EXPECT_EQ(answers.Shown(), std::vector<wxString>{wide ? ::HistogramPane::kWidthRefused
                                                                  : ::HistogramPane::kCentreRefused});
            EXPECT_EQ(Edit(pane, c.refused)->GetValue(), accepted[wide ? 0 : 1]);
        }
        else
            EXPECT_TRUE(answers.Shown().empty());
        // A text that is not passed leaves the view's window as it was.
        if (!c.passed)
        {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(view->GetViewParams()->GetWW(), shownWidth);
            EXPECT_EQ(view->GetViewParams()->GetWL(), shownCentre);
            continue;
        }
        accepted[0] = c.width;
        accepted[1] = c.centre;
        ASSERT_EQ(calls.size(), 1u);
        // An accepted pair is sent once, with update set and sync cleared.
        EXPECT_EQ(calls[0], LxTestDocumentCall::UpdateWindowing(c.expectedWidth, c.expectedCentre, true, false));
        EXPECT_EQ(view->GetViewParams()->GetWW(), c.expectedWidth);
    }

    // Typed into the width edit itself: refused at once, the width before shown again.
    LxMessageBoxAnswers answers({wxOK});
    // Typing into the width edit is checked at once, before any centre change.
    width->SetValue(L"99999999999");
    EXPECT_EQ(answers.Shown(), std::vector<wxString>{::HistogramPane::kWidthRefused});
    EXPECT_EQ(width->GetValue(), accepted[0]);
}

TEST_F(HistogramPane, TheVolumeChoiceSurvivesSavingAndANewPane)
{
    ASSERT_NE(ShowView(Open(RampFiles("ramp", 1))), nullptr);
    ::HistogramPane* pane = MakePane();
    EXPECT_TRUE(static_cast<wxRadioButton*>(pane->FindWindow(::HistogramPane::ID_SLICE))->GetValue());
    Choose(pane->FindWindow(::HistogramPane::ID_VOLUME));
    // The choice is written to the settings store before the pane is destroyed; it is read back
    // below under VolumeHistogram.
    pane->SaveState();
    DropPane(pane);
    int stored = 0;
    EXPECT_TRUE(LxSettingsStore(L"HistogramPane").Read(L"VolumeHistogram", stored));
    EXPECT_EQ(stored, 1);

    // A new pane reads the stored choice and starts in volume mode.
    pane = MakePane();
    EXPECT_TRUE(static_cast<wxRadioButton*>(pane->FindWindow(::HistogramPane::ID_VOLUME))->GetValue());
    EXPECT_FALSE(static_cast<wxRadioButton*>(pane->FindWindow(::HistogramPane::ID_SLICE))->GetValue());
}

TEST_F(HistogramPane, TheMainDocumentsProjectClosingLetsTheImageGoAndOthersChangeNothing)
{
    const ProjectPtr project = Open(RampFiles("volume", 2));
    LxSliceView* view = ShowView(project);
    ASSERT_NE(view, nullptr);
    const boost::intrusive_ptr<const LxImageHandler> image = project->GetImage(0);
    // What holds the image and the project besides the pane, while nothing renders.
    const int imageReferences = image->GetReferenceCount();
    // Baselines taken before the pane exists.
    const int projectReferences = project->GetReferenceCount();
    ::HistogramPane* pane = MakePane();

    // Blocked render of slice 1: the pane waits and its timer runs.
    HeldPass pass(view, ItemLoc(project, 1));
    ASSERT_TRUE(pass.IsHeld());
    Raise(LxEvent::EV_VIEW_CHANGED);
    ASSERT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_WAITING);
    ASSERT_TRUE(TimerRuns(pane));

    LxTestDocument other;
    // A close from another document, and one without a context, must leave the pane waiting.
    Raise(LxEvent::EV_CLOSE_PROJECT, new LxEventContext(&other, project.get()));
    Raise(LxEvent::EV_CLOSE_PROJECT);
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_WAITING);
    EXPECT_TRUE(TimerRuns(pane));

    // Only the close of the main document's own project clears the pane and stops its timer.
    Raise(LxEvent::EV_CLOSE_PROJECT, new LxEventContext(&m_document, project.get()));
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_NO_DATA);
    EXPECT_FALSE(TimerRuns(pane));
    EXPECT_EQ(Line(pane), "");

    // A tick already on its way brings nothing back.
    pass.Release();
    // A tick that arrives after the pass finishes must not bring the histogram back.
    Tick(pane);
    EXPECT_EQ(Ctrl(pane)->Mode(), ::HistogramCtrl::MODE_NO_DATA);
    EXPECT_FALSE(Ctrl(pane)->ShowMinMax());
    // The pane holds neither the image nor, through the slice it showed, the project.
    EXPECT_TRUE(LxPumpUntil(
        [&] {
            // Pumps until both counts are back at their baselines; on failure, the leftover
            // differences are printed.
            return image->GetReferenceCount() == imageReferences && project->GetReferenceCount() == projectReferences;
        },
        5000))
        << image->GetReferenceCount() - imageReferences << " " << project->GetReferenceCount() - projectReferences;
}
} // namespace histogrampane
