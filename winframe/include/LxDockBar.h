#pragma once
#include <wx/panel.h>

/// Base of the program's docking panes: a panel that its frame docks, with
/// state kept like a dialog's (LxDialog::UpdateState) under the section of
/// its most-derived class. The state is loaded when the pane is created; the
/// frame calls SaveState() before it destroys the pane. UI thread.
class LxDockBar : public wxPanel
{
public:
    /// For two-step creation.
    LxDockBar() = default;
    LxDockBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    /// Creates the panel, then loads the state (through the most-derived
    /// UpdateState when called from the derived class's own Create).
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    /// As LxDialog::UpdateState; the bar itself stores nothing ("LxDockBar").
    virtual void UpdateState(bool save, unsigned long flags, const wchar_t* section);
    /// Saves the layout (flags 1).
    void SaveState();
};
