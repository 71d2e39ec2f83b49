#pragma once
#include <wx/panel.h>

/// A page of a property sheet (OptionsDlg). The sheet initialises its pages
/// when it is shown and applies them in order on OK and on Apply; a page
/// that refuses keeps the sheet open with that page in front. A page marks
/// itself changed (SetModified) to make the sheet's Apply button available.
/// UI thread.
class LxPropertyPage : public wxPanel
{
public:
    /// A page of `size` dialog units in the sheet's book control.
    LxPropertyPage(wxWindow* book, const wxSize& size);

    /// Shows the values the page edits. True.
    virtual bool OnInitDialog();
    /// Takes the page's values; false refuses them. Here: no longer changed, true.
    virtual bool OnApply();

    /// Marks the page changed or not; a change makes the sheet's Apply button available.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

private:
    bool m_modified = false;
};
