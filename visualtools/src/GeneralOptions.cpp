/*
 * The "General" page of the Options sheet holds a folder picker for the temporary folder and a
 * digits-only field for the trace level. OnInitDialog fills both from LxOptions and LxLog with
 * m_initializing set, so the change events this causes do not mark the page changed. Any later
 * edit does mark it, which makes the sheet's Apply available. OnApply sets the trace level first
 * and then checks the folder. If the folder is refused, a warning appears and the false return
 * keeps the sheet open on this page.
 */
#include "GeneralOptions.h"

#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxOptions.h"
#include "LxTools.h"

namespace
{
// The layout in dialog units.
const wxSize kPageSize(276, 132);
const wxPoint kTempDirPos(78, 7);
const int kTempDirWidth = 191;
const wxPoint kTempDirTextPos(7, 10);
const wxSize kTempDirTextSize(67, 8);
const wxPoint kTraceLevelPos(78, 27);
const int kTraceLevelWidth = 40;
const wxPoint kTraceLevelTextPos(7, 31);
const wxSize kTraceLevelTextSize(65, 8);
} // namespace

GeneralOptions::GeneralOptions(wxWindow* book) : LxPropertyPage(book, kPageSize)
{
    m_tempDir = new wxDirPickerCtrl(this, ID_TEMP_DIR, wxEmptyString, wxDirSelectorPromptStr,
                                    ConvertDialogToPixels(kTempDirPos),
                                    wxSize(ConvertDialogToPixels(wxSize(kTempDirWidth, 0)).x, -1),
                                    wxDIRP_USE_TEXTCTRL | wxDIRP_SMALL);
    new wxStaticText(this, wxID_ANY, L"Temporary directory", ConvertDialogToPixels(kTempDirTextPos),
                     ConvertDialogToPixels(kTempDirTextSize));
    m_traceLevel = new wxTextCtrl(this, ID_TRACE_LEVEL, wxEmptyString, ConvertDialogToPixels(kTraceLevelPos),
                                  wxSize(ConvertDialogToPixels(wxSize(kTraceLevelWidth, 0)).x, -1), 0,
                                  wxTextValidator(wxFILTER_DIGITS));
    new wxStaticText(this, wxID_ANY, L"Tracing level", ConvertDialogToPixels(kTraceLevelTextPos),
                     ConvertDialogToPixels(kTraceLevelTextSize));
    // Both the trace field's and the picker's text edits arrive as wxEVT_TEXT, and choosing from
    // the picker's dialog arrives as the picker event. Skip lets the controls still handle their
    // events.
    Bind(wxEVT_TEXT, &GeneralOptions::_OnChanged, this);
    Bind(wxEVT_DIRPICKER_CHANGED, &GeneralOptions::_OnChanged, this);
}

bool GeneralOptions::OnInitDialog()
{
    m_initializing = true;
    const wxString& folder = LxOptions::Instance()->GetTempDir();
    m_tempDir->SetPath(folder);
    // As the options hold it: the picker drops the trailing '/'.
    m_tempDir->GetTextCtrl()->ChangeValue(folder);
    m_traceLevel->ChangeValue(LxFormat(L"%d", LxLog::Instance()->GetTraceLevel()));
    m_initializing = false;
    return LxPropertyPage::OnInitDialog();
}

void GeneralOptions::_OnChanged(wxCommandEvent& event)
{
    if (!m_initializing)
        SetModified();
    event.Skip();
}

bool GeneralOptions::OnApply()
{
    const wxString level = m_traceLevel->GetValue();
    // An empty field leaves the level as it is. The level is set even when the folder check below
    // then refuses the page.
    if (!level.empty())
        LxLog::Instance()->SetTraceLevel(LxTools::FromString(level, 0));
    // The folder must be one the program can write its cache and log into.
    const wxString folder = m_tempDir->GetTextCtrl()->GetValue();
    // The folder in use left as shown: a folder the options name but miss for now stays theirs.
    const bool unchanged = folder == LxOptions::Instance()->GetTempDir();
    // The folder must be non-empty, an existing directory and writable. Only a changed folder is
    // passed to SetTempDir, and a false from it refuses the page too. For example, an unchanged
    // writable folder is accepted without calling SetTempDir.
    if (!folder.empty() && LxFileTools::IsDirectory(folder) && wxFileName::IsDirWritable(folder) &&
        (unchanged || LxOptions::Instance()->SetTempDir(folder)))
        return LxPropertyPage::OnApply();
    // The warning is parented to the page and shown before the refusal returns.
    wxMessageBox(L"Temporary directory path is not valid!", L"Error", wxOK | wxICON_WARNING, this);
    return false;
}
