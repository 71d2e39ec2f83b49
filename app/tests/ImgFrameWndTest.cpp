// The secondary image window opened by New Window in the program started in
// this process: its toolbar, its own status bar and panes, the thumbnail
// strip, and what its close leaves of the main window.
#include "ImgFrameWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "CLynmarAppTestBase.h"
#include "LxCommandIds.h"
#include "LxProject.h"
#include "LxScreenShot.h"
#include "LxSettingsStore.h"
#include "LxTestDialogs.h"
#include "LxTestSeries.h"
#include "ViewParams.h"

namespace fs = std::filesystem;

// The fixture bears the suite's name, the class under test's: the window class is ::ImgFrameWnd here.
namespace
{
constexpr int kSlices = 14;
constexpr const char* kSeriesUid = "1.2.826.0.1.3680043.8.498.1";

class ImgFrameWnd : public CLynmarAppTestBase
{
protected:
    /// Starts the program and opens a series of kSlices 4 × 3 slices in the
    /// main window: pixel (x, y) of slice s is 1000 · (s + 1) + 10 · y + x,
    /// window 4000 at 7000 in the files. The main window's slice view.
    LxSliceView* StartWithSeries()
    {
        if (StartShown() == nullptr)
            return nullptr;
        LxTestSeries series;
        series.slices = kSlices;
        series.seriesUid = kSeriesUid;
        series.edit = [](LxTestDicom& file, int) {
            file.Set(DCM_WindowCenter, "7000").Set(DCM_WindowWidth, "4000");
        };
        LxWriteTestSeries(scratch / "ct", series);
        return OpenInMainAndSettle(scratch / "ct", 4 * 3 * kSlices);
    }

    /// New Window as the main window's command; the window it opened, null when none.
    static ::ImgFrameWnd* NewWindow()
    {
        const std::size_t before = App().GetSecondaryWindows().size();
        LxPostCommand(MainWindow(), LX_ID_NEW_IMAGE_WINDOW);
        const std::vector<::ImgFrameWnd*> windows = App().GetSecondaryWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }

    /// The window's document and its active slice view.
    static CLynmarDoc* DocumentOf(::ImgFrameWnd* window) { return dynamic_cast<CLynmarDoc*>(window->GetDocument()); }
    static LxSliceView* ActiveView(::ImgFrameWnd* window)
    {
        CLynmarDoc* document = DocumentOf(window);
        return document != nullptr ? document->GetActiveSliceView() : nullptr;
    }

    /// Opens the window at slice `slice` of the main window and waits until it
    /// is shown and the window controls of its status bar show its image's window.
    ::ImgFrameWnd* OpenAtSlice(int slice)
    {
        MainDocument()->NavigateToVolumeSlice(0, slice, 0, false);
        ::ImgFrameWnd* window = NewWindow();
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return nullptr;
        EXPECT_TRUE(LxPumpUntil([window] {
            LxSliceView* view = ActiveView(window);
            return window->IsShownOnScreen() && view != nullptr && view->GetViewParams()->GetWW() > 0;
        }));
        window->OnActivePaneStateChanged();
        return window;
    }

    /// The project file of the series, named after its Series Instance UID.
    fs::path ProjectFile() const { return user.AppDataDir() / (std::string(kSeriesUid) + ".qors"); }

