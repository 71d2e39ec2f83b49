/*
 * Reads a few identifying values out of the metadata tree by tag, searching every level below the
 * root.
 */
#include "LxMetadataDoc.h"

#include "DcmtkIncludes.h"

LxMetadataNode* LxMetadataDoc::FindNode(DcmTagKey tag) const
{
    return m_root.FindChild(tag, true);
}

wxString LxMetadataDoc::GetSeriesId() const
{
    return _ValueOf(DCM_SeriesInstanceUID);
}

wxString LxMetadataDoc::GetStudyUID() const
{
    return _ValueOf(DCM_StudyInstanceUID);
}

wxString LxMetadataDoc::GetStudyId() const
{
    return _ValueOf(DCM_StudyID);
}

wxString LxMetadataDoc::GetPatientName() const
{
    return _ValueOf(DCM_PatientName);
}

wxString LxMetadataDoc::_ValueOf(DcmTagKey tag) const
{
    const LxMetadataNode* node = FindNode(tag);
    // A tag found nowhere in the tree gives an empty string rather than an error.
    return node != nullptr ? node->GetValue() : wxString();
}
