// The main window's ribbon in the program started in this process: its pages,
// panels and buttons in order, what a click posts, enabling and ticks from the
// command table, the layout and colour-scheme galleries, the layout switch
// key, the look kept for the next start, the view commands reached from it,
// and Exit taking the one close path.
#include "LxMainRibbon.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/printdlg.h>
#include <wx/settings.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/slider.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "CLynmarAppTestBase.h"
#include "CRibbonListButton.h"
#include "LxCommandIds.h"
#include "LxMemDC.h"
#include "LxProject.h"
#include "LxRenderView.h"
#include "LxSettingsStore.h"
#include "LxSliceView.h"
#include "LxStatusBar.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"
#include "LxTestPixels.h"
#include "LxTestPopupMenu.h"
#include "LxTestProgress.h"
#include "LxTestSeries.h"
#include "LxTestWait.h"
#include "LxTestWindowInput.h"
#include "LxTestWindowPixels.h"
#include "LxWindowCapture.h"
#include "ViewParams.h"

namespace fs = std::filesystem;

namespace
{
/// The commands of the document's view commands: tests of them wait until the table has them.
bool HasCommand(CLynmarDoc* document, int id)
{
    return document != nullptr && document->GetCommands().Has(id);
}

class CMainFrameRibbon : public CLynmarAppTestBase
{
protected:
    /// Starts the program as the base does, with its main window wide enough
    /// for every panel of the ribbon to show its controls rather than fold.
    ::CMainFrame* StartShown()
    {
        ::CMainFrame* main = CLynmarAppTestBase::StartShown();
        if (main == nullptr)
            return nullptr;
        main->SetSize(0, 0, kWide, wxGetDisplaySize().y);
        EXPECT_TRUE(LxPumpUntil([main] { return main->IsShownOnScreen() && main->GetRibbon() != nullptr; }));
        return main;
    }

    static constexpr int kWide = 1800;

    /// Raises the window and gives `focus` (if any) the keyboard, as the user's
    /// click would; false when the window did not become the active one.
    static bool Activate(::CMainFrame* main, wxWindow* focus = nullptr)
    {
        main->Raise();
        if (focus != nullptr)
            focus->SetFocus();
        return LxPumpUntil([main] { return main->IsActive(); });
    }

    static LxMainRibbon* Ribbon() { return MainWindow()->GetRibbon(); }

    /// Opens the folder in the main document and waits until the active pane has drawn its slice.
    LxSliceView* Open(const fs::path& folder)
    {
        MainDocument()->OpenDirectory(LxPathText(folder));
        LxSliceView* view = MainDocument()->GetActiveSliceView();
        EXPECT_NE(view, nullptr);
        if (view != nullptr)
        {
            EXPECT_TRUE(Settled(view));
        }
        return view;
    }

    /// The view shows a slice and has no render running.
    static bool Settled(LxSliceView* view)
    {
        return LxPumpUntil([view] {
            LxPumpSentMessages();
            return view->GetSlice().IsValid() && !view->GetRenderer()->IsUpdating();
        });
    }

    /// Update-UI as wx runs it when idle, over every control of the window.
    static void UpdateControls() { MainWindow()->UpdateWindowUI(wxUPDATE_UI_RECURSE); }

    /// Shows the page of the button, tool or check box and clicks it as the user does.
    static void Click(int id)
    {
        LxRibbonButtons* buttons = Ribbon()->FindButtons(id);
        wxRibbonToolBar* tools = Ribbon()->FindTools(id);
        wxCheckBox* box = Ribbon()->GetCheckBox(id);
        wxWindow* holder = buttons != nullptr ? static_cast<wxWindow*>(buttons)
                           : tools != nullptr ? static_cast<wxWindow*>(tools)
                                              : box;
        ASSERT_NE(holder, nullptr) << id;
        for (wxWindow* window = holder; window != nullptr; window = window->GetParent())
            if (auto* page = dynamic_cast<wxRibbonPage*>(window))
                Ribbon()->SetActivePage(page);
        const auto rect = [=] {
            return buttons != nullptr ? buttons->GetItemRect(id)
                   : tools != nullptr ? tools->GetToolRect(id)
                                      : wxRect(box->GetClientSize());
        };
        ASSERT_TRUE(LxPumpUntil([&] { return holder->IsShownOnScreen() && !rect().IsEmpty(); })) << id;
        if (box != nullptr)
        {
            box->SetValue(!box->GetValue());
            wxCommandEvent clicked(wxEVT_CHECKBOX, id);
            clicked.SetEventObject(box);
            clicked.SetInt(box->GetValue() ? 1 : 0);
            box->GetEventHandler()->ProcessEvent(clicked);
            return;
        }
        const wxPoint centre = rect().GetPosition() + rect().GetSize() / 2;
        LxMouse(holder, wxEVT_MOTION, centre.x, centre.y, false);
        LxMouse(holder, wxEVT_LEFT_DOWN, centre.x, centre.y, true);
        LxMouse(holder, wxEVT_LEFT_UP, centre.x, centre.y, false);
    }

    /// Ten slices of 4 × 3 and a single slice in the same folder: image set 0 is a volume, set 1 not.
    fs::path WriteVolumeAndSingle() const
    {
        LxTestSeries volume;
        volume.slices = 10;
        LxTestSeries single;
        single.slices = 1;
        LxWriteTestSeriesInOrder(scratch / "sets", {volume, single});
        return scratch / "sets";
    }

    static constexpr const char* kHalvesUid = "1.2.826.0.1.3680043.10.88";

    /// Three slices of 16 × 8 whose left half is bright (4000) and right half
    /// dark (0), series kHalvesUid.
    fs::path WriteLeftBright() const
    {
        LxTestSeries series;
        series.slices = 3;
        series.seriesUid = kHalvesUid;
        series.format.columns = 16;
        series.format.rows = 8;
        series.pixels = [](int, int x, int, int) { return x < 8 ? 4000L : 0L; };
        series.edit = [](LxTestDicom& file, int) {
            file.Set(DCM_WindowCenter, "2000").Set(DCM_WindowWidth, "4000");
        };
        LxWriteTestSeries(scratch / "halves", series);
        return scratch / "halves";
    }
};

/// What the user's choice of the application menu's item for the command sends.
void ChooseApplicationMenuItem(int command)
{
    LxMainRibbon* ribbon = dynamic_cast<::CMainFrame*>(wxTheApp->GetTopWindow())->GetRibbon();
    LxRibbonTabButton* button = ribbon->GetApplicationButton();
    for (const wxMenuItem* item : button->GetMenu()->GetMenuItems())
        if (ribbon->GetMenuCommand(item->GetId()) == command)
        {
            wxCommandEvent chosen(wxEVT_MENU, item->GetId());
            chosen.SetEventObject(button->GetMenu());
            button->GetEventHandler()->ProcessEvent(chosen);
            return;
        }
    ADD_FAILURE() << "no item for " << command;
}

/// The ids of a panel in order: the buttons of its button bars and its controls.
std::vector<int> PanelIds(const wxWindow* panel)
{
    std::vector<int> ids;
    for (const wxWindow* child : panel->GetChildren())
    {
        if (const auto* buttons = dynamic_cast<const wxRibbonButtonBar*>(child))
            for (std::size_t n = 0; n < buttons->GetButtonCount(); ++n)
                ids.push_back(buttons->GetItemId(buttons->GetItem(n)));
        else if (const auto* tools = dynamic_cast<const wxRibbonToolBar*>(child))
            for (std::size_t n = 0; n < tools->GetToolCount(); ++n)
                ids.push_back(tools->GetToolId(tools->GetToolByPos(n)));
        else
            ids.push_back(child->GetId());
    }
    return ids;
}

/// The commands a drop-down's menu items post.
std::vector<int> MenuIds(const LxMainRibbon* ribbon, int dropDown)
{
    std::vector<int> ids;
    for (const wxMenuItem* item : ribbon->GetDropDownMenu(dropDown)->GetMenuItems())
        ids.push_back(ribbon->GetMenuCommand(item->GetId()));
    return ids;
}

/// Takes the window's commands before anything handles them, and keeps their ids.
class CommandRecorder : public wxEvtHandler
{
public:
    explicit CommandRecorder(wxWindow* window) : m_window(window)
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { ids.push_back(event.GetId()); });
        window->PushEventHandler(this);
    }
    ~CommandRecorder() override { m_window->RemoveEventHandler(this); }

    std::vector<int> ids;

private:
    wxWindow* m_window;
};

// ---------------------------------------------------------------------------------------------
// Building

TEST_F(CMainFrameRibbon, PagesPanelsAndButtonsComeInOrderAndEachClickPostsItsId)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxMainRibbon* ribbon = Ribbon();
    ASSERT_NE(ribbon, nullptr);

    struct Panel
    {
        wxString page;
        wxString panel;
        std::vector<int> ids;
    };
    const std::vector<Panel> expected = {
        {L"Home", L"File", {179, 20014, 189, 180}},
        {L"Home", L"View", {20005, 20004, 20001, 20002, 20003, 20025, 368, 360, 367, 218, 389}},
        {L"Home", L"Slice Navigation", {20009, 20010, 20011, 20012, 20013, 370, 20016}},
        {L"Home", L"Time Frame Navigation", {382, 383, 387, 384, 385, 386, 388}},
        {L"Home", L"Layout", {181, 369}},
        {L"Home", L"Window", {59393, 185, 182, 217, 391, 353}},
        {L"Tools", L"Export", {306, 308, 307}},
        {L"Tools", L"Transformations", {361, 362, 363, 364}},
        {L"Tools", L"Measurement and Annotations", {20017, 20018, 20019, 20023, 20020, 20021, 20022, 20024}},
        {L"Tools", L"Options", {202}},
    };
    std::vector<Panel> walked;
    for (std::size_t n = 0; n < ribbon->GetPageCount(); ++n)
    {
        wxRibbonPage* page = ribbon->GetPage(int(n));
        ribbon->SetActivePage(page);
        EXPECT_TRUE(LxPumpUntil([page] { return page->IsShownOnScreen(); }));
        for (const wxWindow* child : page->GetChildren())
            if (const auto* panel = dynamic_cast<const wxRibbonPanel*>(child))
            {
                walked.push_back({page->GetLabel(), panel->GetLabel(), PanelIds(panel)});
                EXPECT_FALSE(panel->IsMinimised()) << panel->GetLabel();
            }
    }
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        SCOPED_TRACE(expected[k].panel.ToStdString());
        EXPECT_EQ(walked[k].page, expected[k].page);
        EXPECT_EQ(walked[k].panel, expected[k].panel);
        EXPECT_EQ(walked[k].ids, expected[k].ids);
    }
    // The drop-downs' menus, and the "Style" button beside the tabs.
    EXPECT_EQ(MenuIds(ribbon, LX_ID_LUT_PRESETS),
              (std::vector<int>{32797, 32787, 32788, 32789, 32790, 32791, 32792, 32793, 32794, 32795}));
    EXPECT_EQ(MenuIds(ribbon, LxMainRibbon::ID_STYLE), (std::vector<int>{144, 145, 146, 147}));
    EXPECT_EQ(MenuIds(ribbon, LxMainRibbon::ID_HELP_TOPICS), (std::vector<int>{57667, 57664}));
    ASSERT_NE(ribbon->GetStyleButton(), nullptr);
    EXPECT_EQ(ribbon->GetStyleButton()->GetParent(), ribbon);
    EXPECT_EQ(ribbon->GetStyleButton()->GetMenu(), ribbon->GetDropDownMenu(LxMainRibbon::ID_STYLE));

    // Every button but the drop-downs, clicked in order, posts its id; nothing runs.
    std::vector<int> clicked;
    {
        CommandRecorder recorder(main);
        for (const Panel& panel : expected)
            for (int id : panel.ids)
            {
                if (id == LX_ID_LUT_PRESETS || id == LxMainRibbon::ID_TILE_LAYOUTS ||
                    id == LxMainRibbon::ID_3D_LAYOUTS || ribbon->GetNumberBox(id) != nullptr ||
                    ribbon->GetSlider(id) != nullptr || id == CRibbonListButton::kColorSchemeCommand)
                    continue;
                Click(id);
                clicked.push_back(id);
                EXPECT_TRUE(LxPumpUntil([&] { return recorder.ids.size() == clicked.size(); })) << id;
            }
        EXPECT_EQ(recorder.ids, clicked);
    }
    EXPECT_EQ(MainWindow(), main);
}

