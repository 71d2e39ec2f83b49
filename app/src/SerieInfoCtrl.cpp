/*
 * A two-column list of series details. The labels come from a fixed table that pairs each row with
 * a DICOM tag, and the values are read from the active pane's image. Values are refilled when an
 * opening event ends and cleared when the main project begins closing. m_image remembers the image
 * shown so the same image is not read twice.
 */
#include "SerieInfoCtrl.h"

#include "InfoRefill.h"
#include "LxClientUtils.h"
#include "LxDicomTag.h"
#include "LxEvent.h"
#include "LxImageHandler.h"
#include "LxMetadataDoc.h"

namespace
{
struct Row
{
    const wchar_t* label;
    DcmTagKey tag;
};

// A row's index here is the list row; its value goes into column 1 beside the label.
const Row kTable[SerieInfoCtrl::kRows] = {
    {L"Patients Name", DCM_PatientName},
    {L"Patients Age", DCM_PatientAge},
    {L"Patients Sex", DCM_PatientSex},
    {L"Patient Id", DCM_PatientID},
    {L"Acquisition Date", DCM_AcquisitionDate},
    {L"Acquisition Time", DCM_AcquisitionTime},
    {L"Series Date", DCM_SeriesDate},
    {L"Series Time", DCM_SeriesTime},
    {L"Series Description", DCM_SeriesDescription},
    {L"Study Description", DCM_StudyDescription},
    {L"Modality", DCM_Modality},
};
} // namespace

bool SerieInfoCtrl::Create(wxWindow* parent, wxWindowID id)
{
    const wchar_t* labels[kRows];
    for (int row = 0; row < kRows; ++row)
        labels[row] = kTable[row].label;
    return InfoRefill::CreateLabelList(*this, parent, id, labels, kRows, FromDIP(100), FromDIP(300));
}

void SerieInfoCtrl::OnBegin(LxEvent* event)
{
    if (InfoRefill::IsMainProjectClosing(event))
        Clear();
}

void SerieInfoCtrl::OnEnd(LxEvent* event)
{
    if (InfoRefill::IsOpening(event))
        Refill();
}

void SerieInfoCtrl::Refill()
{
    LxView* pane = LxClientUtils::GetActivePane();
    // Runs through InfoRefill::Guarded under this control's name; with no active pane, nothing
    // changes.
    if (pane != nullptr)
        InfoRefill::Guarded(L"SerieInfoCtrl", [this, pane] { DoRefill(pane); });
}

void SerieInfoCtrl::DoRefill(LxView* pane)
{
    LxSliceLoc location;
    if (!InfoRefill::GetPaneLocation(pane, location))
        return;
    const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
    // Skipping the same image keeps the values already shown. Clear resets m_image so that the
    // next refill reads them again.
    if (image == nullptr || image == m_image)
        return;
    m_image = image;
    const boost::intrusive_ptr<const LxMetadataDoc> metadata = image->GetImageMetadata();
    // Series Description, Study Description and Modality are not image-level attributes: they
    // come with the slices, and the first slice stands for its series.
    const boost::intrusive_ptr<const LxMetadataDoc> firstSlice = image->GetSliceMetadata(0, 0);
    for (int row = 0; row < kRows; ++row)
    {
        const LxMetadataNode* node = nullptr;
        // Image-level metadata is searched first, and the first slice only when the tag is missing
        // there. A tag found in neither leaves the value empty.
        for (const LxMetadataDoc* document : {metadata.get(), firstSlice.get()})
            if (node == nullptr && document != nullptr)
                node = document->FindNode(kTable[row].tag);
        SetItem(row, 1, node != nullptr ? node->GetFormatedValue(false) : wxString());
    }
}

void SerieInfoCtrl::Clear()
{
    m_image.reset();
    InfoRefill::ClearValues(*this);
}
