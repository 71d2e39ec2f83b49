/*
 * A dock bar that hosts a patient index filling its client area. Create makes the index at the
 * current client size, OnSize keeps it filling the bar, and saving the layout also has the index
 * save its own state.
 */
#include "PatienIndexWnd.h"

#include "LxPatientIndex.h"
#include "LxSettingsStore.h"

bool PatienIndexWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!LxDockBar::Create(parent, id, pos, size))
        return false;
    const wxSize client = GetClientSize();
    m_index = new LxPatientIndex();
    // On failure the half-made index is destroyed and the pointer cleared, so the null checks
    // elsewhere see no index.
    if (!m_index->Create(0, LxRect(0, 0, client.x, client.y), this, ID_INDEX))
    {
        m_index->Destroy();
        m_index = nullptr;
        return false;
    }
    Bind(wxEVT_SIZE, &PatienIndexWnd::OnSize, this);
    return true;
}

void PatienIndexWnd::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    LxDockBar::UpdateState(save, flags, section);
    // The index keeps its values under its own section; it loads them itself when made.
    if (save && (flags & LX_STATE_SAVE_LAYOUT) != 0 && m_index != nullptr)
        m_index->SaveState();
}

void PatienIndexWnd::OnSize(wxSizeEvent& event)
{
    if (m_index != nullptr)
        m_index->SetSize(GetClientSize());
    event.Skip();
}
