#pragma once
#include <chrono>
#include <functional>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

/// Shows the dialog modally and runs `act` inside its modal loop once
/// `ready` holds (or after 10 s, so a broken build cannot hang); the result
/// of ShowModal. `act` must end the dialog. UI thread only.
inline int LxRunModal(wxDialog& dialog, const std::function<bool()>& ready, const std::function<void()>& act)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::function<void()> poll = [&] {
        if (ready() || std::chrono::steady_clock::now() > end)
            act();
        else
            dialog.CallAfter([&] {
                wxMilliSleep(5);
                poll();
            });
    };
    dialog.CallAfter(poll);
    return dialog.ShowModal();
}

/// Clicks the button as the user would: its command event goes through its handlers.
inline void LxClick(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}
