#pragma once
#include <functional>

#include "CLynmarApp.h"
#include "LxDocument.h"

/// The application object of the program's window tests: the program's own,
/// whose start-up and shutdown each test runs itself (in a scratch user of
/// its own), with a hook in the log's block of start-up.
class CLynmarTestApp : public CLynmarApp
{
public:
    bool OnInit() override { return true; }
    int OnExit() override { return LxApp::OnExit(); }

    /// Runs at the end of the log's block of start-up; it may throw.
    std::function<void()> inLogBlock;
    /// While set, a secondary image window cannot be made.
    bool secondaryFrameFails = false;
    /// While set, the folder taken for the program's (where its help book lies).
    wxString programDir;

    wxString GetProgramDir() const override { return programDir.empty() ? CLynmarApp::GetProgramDir() : programDir; }

protected:
    void _InitLogAndEvents() override
    {
        CLynmarApp::_InitLogAndEvents();
        if (inLogBlock)
            inLogBlock();
    }

    LxFrameWnd* _MakeSecondaryFrame(LxDocument* document) override
    {
        if (!secondaryFrameFails)
            return CLynmarApp::_MakeSecondaryFrame(document);
        // As a window whose creation fails: the document it took over goes with it.
        delete document;
        return nullptr;
    }
};
