/*
 * A property-sheet dialog with General and Gestures pages. Apply and OK apply each page in order;
 * the first page that refuses is shown, and OK then keeps the dialog open. Apply is disabled at
 * the start and after a successful apply, and a page marked modified enables it again. Options are
 * saved at most once per showing, when the dialog ends modally or is destroyed.
 */
#include "OptionsDlg.h"

#include <utility>

#include <wx/bookctrl.h>

#include "GeneralOptions.h"
#include "GesturesOptions.h"
#include "LxOptions.h"

OptionsDlg::OptionsDlg()
{
    Create(nullptr, wxID_ANY, L"Options");
    m_general = new GeneralOptions(GetBookCtrl());
    m_gestures = new GesturesOptions(GetBookCtrl());
    GetBookCtrl()->AddPage(m_general, L"General", true);
    GetBookCtrl()->AddPage(m_gestures, L"Gestures settings");
    CreateButtons(wxOK | wxCANCEL | wxAPPLY);
    LayoutDialog();
    // Disabled once the buttons exist, and again in _OnInitDialog after the pages have
    // initialised.
    FindWindow(wxID_APPLY)->Disable();

    Bind(wxEVT_INIT_DIALOG, &OptionsDlg::_OnInitDialog, this);
    Bind(wxEVT_BUTTON, &OptionsDlg::_OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &OptionsDlg::_OnApply, this, wxID_APPLY);
}

OptionsDlg::~OptionsDlg() = default;

void OptionsDlg::_OnInitDialog(wxInitDialogEvent& event)
{
    for (LxPropertyPage* page : {static_cast<LxPropertyPage*>(m_general), static_cast<LxPropertyPage*>(m_gestures)})
        page->OnInitDialog();
    FindWindow(wxID_APPLY)->Disable();
    event.Skip();
}

bool OptionsDlg::_ApplyPages()
{
    for (LxPropertyPage* page : {static_cast<LxPropertyPage*>(m_general), static_cast<LxPropertyPage*>(m_gestures)})
        if (!page->OnApply())
        {
            GetBookCtrl()->SetSelection(size_t(GetBookCtrl()->FindPage(page)));
            return false;
        }
    FindWindow(wxID_APPLY)->Disable();
    return true;
}

void OptionsDlg::_OnOK(wxCommandEvent&)
{
    if (_ApplyPages())
        EndModal(wxID_OK);
}

void OptionsDlg::_OnApply(wxCommandEvent&)
{
    _ApplyPages();
}

bool OptionsDlg::Show(bool show)
{
    if (show)
        m_saved = false;
    return wxPropertySheetDialog::Show(show);
}

void OptionsDlg::_SaveOptions()
{
    // std::exchange returns the old flag, so only the first of EndModal and Destroy saves.
    if (!std::exchange(m_saved, true))
        LxOptions::Instance()->Save();
}

void OptionsDlg::EndModal(int retCode)
{
    _SaveOptions();
    wxPropertySheetDialog::EndModal(retCode);
}

bool OptionsDlg::Destroy()
{
    _SaveOptions();
    return wxPropertySheetDialog::Destroy();
}