    /// Closes the secondary window with its close box and waits until it is deleted.
    static void CloseWindow(::ImgFrameWnd* window)
    {
        const wxWeakRef<wxWindow> closing(window);
        window->Close();
        EXPECT_TRUE(LxPumpUntil([&closing] {
            wxTheApp->ProcessIdle();
            return !closing;
        }));
    }
};

TEST_F(ImgFrameWnd, ToolbarHoldsTheViewCommandsAndTheStatusBarTheMainWindowsElements)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    ::ImgFrameWnd* window = OpenAtSlice(0);
    ASSERT_NE(window, nullptr);
    wxToolBar* tools = window->GetStandardToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetName(), L"Toolbar Standard");
    EXPECT_EQ(tools->GetToolBitmapSize(), wxSize(32, 32));
    std::vector<int> ids;
    for (int i = 0; i < int(tools->GetToolsCount()); ++i)
        ids.push_back(tools->GetToolByPos(i)->GetId());
    const std::vector<int> expected{20001, 20004, 20005, 20002, 20003, 367,   221,   20009, 20010, 20012, 20013, 224,
                                    360,   306,   308,   218,   20017, 20018, 20019, 20020, 20022, 20023, 20024};
    EXPECT_EQ(ids, expected);

    // The drop-down buttons: the colour schemes and the window presets.
    struct DropDown
    {
        int button;
        std::vector<int> items;
    };
    std::vector<int> schemes;
    for (int id = 227; id <= 242; ++id)
        schemes.push_back(id);
    for (const DropDown& drop : {DropDown{224, schemes},
                                 DropDown{360, {32797, 32787, 32788, 32789, 32790, 32791, 32792, 32793, 32794, 32795}}})
    {
        SCOPED_TRACE(drop.button);
        const wxToolBarToolBase* tool = tools->FindById(drop.button);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetKind(), wxITEM_DROPDOWN);
        ASSERT_NE(tool->GetDropdownMenu(), nullptr);
        std::vector<int> items;
        for (const wxMenuItem* item : tool->GetDropdownMenu()->GetMenuItems())
            items.push_back(window->GetMenuItemCommand(item->GetId()));
        EXPECT_EQ(items, drop.items);
    }
    EXPECT_EQ(window->GetColorSchemeMenu()->GetLabel(227), L"Black White");
    ASSERT_EQ(window->GetPresetMenu()->GetMenuItemCount(), 10u);
    EXPECT_EQ(window->GetPresetMenu()->FindItemByPosition(2)->GetItemLabelText(), L"CT - Lang");

    LxStatusBar* bar = window->GetLxStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window->GetStatusBar(), bar);
    for (const int id : {378, 379, 380, 381, 111, 356, 357, 358, 359})
        EXPECT_TRUE(bar->HasElement(id)) << id;
    EXPECT_EQ(window->FindWindow(::CMainFrame::ID_HISTOGRAM_PANE), nullptr);
    EXPECT_EQ(window->GetParent(), nullptr);
}

TEST_F(ImgFrameWnd, NewWindowShowsTheActivePanesSliceAndTheMainWindowStaysOnTop)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    ::ImgFrameWnd* window = OpenAtSlice(12);
    ASSERT_NE(window, nullptr);
    LxSliceView* view = ActiveView(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->GetLayout(), 1);
    EXPECT_EQ(view->GetSlice().GetVolumeIndex(), 0);
    EXPECT_EQ(view->GetSlice().GetImageSliceIndex(), 12);
    EXPECT_EQ(DocumentOf(window)->GetProject(), MainDocument()->GetProject());
    EXPECT_FALSE(DocumentOf(window)->IsMain());
    EXPECT_EQ(wxTheApp->GetTopWindow(), MainWindow());
    EXPECT_NE(MainWindow(), nullptr);

    // A second window from the same pane; the first stays.
    ::ImgFrameWnd* second = NewWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(App().GetSecondaryWindows(), (std::vector<::ImgFrameWnd*>{window, second}));
    EXPECT_EQ(wxTheApp->GetTopWindow(), MainWindow());
}

/// Notes, as a secondary window is shown, whether its active pane holds its picture.
class ShowWatch : public wxEventFilter
{
public:
    ShowWatch() { wxEvtHandler::AddFilter(this); }
    ~ShowWatch() override { wxEvtHandler::RemoveFilter(this); }
    ShowWatch(const ShowWatch&) = delete;
    ShowWatch& operator=(const ShowWatch&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        auto* window = dynamic_cast<::ImgFrameWnd*>(event.GetEventObject());
        if (window != nullptr && event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
        {
            const auto* document = dynamic_cast<CLynmarDoc*>(window->GetDocument());
            const LxSliceView* view = document != nullptr ? document->GetActiveSliceView() : nullptr;
            shown = true;
            withPicture = view != nullptr && view->IsSceneValid();
        }
        return Event_Skip;
    }

    bool shown = false;
    bool withPicture = false;
};

/// Sets the wait of the secondary windows for a test's time.
class ShowWait
{
public:
    explicit ShowWait(int ms) { ::ImgFrameWnd::SetShowWaitMs(ms); }
    ~ShowWait() { ::ImgFrameWnd::SetShowWaitMs(::ImgFrameWnd::kShowWaitMs); }
    ShowWait(const ShowWait&) = delete;
    ShowWait& operator=(const ShowWait&) = delete;
};

// New Window shows its window with the slice already painted in its pane, not an
// empty one that waits for a repaint. The window's wait is longer than the test's,
// so only the picture can bring the window up in time, and a slow machine cannot
// take the wait's end for it.
TEST_F(ImgFrameWnd, NewWindowIsShownWithItsPictureInPlace)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    MainDocument()->NavigateToVolumeSlice(0, 12, 0, false);
    const ShowWait wait(600000);
    ShowWatch watch;
    ::ImgFrameWnd* window = NewWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(LxPumpUntil([&watch] { return watch.shown; }, 30000));
    EXPECT_TRUE(watch.withPicture);
    LxSliceView* view = ActiveView(window);
    ASSERT_NE(view, nullptr);
    // What the pane paints: slice 12 lies above its window's top, so white, where an
    // empty pane shows the grey background.
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(view, info, pixels));
    const int width = info.bmiHeader.biWidth;
    const int height = info.bmiHeader.biHeight;
    const std::size_t row = std::size_t((3 * width + 3) & ~3);
    const unsigned char* centre = pixels.GetData() + row * std::size_t(height / 2) + std::size_t(3 * (width / 2));
    EXPECT_EQ(wxColour(centre[2], centre[1], centre[0]), *wxWHITE);
}

