/*
 * Button that, once given a menu, shows it below itself on each click instead of passing the click
 * on; the chosen item id is kept in m_nMenuResult and sent to the parent as a button event.
 */
#include "LxMenuButton.h"

#include <wx/menu.h>

LxMenuButton::LxMenuButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Create(parent, id, label, pos, size, style);
}

bool LxMenuButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                          const wxSize& size, long style)
{
    if (!LxButton::Create(parent, id, label, pos, size, style))
        return false;
    Bind(wxEVT_BUTTON, &LxMenuButton::_OnClick, this);
    return true;
}

void LxMenuButton::_OnClick(wxCommandEvent& event)
{
    if (m_menu == nullptr)
    {
        event.Skip();
        return;
    }
    m_nMenuResult = 0;
    const int chosen = GetPopupMenuSelectionFromUser(*m_menu, wxPoint(0, GetSize().y));
    // A dismissed menu leaves the result at 0 and sends nothing.
    if (chosen == wxID_NONE)
        return;
    m_nMenuResult = chosen;
    wxCommandEvent report(wxEVT_BUTTON, GetId());
    report.SetEventObject(this);
    report.SetInt(chosen);
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(report);
}
