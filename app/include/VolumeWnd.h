#pragma once
#include "LxDockBar.h"
#include "LxEventSender.h"
#include "LxVolumeListCtrl.h"

/// The "Image sets" pane: the thumbnail list of the image sets of the main
/// document's project. It empties when that project begins to close, fills
/// when a project has been installed, follows the active pane after every
/// opening, pane change and view change, and a picked image set is shown
/// (its first slice, time frame 0) in the active frame's document. Events of
/// secondary documents leave it alone. Made by the main frame, which docks
/// it and calls SaveState() before destroying it. UI thread only; the
/// list's thumbnail worker is the list's own.
class VolumeWnd : public LxDockBar, public LxEventReceiver, public LxVolumeListCtrl::LxVolumeListCtrlEvent
{
public:
    static constexpr int ID_LIST = 1;

    VolumeWnd() = default;
    /// Creates the list filling the pane.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;
    void OnVolumeSelected(int volume) override;

    LxVolumeListCtrl* GetList() const { return m_list; }

private:
    void OnSize(wxSizeEvent& event);

    LxVolumeListCtrl* m_list = nullptr;
};