/// What keeps New Window from opening anything.
struct NoWindow
{
    const char* name;
    /// Brings the main window into that state.
    void (*arrange)(CLynmarDoc* main);
};

void PrintTo(const NoWindow& no, std::ostream* out)
{
    *out << no.name;
}

class ImgFrameWndNoWindow : public ImgFrameWnd, public ::testing::WithParamInterface<NoWindow>
{
};

TEST_P(ImgFrameWndNoWindow, NewWindowOpensNothing)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    GetParam().arrange(MainDocument());
    const std::size_t windows = FrameWindows();
    EXPECT_EQ(NewWindow(), nullptr);
    EXPECT_TRUE(App().GetSecondaryWindows().empty());
    EXPECT_EQ(FrameWindows(), windows);
    EXPECT_EQ(wxTheApp->GetTopWindow(), MainWindow());
}

INSTANTIATE_TEST_SUITE_P(
    ImgFrameWnd, ImgFrameWndNoWindow,
    ::testing::Values(NoWindow{"NoProject", [](CLynmarDoc* main) { main->CloseProject(); }},
                      NoWindow{"InvalidSlice",
                               [](CLynmarDoc* main) {
                                   main->GetActiveSliceView()->SetSlice(LxSliceLoc(), false, true);
                               }}),
    [](const ::testing::TestParamInfo<NoWindow>& info) { return std::string(info.param.name); });

TEST_F(ImgFrameWnd, AWindowThatCannotBeMadeIsReportedAndLeavesNothingOpen)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    const std::size_t windows = FrameWindows();
    App().secondaryFrameFails = true;
    ::ImgFrameWnd* opened = nullptr;
    wxTEST_DIALOG(opened = NewWindow(), LxExpectMessageBox(L"Failed to create empty document.", wxOK));
    App().secondaryFrameFails = false;
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(App().GetSecondaryWindows().empty());
    EXPECT_EQ(FrameWindows(), windows);
    EXPECT_EQ(wxTheApp->GetTopWindow(), MainWindow());

    // The next try opens its window.
    EXPECT_NE(OpenAtSlice(2), nullptr);
}

TEST_F(ImgFrameWnd, ThumbnailStripTurnsOnAndOffForAnXyLocationOnly)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    ::ImgFrameWnd* window = OpenAtSlice(3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LxUpdateCommand(window, ::ImgFrameWnd::ID_THUMBNAIL_STRIP), (LxShownCommand{true, true, false}));

    struct Step
    {
        int layout;
        bool ticked;
    };
    for (const Step& step : {Step{5, true}, Step{1, false}})
    {
        SCOPED_TRACE(step.layout);
        LxPostCommand(window, ::ImgFrameWnd::ID_THUMBNAIL_STRIP);
        EXPECT_EQ(window->GetLayout(), step.layout);
        EXPECT_EQ(window->GetPane(::LxFrameEx::kExtraPaneId) != nullptr &&
                      window->GetPane(::LxFrameEx::kExtraPaneId)->IsShown(),
                  step.ticked);
        EXPECT_EQ(LxUpdateCommand(window, ::ImgFrameWnd::ID_THUMBNAIL_STRIP).ticked, step.ticked);
        // The grid pane is the active one and still shows the slice.
        LxSliceView* view = ActiveView(window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(window->GetActivePane(), window->GetPane(::LxFrameEx::kGridPaneId));
        EXPECT_EQ(view->GetSlice().GetImageSliceIndex(), 3);
    }

    // A plane across the slices (layout 12), and no location: the switch is off.
    window->SetLayout(12);
    DocumentOf(window)->SetUpViews(HINT_PROJECT_CHANGED, ActiveView(window)->GetSlice());
    ASSERT_NE(ActiveView(window), nullptr);
    ASSERT_TRUE(ActiveView(window)->GetSlice().IsValid());
    EXPECT_FALSE(ActiveView(window)->GetSlice().IsPlaneXY());
    EXPECT_FALSE(LxUpdateCommand(window, ::ImgFrameWnd::ID_THUMBNAIL_STRIP).enabled);
    LxPostCommand(window, ::ImgFrameWnd::ID_THUMBNAIL_STRIP);
    EXPECT_EQ(window->GetLayout(), 12);
    window->SetLayout(1);
    ActiveView(window)->SetSlice(LxSliceLoc(), false, true);
    EXPECT_FALSE(LxUpdateCommand(window, ::ImgFrameWnd::ID_THUMBNAIL_STRIP).enabled);
}