TEST_F(CMainFrameRibbon, NavigationPanelsHoldTheFramesNumberBoxesAndSliders)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ILxNavigationControls* controls = main->GetNavigationControls();
    ASSERT_NE(controls, nullptr);
    for (const auto& [box, slider] : {std::pair{LX_ID_GOTO_SLICE, LX_ID_SLICE_SLIDER},
                                      std::pair{LX_ID_GOTO_TIME, LX_ID_TIME_SLIDER}})
    {
        SCOPED_TRACE(box);
        wxTextCtrl* text = Ribbon()->GetNumberBox(box);
        wxSlider* bar = Ribbon()->GetSlider(slider);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(bar, nullptr);
        EXPECT_GE(text->GetSize().x, LxMainRibbon::kNumberBoxWidth);
        EXPECT_EQ(bar->GetSize().x, LxMainRibbon::kSliderWidth);
        EXPECT_EQ(bar->GetMin(), 0);
        EXPECT_EQ(bar->GetMax(), 100);
        EXPECT_EQ(bar->GetValue(), 50);
        // What the document writes through the frame lands in the ribbon's controls.
        LxWriteNumberBox(*controls, box, 6);
        EXPECT_EQ(text->GetValue(), L"7");
        EXPECT_EQ(bar->GetValue(), 6);
        // A four-digit number shows whole: the entry's text fits the area GTK draws it in.
        LxWriteNumberBox(*controls, box, 1233);
        EXPECT_EQ(text->GetValue(), L"1234");
        GtkEntry* entry = GTK_ENTRY(text->GetHandle());
        GdkRectangle area{};
        ASSERT_TRUE(LxPumpUntil([entry, &area] {
            gtk_entry_get_text_area(entry, &area);
            return area.width > 0;
        }));
        int width = 0;
        pango_layout_get_pixel_size(gtk_entry_get_layout(entry), &width, nullptr);
        EXPECT_GT(width, 0);
        EXPECT_GE(area.width, width);
    }
}

// ---------------------------------------------------------------------------------------------
// Enabling and ticks

TEST_F(CMainFrameRibbon, ButtonsShowWhatTheCommandTableSays)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    struct Shown
    {
        int id;
        bool enabled;
        bool ticked;
    };
    const auto expectShown = [](const char* when, const std::vector<Shown>& cases) {
        UpdateControls();
        for (const Shown& shown : cases)
        {
            SCOPED_TRACE(std::string(when) + ", id " + std::to_string(shown.id));
            EXPECT_EQ(Ribbon()->IsItemEnabled(shown.id), shown.enabled);
            EXPECT_EQ(Ribbon()->IsItemTicked(shown.id), shown.ticked);
        }
    };

    expectShown("no project", {{LX_ID_FIRST_SLICE, false, false},
                               {LX_ID_NEXT_SLICE, false, false},
                               {LX_ID_GOTO_SLICE, false, false},
                               {LxMainRibbon::ID_TILE_LAYOUTS, false, false},
                               {LxMainRibbon::ID_3D_LAYOUTS, false, false},
                               {LX_ID_VIEW_STATUS_BAR, true, true},
                               {LX_ID_OPEN_FILE, true, false}});

    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    expectShown("a volume at slice 0", {{LX_ID_FIRST_SLICE, false, false},
                                        {LX_ID_PREV_SLICE, false, false},
                                        {LX_ID_NEXT_SLICE, true, false},
                                        {LX_ID_GOTO_SLICE, true, false},
                                        {LxMainRibbon::ID_TILE_LAYOUTS, true, false},
                                        {LxMainRibbon::ID_3D_LAYOUTS, true, false},
                                        // One time frame: nothing to step through.
                                        {LX_ID_FIRST_TIME, false, false},
                                        {LX_ID_PREV_TIME, false, false},
                                        {LX_ID_GOTO_TIME, false, false},
                                        {LX_ID_NEXT_TIME, false, false},
                                        {LX_ID_LAST_TIME, false, false},
                                        {LX_ID_TIME_SLIDER, false, false}});

    LxPostCommand(main, LX_ID_NEXT_SLICE);
    expectShown("slice 1", {{LX_ID_FIRST_SLICE, true, false}, {LX_ID_PREV_SLICE, true, false}});

    MainDocument()->NavigateToVolumeSlice(1, 0, 0, true);
    ASSERT_EQ(MainDocument()->GetActiveSliceView()->GetSlice().GetVolumeIndex(), 1);
    expectShown("a single slice", {{LxMainRibbon::ID_TILE_LAYOUTS, true, false},
                                   {LxMainRibbon::ID_3D_LAYOUTS, false, false},
                                   {LX_ID_GOTO_SLICE, false, false}});

    LxPostCommand(main, LX_ID_VIEW_STATUS_BAR);
    expectShown("status bar hidden", {{LX_ID_VIEW_STATUS_BAR, true, false}});
    LxPostCommand(main, LX_ID_VIEW_STATUS_BAR);
    expectShown("status bar shown again", {{LX_ID_VIEW_STATUS_BAR, true, true}});
}

TEST_F(CMainFrameRibbon, CrosshairsAreOnlyForAThreePlaneLayout)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    if (!HasCommand(MainDocument(), LX_ID_SHOW_CROSSHAIR))
        GTEST_SKIP() << "waits for the document's crosshair command";
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    UpdateControls();
    EXPECT_FALSE(Ribbon()->IsItemEnabled(LX_ID_SHOW_CROSSHAIR));
    LxPostCommand(main, LxMainRibbon::ID_3D_LAYOUTS, 1);
    ASSERT_EQ(main->GetLayout(), 12);
    UpdateControls();
    EXPECT_TRUE(Ribbon()->IsItemEnabled(LX_ID_SHOW_CROSSHAIR));
}

// ---------------------------------------------------------------------------------------------
// Galleries and the layout switch

TEST_F(CMainFrameRibbon, GalleryPicturesChooseTheirLayoutsAndTheCurrentOneNothing)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);

    struct Choice
    {
        int gallery;
        int picture;
        int layout; // afterwards
    };
    constexpr int T = LxMainRibbon::ID_TILE_LAYOUTS;
    constexpr int D = LxMainRibbon::ID_3D_LAYOUTS;
    const std::vector<Choice> choices = {
        {T, 0, 1},  {T, 1, 2},  {T, 2, 3},  {T, 3, 4},  {T, 4, 5},  {T, 5, 6},  {T, 6, 7},
        {T, 7, 8},  {T, 8, 9},  {T, 9, 9},  {T, -1, 9}, {D, 1, 12}, {D, 2, 13}, {D, 3, 14},
        {D, 4, 15}, {D, 5, 16}, {D, 6, 17}, {D, 7, 18}, {D, 8, 18}, {D, 0, 1},
    };
    for (const Choice& choice : choices)
    {
        SCOPED_TRACE("gallery " + std::to_string(choice.gallery) + " picture " + std::to_string(choice.picture));
        const wxWindow* firstPane = main->GetPane(LxFrameEx::kGridPaneId);
        const bool same = choice.layout == main->GetLayout();
        LxPostCommand(main, choice.gallery, choice.picture);
        EXPECT_EQ(main->GetLayout(), choice.layout);
        if (same)
        {
            // Nothing is rebuilt.
            EXPECT_EQ(main->GetPane(LxFrameEx::kGridPaneId), firstPane);
            continue;
        }
        // The panes are set up and the first grid pane is active.
        auto* active = dynamic_cast<LxSliceView*>(main->GetActivePane());
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(static_cast<wxWindow*>(active), main->GetPane(LxFrameEx::kGridPaneId));
        EXPECT_TRUE(active->GetSlice().IsValid());
        EXPECT_EQ(active->GetProject(), MainDocument()->GetProject());
    }
}

// The knob stayed where it was when the slice jumped to the last one, or
// changed with the layout, though the slider held the new value.
TEST_F(CMainFrameRibbon, TheSliceSlidersKnobShowsTheSliceAfterAJumpAndALayoutSwitch)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = Open(WriteVolumeAndSingle());
    ASSERT_NE(view, nullptr);
    auto* slider = dynamic_cast<wxSlider*>(main->FindWindow(LX_ID_SLICE_SLIDER));
    ASSERT_NE(slider, nullptr);
    LxPostCommand(main, LX_ID_LAST_SLICE);
    ASSERT_TRUE(Settled(view));
    const int last = view->GetSlice().GetVolumeSliceIndex();
    ASSERT_EQ(slider->GetValue(), last);
    gint64 frame = LxFrameCount(*slider);
    ASSERT_TRUE(LxPumpUntil([slider, frame] { return LxDisplayShowsWhatGtkDraws(*slider, frame); }));

    frame = LxFrameCount(*slider);
    LxPostCommand(main, LxMainRibbon::ID_3D_LAYOUTS, 1);
    ASSERT_EQ(main->GetLayout(), 12);
    auto* active = dynamic_cast<LxSliceView*>(main->GetActivePane());
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(Settled(active));
    const int slice = active->GetSlice().GetVolumeSliceIndex();
    ASSERT_NE(slice, last);
    EXPECT_EQ(slider->GetValue(), slice);
    EXPECT_TRUE(LxPumpUntil([slider, frame] { return LxDisplayShowsWhatGtkDraws(*slider, frame); }));
}

TEST_F(CMainFrameRibbon, PictureThreeOfTheTileGalleryShowsFourPanes)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);

    Click(LxMainRibbon::ID_TILE_LAYOUTS);
    wxPopupTransientWindow* gallery = nullptr;
    ASSERT_TRUE(LxPumpUntil([&] {
        gallery = Ribbon()->GetLayoutGallery();
        return gallery != nullptr && gallery->IsShownOnScreen();
    }));
    const wxRect picture = LxMainRibbon::GetPictureRect(LxMainRibbon::ID_TILE_LAYOUTS, 3);
    EXPECT_TRUE(wxRect(gallery->GetClientSize()).Contains(picture));
    LxMouse(gallery, wxEVT_LEFT_UP, picture.x + picture.width / 2, picture.y + picture.height / 2, false);

    ASSERT_TRUE(LxPumpUntil([main] { return main->GetLayout() == 4; }));
    EXPECT_EQ(main->GetPaneCount(), 4);
    std::vector<int> slices;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
        {
            auto* view = dynamic_cast<LxSliceView*>(main->GetPane(LxFrameEx::GridPaneId(row, column)));
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(Settled(view));
            slices.push_back(view->GetSlice().GetVolumeSliceIndex());
            LxMemDC shown;
            ASSERT_TRUE(LxPrintWindow(view, shown));
            EXPECT_GT(LxPixelCount(shown, LxSurfaceRect(shown),
                                   [](LxColor c) { return c != LxRenderView::kBackground && !LxIsDark(c); }),
                      0);
        }
    // Set up from the active pane's slice on.
    EXPECT_EQ(slices, (std::vector<int>{0, 1, 2, 3}));
    // The drop-down closed and is gone.
    EXPECT_TRUE(LxPumpUntil([] {
        wxTheApp->ProcessIdle();
        return Ribbon()->GetLayoutGallery() == nullptr;
    }));
}

TEST_F(CMainFrameRibbon, CtrlXSwitchesToTheAutomaticGridAndBack)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    LxPostCommand(main, LX_ID_NEXT_SLICE);
    LxPostCommand(main, LX_ID_NEXT_SLICE);
    ASSERT_EQ(MainDocument()->GetActiveSliceView()->GetSlice().GetVolumeSliceIndex(), 2);

    ASSERT_TRUE(Activate(main, MainDocument()->GetActiveSliceView()));
    wxUIActionSimulator keys;
    keys.Char('x', wxMOD_CONTROL);
    ASSERT_TRUE(LxPumpUntil([main] { return main->GetLayout() == 9; }));
    EXPECT_GE(main->GetPaneCount(), 1);
    auto* first = dynamic_cast<LxSliceView*>(main->GetPane(LxFrameEx::kGridPaneId));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSlice().GetVolumeSliceIndex(), 2);
    if (main->GetPaneCount() > 1)
    {
        auto* second = dynamic_cast<LxSliceView*>(main->GetPane(LxFrameEx::GridPaneId(0, 1)));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetSlice().GetVolumeSliceIndex(), 3);
    }

    main->GetPane(LxFrameEx::kGridPaneId)->SetFocus();
    keys.Char('x', wxMOD_CONTROL);
    ASSERT_TRUE(LxPumpUntil([main] { return main->GetLayout() == 1; }));
    EXPECT_EQ(main->GetPaneCount(), 1);
}

TEST_F(CMainFrameRibbon, ColorSchemeGalleryRowFiveAppliesFlow)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    if (!HasCommand(MainDocument(), LX_ID_COLOR_SCHEME_FIRST + 4))
        GTEST_SKIP() << "waits for the document's colour-scheme commands";
    LxSliceView* view = Open(WriteLeftBright());
    ASSERT_NE(view, nullptr);
    CRibbonListButton* gallery = Ribbon()->GetColorSchemeGallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(gallery->OnShowPopupMenu());
    wxPopupTransientWindow* dropDown = gallery->GetDropDown();
    ASSERT_NE(dropDown, nullptr);
    const int row = gallery->GetIconSize().y;
    LxMouse(dropDown, wxEVT_LEFT_UP, 5, 4 * row + row / 2, false);

    EXPECT_TRUE(LxPumpUntil(
        [view] { return view->GetViewParams()->GetColorScheme().GetType() == LxColorSchemeFlow; }));
    EXPECT_EQ(gallery->GetLastSelectedItem(), 4);
}

