#pragma once
#include "LxPropertyPage.h"

class wxDirPickerCtrl;
class wxTextCtrl;

/// The "General" page of the options sheet: the program's temporary folder
/// (LxOptions) and the log's trace level (LxLog, not kept in the options
/// file). UI thread.
class GeneralOptions : public LxPropertyPage
{
public:
    static constexpr int ID_TRACE_LEVEL = 4019;
    static constexpr int ID_TEMP_DIR = 4023;

    explicit GeneralOptions(wxWindow* book);

    /// Shows the options' temporary folder and the log's trace level.
    bool OnInitDialog() override;
    /// Sets the trace level typed, at once; then takes the folder typed when
    /// it is an existing folder the user may write to. Otherwise says
    /// "Temporary directory path is not valid!" and refuses (the folder stays).
    bool OnApply() override;

    wxDirPickerCtrl* GetTempDirPicker() const { return m_tempDir; }
    wxTextCtrl* GetTraceLevelEdit() const { return m_traceLevel; }

private:
    void _OnChanged(wxCommandEvent& event);

    wxDirPickerCtrl* m_tempDir = nullptr;
    wxTextCtrl* m_traceLevel = nullptr;
    bool m_initializing = false;
};
