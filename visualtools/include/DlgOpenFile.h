#pragma once
#include "DlgOpenBase.h"

/// "Open DICOM File": one row per DICOM file of the folder; a double-click
/// on a row acts as OK. State under "DlgOpenFile". UI thread.
class DlgOpenFile : public DlgOpenBase
{
public:
    explicit DlgOpenFile(wxWindow* parent);

    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
};