// ---------------------------------------------------------------------------------------------
// The look

TEST_F(CMainFrameRibbon, ALookChosenIsWrittenAndUsedAtTheNextStart)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const auto colours = [](wxRibbonArtProvider* art) {
        wxColour primary, secondary, tertiary;
        art->GetColourScheme(&primary, &secondary, &tertiary);
        return primary;
    };
    const auto lookColours = [](int look) {
        wxColour primary, secondary, tertiary;
        LxMainRibbon::GetLookColours(look, primary, secondary, tertiary);
        return primary;
    };
    EXPECT_EQ(Ribbon()->GetLook(), ::CMainFrame::kDefaultLook);
    EXPECT_EQ(colours(Ribbon()->GetArtProvider()), lookColours(144));
    EXPECT_NE(lookColours(144), lookColours(145));

    LxPostCommand(main, 145);
    int stored = 0;
    EXPECT_TRUE(LxSettingsStore("Application").Read(::CMainFrame::kLookKey, stored));
    EXPECT_EQ(stored, 145);
    EXPECT_EQ(colours(Ribbon()->GetArtProvider()), lookColours(145));
    UpdateControls();
    EXPECT_TRUE(LxUpdateCommand(main, 145).ticked);
    EXPECT_FALSE(LxUpdateCommand(main, 144).ticked);

    CloseMainWindow();
    Exit();
    main = StartShown();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Ribbon()->GetLook(), 145);
    EXPECT_EQ(colours(Ribbon()->GetArtProvider()), lookColours(145));
}

// ---------------------------------------------------------------------------------------------
// View commands reached from the ribbon

TEST_F(CMainFrameRibbon, FlipHorizontalMirrorsTheView)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    if (!HasCommand(MainDocument(), LX_ID_FLIP_HORIZONTAL))
        GTEST_SKIP() << "waits for the document's flip command";
    LxSliceView* view = Open(WriteLeftBright());
    ASSERT_NE(view, nullptr);
    // Bright pixels left and right of the view's centre line.
    const auto brightSides = [view] {
        LxMemDC shown;
        EXPECT_TRUE(LxPrintWindow(view, shown));
        const wxSize size = view->GetClientSize();
        const auto bright = [](LxColor c) { return c.r > 200 && c.g > 200 && c.b > 200; };
        return std::pair{LxPixelCount(shown, LxRect(0, 0, size.x / 2, size.y), bright),
                         LxPixelCount(shown, LxRect(size.x / 2, 0, size.x, size.y), bright)};
    };
    const auto [left, right] = brightSides();
    ASSERT_GT(left, 0);
    ASSERT_LT(right, left / 10);

    Click(LX_ID_FLIP_HORIZONTAL);
    EXPECT_TRUE(LxPumpUntil([&] {
        LxPumpSentMessages();
        const auto [nowLeft, nowRight] = brightSides();
        return !view->GetRenderer()->IsUpdating() && nowRight > 0 && nowLeft < nowRight / 10;
    }));
}

TEST_F(CMainFrameRibbon, PresetCtLangShowsItsWindowInTheStatusBar)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    if (!HasCommand(MainDocument(), 32788))
        GTEST_SKIP() << "waits for the document's window presets";
    LxSliceView* view = Open(WriteLeftBright());
    ASSERT_NE(view, nullptr);
    LxPostCommand(main, 32788);
    EXPECT_EQ(main->GetLxStatusBar()->GetPaneText(::CMainFrame::ID_WINDOW_WIDTH), L"WW:1500");
    EXPECT_EQ(main->GetLxStatusBar()->GetPaneText(::CMainFrame::ID_WINDOW_CENTRE), L"WL:-500");
    EXPECT_EQ(view->GetViewParams()->GetWW(), 1500);
    EXPECT_EQ(view->GetViewParams()->GetWL(), -500);
}

// ---------------------------------------------------------------------------------------------
// Exit

TEST_F(CMainFrameRibbon, ExitTakesTheClosePathAndEndsTheEventLoop)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // The export thread is the main document's, which goes with the window.
    const wxWeakRef<wxWindow> window(main);
    ASSERT_NE(Open(WriteLeftBright()), nullptr);
    // An export held at its first image until the close cancels it.
    LxExportThread& exporter = MainDocument()->GetExportThread();
    LxGatedProgress gate(1);
    fs::create_directories(scratch / "out");
    exporter.SetDocument(MainDocument());
    exporter.SetFolder(LxPathText(scratch / "out"));
    exporter.SetProgress(&gate);
    ASSERT_TRUE(exporter.Start());
    ASSERT_TRUE(gate.WaitHeld());
    std::thread release([&exporter, &gate] {
        LxWaitUntil([&exporter] { return exporter.IsCanceled(); });
        gate.Open();
    });

    // The loop runs until Exit ends it; a timer keeps a broken close from hanging the test.
    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&timedOut](wxTimerEvent&) {
        timedOut = true;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(30000);
    wxTheApp->CallAfter([] { ChooseApplicationMenuItem(LX_ID_APP_EXIT); });
    const wxString question = L"An export operation is still in process.\nIt will be aborted if you close the "
                              L"project.\nDo you want to close the project?";
    wxTEST_DIALOG(wxTheApp->MainLoop(), LxExpectMessageBox(question, wxYES));
    guard.Stop();
    gate.Open();
    release.join();

    EXPECT_FALSE(timedOut);
    // Once the window is gone its document's thread has been ended and deleted with it.
    if (window)
    {
        EXPECT_FALSE(exporter.IsRunning());
    }
    EXPECT_TRUE(LxPumpUntil([] {
        wxTheApp->ProcessIdle(); // deletes the destroyed window
        return MainWindow() == nullptr;
    }));
    Exit();
    EXPECT_TRUE(fs::exists(user.AppDataDir() / (std::string(kHalvesUid) + ".qors")));
    std::vector<fs::path> caches;
    for (const auto& entry : fs::recursive_directory_iterator(user.TempDir()))
        if (entry.path().extension() == ".qorbin")
            caches.push_back(entry.path());
    EXPECT_EQ(caches, std::vector<fs::path>{});
}

// ---------------------------------------------------------------------------------------------
// The tab row: application button, quick-access tools, "Style"

LxMainRibbon* TheRibbon()
{
    return dynamic_cast<::CMainFrame*>(wxTheApp->GetTopWindow())->GetRibbon();
}

/// The label of a menu item without its mnemonic and accelerator.
std::wstring ItemText(const wxMenuItem* item)
{
    return wxMenuItem::GetLabelText(item->GetItemLabel()).ToStdWstring();
}

TEST_F(CMainFrameRibbon, ApplicationMenuListsItsItemsInOrderAndOnlyHandledCommandsAreEnabled)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonTabButton* button = Ribbon()->GetApplicationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), L"File");
    EXPECT_EQ(button->GetParent(), Ribbon());
    // At the left end of the tab row, before the first tab.
    const wxRect place = button->GetRect();
    EXPECT_LT(place.x, 10);
    EXPECT_EQ(place.y, 0);

    struct Entry
    {
        std::wstring text;
        int command; // 0: a separator; -1: a label
        bool enabled;
    };
    const std::vector<Entry> expected = {
        {L"New Frame", 57613, false},  {L"New", 57600, true},     {L"Open...", 57601, true},
        {L"Open Directory", 20014, true}, {L"Save", 57603, false},   {L"Save As...", 57604, false},
        {L"Print", 57607, true},       {L"", 0, false},           {L"Close", 57602, false},
        {L"", 0, false},               {L"Recent Documents", -1, false}, {L"", 0, false},
        {L"Exit", 57665, true},
    };
    // The items as the drop-down shows them, enabled as they are when it drops.
    std::vector<Entry> shown;
    const auto read = [&shown](wxMenu& menu) {
        for (const wxMenuItem* item : menu.GetMenuItems())
        {
            const int command = item->IsSeparator() ? 0 : Ribbon()->GetMenuCommand(item->GetId());
            const bool label = item->GetId() == LxMainRibbon::ID_RECENT_DOCUMENTS;
            shown.push_back({ItemText(item), label ? -1 : command, item->IsEnabled()});
        }
    };
    EXPECT_TRUE(LxTypeIntoPopupMenu([button] { return button->IsMenuShown() ? button->GetMenu() : nullptr; },
                                    {WXK_ESCAPE}, [button] { button->ShowMenu(); }, read));
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown[k].text, expected[k].text);
        EXPECT_EQ(shown[k].command, expected[k].command);
        if (expected[k].command != 0)
        {
            EXPECT_EQ(shown[k].enabled, expected[k].enabled);
        }
    }
    // Print's sub-items under their label.
    wxMenuItem* print = button->GetMenu()->FindItemByPosition(6);
    ASSERT_TRUE(print->IsSubMenu());
    std::vector<std::wstring> texts;
    std::vector<int> commands;
    std::vector<bool> enabled;
    for (const wxMenuItem* item : print->GetSubMenu()->GetMenuItems())
        if (!item->IsSeparator())
        {
            texts.push_back(ItemText(item));
            commands.push_back(Ribbon()->GetMenuCommand(item->GetId()));
            enabled.push_back(item->IsEnabled());
        }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Preview and print the document", L"Quick Print", L"Print Preview",
                                                L"Print Setup"}));
    EXPECT_EQ(std::vector<int>(commands.begin() + 1, commands.end()), (std::vector<int>{57608, 57609, 57606}));
    // Print itself, Quick Print and Print Preview have no handler; Print Setup has the application's.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true}));
}

TEST_F(CMainFrameRibbon, ApplicationMenuPrintSetupChosenShowsThePageSetupDialog)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonTabButton* button = Ribbon()->GetApplicationButton();
    ASSERT_TRUE(Activate(main));
    LxAnswerModal<wxPageSetupDialogBase> dialogs([](wxPageSetupDialogBase&) { return wxID_CANCEL; });
    // The user clicks "File", opens Print by its mnemonic and chooses "Print Set&up".
    EXPECT_TRUE(LxTypeIntoPopupMenu([button] { return button->IsMenuShown() ? button->GetMenu() : nullptr; },
                                    {'p', 'u'}, [button] {
                                        const wxPoint centre = wxRect(button->GetClientSize()).GetPosition() +
                                                               button->GetClientSize() / 2;
                                        LxMouse(button, wxEVT_LEFT_DOWN, centre.x, centre.y, true);
                                    }));
    EXPECT_TRUE(LxPumpUntil([&dialogs] { return dialogs.Count() == 1; }));
}

TEST_F(CMainFrameRibbon, MenuOfTheApplicationButtonOpensTheFileChosenInTheFileDialog)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const fs::path folder = WriteLeftBright();
    fs::path file;
    for (const auto& entry : fs::directory_iterator(folder))
        file = entry.path();
    ASSERT_FALSE(file.empty());
    LxRibbonTabButton* button = Ribbon()->GetApplicationButton();
    ASSERT_TRUE(Activate(main));
    // The user clicks "File" and types the mnemonic of "Open...".
    wxTEST_DIALOG(
        {
            EXPECT_TRUE(LxTypeIntoPopupMenu([button] { return button->IsMenuShown() ? button->GetMenu() : nullptr; },
                                            {'o'}, [button] {
                                                const wxPoint centre = wxRect(button->GetClientSize()).GetPosition() +
                                                                       button->GetClientSize() / 2;
                                                LxMouse(button, wxEVT_LEFT_DOWN, centre.x, centre.y, true);
                                            }));
            EXPECT_TRUE(LxPumpUntil([] { return MainDocument()->GetImageCount() > 0; }));
        },
        wxExpectModal<wxFileDialog>(LxPathText(file)));
    EXPECT_EQ(MainDocument()->GetImageCount(), 1);
}

/// A click on "Style", as wx delivers it; returns once its menu has closed.
void ClickStyle()
{
    LxRibbonTabButton* style = TheRibbon()->GetStyleButton();
    LxMouse(style, wxEVT_LEFT_DOWN, 4, 4, true);
    LxMouse(style, wxEVT_LEFT_UP, 4, 4, false);
}

wxMenu* StyleMenu()
{
    LxRibbonTabButton* style = TheRibbon()->GetStyleButton();
    return style->IsMenuShown() ? style->GetMenu() : nullptr;
}

