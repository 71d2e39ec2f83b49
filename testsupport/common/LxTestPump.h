#pragma once
#include <chrono>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

/// Runs the event loop until pred holds or ms pass; answers pred(). UI thread only.
/// The bound only keeps a broken build from hanging: nothing is timed with it.
template <class Pred>
bool LxPumpUntil(Pred pred, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!pred() && std::chrono::steady_clock::now() < end)
    {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    }
    return pred();
}
