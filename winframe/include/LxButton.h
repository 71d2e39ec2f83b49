#pragma once
#include <wx/button.h>

/// A push button of the program's dialogs and panes: under an Office 2007
/// look it takes that look's background, as the dialogs do. UI thread.
class LxButton : public wxButton
{
public:
    LxButton() = default;
    LxButton(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
};