TEST_F(CMainFrameRibbon, MenuOfStyleDismissedAssertsNothing)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonTabButton* style = Ribbon()->GetStyleButton();
    ASSERT_NE(style, nullptr);
    // In the tab row, left of the help button, right of the tabs.
    EXPECT_EQ(style->GetPosition().y, 0);
    EXPECT_GT(style->GetPosition().x, Ribbon()->GetClientSize().x / 2);
    EXPECT_EQ(style->GetToolTipText(), L"Modify Visual Style\nChoose one of the Office 2007 themes");
    ASSERT_TRUE(Activate(main));
    // Dismissed: nothing changes (a wx assertion would fail the test).
    EXPECT_TRUE(LxTypeIntoPopupMenu(StyleMenu, {WXK_ESCAPE}, ClickStyle));
    EXPECT_EQ(Ribbon()->GetLook(), ::CMainFrame::kDefaultLook);
}

TEST_F(CMainFrameRibbon, MenuOfStyleChoiceSetsTheLook)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Activate(main));
    // "Blac&k Style" chosen by its mnemonic.
    EXPECT_TRUE(LxTypeIntoPopupMenu(StyleMenu, {'k'}, ClickStyle));
    EXPECT_TRUE(LxPumpUntil([] { return Ribbon()->GetLook() == 145; }));
}

TEST_F(CMainFrameRibbon, QuickAccessToolsStandInTheTabRowWithPicturesTipsAndTheButtonsRules)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxQuickAccessBar* quick = Ribbon()->GetQuickAccessBar();
    ASSERT_NE(quick, nullptr);
    const std::vector<int> ids = {LX_ID_ZOOM_RECT, LX_ID_PAN, LX_ID_FIT_TO_WINDOW, LX_ID_ZOOM_IN, LX_ID_ZOOM_OUT};
    EXPECT_EQ(quick->GetToolIds(), ids);
    const std::vector<wxString> labels = {L"Zoom Window", L"Pan", L"Fit to Window", L"Zoom In", L"Zoom Out"};
    // In the tab row, between the application button and the first tab.
    const wxRect bar = quick->GetRect();
    EXPECT_EQ(bar.y, 0);
    EXPECT_GE(bar.x, Ribbon()->GetApplicationButton()->GetRect().GetRight());
    EXPECT_LE(bar.GetRight(), Ribbon()->GetPage(0)->GetParent()->ScreenToClient(Ribbon()->GetScreenPosition()).x +
                                  Ribbon()->GetClientSize().x / 2);
    wxBitmap painted(quick->GetClientSize(), 24);
    {
        wxMemoryDC dc(painted);
        quick->PaintOn(dc);
    }
    const wxImage shown = painted.ConvertToImage();
    for (std::size_t k = 0; k < ids.size(); ++k)
    {
        SCOPED_TRACE(ids[k]);
        EXPECT_EQ(quick->GetToolLabel(ids[k]), labels[k]);
        const wxRect rect = quick->GetToolRect(ids[k]);
        EXPECT_TRUE(wxRect(quick->GetClientSize()).Contains(rect));
        // A picture on the tab row's ground (the ground as it is beside the tools).
        int drawn = 0;
        const int ground = shown.GetWidth() - 1;
        for (int y = rect.y; y <= rect.GetBottom(); ++y)
            for (int x = rect.x; x <= rect.GetRight(); ++x)
                drawn += std::abs(shown.GetRed(x, y) - shown.GetRed(ground, y)) +
                                 std::abs(shown.GetGreen(x, y) - shown.GetGreen(ground, y)) +
                                 std::abs(shown.GetBlue(x, y) - shown.GetBlue(ground, y)) >
                                 60
                             ? 1
                             : 0;
        EXPECT_GT(drawn, 20);
    }
    // The tool tip of the tool under the pointer.
    const wxRect pan = quick->GetToolRect(LX_ID_PAN);
    LxMouse(quick, wxEVT_MOTION, pan.x + 4, pan.y + 4, false);
    EXPECT_EQ(quick->GetToolTipText(), L"Pan");

    // Enabled and ticked as the ribbon's own tools, without and with a project and with a tool on.
    const auto expectSame = [quick, &ids](const char* when) {
        UpdateControls();
        for (int id : ids)
        {
            SCOPED_TRACE(std::string(when) + ", id " + std::to_string(id));
            EXPECT_EQ(quick->IsToolEnabled(id), Ribbon()->IsItemEnabled(id));
            EXPECT_EQ(quick->IsToolTicked(id), Ribbon()->IsItemTicked(id));
        }
    };
    expectSame("no project");
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    expectSame("a project");
    LxPostCommand(main, LX_ID_PAN);
    expectSame("pan on");
    EXPECT_TRUE(quick->IsToolTicked(LX_ID_PAN));

    // A click posts the tool's command.
    CommandRecorder recorder(main);
    for (int id : ids)
    {
        const wxRect rect = quick->GetToolRect(id);
        LxMouse(quick, wxEVT_LEFT_DOWN, rect.x + 4, rect.y + 4, true);
        LxMouse(quick, wxEVT_LEFT_UP, rect.x + 4, rect.y + 4, false);
    }
    EXPECT_TRUE(LxPumpUntil([&] { return recorder.ids.size() == ids.size(); }));
    EXPECT_EQ(recorder.ids, ids);
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST_F(CMainFrameRibbon, CommandPicturesComeFromTheIconThemeWhereOneFits)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const std::vector<std::pair<int, const wchar_t*>> themed = {
        {LX_ID_OPEN_FILE, L"document-open"},       {LX_ID_OPEN_DIRECTORY, L"folder-open"},
        {LX_ID_CLOSE_PROJECT, L"window-close"},    {LX_ID_APP_EXIT, L"application-exit"},
        {LX_ID_ZOOM_IN, L"zoom-in"},               {LX_ID_ZOOM_OUT, L"zoom-out"},
        {LX_ID_FIT_TO_WINDOW, L"zoom-fit-best"},   {LX_ID_FIRST_SLICE, L"go-first"},
        {LX_ID_PREV_TIME, L"go-previous"},         {LX_ID_NEXT_SLICE, L"go-next"},
        {LX_ID_LAST_TIME, L"go-last"},             {LX_ID_ROTATE_CW, L"object-rotate-right"},
        {LX_ID_ROTATE_CCW, L"object-rotate-left"}, {LX_ID_FLIP_HORIZONTAL, L"object-flip-horizontal"},
        {LX_ID_FLIP_VERTICAL, L"object-flip-vertical"}, {LX_ID_COPY_TO_CLIPBOARD, L"edit-copy"},
        {LX_ID_DEL_ANN, L"edit-delete"},           {LX_ID_EXPORT_VIEW, L"document-save"},
        {LX_ID_OPTIONS, L"preferences-system"},    {LX_ID_APP_ABOUT, L"help-about"},
    };
    const auto same = [](const wxBitmap& a, const wxBitmap& b) {
        const wxImage x = a.ConvertToImage();
        const wxImage y = b.ConvertToImage();
        return x.GetSize() == y.GetSize() &&
               std::equal(x.GetData(), x.GetData() + 3 * x.GetWidth() * x.GetHeight(), y.GetData());
    };
    for (const auto& [id, name] : themed)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(LxMainRibbon::GetThemeIconName(id), name);
        for (int size : {16, 32})
        {
            const wxBitmap icon = wxArtProvider::GetBitmap(name, wxART_TOOLBAR, wxSize(size, size));
            ASSERT_TRUE(icon.IsOk()) << "the icon theme lacks " << wxString(name);
            EXPECT_TRUE(same(LxMainRibbon::GetCommandArt(id, L"x", size), icon)) << size;
        }
    }
    // Drawn where no standard icon fits: layouts, colour schemes, measurement tools.
    EXPECT_TRUE(Ribbon()->GetColorSchemeGallery()->GetBitmap().IsOk());
    for (int id : {LxMainRibbon::ID_TILE_LAYOUTS, LxMainRibbon::ID_3D_LAYOUTS, LX_ID_COLOR_SCHEME_GALLERY,
                   LX_ID_MEASURE_DISTANCE,
                   LX_ID_MEASURE_ANGLE, LX_ID_ARROW_ANN, LX_ID_ZOOM_RECT, LX_ID_PAN})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(LxMainRibbon::GetThemeIconName(id), wxString());
        EXPECT_TRUE(LxMainRibbon::GetCommandArt(id, L"x", 32).IsOk());
    }
}

// ---------------------------------------------------------------------------------------------
// Panels at narrow widths

/// The Home page's panels in order and whether each is folded, after the window took the width.
std::vector<std::pair<wxString, bool>> HomeFolds(::CMainFrame* main, int width)
{
    main->SetSize(0, 0, width, wxGetDisplaySize().y);
    LxMainRibbon* ribbon = main->GetRibbon();
    ribbon->SetActivePage(size_t(0));
    LxPumpUntil([ribbon, width] {
        return std::abs(ribbon->GetClientSize().x - width) < 40 &&
               ribbon->GetPage(0)->GetSize().x == ribbon->GetClientSize().x;
    });
    wxTheApp->ProcessIdle();
    std::vector<std::pair<wxString, bool>> folds;
    for (const wxWindow* child : ribbon->GetPage(0)->GetChildren())
        if (const auto* panel = dynamic_cast<const wxRibbonPanel*>(child))
            folds.emplace_back(panel->GetLabel(), panel->IsMinimised());
    return folds;
}

/// Every control of the panel lies within the panel, and the panel within the ribbon.
void ExpectReachable(const wxRibbonPanel* panel)
{
    SCOPED_TRACE(panel->GetLabel().ToStdString());
    EXPECT_FALSE(panel->IsMinimised());
    const wxWindow* ribbon = panel->GetGrandParent();
    const wxRect shown(ribbon->GetScreenPosition(), ribbon->GetClientSize());
    EXPECT_TRUE(shown.Contains(panel->GetScreenRect())) << panel->GetScreenRect().GetRight() << " " << shown.GetRight();
    for (const wxWindow* child : panel->GetChildren())
    {
        EXPECT_TRUE(child->IsShown());
        EXPECT_TRUE(panel->GetScreenRect().Contains(child->GetScreenRect()))
            << child->GetClassInfo()->GetClassName() << " " << child->GetScreenRect().GetRight();
        EXPECT_GE(child->GetSize().x, child->GetMinSize().x);
    }
}

TEST_F(CMainFrameRibbon, HomePanelsFoldInTheirOrderAsTheWindowNarrowsAndNoneAt1280)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const std::vector<wxString> order = {L"Time Frame Navigation", L"Window", L"Layout", L"View", L"File",
                                         L"Slice Navigation"};
    std::size_t folded = 0;
    for (int width : {1280, 1000, 640})
    {
        SCOPED_TRACE(width);
        const auto folds = HomeFolds(main, width);
        ASSERT_EQ(folds.size(), order.size());
        // The tab row keeps "Style" inside the window, right of the quick-access tools.
        const wxRect style = Ribbon()->GetStyleButton()->GetRect();
        EXPECT_LE(style.GetRight(), Ribbon()->GetClientSize().x);
        EXPECT_GT(style.x, Ribbon()->GetQuickAccessBar()->GetRect().GetRight());
        EXPECT_TRUE(Ribbon()->GetStyleButton()->IsShownOnScreen());
        std::vector<wxString> foldedNow;
        for (const auto& [label, isFolded] : folds)
            if (isFolded)
                foldedNow.push_back(label);
        // The first panels of the order, more of them as the window narrows.
        ASSERT_LE(foldedNow.size(), order.size());
        std::vector<wxString> first(order.begin(), order.begin() + long(foldedNow.size()));
        std::sort(first.begin(), first.end());
        std::sort(foldedNow.begin(), foldedNow.end());
        EXPECT_EQ(foldedNow, first);
        if (width == 1280)
        {
            EXPECT_EQ(foldedNow.size(), 0u);
            for (const wxWindow* child : Ribbon()->GetPage(0)->GetChildren())
                if (const auto* panel = dynamic_cast<const wxRibbonPanel*>(child))
                    ExpectReachable(panel);
        }
        else
            EXPECT_GT(foldedNow.size(), folded);
        folded = foldedNow.size();
    }
    EXPECT_LT(folded, order.size());
}

// The Color Scheme button was measured while the toolkit still moved it from
// its look without a picture to its look with one: the View panel's width,
// and with it the panels folded at a width, changed from one start to the
// next (Layout folded at 1024 pixels on some starts and not on others).
TEST_F(CMainFrameRibbon, TheViewPanelIsAsWideAsItsControlsOnceTheToolkitHasSettled)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonPanel* view = Ribbon()->FindPanel(L"Home", L"View");
    ASSERT_NE(view, nullptr);
    const int laidOut = view->GetFullSize().x;
    // Without animations every look the toolkit has begun moving to is reached at once.
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    for (wxWindow* control : view->GetChildren())
        control->InvalidateBestSize();
    view->Realize();
    const int settled = view->GetFullSize().x;
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    EXPECT_EQ(laidOut, settled);
}

