/*
 * A property-sheet page whose minimum size is given in dialog units. Marking the page modified
 * enables the sheet's Apply button, and a successful apply clears the mark.
 */
#include "LxPropertyPage.h"

#include <wx/toplevel.h>

LxPropertyPage::LxPropertyPage(wxWindow* book, const wxSize& size) : wxPanel(book, wxID_ANY)
{
    SetMinSize(ConvertDialogToPixels(size));
}

bool LxPropertyPage::OnInitDialog()
{
    return true;
}

bool LxPropertyPage::OnApply()
{
    m_modified = false;
    return true;
}

void LxPropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    wxWindow* sheet = wxGetTopLevelParent(this);
    if (wxWindow* apply = sheet != nullptr ? sheet->FindWindow(wxID_APPLY) : nullptr; apply != nullptr && modified)
        apply->Enable();
}
