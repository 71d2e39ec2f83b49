/*
 * Fills a two-column list of fixed image-property labels with the values of the active pane's
 * image. Create makes the rows once. OnEnd refills them after an opening, and OnBegin empties the
 * values when the main project closes. m_image holds the image last shown, so a refill for the
 * same image leaves the rows as they are. Clear resets it so that the next refill writes again.
 */
#include "ImageInfo.h"

#include <wx/dcscreen.h>

#include "InfoRefill.h"
#include "LxClientUtils.h"
#include "LxEvent.h"
#include "LxFormat.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxTools.h"

namespace
{
// The order must match the values array in DoRefill, because row i gets values[i].
const wchar_t* const kLabels[ImageInfo::kRows] = {
    L"Image Size (pixels)", L"Image Size (mm)",    L"Image Origin (mm)", L"Image Resolution (mm/pixels)",
    L"Data Type",           L"Number of Channels", L"Channel Format",    L"Slope",
    L"Intercept",           L"Compression",
};

/// Each column is 3500 twips wide.
constexpr int kColumnTwips = 3500;

wxString Format4(const LxTuple4D<double>& v)
{
    return LxFormat(L"%g x %g x %g x %g", v.x, v.y, v.z, v.t);
}

wxString ChannelFormatText(LxChannelFormatEnum format)
{
    switch (format)
    {
    case LxPlanarChannels:
        return wxS("Planar");
    case LxInterleavedChannels:
        return wxS("Interleaved");
    }
    // A format outside the two cases shows an empty cell.
    return wxString();
}
} // namespace

bool ImageInfo::Create(wxWindow* parent, wxWindowID id)
{
    // Kept when no screen DC is available; both columns get the same width.
    int width = 200;
    {
        wxScreenDC dc;
        if (dc.IsOk())
            width = LxTools::TwipsToPixels(&dc, kColumnTwips, 1);
    }
    return InfoRefill::CreateLabelList(*this, parent, id, kLabels, kRows, width, width);
}

void ImageInfo::OnBegin(LxEvent* event)
{
    if (InfoRefill::IsMainProjectClosing(event))
        Clear();
}

void ImageInfo::OnEnd(LxEvent* event)
{
    if (InfoRefill::IsOpening(event))
        Refill();
}

void ImageInfo::Refill()
{
    LxView* pane = LxClientUtils::GetActivePane();
    if (pane == nullptr)
        return;
    bool filled = false;
    // The value column is emptied both when the refill threw and when it found nothing to show.
    if (!InfoRefill::Guarded(L"ImageInfo", [this, pane, &filled] { filled = DoRefill(pane); }) || !filled)
        InfoRefill::ClearValues(*this);
}

bool ImageInfo::DoRefill(LxView* pane)
{
    LxSliceLoc location;
    if (!InfoRefill::GetPaneLocation(pane, location))
        return false;
    const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
    if (image == nullptr)
        return false;
    // This is the same image as last time, and the rows already hold its values.
    if (image == m_image)
        return true;
    const LxImageProperties* properties = image->GetImageProperties();
    if (properties == nullptr)
        return false;
    // Stored only once its properties are found, so an image without properties is tried again on
    // the next refill.
    m_image = image;
    const LxImageFormat& format = properties->GetFormat();
    const LxTuple4D<int>& extent = properties->GetDimensionPX();
    const wxString values[kRows] = {
        LxFormat(L"%d x %d x %d x %d", extent.x, extent.y, extent.z, extent.t),
        Format4(properties->GetVolumeSize()),
        Format4(properties->GetOriginMM()),
        Format4(properties->GetResolutionMM()),
        LxGetTypeUserFriendlyName(format.GetDataType()),
        LxFormat(L"%d", format.GetChannelCount()),
        ChannelFormatText(format.GetChannelFormat()),
        LxFormat(L"%g", format.GetSlope()),
        LxFormat(L"%g", format.GetIntercept()),
        image->GetCompressionDescription(),
    };
    for (int row = 0; row < kRows; ++row)
        SetItem(row, 1, values[row]);
    return true;
}

void ImageInfo::Clear()
{
    // With the image forgotten, the next refill writes every row even for the same image.
    m_image.reset();
    InfoRefill::ClearValues(*this);
}
