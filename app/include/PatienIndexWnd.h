#pragma once
#include "LxDockBar.h"

class LxPatientIndex;

/// The "Patient Index" pane: hosts the patient index (LxPatientIndex, id
/// 1001) filling the pane. SaveState() also saves the index's filter and
/// column widths. Made by the main frame, which docks it and calls
/// SaveState() before destroying it. UI thread only.
class PatienIndexWnd : public LxDockBar
{
public:
    static constexpr int ID_INDEX = 1001;

    PatienIndexWnd() = default;
    /// Creates the pane and the index; false when the index cannot be made.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;

    LxPatientIndex* GetPatientIndex() const { return m_index; }

private:
    void OnSize(wxSizeEvent& event);

    LxPatientIndex* m_index = nullptr;
};
