/*
 * Keeps the combo's entries as display names, each carrying its real path as string client data.
 * Lookups go by that stored path, while RemovePath matches the shown text. Picking an entry or
 * pressing Return sends its path to the followed tree.
 */
#include "LxAddressCombo.h"

#include <wx/clntdata.h>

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
        index = _FindPath(path);
        if (index == wxNOT_FOUND)
            index = _AppendPath(path);
    }
    if (select)
        SetSelection(index);
}

void LxAddressCombo::RemovePath(const wxString& path)
{
    // Matches the shown text, case-sensitive.
    const int index = path.empty() ? wxNOT_FOUND : FindString(path, true);
    if (index != wxNOT_FOUND)
        Delete(unsigned(index));
}

void LxAddressCombo::AddExistingFolders(const std::vector<wxString>& folders)
{
    for (const wxString& folder : folders)
        if (!folder.empty() && LxFileTools::IsDirectory(folder) && _FindPath(folder) == wxNOT_FOUND)
            _AppendPath(folder);
}

wxString LxAddressCombo::GetPath() const
{
    const wxString text = GetValue();
    // The first entry whose text equals what is shown supplies its stored path.
    for (unsigned i = 0; i < GetCount(); ++i)
        if (GetString(i) == text)
            return _PathAt(i);
    return text;
}

int LxAddressCombo::_FindPath(const wxString& path) const
{
    for (unsigned i = 0; i < GetCount(); ++i)
        if (_PathAt(i) == path)
            return int(i);
    return wxNOT_FOUND;
}

int LxAddressCombo::_AppendPath(const wxString& path)
{
    return Append(LxFileTools::GetDisplayName(path), new wxStringClientData(path));
}

wxString LxAddressCombo::_PathAt(unsigned index) const
{
    const auto* data = dynamic_cast<const wxStringClientData*>(GetClientObject(index));
    // An entry without string client data gives its shown text.
    return data != nullptr ? data->GetData() : GetString(index);
}

bool LxAddressCombo::SelectInTree(const wxString& path) const
{
    return m_tree != nullptr && m_tree->SelectPath(path);
}

void LxAddressCombo::_OnChosen(wxCommandEvent& event)
{
    const int chosen = GetSelection();
    if (chosen != wxNOT_FOUND)
        SelectInTree(_PathAt(unsigned(chosen)));
    // Skipped so the dialog's own handler for the pick runs too.
    event.Skip();
}

void LxAddressCombo::_OnEnter(wxCommandEvent&)
{
    // Return only navigates; the dialog stays open.
    const wxString typed = GetPath();
    if (!typed.empty())
        SelectInTree(typed);
}
