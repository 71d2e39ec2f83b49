/*
 * Panel base for docking bars: Create loads state through UpdateState and SaveState saves the
 * layout through it, but UpdateState here does nothing.
 */
#include "LxDockBar.h"

#include "LxSettingsStore.h"

LxDockBar::LxDockBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool LxDockBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    UpdateState(false, LX_STATE_LOAD, nullptr);
    return true;
}

void LxDockBar::UpdateState(bool, unsigned long, const wchar_t*)
{
}

void LxDockBar::SaveState()
{
    UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
}
