#pragma once
#include <wx/string.h>

#include "LxDialog.h"

class LxButton;
class wxTextCtrl;

/// The dialog in which a slice view asks for the text of a text annotation
/// ("Text annotation"): one multi-line edit with OK and Cancel. Lines are
/// kept with line feeds alone: carriage returns in the initial text are
/// dropped, and the text returned separates lines by one line feed. It keeps
/// no state of its own, so its "DialogRect" lies under "LxDialog". UI thread.
class DlgTextAnn : public LxDialog
{
public:
    static constexpr int ID_TEXT = 4019;

    /// Keeps a copy of `text` (null is empty).
    DlgTextAnn(const wchar_t* text, wxWindow* parent);

    const DlgResizeMap* GetDlgResizeMap() const override;
    /// Lays the dialog out at its last size and puts the text into the edit.
    bool OnInitDialog() override;
    /// Takes the edit's text, then ends the dialog with wxID_OK.
    void OnOK() override;

    /// After wxID_OK: the text entered, lines separated by one line feed.
    const wxString& GetText() const { return m_text; }
    wxTextCtrl* GetEdit() const { return m_edit; }

private:
    wxString m_text;
    wxTextCtrl* m_edit = nullptr;
    LxButton* m_ok = nullptr;
    LxButton* m_cancel = nullptr;
};
