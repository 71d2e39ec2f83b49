/*
 * An editor for a text annotation, with a multi-line edit over OK and Cancel that grows with the
 * dialog. The constructor keeps the given text, taking null as empty. OnInitDialog restores the
 * dialog size, then shows the text without carriage returns and focuses the edit. OK stores the
 * edited text back in m_text, again without carriage returns, before the base dialog ends.
 */
#include "DlgTextAnn.h"

#include <wx/textctrl.h>

#include "LxButton.h"

namespace
{
// The layout in dialog units.
const wxSize kTextClientSize(225, 78);
const wxPoint kTextPos(7, 7);
const wxSize kTextSize(211, 46);
const wxPoint kTextOkPos(114, 57);
const wxPoint kTextCancelPos(167, 57);
const wxSize kTextButtonSize(50, 14);

wxString WithoutCarriageReturns(wxString text)
{
    // Every '\r' is removed, so "a\r\nb" becomes "a\nb" and a lone "\r" vanishes.
    text.Replace(L"\r", wxEmptyString);
    return text;
}
} // namespace

DlgTextAnn::DlgTextAnn(const wchar_t* text, wxWindow* parent)
    : LxDialog(parent, wxID_ANY, L"Text annotation"), m_text(text != nullptr ? text : L"")
{
    SetClientSize(ConvertDialogToPixels(kTextClientSize));
    m_edit = new wxTextCtrl(this, ID_TEXT, wxEmptyString, ConvertDialogToPixels(kTextPos),
                            ConvertDialogToPixels(kTextSize), wxTE_MULTILINE | wxHSCROLL | wxVSCROLL);
    m_ok = new LxButton(this, wxID_OK, L"OK", ConvertDialogToPixels(kTextOkPos),
                        ConvertDialogToPixels(kTextButtonSize));
    m_ok->SetDefault();
    m_cancel = new LxButton(this, wxID_CANCEL, L"Cancel", ConvertDialogToPixels(kTextCancelPos),
                            ConvertDialogToPixels(kTextButtonSize));
}

const DlgResizeMap* DlgTextAnn::GetDlgResizeMap() const
{
    // The edit widens and heightens with the dialog, while both buttons keep their distance from
    // the bottom-right corner.
    static const DlgResizeMap map[] = {
        {ID_TEXT, DLSZ_SIZE_X | DLSZ_SIZE_Y},
        {wxID_OK, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {wxID_CANCEL, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {-1, 0},
    };
    return map;
}

bool DlgTextAnn::OnInitDialog()
{
    LxDialog::OnInitDialog();
    Resize_Init(false, true, wxCLIP_CHILDREN);
    RestoreLastSize();
    // The edit separates lines by line feeds alone; a carriage return would show as a character.
    m_edit->ChangeValue(WithoutCarriageReturns(m_text));
    m_edit->SetFocus();
    return false;
}

void DlgTextAnn::OnOK()
{
    // The text is taken before the base OnOK ends the dialog, so a caller reading m_text
    // afterwards gets the edit's content.
    m_text = WithoutCarriageReturns(m_edit->GetValue());
    LxDialog::OnOK();
}
