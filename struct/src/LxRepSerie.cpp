/*
 * Series node: filled from a DICOM file's series fields, or rebuilt from and written to a "Series"
 * XML element whose attributes carry name, modality, uid, path, image count and acquisition days,
 * with comments as a child text.
 */
#include "LxRepSerie.h"

#include <memory>

#include "LxDicomTag.h"

#include <tinyxml.h>

#include "LxDICOMFile.h"
#include "LxDICOMUtilities.h"
#include "LxNumbers.h"
#include "LxRepFields.h"

LxCode LxRepSerie::Init(LxDICOMFile* file)
{
    if (file == nullptr)
        return LxRepNoFile();
    std::lock_guard lock(m_lock);
    LxRepReadDicom(*file, DCM_SeriesInstanceUID, m_uid);
    LxRepReadDicom(*file, DCM_Modality, m_modality);
    // The comments and the name come from study-level tags, not series ones.
    LxRepReadDicom(*file, DCM_RETIRED_StudyComments, m_comments);
    // The result is the acquisition time conversion's code; text fields whose reads failed keep
    // their values.
    const LxCode code =
        LxDICOMUtilities::ConvertTime(file, DCM_AcquisitionDate, DCM_AcquisitionTime, m_acquisitionTime);
    m_name = LxRepDicomText(*file, DCM_StudyDescription, L"No description");
    return code;
}

boost::intrusive_ptr<LxRepSerie> LxRepSerie::FromXML(const TiXmlElement* element)
{
    if (element == nullptr || element->ValueStr() != "Series")
        return nullptr;
    wxString uid;
    wxString path;
    // Both uid and path are required; name, modality and comments are set only when present.
    if (!LxRepGetAttribute(*element, "uid", uid) || !LxRepGetAttribute(*element, "path", path))
        return nullptr;
    auto serie = New();
    wxString text;
    if (LxRepGetAttribute(*element, "name", text))
        serie->SetName(text);
    if (LxRepGetAttribute(*element, "modality", text))
        serie->SetModality(text);
    serie->SetUID(uid);
    serie->SetPath(path);
    if (GetChldText(element, "comments", text))
        serie->SetComments(text);
    serie->SetAcquisitionTime(LxRepGetDays(*element, "aqtime"));
    // -1 is written for a series whose count was never given.
    int images = 0;
    const char* count = element->Attribute("images");
    // Any integer from -1 up is accepted; "-2" or "abc" is logged and read as 0, and an absent
    // attribute is 0 without a log.
    if (count != nullptr && !(LxTextToNumber(count, images) && images >= -1))
    {
        LxRepReportValue(*element, "images", count, L"is no image count");
        images = 0;
    }
    serie->SetImageCount(images);
    return serie;
}

TiXmlElement* LxRepSerie::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Series");
    std::lock_guard lock(m_lock);
    LxRepSetAttribute(*element, "name", m_name);
    LxRepSetAttribute(*element, "modality", m_modality);
    LxRepSetAttribute(*element, "uid", m_uid);
    LxRepSetAttribute(*element, "path", m_path);
    element->SetAttribute("images", LxNumberToText(m_imageCount).c_str());
    LxRepSetDays(*element, "aqtime", m_acquisitionTime);
    AddChldText(element.get(), "comments", m_comments);
    return element.release();
}
