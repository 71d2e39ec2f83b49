#pragma once
#include "DlgOpenBase.h"

/// "Open DICOM Series": one row per series of the folder; a double-click on a
/// row acts as OK, and GetSelSeriePath gives the series' first file. State
/// under "DlgOpenSerie". UI thread.
class DlgOpenSerie : public DlgOpenBase
{
public:
    explicit DlgOpenSerie(wxWindow* parent);

    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
};