/// Home's "Window" panel, folded in a window 900 pixels wide; null when it is not.
LxRibbonPanel* FoldedWindowPanel(::CMainFrame* main)
{
    HomeFolds(main, 900);
    LxRibbonPanel* window = main->GetRibbon()->FindPanel(L"Home", L"Window");
    return window != nullptr && window->IsMinimised() ? window : nullptr;
}

TEST_F(CMainFrameRibbon, AFoldedPanelDropsDownWholeAndUnfoldsFilledWhenTheWindowWidensMeanwhile)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonPanel* window = FoldedWindowPanel(main);
    ASSERT_NE(window, nullptr);
    const wxSize full = window->GetFullSize();
    ASSERT_TRUE(window->ShowExpanded());
    wxRibbonPanel* dropped = window->GetExpandedPanel();
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(LxPumpUntil([dropped] { return dropped->IsShownOnScreen(); }));
    EXPECT_GE(dropped->GetSize().x, full.x - 2);
    for (const wxWindow* child : dropped->GetChildren())
        EXPECT_TRUE(wxRect(dropped->GetClientSize()).Contains(child->GetRect()));

    // The window widens while the panel is dropped down: the panel unfolds with its buttons.
    HomeFolds(main, kWide);
    EXPECT_FALSE(window->IsMinimised());
    EXPECT_EQ(window->GetExpandedPanel(), nullptr);
    ASSERT_NE(Ribbon()->FindButtons(LX_ID_VIEW_HISTOGRAM), nullptr);
    EXPECT_EQ(Ribbon()->FindButtons(LX_ID_VIEW_HISTOGRAM)->GetParent(), window);
    ExpectReachable(window);
}

TEST_F(CMainFrameRibbon, At1280EveryHomeControlStaysReachableAfterCloseAndAThreePlaneLayout)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const auto expectAll = [main](const char* when) {
        SCOPED_TRACE(when);
        HomeFolds(main, 1280);
        for (const wxWindow* child : Ribbon()->GetPage(0)->GetChildren())
            if (const auto* panel = dynamic_cast<const wxRibbonPanel*>(child))
                ExpectReachable(panel);
    };
    expectAll("at start");
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    expectAll("a project");
    LxPostCommand(main, LX_ID_CLOSE_PROJECT);
    expectAll("after Close");
    HomeFolds(main, 700);
    expectAll("narrowed and widened again");

    // A three-plane layout and back: the slice slider shows the active pane's slice.
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    LxPostCommand(main, LX_ID_NEXT_SLICE);
    LxPostCommand(main, LX_ID_NEXT_SLICE);
    LxPostCommand(main, LxMainRibbon::ID_3D_LAYOUTS, 1);
    ASSERT_EQ(main->GetLayout(), 12);
    // Another plane's pane active, one slice on.
    auto* other = dynamic_cast<LxSliceView*>(main->GetPane(LxFrameEx::GridPaneId(0, 1)));
    if (other != nullptr)
    {
        ASSERT_TRUE(Settled(other));
        main->SetActivePane(other);
        main->UpdatePaneState(other);
    }
    LxPostCommand(main, LX_ID_NEXT_SLICE);
    LxPostCommand(main, LxMainRibbon::ID_3D_LAYOUTS, 0);
    ASSERT_EQ(main->GetLayout(), 1);
    LxSliceView* view = MainDocument()->GetActiveSliceView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Settled(view));
    EXPECT_EQ(Ribbon()->GetSlider(LX_ID_SLICE_SLIDER)->GetValue(), view->GetSlice().GetVolumeSliceIndex());
    EXPECT_EQ(Ribbon()->GetSlider(LX_ID_SLICE_SLIDER)->GetMax(), view->GetSlice().GetVolumeSliceCount() - 1);
    EXPECT_EQ(Ribbon()->GetNumberBox(LX_ID_GOTO_SLICE)->GetValue(),
              wxString::Format(L"%d", view->GetSlice().GetVolumeSliceIndex() + 1));
    expectAll("back in layout 1");
}

// ---------------------------------------------------------------------------------------------
// Folded panels at a narrow width

/// A width at which Home's "Layout" panel folds, and "Window" and "Time Frame Navigation" before it.
constexpr int kLayoutFolds = 1000;

/// Home's "Layout" panel, folded in a window kLayoutFolds pixels wide; null when it is not.
LxRibbonPanel* FoldedLayoutPanel(::CMainFrame* main)
{
    HomeFolds(main, kLayoutFolds);
    LxRibbonPanel* layout = main->GetRibbon()->FindPanel(L"Home", L"Layout");
    return layout != nullptr && layout->IsMinimised() ? layout : nullptr;
}

/// Drops the folded panel down as the user's click on it does; its drop-down, or null.
wxRibbonPanel* DropDown(LxRibbonPanel* panel)
{
    if (panel == nullptr || !panel->IsMinimised())
        return nullptr;
    LxMouse(panel, wxEVT_LEFT_DOWN, panel->GetSize().x / 2, panel->GetSize().y / 2, true);
    wxRibbonPanel* dropped = panel->GetExpandedPanel();
    if (dropped == nullptr || !LxPumpUntil([dropped] { return dropped->IsShownOnScreen(); }))
        return nullptr;
    // Enabled and ticked as wx does when idle, over the drop-down's window too.
    dropped->GetParent()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return dropped;
}

/// The panel's drop-down has closed, its controls back in the panel.
bool ClosedAgain(LxRibbonPanel* panel)
{
    return LxPumpUntil([panel] { return panel->GetExpandedPanel() == nullptr && !panel->GetChildren().empty(); });
}

/// Sees the commands, slider moves and number entries that reach the window,
/// before it handles them, and keeps their ids.
class ControlRecorder : public wxEvtHandler
{
public:
    explicit ControlRecorder(wxWindow* window) : m_window(window)
    {
        const auto record = [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            event.Skip();
        };
        Bind(wxEVT_MENU, record);
        Bind(wxEVT_SLIDER, record);
        Bind(wxEVT_TEXT_ENTER, record);
        window->PushEventHandler(this);
    }
    ~ControlRecorder() override { m_window->RemoveEventHandler(this); }

    std::vector<int> ids;

private:
    wxWindow* m_window;
};

/// The window of a ribbon control: its button bar or tool bar, or the control itself.
wxWindow* ControlWindow(int id)
{
    LxMainRibbon* ribbon = dynamic_cast<::CMainFrame*>(wxTheApp->GetTopWindow())->GetRibbon();
    if (wxWindow* buttons = ribbon->FindButtons(id))
        return buttons;
    if (wxWindow* tools = ribbon->FindTools(id))
        return tools;
    if (id == CRibbonListButton::kColorSchemeCommand)
        return ribbon->GetColorSchemeGallery();
    if (wxWindow* slider = ribbon->GetSlider(id))
        return slider;
    if (wxWindow* box = ribbon->GetNumberBox(id))
        return box;
    return ribbon->GetCheckBox(id);
}

// The gallery buttons of the folded "Layout" panel opened nothing: the
// three-plane layouts could not be reached in a narrow window.
TEST_F(CMainFrameRibbon, TheFoldedLayoutPanelsGalleriesChooseLayouts)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonPanel* layout = FoldedLayoutPanel(main);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);

    constexpr int T = LxMainRibbon::ID_TILE_LAYOUTS;
    constexpr int D = LxMainRibbon::ID_3D_LAYOUTS;
    for (const auto& [gallery, picture, chosen] : {std::tuple{D, 1, 12}, std::tuple{T, 3, 4}, std::tuple{D, 6, 17}})
    {
        SCOPED_TRACE("gallery " + std::to_string(gallery) + " picture " + std::to_string(picture));
        wxRibbonPanel* dropped = DropDown(layout);
        ASSERT_NE(dropped, nullptr);
        ASSERT_EQ(layout->GetExpandedPanel(), dropped);
        ASSERT_NE(Ribbon()->FindButtons(gallery), nullptr);
        ASSERT_EQ(Ribbon()->FindButtons(gallery)->GetParent(), dropped);
        Click(gallery);
        wxPopupTransientWindow* shown = nullptr;
        ASSERT_TRUE(LxPumpUntil([&] {
            shown = Ribbon()->GetLayoutGallery();
            return shown != nullptr && shown->IsShownOnScreen();
        }));
        const wxRect rect = LxMainRibbon::GetPictureRect(gallery, picture);
        LxMouse(shown, wxEVT_LEFT_UP, rect.x + rect.width / 2, rect.y + rect.height / 2, false);
        ASSERT_TRUE(LxPumpUntil([main, chosen] { return main->GetLayout() == chosen; }));
        auto* active = dynamic_cast<LxSliceView*>(main->GetActivePane());
        ASSERT_NE(active, nullptr);
        EXPECT_TRUE(Settled(active));
        EXPECT_TRUE(ClosedAgain(layout));
        EXPECT_TRUE(LxPumpUntil([] {
            wxTheApp->ProcessIdle();
            return Ribbon()->GetLayoutGallery() == nullptr;
        }));
    }
}

// After a command chosen in a folded panel its drop-down stayed open, and a
// panel laid out by a sizer dropped down empty from its second time on.
TEST_F(CMainFrameRibbon, EveryControlOfTheFoldedPanelsReachesTheFrame)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    HomeFolds(main, kLayoutFolds);
    std::vector<LxRibbonPanel*> folded;
    for (wxWindow* child : Ribbon()->GetPage(0)->GetChildren())
        if (auto* panel = dynamic_cast<LxRibbonPanel*>(child); panel != nullptr && panel->IsMinimised())
            folded.push_back(panel);
    ASSERT_FALSE(folded.empty());
    for (LxRibbonPanel* panel : folded)
    {
        SCOPED_TRACE(panel->GetLabel().ToStdString());
        wxRibbonPanel* first = DropDown(panel);
        ASSERT_NE(first, nullptr);
        const std::vector<int> ids = PanelIds(first);
        ASSERT_FALSE(ids.empty());
        panel->HideExpanded();
        ASSERT_TRUE(ClosedAgain(panel));
        for (int id : ids)
        {
            SCOPED_TRACE(id);
            if (id == LxMainRibbon::ID_TILE_LAYOUTS || id == LxMainRibbon::ID_3D_LAYOUTS)
                continue; // their galleries: above
            wxRibbonPanel* dropped = DropDown(panel);
            ASSERT_NE(dropped, nullptr);
            // Shown whole in the drop-down, as unfolded.
            const wxWindow* holder = ControlWindow(id);
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->GetParent(), dropped);
            EXPECT_TRUE(holder->IsShownOnScreen());
            EXPECT_FALSE(holder->GetRect().IsEmpty());
            EXPECT_TRUE(wxRect(dropped->GetClientSize()).Contains(holder->GetRect()));
            // A command the open series gives nothing to do shows disabled there, folded or not.
            const LxShownCommand command = LxUpdateCommand(main, id);
            if (command.answered && !command.enabled)
            {
                EXPECT_FALSE(Ribbon()->IsItemEnabled(id));
                panel->HideExpanded();
                ASSERT_TRUE(ClosedAgain(panel));
                continue;
            }
            ControlRecorder recorder(main);
            if (wxSlider* slider = Ribbon()->GetSlider(id))
            {
                // Dragged: the frame follows, and the drop-down stays for the next move.
                slider->SetValue(0);
                wxCommandEvent moved(wxEVT_SLIDER, id);
                moved.SetEventObject(slider);
                slider->GetEventHandler()->ProcessEvent(moved);
                EXPECT_EQ(recorder.ids, std::vector<int>{id});
                wxTheApp->ProcessIdle();
                EXPECT_EQ(panel->GetExpandedPanel(), dropped);
            }
            else if (wxTextCtrl* box = Ribbon()->GetNumberBox(id))
            {
                box->ChangeValue(L"1");
                wxCommandEvent entered(wxEVT_TEXT_ENTER, id);
                entered.SetEventObject(box);
                box->GetEventHandler()->ProcessEvent(entered);
                EXPECT_EQ(recorder.ids, std::vector<int>{id});
            }
            else if (id == CRibbonListButton::kColorSchemeCommand)
            {
                CRibbonListButton* schemes = Ribbon()->GetColorSchemeGallery();
                ASSERT_TRUE(schemes->OnShowPopupMenu());
                schemes->ChooseEntry(4);
                EXPECT_TRUE(LxPumpUntil([&] { return !recorder.ids.empty(); }));
                EXPECT_EQ(recorder.ids, std::vector<int>{id});
                EXPECT_TRUE(ClosedAgain(panel));
            }
            else if (id == LX_ID_LUT_PRESETS)
            {
                // Its menu's items are commands of their own.
                const int item = Ribbon()->GetDropDownMenu(id)->FindItemByPosition(1)->GetId();
                wxCommandEvent chosen(wxEVT_MENU, item);
                chosen.SetEventObject(Ribbon()->FindButtons(id));
                Ribbon()->FindButtons(id)->GetEventHandler()->ProcessEvent(chosen);
                EXPECT_TRUE(LxPumpUntil([&] { return !recorder.ids.empty(); }));
                EXPECT_EQ(Ribbon()->GetMenuCommand(recorder.ids.back()), 32787);
                EXPECT_TRUE(ClosedAgain(panel));
            }
            else
            {
                // A button, a tool or a check box: its command, and the drop-down closes as a menu does.
                Click(id);
                EXPECT_TRUE(LxPumpUntil([&] { return !recorder.ids.empty(); }));
                EXPECT_EQ(recorder.ids, std::vector<int>{id});
                EXPECT_TRUE(ClosedAgain(panel));
            }
            panel->HideExpanded();
            ASSERT_TRUE(ClosedAgain(panel));
        }
    }
}

