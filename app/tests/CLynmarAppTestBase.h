#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/weakref.h>

#include "CLynmarDoc.h"
#include "CLynmarTestApp.h"
#include "LxFaultSignals.h"
#include "CMainFrame.h"
#include "LxImageHandler.h"
#include "LxRasterStats.h"
#include "LxSliceView.h"
#include "LxStatusBar.h"
#include "LxTestEnv.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestPopupMenu.h"
#include "LxTestProgram.h"
#include "LxTestPump.h"
#include "LxTestWindowInput.h"
#include "ViewParams.h"

/// Tests of the program's application object in this process: the test's
/// scratch user (HOME, XDG folders, TMPDIR) while it runs; Start runs the
/// program's start-up, and the end of the test closes the main window and
/// runs its shutdown.
class CLynmarAppTestBase : public ::testing::Test
{
protected:
    CLynmarAppTestBase()
    {
        for (const auto& [name, value] : user.Variables())
            environment.push_back(std::make_unique<LxScopedEnv>(name.c_str(), value.c_str()));
    }

    void TearDown() override
    {
        CloseMainWindow();
        if (started)
            Exit();
        App().programDir.clear();
        LxRemoveFaultHandlers();
    }

    static CLynmarTestApp& App() { return static_cast<CLynmarTestApp&>(*wxTheApp); }

    /// The program's start-up; true when it went through.
    bool Start()
    {
        started = App().InitInstance();
        return started;
    }
    void Exit()
    {
        App().ExitInstance();
        started = false;
    }

    /// Starts the program with an index that loads (no rebuild scan beside the
    /// test) and waits until its main window is on the screen.
    CMainFrame* StartShown()
    {
        std::filesystem::create_directories(user.CommonData());
        LxWriteFile(user.CommonData() / "Patients.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Patients />\n");
        EXPECT_TRUE(Start());
        CMainFrame* main = MainWindow();
        EXPECT_NE(main, nullptr);
        if (main != nullptr)
        {
            EXPECT_TRUE(LxPumpUntil([main] { return main->IsShownOnScreen(); }));
        }
        return main;
    }

    /// Opens the folder in the main document and waits until the image's
    /// statistics cover its `pixels` pixels and the view's first pass has
    /// taken the window from the files; the active slice view.
    static LxSliceView* OpenInMainAndSettle(const std::filesystem::path& folder, std::uint64_t pixels)
    {
        MainDocument()->OpenDirectory(LxPathText(folder));
        LxSliceView* view = MainDocument()->GetActiveSliceView();
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
            return nullptr;
        EXPECT_TRUE(LxPumpUntil([view, pixels] {
            const auto image = view->GetSlice().GetImage();
            LxRasterStats stats;
            const ViewParams* params = view->GetViewParams();
            return image && image->GetStatistics(0, stats) && std::uint64_t(stats.Pixels()) == pixels &&
                   params != nullptr && params->GetWW() > 0 && view->GetRenderer() != nullptr &&
                   !view->GetRenderer()->IsUpdating();
        }));
        return view;
    }

    /// Moves the slider as the user does: the value, then its event.
    static void MoveSlider(wxSlider* slider, int value)
    {
        ASSERT_NE(slider, nullptr);
        slider->SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetEventObject(slider);
        moved.SetInt(value);
        slider->GetEventHandler()->ProcessEvent(moved);
    }

    /// Right-clicks the middle of the view and, once its menu is up, shows it
    /// to `shown` and types the keys (wx key codes) into it as the user does;
    /// whether the menu came up and closed by the keys.
    static bool TypeIntoViewMenu(wxWindow* view, const std::vector<int>& keys,
                                 const std::function<void(wxMenu& menu)>& shown = {})
    {
        wxMenu* menu = nullptr;
        const auto onOpen = [&menu](wxMenuEvent& event) {
            menu = event.GetMenu();
            event.Skip();
        };
        view->Bind(wxEVT_MENU_OPEN, onOpen);
        const bool typed = LxTypeIntoPopupMenu(
            [&menu] { return menu; }, keys,
            [view] {
                const wxSize size = view->GetClientSize();
                LxMouse(view, wxEVT_RIGHT_DOWN, size.x / 2, size.y / 2, false);
                LxMouse(view, wxEVT_RIGHT_UP, size.x / 2, size.y / 2, false);
            },
            shown);
        view->Unbind(wxEVT_MENU_OPEN, onOpen);
        return typed;
    }

    static CMainFrame* MainWindow() { return dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()); }
    static CLynmarDoc* MainDocument()
    {
        CMainFrame* main = MainWindow();
        return main != nullptr ? dynamic_cast<CLynmarDoc*>(main->GetDocument()) : nullptr;
    }

    /// The program's frame windows among the top-level windows (not the
    /// frames of floating panes, nor the console's alerts).
    static std::size_t FrameWindows()
    {
        std::size_t count = 0;
        for (wxWindow* window : wxTopLevelWindows)
            count += dynamic_cast<LxFrameWnd*>(window) != nullptr ? 1 : 0;
        return count;
    }

    /// Closes the main window as a termination signal does, and waits until it is deleted.
    static void CloseMainWindow()
    {
        const wxWeakRef<wxWindow> main(MainWindow());
        if (main)
            main->Close(true);
        LxPumpUntil([&main] {
            wxTheApp->ProcessIdle(); // deletes the destroyed window
            return !main;
        });
    }

    LxTestFolder scratch;
    LxTestScratchUser user{scratch.Path()};
    std::vector<std::unique_ptr<LxScopedEnv>> environment;
    bool started = false;
};
