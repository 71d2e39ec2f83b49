#pragma once
#include <functional>

#include "CLynmarApp.h"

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

protected:
    void _InitLogAndEvents() override
    {
        CLynmarApp::_InitLogAndEvents();
        if (inLogBlock)
            inLogBlock();
    }
};
