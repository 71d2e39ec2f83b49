#pragma once
#include "LxButton.h"

class wxMenu;

/// A button of the program's dialogs that drops a menu down below itself
/// when clicked, with LxButton's look. The item the user chooses is kept
/// (GetMenuResult) and reaches the parent as the button's own click: a
/// wxEVT_BUTTON of the button's id whose GetInt() is the item's id. A menu
/// closed without a choice reports nothing. Without a menu the button
/// clicks as a plain one. UI thread.
class LxMenuButton : public LxButton
{
public:
    /// For two-step creation.
    LxMenuButton() = default;
    LxMenuButton(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    /// The menu shown on a click; not owned, and it must outlive the button
    /// or be replaced first. Null for none.
    void SetMenu(wxMenu* menu) { m_menu = menu; }
    wxMenu* GetMenu() const { return m_menu; }
    /// The id of the item chosen at the last click; 0 when none was.
    int GetMenuResult() const { return m_nMenuResult; }

private:
    void _OnClick(wxCommandEvent& event);

    wxMenu* m_menu = nullptr;
    int m_nMenuResult = 0;
};