TEST_F(CMainFrameRibbon, AFoldedPanelsDropDownClosesOnEscapeAndOnAClickOrAWheelStepElsewhere)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxSliceView* view = Open(WriteVolumeAndSingle());
    ASSERT_NE(view, nullptr);
    HomeFolds(main, kLayoutFolds);
    LxRibbonPanel* window = Ribbon()->FindPanel(L"Home", L"Window");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsMinimised());

    const std::vector<std::pair<const char*, std::function<void(wxRibbonPanel*)>>> closers = {
        {"Escape in the drop-down", [](wxRibbonPanel* dropped) { LxKey(dropped, wxEVT_KEY_DOWN, WXK_ESCAPE); }},
        {"Escape in the frame", [view](wxRibbonPanel*) { LxKey(view, wxEVT_KEY_DOWN, WXK_ESCAPE); }},
        {"a wheel step over the view", [view](wxRibbonPanel*) { LxWheel(view, -120); }},
        {"a click in the view", [view](wxRibbonPanel*) { LxPress(view, 10, 10); }},
    };
    for (const auto& [how, close] : closers)
    {
        SCOPED_TRACE(how);
        wxRibbonPanel* dropped = DropDown(window);
        ASSERT_NE(dropped, nullptr);
        // Nothing meanwhile closes it.
        for (int k = 0; k < 3; ++k)
            wxTheApp->ProcessIdle();
        ASSERT_EQ(window->GetExpandedPanel(), dropped);
        close(dropped);
        EXPECT_TRUE(ClosedAgain(window));
    }
}

// A click outside a drop-down hides it at once, but its controls went back to
// the panel only after that click had been handled: a click on the panel, or
// its key tip, coming before then (a quick user, a busy machine) closed what
// was already closed and dropped nothing down.
TEST_F(CMainFrameRibbon, AFoldedPanelDropsDownAgainRightAfterAClickOutsideClosedIt)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonPanel* layout = FoldedLayoutPanel(main);
    ASSERT_NE(layout, nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        {"a click on the panel",
         [layout] { LxMouse(layout, wxEVT_LEFT_DOWN, layout->GetSize().x / 2, layout->GetSize().y / 2, true); }},
        {"the panel's key tip", [layout] { layout->ShowExpanded(); }},
    };
    for (const auto& [how, open] : openers)
    {
        SCOPED_TRACE(how);
        wxRibbonPanel* dropped = DropDown(layout);
        ASSERT_NE(dropped, nullptr);
        auto* popUp = dynamic_cast<wxPopupTransientWindow*>(wxGetTopLevelParent(dropped));
        ASSERT_NE(popUp, nullptr);
        // A click outside it, which the toolkit tells it as the focus lost to no window of the
        // program; the next input comes before anything else.
        wxFocusEvent lost(wxEVT_KILL_FOCUS);
        lost.SetEventObject(popUp);
        popUp->GetEventHandler()->ProcessEvent(lost);
        ASSERT_FALSE(popUp->IsShown());
        open();
        const auto shown = [layout] {
            return layout->GetExpandedPanel() != nullptr && layout->GetExpandedPanel()->IsShownOnScreen() &&
                   !layout->GetExpandedPanel()->GetChildren().empty();
        };
        EXPECT_TRUE(LxPumpUntil(shown));
        // What the closed drop-down left to do afterwards closes nothing.
        for (int k = 0; k < 3; ++k)
        {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        EXPECT_TRUE(shown());
        layout->HideExpanded();
        ASSERT_TRUE(ClosedAgain(layout));
    }
}

/// A pixel with the mask colour in it: green well below red and blue, as no
/// colour of the ribbon's own pictures has.
bool Magenta(unsigned char red, unsigned char green, unsigned char blue)
{
    return green + 40 < std::min(red, blue);
}

/// The magenta pixels of the picture that show (not masked, not transparent).
int MagentaShown(const wxImage& image)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            const bool masked = image.HasMask() && r == image.GetMaskRed() && g == image.GetMaskGreen() &&
                                b == image.GetMaskBlue();
            const bool clear = image.HasAlpha() && image.GetAlpha(x, y) == 0;
            count += !masked && !clear && Magenta(r, g, b) ? 1 : 0;
        }
    return count;
}

/// What the window paints, drawn by GTK into an image of its size, whatever
/// lies over it on the screen.
wxImage Painted(const wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    GtkAllocation at;
    gtk_widget_get_allocation(widget, &at);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, at.width, at.height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    wxImage image(at.width, at.height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x)
        {
            const unsigned char* p = data + y * stride + x * 4; // blue, green, red
            image.SetRGB(x, y, p[2], p[1], p[0]);
        }
    cairo_surface_destroy(surface);
    return image;
}

// The zoom, pan and window/level pictures showed magenta fringes: the mask
// colour blended into their antialiased edges.
TEST_F(CMainFrameRibbon, ThePicturesTheRibbonDrawsShowNoMaskColourAtTheirEdges)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxMainRibbon* ribbon = Ribbon();
    // The ribbon's own pictures, as every element takes them, in both sizes.
    std::vector<int> drawn;
    for (std::size_t n = 0; n < ribbon->GetPageCount(); ++n)
        for (const wxWindow* child : ribbon->GetPage(int(n))->GetChildren())
            for (int id : PanelIds(child))
                if ((ribbon->FindButtons(id) != nullptr || ribbon->FindTools(id) != nullptr) &&
                    LxMainRibbon::GetThemeIconName(id).empty())
                    drawn.push_back(id);
    ASSERT_GE(drawn.size(), 10u);
    for (int id : drawn)
        for (int size : {16, 32})
            EXPECT_EQ(MagentaShown(LxMainRibbon::GetCommandArt(id, L"x", size).ConvertToImage()), 0)
                << id << " at " << size;

    // As painted: the View panel's tools, and the quick-access tools in the tab row.
    for (int id : {LX_ID_ZOOM_RECT, LX_ID_PAN, LX_ID_WINDOW_LEVEL})
    {
        SCOPED_TRACE(id);
        wxRibbonToolBar* tools = ribbon->FindTools(id);
        ASSERT_NE(tools, nullptr);
        // Laid out by GTK: two frames of its window on, each asked for by a repaint.
        const gint64 frame = LxFrameCount(*tools);
        ASSERT_TRUE(LxPumpUntil([tools, frame] {
            if (tools->IsShownOnScreen() && LxFrameCount(*tools) >= frame + 2)
                return true;
            tools->Refresh();
            return false;
        }));
        const wxImage painted = Painted(*tools).GetSubImage(tools->GetToolRect(id));
        EXPECT_EQ(MagentaShown(painted), 0);
    }
    LxQuickAccessBar* quick = ribbon->GetQuickAccessBar();
    wxBitmap bar(quick->GetClientSize(), 24);
    {
        wxMemoryDC dc(bar);
        quick->PaintOn(dc);
    }
    EXPECT_EQ(MagentaShown(bar.ConvertToImage()), 0);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(CMainFrameRibbon, CtrlXKeepsSwitchingWithoutAClickInBetween)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    ASSERT_TRUE(Activate(main, MainDocument()->GetActiveSliceView()));
    wxUIActionSimulator keys;
    for (int layout : {9, 1, 9, 1})
    {
        SCOPED_TRACE(layout);
        keys.Char('x', wxMOD_CONTROL);
        ASSERT_TRUE(LxPumpUntil([main, layout] { return main->GetLayout() == layout; }));
    }
}

TEST_F(CMainFrameRibbon, CtrlOOpensTheFileChosenInTheFileDialog)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    fs::path file;
    for (const auto& entry : fs::directory_iterator(WriteLeftBright()))
        file = entry.path();
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(Activate(main, main));
    wxTEST_DIALOG(
        {
            wxUIActionSimulator keys;
            keys.Char('o', wxMOD_CONTROL);
            EXPECT_TRUE(LxPumpUntil([] { return MainDocument()->GetImageCount() > 0; }));
        },
        wxExpectModal<wxFileDialog>(LxPathText(file)));
    EXPECT_EQ(MainDocument()->GetImageCount(), 1);
}

/// Presses and releases Alt alone, as the user does, and waits until the key tips show or hide.
bool TypeAlt(bool shown)
{
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_ALT);
    keys.KeyUp(WXK_ALT);
    return LxPumpUntil([shown] { return TheRibbon()->GetKeyTips()->IsShown() == shown; });
}

/// The tips on the screen: letters to where they stand.
std::map<wxString, wxRect> ShownTips()
{
    std::map<wxString, wxRect> tips;
    for (const auto& [keys, rect] : TheRibbon()->GetKeyTips()->GetShownTips())
        tips[keys] = rect;
    return tips;
}

/// Types a tip's keys as the user does, one key after the other.
void TypeTip(const wxString& keys)
{
    wxUIActionSimulator typist;
    for (wxChar key : keys.Lower())
        typist.Char(key);
}

/// A rectangle of a window's client area on the screen.
wxRect OnScreen(const wxWindow* window, wxRect rect)
{
    rect.SetPosition(window->ClientToScreen(rect.GetPosition()));
    return rect;
}

/// The tip stands beside the element: over it or touching it.
bool Beside(const wxRect& tip, const wxRect& element)
{
    return wxRect(element).Inflate(tip.width, tip.height).Contains(tip);
}

/// The keys of the tip that stands where tips stand: centred on the element's lower edge; empty when none does.
wxString TipBeside(const wxRect& element)
{
    const wxPoint anchor(element.x + element.width / 2, element.GetBottom());
    for (const auto& [keys, rect] : ShownTips())
    {
        const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
        if (std::abs(centre.x - anchor.x) <= 2 && std::abs(centre.y - anchor.y) <= 2)
            return keys;
    }
    return wxString();
}

/// The tips of a level can each be typed to their end: no two alike, none the beginning of another.
void ExpectTypeable(const std::map<wxString, wxRect>& tips)
{
    for (const auto& [keys, rect] : tips)
        for (const auto& [other, otherRect] : tips)
            EXPECT_TRUE(keys == other || !other.StartsWith(keys)) << keys << " begins " << other;
}

/// Each tip window shows its keys: its label, and pixels of text on its ground.
void ExpectTipsReadable()
{
    const std::vector<wxWindow*> windows = TheRibbon()->GetKeyTips()->GetTipWindows();
    ASSERT_FALSE(windows.empty());
    for (const wxWindow* window : windows)
    {
        SCOPED_TRACE(window->GetLabel().ToStdString());
        EXPECT_FALSE(window->GetLabel().empty());
        EXPECT_LE(window->GetSize().x, 40);
        const wxColour ground = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
        const auto painted = [window, ground] {
            int groundPixels = 0;
            int inkPixels = 0;
            const wxSize size = window->GetClientSize();
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                {
                    LxColor pixel;
                    if (!LxWindowPixel(*window, x, y, pixel))
                        return false;
                    const auto distance = [&pixel](const wxColour& colour) {
                        return std::abs(int(pixel.r) - colour.Red()) + std::abs(int(pixel.g) - colour.Green()) +
                               std::abs(int(pixel.b) - colour.Blue());
                    };
                    groundPixels += distance(ground) < 30 ? 1 : 0;
                    // The text, dark or dimmed, on the ground.
                    inkPixels += distance(ground) > 150 ? 1 : 0;
                }
            return groundPixels > size.x * size.y / 3 && inkPixels >= 3;
        };
        EXPECT_TRUE(LxPumpUntil(painted));
    }
}

