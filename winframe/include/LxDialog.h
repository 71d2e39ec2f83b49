#pragma once
#include <wx/dialog.h>

#include "LxDlgResize.h"
#include "LxGeometry.h"
#include "LxSettingsStore.h"

/// Base of the program's dialogs: a resizable wxDialog whose controls move
/// and stretch by the table of GetDlgResizeMap, and whose state lives in
/// the settings store under the section of its most-derived class that
/// overrides UpdateState. The window rectangle is kept as "DialogRect".
///
/// State is loaded once, when the dialog is first initialised (flags 0);
/// choices are saved by OnOK (flags 2); the layout is saved (flags 1) when
/// the dialog ends (EndModal, with the rectangle taken before it hides) or
/// is destroyed through Destroy. Under an Office 2007 look the dialog takes
/// that look's background. UI thread.
class LxDialog : public wxDialog
{
public:
    /// For two-step creation.
    LxDialog() = default;
    LxDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~LxDialog() override;

    /// The resize table; LxDialog's own is empty.
    virtual const DlgResizeMap* GetDlgResizeMap() const;
    /// Loads (save false, LX_STATE_LOAD) or saves the values that belong to
    /// the flags (LxStateFlags), under `section`, or "LxDialog" when it is null or empty.
    /// Classes that keep state override it, pass their section down to their
    /// base first, then load or save their own values.
    virtual void UpdateState(bool save, unsigned long flags, const wchar_t* section);

    /// Runs once, on the dialog's first initialisation (ShowModal or Show):
    /// forgets the resize records and the minimum size, then loads the
    /// state. Derived dialogs create their late controls here after calling
    /// it. True.
    virtual bool OnInitDialog();
    /// The OK button: when the controls validate, saves the choices (flags 2)
    /// and ends the dialog with wxID_OK.
    virtual void OnOK();

    /// Saves the layout with the rectangle the dialog has now, then ends it.
    void EndModal(int retCode) override;
    /// Saves the layout (unless the dialog has just ended), then destroys it.
    bool Destroy() override;
    bool Show(bool show = true) override;

    /// Moves the dialog to the saved rectangle, when there is one, put on a
    /// display: the one it overlaps most, no larger than its work area.
    void RestoreLastSize();
    /// The saved rectangle (screen coordinates); empty until loaded or saved.
    const LxRect& GetSavedRect() const { return m_rect; }

    /// Takes the resize table and the controls' places now. `addGripper` is
    /// not used; with `useMinTrackSize` the window cannot become smaller
    /// than it is; `forceStyle` bits are added to the window style.
    void Resize_Init(bool addGripper, bool useMinTrackSize, long forceStyle);
    /// Places every control for a client area of cx × cy.
    void Resize_UpdateLayout(int cx, int cy);
    bool Resize_PositionControl(int cx, int cy, const LxRect& group, const DlgResizeData& data, bool inGroup,
                                LxPoint nextStart);

private:
    void _OnInitDialogEvent(wxInitDialogEvent& event);
    void _OnSize(wxSizeEvent& event);
    void _OnOKButton(wxCommandEvent& event);
    void _SaveLayout();

    LxDlgResize m_resize;
    LxSize m_minTrackSize{-1, -1};
    LxRect m_rect;
    bool m_initialized = false;
    bool m_layoutSaved = false;
};
