#include "LxAddressCombo.h"

#include "LxFileTools.h"
#include "LxShellTree.h"

LxAddressCombo::LxAddressCombo(wxWindow* parent, wxWindowID id, const wxPoint& pos, int width)
    : wxComboBox(parent, id, wxEmptyString, pos, wxSize(width, -1), 0, nullptr,
                 wxCB_DROPDOWN | wxCB_SORT | wxTE_PROCESS_ENTER)
{
    Bind(wxEVT_COMBOBOX, &LxAddressCombo::_OnChosen, this);
    Bind(wxEVT_TEXT_ENTER, &LxAddressCombo::_OnEnter, this);
}

void LxAddressCombo::AddPath(const wxString& path, bool select)
{
    int index = wxNOT_FOUND;
    if (!path.empty())
    {
        index = FindString(path, true);
        if (index == wxNOT_FOUND)
            index = Append(path);
    }
    if (select)
        SetSelection(index);
}

void LxAddressCombo::RemovePath(const wxString& path)
{
    const int index = path.empty() ? wxNOT_FOUND : FindString(path, true);
    if (index != wxNOT_FOUND)
        Delete(unsigned(index));
}

void LxAddressCombo::AddExistingFolders(const std::vector<wxString>& folders)
{
    for (const wxString& folder : folders)
        if (!folder.empty() && LxFileTools::IsDirectory(folder) && FindString(folder, true) == wxNOT_FOUND)
            Append(folder);
}

bool LxAddressCombo::SelectInTree(const wxString& path) const
{
    return m_tree != nullptr && m_tree->SelectPath(path);
}

void LxAddressCombo::_OnChosen(wxCommandEvent& event)
{
    SelectInTree(GetStringSelection());
    event.Skip();
}

void LxAddressCombo::_OnEnter(wxCommandEvent&)
{
    // Return only navigates; the dialog stays open.
    const wxString typed = GetValue();
    if (!typed.empty())
        SelectInTree(typed);
}
