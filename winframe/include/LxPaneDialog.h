#pragma once
#include <wx/panel.h>

#include "LxDlgResize.h"
#include "LxGeometry.h"

/// Base of dialog-like panes: a panel, docked by its frame, whose controls
/// move and stretch by the table of GetDlgResizeMap, with state kept like a
/// dialog's (LxDialog::UpdateState) under the section of its most-derived
/// class. The creator calls InitDialog() once the controls exist, which
/// loads the state; the frame calls SaveState() before it destroys the pane.
/// Under an Office 2007 look the pane takes that look's background. UI thread.
class LxPaneDialog : public wxPanel
{
public:
    /// For two-step creation.
    LxPaneDialog() = default;
    LxPaneDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    ~LxPaneDialog() override;

    /// The resize table; LxPaneDialog's own is empty.
    virtual const DlgResizeMap* GetDlgResizeMap() const;
    /// As LxDialog::UpdateState; the pane itself stores nothing ("LxPaneDialog").
    virtual void UpdateState(bool save, unsigned long flags, const wchar_t* section);
    /// Runs on each wxEVT_INIT_DIALOG: loads the state. True.
    virtual bool HandleInitDialog();
    /// Saves the layout (flags 1).
    void SaveState();

    /// Takes the resize table and the controls' places now; with
    /// `useMinTrackSize` the layout never works below the present client size.
    void Resize_Init(bool useMinTrackSize);
    /// Places every control for a client area of cx × cy (raised to the minimum, when there is one).
    void Resize_UpdateLayout(int cx, int cy);
    bool Resize_PositionControl(int cx, int cy, const LxRect& group, const DlgResizeData& data, bool inGroup,
                                LxPoint nextStart);

private:
    void _OnInitDialogEvent(wxInitDialogEvent& event);
    void _OnSize(wxSizeEvent& event);

    LxDlgResize m_resize;
    LxSize m_minTrackSize{-1, -1};
};
