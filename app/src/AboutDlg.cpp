/*
 * Builds the About dialog at a fixed layout. Every position and size is given in dialog units and
 * converted to pixels through the dialog's font, so the layout grows with that font. The controls
 * are children of the dialog, which destroys them with itself.
 */
#include "AboutDlg.h"

#include <algorithm>

#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "LxButton.h"
#include "LxProgramIcon.h"

namespace
{
// The layout in dialog units.
const wxSize kClientSize(169, 122);
// Positions are measured from the client area's top-left corner. Sizes are width by height, and
// both text lines share kLineSize.
const wxPoint kIconPos(14, 14);
const wxSize kIconSize(20, 20);
const wxPoint kNamePos(42, 14);
const wxPoint kSecondLinePos(42, 26);
const wxSize kLineSize(114, 8);
const wxPoint kLinkPos(35, 41);
const wxSize kLinkSize(99, 14);
const wxPoint kNoticePos(18, 63);
const wxSize kNoticeSize(133, 34);
const wxPoint kOkPos(112, 101);
const wxSize kOkSize(50, 14);

constexpr const wchar_t* kName = L"Velmora DICOM Viewer,  2.3.5";
constexpr const wchar_t* kSecondLine = L"Copyright (C) the Velmora authors";
constexpr const wchar_t* kWebAddress = L"https://velmora.example.org/";
// The notice breaks its lines itself; below, it is centred within its box.
constexpr const wchar_t* kNotice = L"Velmora DICOM Viewer\n is not certified as a medical device\n"
                                   L" and is not intended for official interpretation.";
} // namespace

AboutDlg::AboutDlg(wxWindow* parent)
    : LxDialog(parent, wxID_ANY, L"About Velmora DICOM Viewer", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    SetClientSize(ConvertDialogToPixels(kClientSize));
    const wxSize iconSize = ConvertDialogToPixels(kIconSize);
    // The icon is drawn square, at the smaller of its box's two pixel sides, so uneven unit
    // conversion cannot stretch it.
    m_icon = new wxStaticBitmap(this, wxID_ANY, LxProgramIcon(std::min(iconSize.x, iconSize.y)),
                                ConvertDialogToPixels(kIconPos), iconSize);
    // wxST_NO_AUTORESIZE keeps each text at its given box instead of fitting it to the text.
    new wxStaticText(this, wxID_ANY, kName, ConvertDialogToPixels(kNamePos), ConvertDialogToPixels(kLineSize),
                     wxST_NO_AUTORESIZE);
    new wxStaticText(this, wxID_ANY, kSecondLine, ConvertDialogToPixels(kSecondLinePos),
                     ConvertDialogToPixels(kLineSize), wxST_NO_AUTORESIZE);
    // The address serves both as the link's label and as where it leads.
    m_link = new wxHyperlinkCtrl(this, ID_LINK, kWebAddress, kWebAddress, ConvertDialogToPixels(kLinkPos),
                                 ConvertDialogToPixels(kLinkSize), wxHL_DEFAULT_STYLE);
    new wxStaticText(this, wxID_ANY, kNotice, ConvertDialogToPixels(kNoticePos), ConvertDialogToPixels(kNoticeSize),
                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_ok = new LxButton(this, wxID_OK, L"OK", ConvertDialogToPixels(kOkPos), ConvertDialogToPixels(kOkSize));
    // Being the default button, OK is the one that Enter presses.
    m_ok->SetDefault();
}
