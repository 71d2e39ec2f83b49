#pragma once
#include "InfoPaneList.h"

/// The "Info" tab: eleven fixed rows of patient and series attributes
/// ("Patients Name" (0010,0010) to "Modality" (0008,0060)) of the image in
/// the active slice pane, refilled at the end of an opening when the image
/// differs from the one shown. An attribute that the image-level attributes
/// lack is taken from the first slice's. A refill that fails is reported
/// (source "SerieInfoCtrl") and the values stay. UI thread only.
class SerieInfoCtrl : public InfoPaneList
{
public:
    static constexpr int kRows = 11;

    SerieInfoCtrl() : InfoPaneList(L"SerieInfoCtrl") {}
    /// Creates the report list with its two columns and the labelled rows.
    bool Create(wxWindow* parent, wxWindowID id);

protected:
    void DoRefill(LxView* pane) override;
    void Clear() override;
};
