#pragma once
#include <wx/propdlg.h>

class GeneralOptions;
class GesturesOptions;
class LxPropertyPage;

/// The program's "Options" sheet: the pages "General" (GeneralOptions) and
/// "Gestures settings" (GesturesOptions). OK and Apply apply the pages in
/// order; a page that refuses keeps the sheet open with that page in front.
/// Apply is available once a page has changed. Whenever the sheet closes,
/// with OK, Cancel or its close box, the options file is written
/// (LxOptions::Save) with the options as they are then. The sheet has no
/// parent window: the application's main window owns it. UI thread.
class OptionsDlg : public wxPropertySheetDialog
{
public:
    OptionsDlg();
    ~OptionsDlg() override;

    /// Writes the options file, then ends the sheet.
    void EndModal(int retCode) override;
    /// Writes the options file when the sheet was shown and has not ended, then destroys it.
    bool Destroy() override;
    bool Show(bool show = true) override;

    GeneralOptions* GetGeneralOptions() const { return m_general; }
    GesturesOptions* GetGesturesOptions() const { return m_gestures; }

private:
    void _OnInitDialog(wxInitDialogEvent& event);
    void _OnOK(wxCommandEvent& event);
    void _OnApply(wxCommandEvent& event);
    /// Applies every page; false, the refusing page in front, when one refuses.
    bool _ApplyPages();
    void _SaveOptions();

    GeneralOptions* m_general = nullptr;
    GesturesOptions* m_gestures = nullptr;
    bool m_saved = true;
};
