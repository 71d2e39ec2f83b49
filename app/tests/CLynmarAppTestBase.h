#pragma once
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include "CLynmarDoc.h"
#include "CLynmarTestApp.h"
#include "LxFaultSignals.h"
#include "CMainFrame.h"
#include "LxTestEnv.h"
#include "LxTestFolder.h"
#include "LxTestProgram.h"
#include "LxTestPump.h"
#include "LxTestWindowInput.h"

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
