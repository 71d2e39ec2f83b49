#pragma once
#include "InfoPaneList.h"

/// The "Image" tab: ten rows of the geometry and pixel format of the image
/// in the active slice pane ("Image Size (pixels)" to "Compression"),
/// refilled at the end of an opening when the image differs from the one
/// shown; without an image, or when the refill fails (reported with source
/// "ImageInfo"), every value is emptied and the image let go. UI thread only.
class ImageInfo : public InfoPaneList
{
public:
    static constexpr int kRows = 10;

    ImageInfo() : InfoPaneList(L"ImageInfo") {}
    /// Creates the report list with its two columns and the labelled rows.
    bool Create(wxWindow* parent, wxWindowID id);

protected:
    void DoRefill(LxView* pane) override;
    void OnRefillFailed() override { Clear(); }
    void Clear() override;
};
