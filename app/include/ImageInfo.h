#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/listctrl.h>

#include "LxEventSender.h"
#include "LxImageHandler.h"

class LxView;

/// The "Image" tab: ten rows of the geometry and pixel format of the image
/// in the active slice pane ("Image Size (pixels)" to "Compression"),
/// refilled at the end of an opening when the image differs from the one
/// shown; without an image, or when the refill fails (reported with source
/// "ImageInfo", line −1), every value is emptied. At the beginning of the
/// main document's project closing the values empty and the image is let
/// go. UI thread only.
class ImageInfo : public wxListCtrl, public LxEventReceiver
{
public:
    static constexpr int kRows = 10;

    ImageInfo() = default;
    /// Creates the report list with its two columns and the labelled rows.
    bool Create(wxWindow* parent, wxWindowID id);

    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;

    /// Refills from the active pane, reporting a failure.
    void Refill();
    /// The image shown last; null when none.
    const LxImageHandler* GetShownImage() const { return m_image.get(); }

protected:
    /// Refills from `pane` (null: none); false when the values are to be
    /// emptied. May throw.
    virtual bool DoRefill(LxView* pane);

private:
    void Clear();

    boost::intrusive_ptr<const LxImageHandler> m_image;
};
