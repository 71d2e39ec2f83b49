/*
 * Study node: filled from a DICOM file's study fields, or rebuilt from and written to a "Study"
 * XML element with uid and id attributes and comments and description as child texts. Its series
 * children are ordered by acquisition time through SortSeries.
 */
#include "LxRepStudy.h"

#include <memory>
#include <mutex>

#include "LxDicomTag.h"

#include <tinyxml.h>

#include "LxDICOMFile.h"
#include "LxRepFields.h"
#include "LxRepSerie.h"

namespace
{
// Earlier acquisition first; false when either time is invalid. Nodes that
// are not series keep an order by address.
bool AcquiredBefore(const boost::intrusive_ptr<LxRepNode>& a, const boost::intrusive_ptr<LxRepNode>& b)
{
    const auto* first = dynamic_cast<const LxRepSerie*>(a.get());
    const auto* second = dynamic_cast<const LxRepSerie*>(b.get());
    if (first == nullptr || second == nullptr)
        return a.get() < b.get();
    const LxDateTime firstTime = first->GetAcquisitionTime();
    const LxDateTime secondTime = second->GetAcquisitionTime();
    // Valid times of 08:00 and 09:00 put the 08:00 series first; when either time is invalid the
    // pair compares unordered both ways.
    return firstTime.IsValid() && secondTime.IsValid() && firstTime < secondTime;
}
} // namespace

LxCode LxRepStudy::Init(LxDICOMFile* file)
{
    if (file == nullptr)
        return LxRepNoFile();
    std::lock_guard lock(m_lock);
    LxRepReadDicom(*file, DCM_StudyID, m_id);
    LxRepReadDicom(*file, DCM_StudyInstanceUID, m_uid);
    LxRepReadDicom(*file, DCM_RETIRED_StudyComments, m_comments);
    LxRepReadDicom(*file, DCM_StudyDescription, m_description);
    // Once a file is given Init returns a default code: failed reads just leave fields unchanged.
    return LxCode();
}

boost::intrusive_ptr<LxRepSerie> LxRepStudy::FindSerieNode(const wxString& uid) const
{
    return FindChild<LxRepSerie>([&uid](const LxRepSerie& serie) { return serie.GetUID() == uid; });
}

void LxRepStudy::SortSeries()
{
    // The sort runs under this node's lock through StableSortChildren.
    StableSortChildren(AcquiredBefore);
}

boost::intrusive_ptr<LxRepStudy> LxRepStudy::FromXML(const TiXmlElement* element)
{
    if (element == nullptr || element->ValueStr() != "Study")
        return nullptr;
    wxString uid;
    // Only the uid is required; a missing id, comments or description become empty strings.
    if (!LxRepGetAttribute(*element, "uid", uid))
        return nullptr;
    wxString id;
    LxRepGetAttribute(*element, "id", id);
    wxString comments;
    GetChldText(element, "comments", comments);
    wxString description;
    GetChldText(element, "description", description);
    auto study = New();
    study->SetUID(uid);
    study->SetID(id);
    study->SetComments(comments);
    study->SetDescription(description);
    return study;
}

TiXmlElement* LxRepStudy::ToXML() const
{
    auto element = std::make_unique<TiXmlElement>("Study");
    // The element is built before the lock; the unique_ptr frees it if a step throws, and release
    // hands ownership to the caller.
    std::lock_guard lock(m_lock);
    LxRepSetAttribute(*element, "uid", m_uid);
    LxRepSetAttribute(*element, "id", m_id);
    AddChldText(element.get(), "comments", m_comments);
    AddChldText(element.get(), "description", m_description);
    return element.release();
}
