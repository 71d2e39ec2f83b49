/*
 * Dialog base that takes the Office 2007 background and lays out its controls from a resize map.
 * The first init-dialog event resets the layout state and loads the saved rectangle from the
 * settings store, and RestoreLastSize then puts that rectangle back on a display. Each size event
 * moves the mapped controls through LxDlgResize, which reads and moves them through
 * LxWindowControls. EndModal saves the on-screen rectangle, and Destroy saves it too if that has
 * not happened since the last Show.
 */
#include "LxDialog.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/wupdlock.h>

#include "LxSettingsStore.h"
#include "LxVisualLook.h"
#include "LxWindowControls.h"

namespace
{
// Holds only the end marker, so Init records no controls and size events lay out nothing unless
// GetDlgResizeMap returns another table.
const DlgResizeMap kEmptyResizeMap[] = {{-1, 0}};

/// `rect` on a display's work area: on the display it overlaps most (else
/// the one of `owner`, else the first), no larger than that area and moved
/// inside it. A rectangle saved on a display that is gone comes back on the screen.
wxRect OnADisplay(const wxRect& rect, const wxWindow* owner)
{
    int display = wxNOT_FOUND;
    long long largest = 0;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
    {
        const wxRect overlap = wxDisplay(i).GetClientArea().Intersect(rect);
        // Areas are multiplied in long long so a large overlap cannot overflow int; a rectangle on
        // no display leaves `display` at wxNOT_FOUND, and if the owner's display is not found
        // either, display 0 is used.
        const long long size = overlap.IsEmpty() ? 0 : static_cast<long long>(overlap.width) * overlap.height;
        if (size > largest)
        {
            largest = size;
            display = static_cast<int>(i);
        }
    }
    if (display == wxNOT_FOUND && owner != nullptr)
        display = wxDisplay::GetFromWindow(owner);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    wxRect placed(rect.x, rect.y, std::min(rect.width, area.width), std::min(rect.height, area.height));
    // The width is already no larger than the area, so the bounds never cross: an area at x 0 and
    // 1920 wide with a rect at x 1800 and 400 wide gives x 1520.
    placed.x = std::clamp(placed.x, area.x, area.x + area.width - placed.width);
    placed.y = std::clamp(placed.y, area.y, area.y + area.height - placed.height);
    return placed;
}
} // namespace

LxDialog::LxDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                   long style)
{
    Create(parent, id, title, pos, size, style);
}

bool LxDialog::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style))
        return false;
    if (LxIsOffice2007Look())
        SetBackgroundColour(LxGetOffice2007Colour());
    Bind(wxEVT_INIT_DIALOG, &LxDialog::_OnInitDialogEvent, this);
    Bind(wxEVT_SIZE, &LxDialog::_OnSize, this);
    Bind(wxEVT_BUTTON, &LxDialog::_OnOKButton, this, wxID_OK);
    return true;
}

LxDialog::~LxDialog() = default;

const DlgResizeMap* LxDialog::GetDlgResizeMap() const
{
    return kEmptyResizeMap;
}

void LxDialog::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    LxSettingsStore store(LxSettingsStore::SectionName(section, L"LxDialog"));
    // Loading clears the rectangle first, so a missing or malformed entry leaves it empty and
    // RestoreLastSize does nothing; only a layout save writes it, and the choices save that OnOK
    // makes writes nothing here.
    if (!save)
    {
        m_rect = LxRect();
        store.Read(L"DialogRect", m_rect);
    }
    else if ((flags & LX_STATE_SAVE_LAYOUT) != 0)
        store.Write(L"DialogRect", m_rect);
}

bool LxDialog::OnInitDialog()
{
    m_resize.Clear();
    m_minTrackSize = LxSize(-1, -1);
    SetMinSize(wxDefaultSize);
    m_rect = LxRect();
    UpdateState(false, LX_STATE_LOAD, nullptr);
    return true;
}

void LxDialog::OnOK()
{
    // If validation or transfer fails the dialog stays open and nothing is saved.
    if (!Validate() || !TransferDataFromWindow())
        return;
    UpdateState(true, LX_STATE_SAVE_CHOICES, nullptr);
    EndDialog(wxID_OK);
}

bool LxDialog::Show(bool show)
{
    if (show)
        m_layoutSaved = false;
    return wxDialog::Show(show);
}

void LxDialog::EndModal(int retCode)
{
    _SaveLayout();
    wxDialog::EndModal(retCode);
}

bool LxDialog::Destroy()
{
    // A dialog whose init-dialog event never came has loaded no state, so nothing is saved for it.
    if (!m_layoutSaved && m_initialized)
        _SaveLayout();
    return wxDialog::Destroy();
}

void LxDialog::_SaveLayout()
{
    // Taken while the dialog is still on the screen.
    const wxRect r = GetScreenRect();
    // Kept as edges: a dialog at (100, 50), 400 by 300, is stored as 100, 50, 500, 350.
    m_rect = LxRect(r.x, r.y, r.x + r.width, r.y + r.height);
    UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
    m_layoutSaved = true;
}

void LxDialog::RestoreLastSize()
{
    if (m_rect.IsRectEmpty())
        return;
    const wxRect placed = OnADisplay(wxRect(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height()), GetParent());
    SetSize(placed);
}

void LxDialog::Resize_Init(bool, bool useMinTrackSize, long forceStyle)
{
    if ((GetWindowStyleFlag() & forceStyle) != forceStyle)
        SetWindowStyleFlag(GetWindowStyleFlag() | forceStyle);
    m_minTrackSize = LxSize(-1, -1);
    SetMinSize(wxDefaultSize);
    const wxSize client = GetClientSize();
    // The first parameter is not used; with useMinTrackSize the outer size at this moment becomes
    // the minimum.
    if (useMinTrackSize)
    {
        const wxSize size = GetSize();
        m_minTrackSize = LxSize(size.x, size.y);
        SetMinSize(size);
    }
    const LxWindowControls controls(this);
    m_resize.Init(GetDlgResizeMap(), controls, LxSize(client.x, client.y));
}

void LxDialog::Resize_UpdateLayout(int cx, int cy)
{
    // No redrawing while controls move one by one.
    const wxWindowUpdateLocker frozen(this);
    LxWindowControls controls(this);
    m_resize.UpdateLayout(cx, cy, controls);
}

bool LxDialog::Resize_PositionControl(int cx, int cy, const LxRect& group, const DlgResizeData& data, bool inGroup,
                                      LxPoint nextStart)
{
    LxWindowControls controls(this);
    return m_resize.PositionControl(cx, cy, group, data, inGroup, nextStart, controls);
}

void LxDialog::_OnInitDialogEvent(wxInitDialogEvent& event)
{
    // The flag keeps OnInitDialog to one run even if the event comes again.
    if (!m_initialized)
    {
        m_initialized = true;
        OnInitDialog();
    }
    event.Skip();
}

void LxDialog::_OnSize(wxSizeEvent& event)
{
    if (!IsIconized() && !m_resize.GetRecords().empty())
    {
        const wxSize client = GetClientSize();
        Resize_UpdateLayout(client.x, client.y);
    }
    event.Skip();
}

void LxDialog::_OnOKButton(wxCommandEvent&)
{
    OnOK();
}