TEST_F(CMainFrameRibbon, KeyTipsAltShowsTheTabRowsTipsAndNoControlsTips)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    // On the screen whole, so that every tip can be read there.
    HomeFolds(main, wxGetDisplaySize().x);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    ASSERT_TRUE(Activate(main, MainDocument()->GetActiveSliceView()));

    ASSERT_TRUE(TypeAlt(true));
    ASSERT_TRUE(LxPumpUntil([] { return !ShownTips().empty(); }));
    EXPECT_EQ(Ribbon()->GetKeyTips()->GetLevel(), 1);
    std::map<wxString, wxRect> tips = ShownTips();
    // The application button, the five quick-access tools, the tabs, "Style" and help; no navigation control.
    std::vector<wxString> keys;
    for (const auto& [tip, rect] : tips)
        keys.push_back(tip);
    EXPECT_EQ(keys, (std::vector<wxString>{L"1", L"2", L"3", L"4", L"5", L"A", L"F", L"H", L"S", L"T"}));
    EXPECT_TRUE(Beside(tips[L"F"], Ribbon()->GetApplicationButton()->GetScreenRect()));
    EXPECT_TRUE(Beside(tips[L"S"], Ribbon()->GetStyleButton()->GetScreenRect()));
    LxQuickAccessBar* quick = Ribbon()->GetQuickAccessBar();
    for (std::size_t k = 0; k < quick->GetToolIds().size(); ++k)
        EXPECT_EQ(TipBeside(OnScreen(quick, quick->GetToolRect(quick->GetToolIds()[k]))),
                  wxString::Format(L"%d", int(k) + 1));
    const wxRect help = Ribbon()->GetArtProvider()->GetRibbonHelpButtonArea(Ribbon()->GetSize());
    EXPECT_TRUE(Beside(tips[L"A"], OnScreen(Ribbon(), help)));
    // The tabs' tips stand in the tab row, Home's left of Tools'.
    const wxRect row(Ribbon()->GetScreenPosition(), wxSize(Ribbon()->GetSize().x, quick->GetSize().y));
    EXPECT_TRUE(Beside(tips[L"H"], row));
    EXPECT_LT(tips[L"H"].x, tips[L"T"].x);
    EXPECT_GT(tips[L"H"].x, quick->GetScreenRect().GetRight());
    ExpectTipsReadable();

    // A quick-access tool's number runs it: "2" turns Pan on.
    UpdateControls();
    ASSERT_FALSE(quick->IsToolTicked(LX_ID_PAN));
    TypeTip(L"2");
    EXPECT_TRUE(LxPumpUntil([quick] {
        UpdateControls();
        return quick->IsToolTicked(LX_ID_PAN);
    }));
    EXPECT_FALSE(Ribbon()->GetKeyTips()->IsShown());
}

TEST_F(CMainFrameRibbon, KeyTipsOfATabShowItsControlsTipsWhichRunThem)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    HomeFolds(main, wxGetDisplaySize().x);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    UpdateControls();
    ASSERT_TRUE(Activate(main, MainDocument()->GetActiveSliceView()));
    Ribbon()->SetActivePage(size_t(1));

    // Alt, "H": Home opens with its controls' tips, the navigation panels' keys numbered by panel.
    ASSERT_TRUE(TypeAlt(true));
    TypeTip(L"H");
    ASSERT_TRUE(LxPumpUntil([] { return Ribbon()->GetKeyTips()->GetLevel() == 2 && !ShownTips().empty(); }));
    EXPECT_EQ(Ribbon()->GetActivePage(), 0);
    std::map<wxString, wxRect> tips = ShownTips();
    for (const wchar_t* keys : {L"Q1", L"M1", L"W1", L"X1", L"V1", L"Q2", L"M2", L"W2", L"X2", L"V2"})
        EXPECT_EQ(tips.count(keys), 1u) << keys;
    // Nothing of the first level: no tip in the tab row.
    const int tabRow = Ribbon()->GetScreenPosition().y + Ribbon()->GetQuickAccessBar()->GetSize().y;
    for (const auto& [keys, rect] : tips)
        EXPECT_GE(rect.y, tabRow) << keys;
    ExpectTypeable(tips);
    wxTextCtrl* sliceBox = Ribbon()->GetNumberBox(LX_ID_GOTO_SLICE);
    EXPECT_EQ(TipBeside(sliceBox->GetScreenRect()), L"W1");
    wxRibbonToolBar* next = Ribbon()->FindTools(LX_ID_NEXT_SLICE);
    EXPECT_EQ(TipBeside(OnScreen(next, next->GetToolRect(LX_ID_NEXT_SLICE))), L"X1");
    LxRibbonButtons* window = Ribbon()->FindButtons(LX_ID_VIEW_HISTOGRAM);
    const wxString histogram = TipBeside(OnScreen(window, window->GetItemRect(LX_ID_VIEW_HISTOGRAM)));
    EXPECT_EQ(histogram, L"H");
    ExpectTipsReadable();

    // "X", "1": only the tips beginning with "X" stay, then the next slice.
    TypeTip(L"X");
    ASSERT_TRUE(LxPumpUntil([] { return ShownTips().size() == 2; }));
    TypeTip(L"1");
    EXPECT_TRUE(LxPumpUntil([] {
        LxSliceView* view = MainDocument()->GetActiveSliceView();
        return view != nullptr && view->GetSlice().GetVolumeSliceIndex() == 1;
    }));
    EXPECT_FALSE(Ribbon()->GetKeyTips()->IsShown());

    // Alt, "H", Histogram's tip: the histogram pane shows.
    ASSERT_FALSE(main->IsPaneShown(main->GetDockingPane(LX_ID_VIEW_HISTOGRAM)));
    ASSERT_TRUE(TypeAlt(true));
    TypeTip(L"H");
    ASSERT_TRUE(LxPumpUntil([] { return Ribbon()->GetKeyTips()->GetLevel() == 2; }));
    TypeTip(histogram);
    EXPECT_TRUE(LxPumpUntil([main] { return main->IsPaneShown(main->GetDockingPane(LX_ID_VIEW_HISTOGRAM)); }));
    EXPECT_FALSE(Ribbon()->GetKeyTips()->IsShown());

    // Alt, "H", "W1": the slice number box takes the keyboard.
    ASSERT_TRUE(Activate(main, MainDocument()->GetActiveSliceView()));
    ASSERT_TRUE(TypeAlt(true));
    TypeTip(L"HW1");
    EXPECT_TRUE(LxPumpUntil([sliceBox] { return wxWindow::FindFocus() == sliceBox; }));
    EXPECT_EQ(sliceBox->GetValue(), L"2");

    // Alt, "T": Tools with its own tips; Escape goes back to the first level, then hides the tips.
    ASSERT_TRUE(Activate(main, MainDocument()->GetActiveSliceView()));
    ASSERT_TRUE(TypeAlt(true));
    TypeTip(L"T");
    ASSERT_TRUE(LxPumpUntil([] { return Ribbon()->GetActivePage() == 1 && Ribbon()->GetKeyTips()->GetLevel() == 2; }));
    tips = ShownTips();
    EXPECT_EQ(tips.count(L"Q1"), 0u);
    for (const auto& [keys, rect] : tips)
        EXPECT_GE(rect.y, tabRow) << keys;
    ExpectTypeable(tips);
    LxRibbonButtons* transformations = Ribbon()->FindButtons(LX_ID_ROTATE_CW);
    EXPECT_FALSE(TipBeside(OnScreen(transformations, transformations->GetItemRect(LX_ID_ROTATE_CW))).empty());
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(LxPumpUntil([] { return Ribbon()->GetKeyTips()->GetLevel() == 1 && ShownTips().count(L"F") == 1; }));
    EXPECT_EQ(ShownTips().count(L"H"), 1u);
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(LxPumpUntil([] { return !Ribbon()->GetKeyTips()->IsShown() && ShownTips().empty(); }));

    // A click hides them.
    ASSERT_TRUE(TypeAlt(true));
    keys.MouseMove(MainDocument()->GetActiveSliceView()->GetScreenRect().GetPosition() + wxPoint(20, 20));
    keys.MouseClick();
    EXPECT_TRUE(LxPumpUntil([] { return !Ribbon()->GetKeyTips()->IsShown(); }));
}

TEST_F(CMainFrameRibbon, KeyTipsOfAFoldedPanelDropItDownAndShowItsControlsTips)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    LxRibbonPanel* window = FoldedWindowPanel(main);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Activate(main, main->GetPane(LxFrameEx::kGridPaneId)));

    // Alt, "H": the folded panel has a tip of its own.
    ASSERT_TRUE(TypeAlt(true));
    TypeTip(L"H");
    ASSERT_TRUE(LxPumpUntil([] { return Ribbon()->GetKeyTips()->GetLevel() == 2 && !ShownTips().empty(); }));
    ExpectTypeable(ShownTips());
    const wxString panelKeys = TipBeside(window->GetScreenRect());
    ASSERT_FALSE(panelKeys.empty());

    // Its tip drops it down and shows the tips of its controls there; Escape takes it back up.
    const auto dropDown = [&panelKeys, window] {
        TypeTip(panelKeys);
        return LxPumpUntil([window] {
            return window->GetExpandedPanel() != nullptr && window->GetExpandedPanel()->IsShownOnScreen() &&
                   Ribbon()->GetKeyTips()->GetLevel() == 3 && !ShownTips().empty();
        });
    };
    ASSERT_TRUE(dropDown());
    ExpectTypeable(ShownTips());
    const wxRect dropped = window->GetExpandedPanel()->GetScreenRect();
    for (const auto& [keys, rect] : ShownTips())
        EXPECT_TRUE(Beside(rect, dropped)) << keys;
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(LxPumpUntil([window] {
        return window->GetExpandedPanel() == nullptr && Ribbon()->GetKeyTips()->GetLevel() == 2 &&
               ShownTips().count(L"Q1") + ShownTips().count(L"Q") == 1;
    }));

    // Again, and Histogram's tip: the pane shows and the drop-down closes.
    ASSERT_TRUE(dropDown());
    LxRibbonButtons* buttons = nullptr;
    for (wxWindow* child : window->GetExpandedPanel()->GetChildren())
        if (auto* bar = dynamic_cast<LxRibbonButtons*>(child))
            buttons = bar;
    ASSERT_NE(buttons, nullptr);
    const wxString histogram = TipBeside(OnScreen(buttons, buttons->GetItemRect(LX_ID_VIEW_HISTOGRAM)));
    ASSERT_FALSE(histogram.empty());
    ASSERT_FALSE(main->IsPaneShown(main->GetDockingPane(LX_ID_VIEW_HISTOGRAM)));
    TypeTip(histogram);
    EXPECT_TRUE(LxPumpUntil([main] { return main->IsPaneShown(main->GetDockingPane(LX_ID_VIEW_HISTOGRAM)); }));
    EXPECT_TRUE(LxPumpUntil([window] { return window->GetExpandedPanel() == nullptr; }));
    EXPECT_FALSE(Ribbon()->GetKeyTips()->IsShown());
}

/// Where a Home control stands on the screen: its button, its tool or its window.
wxRect ControlOnScreen(int id)
{
    if (LxRibbonButtons* bar = TheRibbon()->FindButtons(id))
        return OnScreen(bar, bar->GetItemRect(id));
    if (wxRibbonToolBar* tools = TheRibbon()->FindTools(id))
        return OnScreen(tools, tools->GetToolRect(id));
    const wxWindow* window = ControlWindow(id);
    return window != nullptr ? window->GetScreenRect() : wxRect();
}

/// The Home panel that holds the control, folded or not; null when none does.
LxRibbonPanel* HomePanelOf(int id)
{
    for (wxWindow* window = ControlWindow(id); window != nullptr; window = window->GetParent())
        if (auto* panel = dynamic_cast<LxRibbonPanel*>(window))
            return panel->GetExpandedDummy() != nullptr ? dynamic_cast<LxRibbonPanel*>(panel->GetExpandedDummy())
                                                        : panel;
    return nullptr;
}

/// Types the tip of the control's folded panel while Home's tips show, and waits until its drop-down
/// shows with its controls' tips; false when it does not.
bool DropDownByKeys(LxRibbonPanel* panel)
{
    const wxString keys = TipBeside(panel->GetScreenRect());
    if (keys.empty())
        return false;
    TypeTip(keys);
    return LxPumpUntil([panel] {
        return panel->GetExpandedPanel() != nullptr && panel->GetExpandedPanel()->IsShownOnScreen() &&
               TheRibbon()->GetKeyTips()->GetLevel() == 3 && !ShownTips().empty();
    });
}

/// The tip of a Home control while Home's tips show, as the user finds it:
/// beside the control, or in its folded panel's drop-down after the panel's
/// tip (and Escape back); empty when no tip stands beside it.
wxString HomeTipOf(int id)
{
    LxRibbonPanel* panel = HomePanelOf(id);
    if (panel == nullptr)
        return L"(no panel)";
    if (!panel->IsMinimised())
        return TipBeside(ControlOnScreen(id));
    if (!DropDownByKeys(panel))
        return L"(no drop-down)";
    const wxString keys = TipBeside(ControlOnScreen(id));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    LxPumpUntil([panel] {
        return panel->GetExpandedPanel() == nullptr && TheRibbon()->GetKeyTips()->GetLevel() == 2 &&
               !ShownTips().empty();
    });
    return keys;
}