TEST_F(ImgFrameWnd, SlidersPresetsPositionAndMenuBelongToTheWindowItself)
{
    LxSliceView* mainView = StartWithSeries();
    ASSERT_NE(mainView, nullptr);
    ::ImgFrameWnd* window = OpenAtSlice(12);
    ASSERT_NE(window, nullptr);
    LxSliceView* view = ActiveView(window);
    ASSERT_NE(view, nullptr);
    LxStatusBar* bar = window->GetLxStatusBar();
    LxStatusBar* mainBar = MainWindow()->GetLxStatusBar();
    EXPECT_EQ(bar->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH), L"WW:4000");
    EXPECT_EQ(bar->GetPaneText(::CMainFrame::ID_WINDOW_CENTRE), L"WL:7000");
    const wxString mainWidth = mainBar->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH);
    const wxString mainCentre = mainBar->GetPaneText(::CMainFrame::ID_WINDOW_CENTRE);

    struct Move
    {
        int slider;
        int value;
        int pane;
        const wchar_t* text;
        double width;
        double centre;
    };
    for (const Move& move : {Move{357, 900, 356, L"WW:900", 900, 7000}, Move{359, 5000, 358, L"WL:5000", 900, 5000}})
    {
        SCOPED_TRACE(move.slider);
        MoveSlider(dynamic_cast<wxSlider*>(bar->GetControl(move.slider)), move.value);
        EXPECT_EQ(bar->GetPaneText(move.pane), move.text);
        EXPECT_EQ(view->GetViewParams()->GetWW(), move.width);
        EXPECT_EQ(view->GetViewParams()->GetWL(), move.centre);
    }
    // "CT - Lang" from the toolbar's preset drop-down, then "Reset" back to the files' window.
    struct Choice
    {
        const wchar_t* label;
        double width;
        double centre;
        const wchar_t* widthText;
        const wchar_t* centreText;
    };
    for (const Choice& choice :
         {Choice{L"CT - Lang", 1500, -500, L"WW:1500", L"WL:-500"}, Choice{L"Reset", 4000, 7000, L"WW:4000", L"WL:7000"}})
    {
        SCOPED_TRACE(choice.label);
        const int item = window->GetPresetMenu()->FindItem(choice.label);
        ASSERT_NE(item, wxNOT_FOUND);
        LxPostCommand(window, item);
        EXPECT_EQ(view->GetViewParams()->GetWW(), choice.width);
        EXPECT_EQ(view->GetViewParams()->GetWL(), choice.centre);
        EXPECT_EQ(bar->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH), choice.widthText);
        EXPECT_EQ(bar->GetPaneText(::CMainFrame::ID_WINDOW_CENTRE), choice.centreText);
    }
    // The main window's pane and controls keep their window.
    EXPECT_EQ(mainView->GetViewParams()->GetWW(), 4000.0);
    EXPECT_EQ(mainView->GetViewParams()->GetWL(), 7000.0);
    EXPECT_EQ(mainBar->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH), mainWidth);
    EXPECT_EQ(mainBar->GetPaneText(::CMainFrame::ID_WINDOW_CENTRE), mainCentre);

    // The mouse over its pane writes this window's coordinates, and never into the main window's bar.
    // That bar may show what lies under the display's own pointer over the main window's pane, which
    // shows another slice from now on: the Z of this window's slice there could only come from this window.
    MainDocument()->NavigateToVolumeSlice(0, 3, 0, false);
    ASSERT_TRUE(LxPumpUntil([&] { return mainView->GetSlice().GetImageSliceIndex() == 3; }));
    ASSERT_EQ(view->GetSlice().GetImageSliceIndex(), 12);
    mainBar->SetPaneText(::CMainFrame::ID_Z_COORDINATE, wxEmptyString);
    const wxSize size = view->GetClientSize();
    LxMouse(view, wxEVT_MOTION, size.x / 3, size.y / 4, false);
    const wxString z = bar->GetPaneText(::CMainFrame::ID_Z_COORDINATE);
    EXPECT_FALSE(bar->GetPaneText(::CMainFrame::ID_X_COORDINATE).empty());
    EXPECT_FALSE(z.empty());
    EXPECT_NE(mainBar->GetPaneText(::CMainFrame::ID_Z_COORDINATE).ToStdString(), z.ToStdString());

    // A right click shows the slice view's menu over this window's pane; Escape closes it.
    bool newFrameItem = false;
    EXPECT_TRUE(TypeIntoViewMenu(view, {WXK_ESCAPE}, [&newFrameItem](wxMenu& menu) {
        newFrameItem = menu.FindItem(LX_ID_SHOW_NEW_FRAME) != nullptr;
    }));
    EXPECT_TRUE(newFrameItem);
}

