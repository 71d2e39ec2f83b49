/*
 * Patient node of the index: filled from a DICOM file's patient attributes, or rebuilt from and
 * written to a "Patient" XML element with name, id, sex and birthday attributes.
 */
#include "LxRepPatient.h"

#include <memory>
#include <mutex>

#include "LxDicomTag.h"

#include <tinyxml.h>

#include "LxDICOMFile.h"
#include "LxDICOMUtilities.h"
#include "LxRepFields.h"
#include "LxRepStudy.h"

LxCode LxRepPatient::Init(LxDICOMFile* file)
{
    if (file == nullptr)
        return LxRepNoFile();
    // Missing or empty DICOM values become "Unknown" and "None", and an empty sex.
    SetName(LxRepDicomText(*file, DCM_PatientName, L"Unknown"));
    SetID(LxRepDicomText(*file, DCM_PatientID, L"None"));
    SetSex(LxRepDicomText(*file, DCM_PatientSex, L""));
    // The lock is taken after the setters and held for the birthday conversion, which writes
    // m_birthday directly; its code is Init's result.
    std::lock_guard lock(m_lock);
    return LxDICOMUtilities::ConvertTime(file, DCM_PatientBirthDate, DCM_PatientBirthTime, m_birthday);
}

boost::intrusive_ptr<LxRepStudy> LxRepPatient::FindStudyNode(const wxString& uid) const
{
    return FindChild<LxRepStudy>([&uid](const LxRepStudy& study) { return study.GetUID() == uid; });
}

boost::intrusive_ptr<LxRepPatient> LxRepPatient::FromXML(const TiXmlElement* element)
{
    if (element == nullptr || element->ValueStr() != "Patient")
        return nullptr;
    wxString name;
    wxString id;
    const bool hasName = LxRepGetAttribute(*element, "name", name);
    const bool hasId = LxRepGetAttribute(*element, "id", id);
    // At least a name or an id is needed; an element with only one is accepted with the other left
    // empty.
    if (!hasName && !hasId)
        return nullptr;
    wxString sex;
    LxRepGetAttribute(*element, "sex", sex);
    auto patient = New();
    patient->SetName(name);
    patient->SetID(id);
    patient->SetSex(sex);
    patient->SetBirthday(LxRepGetDays(*element, "birthday"));
    return patient;
}

TiXmlElement* LxRepPatient::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Patient");
    std::lock_guard lock(m_lock);
    LxRepSetAttribute(*element, "name", m_name);
    LxRepSetAttribute(*element, "sex", m_sex);
    LxRepSetAttribute(*element, "id", m_id);
    LxRepSetDays(*element, "birthday", m_birthday);
    return element.release();
}