/// Alt, "H": Home's tips show.
bool ShowHomeTips()
{
    if (!TypeAlt(true))
        return false;
    TypeTip(L"H");
    return LxPumpUntil([] { return TheRibbon()->GetKeyTips()->GetLevel() == 2 && !ShownTips().empty(); });
}

// A control's tip depended on which panels were folded: Metadata was "ME"
// at 1280 pixels and "ET" at 1024, Pan "PA" and "P", Zoom In "ZI" and "Z",
// the slice buttons "Q1" … "V1" and "Q" … "V".
TEST_F(CMainFrameRibbon, KeyTipsOfTheHomeControlsAreTheSameAtEveryWidth)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    const std::vector<std::pair<int, const wchar_t*>> tips = {
        {LX_ID_OPEN_FILE, L"OF"},
        {LX_ID_PAN, L"PA"},
        {LX_ID_ZOOM_IN, L"ZI"},
        {LX_ID_ZOOM_OUT, L"ZO"},
        {CRibbonListButton::kColorSchemeCommand, L"CS"},
        {LX_ID_LUT_PRESETS, L"L"},
        {LX_ID_SHOW_METADATA, L"ME"},
        {LX_ID_FIRST_SLICE, L"Q1"},
        {LX_ID_PREV_SLICE, L"M1"},
        {LX_ID_GOTO_SLICE, L"W1"},
        {LX_ID_NEXT_SLICE, L"X1"},
        {LX_ID_LAST_SLICE, L"V1"},
        {LX_ID_FIRST_TIME, L"Q2"},
        {LX_ID_LAST_TIME, L"V2"},
        {LxMainRibbon::ID_TILE_LAYOUTS, L"TL"},
        {LxMainRibbon::ID_3D_LAYOUTS, L"3"},
        {LX_ID_VIEW_STATUS_BAR, L"SB"},
        {LX_ID_VIEW_HISTOGRAM, L"H"},
    };
    for (const int width : {1280, 1024, kLayoutFolds})
    {
        SCOPED_TRACE(width);
        HomeFolds(main, width);
        ASSERT_TRUE(Activate(main, main->GetPane(LxFrameEx::kGridPaneId)));
        ASSERT_TRUE(ShowHomeTips());
        for (const auto& [id, keys] : tips)
            EXPECT_EQ(HomeTipOf(id).ToStdWstring(), std::wstring(keys)) << id;
        ASSERT_TRUE(TypeAlt(false));
    }
}

/// The gallery of a Home control that shows: the colour schemes' or a layout gallery; null while none shows.
wxPopupTransientWindow* ShownGallery(int id)
{
    wxPopupTransientWindow* shown = id == CRibbonListButton::kColorSchemeCommand
                                        ? TheRibbon()->GetColorSchemeGallery()->GetDropDown()
                                        : TheRibbon()->GetLayoutGallery();
    return shown != nullptr && shown->IsShownOnScreen() ? shown : nullptr;
}

/// Drops the gallery of a Home control down through the key tips, as the
/// user does: Alt, "H", the tip of its folded panel where it is folded, its
/// own tip. The gallery, or null when none shows.
wxPopupTransientWindow* GalleryByKeys(int id)
{
    LxRibbonPanel* panel = HomePanelOf(id);
    if (panel == nullptr || !ShowHomeTips() || (panel->IsMinimised() && !DropDownByKeys(panel)))
        return nullptr;
    const wxString keys = TipBeside(ControlOnScreen(id));
    if (keys.empty())
        return nullptr;
    TypeTip(keys);
    LxPumpUntil([id] { return ShownGallery(id) != nullptr; });
    return ShownGallery(id);
}

/// The gallery shows item k highlighted: the frame around a layout picture, the ground beside a colour ramp.
bool ShowsHighlighted(wxWindow* gallery, int id, int item)
{
    wxPoint at;
    if (id == CRibbonListButton::kColorSchemeCommand)
    {
        const int row = TheRibbon()->GetColorSchemeGallery()->GetIconSize().y;
        at = wxPoint(1, item * row + row / 2);
    }
    else
    {
        const wxRect picture = LxMainRibbon::GetPictureRect(id, item);
        at = wxPoint(picture.x - 1, picture.y + picture.height / 2);
    }
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    LxColor pixel;
    return LxWindowPixel(*gallery, at.x, at.y, pixel) &&
           std::abs(int(pixel.r) - highlight.Red()) + std::abs(int(pixel.g) - highlight.Green()) +
                   std::abs(int(pixel.b) - highlight.Blue()) <
               40;
}

// A gallery opened through the key tips ignored the arrow keys and Return,
// so that no layout could be chosen from the keyboard.
TEST_F(CMainFrameRibbon, KeyTipsOpenAGalleryWhoseArrowsMoveTheHighlightAndWhoseReturnChooses)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(HasCommand(MainDocument(), LX_ID_COLOR_SCHEME_FIRST + 4));
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    ASSERT_NE(FoldedLayoutPanel(main), nullptr);

    constexpr int T = LxMainRibbon::ID_TILE_LAYOUTS;
    constexpr int D = LxMainRibbon::ID_3D_LAYOUTS;
    constexpr int C = CRibbonListButton::kColorSchemeCommand;
    struct Case
    {
        const char* name;
        int gallery;
        std::vector<int> keys;
        /// The item highlighted after each key; Return chooses the last.
        std::vector<int> highlighted;
    };
    const std::vector<Case> cases = {
        {"3D Layouts, right twice", D, {WXK_RIGHT, WXK_RIGHT}, {0, 1}},
        {"3D Layouts, down twice, left", D, {WXK_DOWN, WXK_DOWN, WXK_LEFT}, {0, 4, 3}},
        {"Tile Layout, right three times, down, up", T, {WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_DOWN, WXK_UP},
         {0, 1, 2, 7, 2}},
        {"Color Scheme, down five times", C, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Activate(main, main->GetActivePane()));
        wxPopupTransientWindow* gallery = GalleryByKeys(c.gallery);
        ASSERT_NE(gallery, nullptr);
        // The gallery takes the keys: no tips show beside it.
        EXPECT_TRUE(ShownTips().empty());
        wxUIActionSimulator keys;
        for (std::size_t k = 0; k < c.keys.size(); ++k)
        {
            keys.Char(c.keys[k]);
            EXPECT_TRUE(LxPumpUntil([&] { return ShowsHighlighted(gallery, c.gallery, c.highlighted[k]); }))
                << "key " << k;
            if (k > 0 && c.highlighted[k - 1] != c.highlighted[k])
            {
                EXPECT_FALSE(ShowsHighlighted(gallery, c.gallery, c.highlighted[k - 1])) << "key " << k;
            }
        }
        keys.Char(WXK_RETURN);
        const int chosen = c.highlighted.back();
        const auto done = [main, &c, chosen] {
            if (c.gallery != C)
                return main->GetLayout() == LxMainRibbon::LayoutOfPicture(c.gallery, chosen);
            LxSliceView* view = MainDocument()->GetActiveSliceView();
            return view != nullptr && view->GetViewParams()->GetColorScheme().GetType() == chosen + 1;
        };
        EXPECT_TRUE(LxPumpUntil(done));
        // The gallery, the drop-down it came from and the tips are gone.
        EXPECT_TRUE(LxPumpUntil([&c] {
            return ShownGallery(c.gallery) == nullptr && !TheRibbon()->GetKeyTips()->IsShown() &&
                   HomePanelOf(c.gallery)->GetExpandedPanel() == nullptr;
        }));
        auto* active = dynamic_cast<LxSliceView*>(main->GetActivePane());
        ASSERT_NE(active, nullptr);
        ASSERT_TRUE(Settled(active));
    }
}

// A gallery ignored Escape.
TEST_F(CMainFrameRibbon, KeyTipsEscapeInAGalleryClosesItAndGoesBackOneLevel)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Open(WriteVolumeAndSingle()), nullptr);
    LxRibbonPanel* layout = FoldedLayoutPanel(main);
    ASSERT_NE(layout, nullptr);
    wxUIActionSimulator keys;
    for (const int id : {LxMainRibbon::ID_3D_LAYOUTS, LxMainRibbon::ID_TILE_LAYOUTS})
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Activate(main, main->GetActivePane()));
        // Through the key tips: back to the drop-down with its tips, then to Home's, then to the tabs'.
        ASSERT_NE(GalleryByKeys(id), nullptr);
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(LxPumpUntil([id, layout] {
            return ShownGallery(id) == nullptr && layout->GetExpandedPanel() != nullptr &&
                   TheRibbon()->GetKeyTips()->GetLevel() == 3 && !TipBeside(ControlOnScreen(id)).empty();
        }));
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(LxPumpUntil([layout] {
            return layout->GetExpandedPanel() == nullptr && TheRibbon()->GetKeyTips()->GetLevel() == 2 &&
                   !TipBeside(layout->GetScreenRect()).empty();
        }));
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(LxPumpUntil([] { return TheRibbon()->GetKeyTips()->GetLevel() == 1; }));
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(LxPumpUntil([] { return !TheRibbon()->GetKeyTips()->IsShown(); }));

        // Dropped down by clicks: Escape closes the gallery and leaves the drop-down, a second one closes that.
        ASSERT_NE(DropDown(layout), nullptr);
        Click(id);
        ASSERT_TRUE(LxPumpUntil([id] { return ShownGallery(id) != nullptr; }));
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(LxPumpUntil([id] { return ShownGallery(id) == nullptr; }));
        for (int k = 0; k < 3; ++k)
            wxTheApp->ProcessIdle();
        EXPECT_NE(layout->GetExpandedPanel(), nullptr);
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(ClosedAgain(layout));
    }
    // The colour schemes, dropped down by a click.
    CRibbonListButton* schemes = Ribbon()->GetColorSchemeGallery();
    ASSERT_TRUE(schemes->OnShowPopupMenu());
    ASSERT_TRUE(LxPumpUntil([] { return ShownGallery(CRibbonListButton::kColorSchemeCommand) != nullptr; }));
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(LxPumpUntil([] { return ShownGallery(CRibbonListButton::kColorSchemeCommand) == nullptr; }));
}

TEST_F(CMainFrameRibbon, KeyTipsFAndADropTheApplicationAndHelpMenusDown)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Activate(main, main->GetPane(LxFrameEx::kGridPaneId)));
    for (const auto& [letter, menu] : {std::pair{'f', Ribbon()->GetDropDownMenu(LxMainRibbon::ID_APPLICATION_MENU)},
                                       std::pair{'a', Ribbon()->GetDropDownMenu(LxMainRibbon::ID_HELP_TOPICS)}})
    {
        SCOPED_TRACE(letter);
        bool up = false;
        const auto typeTip = [&up, menu, letter = letter] {
            ASSERT_TRUE(TypeAlt(true));
            wxUIActionSimulator keys;
            keys.Char(letter);
            // The menu drops down, takes its Escape and closes.
            LxPumpUntil([&up, menu] { return up && !menu->m_popupShown; });
        };
        EXPECT_TRUE(LxTypeIntoPopupMenu([menu] { return menu; }, {WXK_ESCAPE}, typeTip,
                                        [&up](wxMenu&) { up = true; }));
        EXPECT_TRUE(up);
        EXPECT_FALSE(Ribbon()->GetKeyTips()->IsShown());
    }
}

TEST_F(CMainFrameRibbon, KeyTipsPAndWOfPrintOpenItsSubMenuInTheApplicationMenu)
{
    ::CMainFrame* main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Activate(main, main->GetPane(LxFrameEx::kGridPaneId)));
    wxMenu* menu = Ribbon()->GetDropDownMenu(LxMainRibbon::ID_APPLICATION_MENU);
    LxAnswerModal<wxPageSetupDialogBase> dialogs([](wxPageSetupDialogBase&) { return wxID_CANCEL; });
    int expected = 0;
    for (const int tip : {'p', 'w'})
    {
        SCOPED_TRACE(char(tip));
        // Alt, "f" drops the menu down; the tip opens Print's sub-menu, whose "u" is Print Set&up.
        bool up = false;
        const auto typeF = [&up, menu] {
            ASSERT_TRUE(TypeAlt(true));
            wxUIActionSimulator keys;
            keys.Char('f');
            LxPumpUntil([&up, menu] { return up && !menu->m_popupShown; });
        };
        EXPECT_TRUE(LxTypeIntoPopupMenu([menu] { return menu; }, {tip, 'u'}, typeF, [&up](wxMenu&) { up = true; }));
        ++expected;
        EXPECT_TRUE(LxPumpUntil([&dialogs, expected] { return dialogs.Count() == expected; }));
    }
}
} // namespace
