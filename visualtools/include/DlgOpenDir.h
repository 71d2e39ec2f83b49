#pragma once
#include "DlgOpenBase.h"

/// "Open Directory": the user picks a DICOM file of the folder, whose caller
/// opens that file's folder; a double-click does nothing. State under
/// "DlgOpenDir". UI thread.
class DlgOpenDir : public DlgOpenBase
{
public:
    explicit DlgOpenDir(wxWindow* parent);

    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
};
