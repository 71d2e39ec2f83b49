/*
 * Panel version of LxDialog's layout: it takes the Office 2007 background and moves its controls
 * from a resize map on each size event through LxDlgResize, but its UpdateState does nothing here,
 * and its minimum is taken from the client size.
 */
#include "LxPaneDialog.h"

#include <algorithm>

#include <wx/wupdlock.h>

#include "LxSettingsStore.h"
#include "LxVisualLook.h"
#include "LxWindowControls.h"

namespace
{
// Only the end marker: no controls are recorded unless GetDlgResizeMap returns another table.
const DlgResizeMap kEmptyPaneResizeMap[] = {{-1, 0}};
} // namespace

LxPaneDialog::LxPaneDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool LxPaneDialog::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    if (LxIsOffice2007Look())
        SetBackgroundColour(LxGetOffice2007Colour());
    Bind(wxEVT_INIT_DIALOG, &LxPaneDialog::_OnInitDialogEvent, this);
    Bind(wxEVT_SIZE, &LxPaneDialog::_OnSize, this);
    return true;
}

LxPaneDialog::~LxPaneDialog() = default;

const DlgResizeMap* LxPaneDialog::GetDlgResizeMap() const
{
    return kEmptyPaneResizeMap;
}

void LxPaneDialog::UpdateState(bool, unsigned long, const wchar_t*)
{
}

// Runs on every init-dialog event; unlike LxDialog there is no guard to run it once.
bool LxPaneDialog::HandleInitDialog()
{
    UpdateState(false, LX_STATE_LOAD, nullptr);
    return true;
}

void LxPaneDialog::SaveState()
{
    UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
}

void LxPaneDialog::Resize_Init(bool useMinTrackSize)
{
    if ((GetWindowStyleFlag() & wxCLIP_CHILDREN) == 0)
        SetWindowStyleFlag(GetWindowStyleFlag() | wxCLIP_CHILDREN);
    m_minTrackSize = LxSize(-1, -1);
    SetMinSize(wxDefaultSize);
    const wxSize client = GetClientSize();
    if (useMinTrackSize)
    {
        // The client size, not the outer size as in LxDialog, becomes the minimum.
        m_minTrackSize = LxSize(client.x, client.y);
        SetMinSize(client);
    }
    const LxWindowControls controls(this);
    m_resize.Init(GetDlgResizeMap(), controls, LxSize(client.x, client.y));
}

void LxPaneDialog::Resize_UpdateLayout(int cx, int cy)
{
    // A pane is laid out as if never smaller than its minimum.
    const int width = m_minTrackSize.cx >= 0 ? std::max(cx, m_minTrackSize.cx) : cx;
    // With a minimum of 300 by 200, a pane sized 250 by 240 is laid out for 300 by 240.
    const int height = m_minTrackSize.cy >= 0 ? std::max(cy, m_minTrackSize.cy) : cy;
    const wxWindowUpdateLocker frozen(this);
    LxWindowControls controls(this);
    m_resize.UpdateLayout(width, height, controls);
}

bool LxPaneDialog::Resize_PositionControl(int cx, int cy, const LxRect& group, const DlgResizeData& data,
                                          bool inGroup, LxPoint nextStart)
{
    LxWindowControls controls(this);
    return m_resize.PositionControl(cx, cy, group, data, inGroup, nextStart, controls);
}

void LxPaneDialog::_OnInitDialogEvent(wxInitDialogEvent& event)
{
    HandleInitDialog();
    event.Skip();
}

void LxPaneDialog::_OnSize(wxSizeEvent& event)
{
    // Unlike LxDialog there is no iconized check: only an empty record list skips the layout.
    if (!m_resize.GetRecords().empty())
    {
        const wxSize client = GetClientSize();
        Resize_UpdateLayout(client.x, client.y);
    }
    event.Skip();
}