TEST_F(ImgFrameWnd, ResetGivesTheFilesWindowAlsoAfterTheMainWindowChangedIt)
{
    LxSliceView* mainView = StartWithSeries();
    ASSERT_NE(mainView, nullptr);
    // The main window's own window first ("CT - Lang").
    MainDocument()->UpdateWindowing(1500, -500, true, false);
    ASSERT_EQ(mainView->GetViewParams()->GetWW(), 1500.0);
    ::ImgFrameWnd* window = OpenAtSlice(12);
    ASSERT_NE(window, nullptr);
    LxSliceView* view = ActiveView(window);
    ASSERT_NE(view, nullptr);
    const int item = window->GetPresetMenu()->FindItem(L"Reset");
    ASSERT_NE(item, wxNOT_FOUND);
    LxPostCommand(window, item);
    EXPECT_EQ(view->GetViewParams()->GetWW(), 4000.0);
    EXPECT_EQ(view->GetViewParams()->GetWL(), 7000.0);
    EXPECT_EQ(window->GetLxStatusBar()->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH), L"WW:4000");
    EXPECT_EQ(window->GetLxStatusBar()->GetPaneText(::CMainFrame::ID_WINDOW_CENTRE), L"WL:7000");
}

TEST_F(ImgFrameWnd, ClosingSavesTheProjectFileAndLeavesTheMainWindowAlone)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    // The main window's pane synchronisation off; nothing stored yet.
    LxPostCommand(MainWindow(), LX_ID_SYNC_PANES);
    ASSERT_FALSE(MainDocument()->GetSyncPanes());
    ::ImgFrameWnd* window = OpenAtSlice(5);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(DocumentOf(window)->GetSyncPanes());

    // The file as the main window's last save left it, an hour ago.
    ASSERT_TRUE(MainDocument()->GetProject()->SaveProject());
    const fs::path projectFile = ProjectFile();
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(projectFile, old);
    const boost::intrusive_ptr<LxProject> project = MainDocument()->GetProject();
    const int images = MainDocument()->GetImageCount();

    CloseWindow(window);
    EXPECT_TRUE(App().GetSecondaryWindows().empty());
    EXPECT_GT(fs::last_write_time(projectFile), old);
    EXPECT_EQ(MainDocument()->GetProject(), project);
    EXPECT_EQ(MainDocument()->GetImageCount(), images);
    EXPECT_TRUE(MainDocument()->GetActiveSliceView()->GetSlice().IsValid());
    EXPECT_FALSE(MainDocument()->GetSyncPanes());
    EXPECT_TRUE(MainDocument()->GetTimeSync());
    int stored = -1;
    EXPECT_FALSE(LxSettingsStore(L"CLynmarDoc").Read(L"m_bSyncPanes", stored)) << stored;
    EXPECT_FALSE(LxSettingsStore(L"CLynmarDoc").Read(L"m_bTimeSync", stored)) << stored;
    EXPECT_EQ(wxTheApp->GetTopWindow(), MainWindow());
}

TEST_F(ImgFrameWnd, ExitClosesTheOpenWindowsThroughTheirClosePathAndNoneStandsInForTheMainWindow)
{
    ASSERT_NE(StartWithSeries(), nullptr);
    ::ImgFrameWnd* closed = OpenAtSlice(1);
    ::ImgFrameWnd* open = OpenAtSlice(2);
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(open, nullptr);
    CloseWindow(closed);
    const wxWeakRef<wxWindow> left(open);

    CloseMainWindow();
    const fs::path project = ProjectFile();
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(project, old);
    // The main window has gone; the secondary window is not taken for it.
    EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
    ASSERT_TRUE(left);
    Exit();
    EXPECT_FALSE(left);
    EXPECT_GT(fs::last_write_time(project), old);
    EXPECT_TRUE(App().GetSecondaryWindows().empty());
}
} // namespace
