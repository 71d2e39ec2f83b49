#pragma once
#include <wx/string.h>

#include "LxMetadataNode.h"
#include "LxObject.h"

class DcmTagKey;

/// The attributes of an image or of one of its slices as a tree under a root
/// node (tag (FFFF,FFFF)). Shared by intrusive pointer; built once and only
/// read afterwards, so a loaded document may be read from any thread.
class LxMetadataDoc : public LxObject
{
public:
    /// What a document holds.
    enum Type
    {
        /// Attributes shared by the whole series: patient, study, series.
        MD_IMAGE = 1,
        /// Everything else, window values included.
        MD_SLICE = 2
    };

    const LxMetadataNode* GetRoot() const { return &m_root; }
    /// The first node with the tag anywhere in the tree, or null.
    LxMetadataNode* FindNode(DcmTagKey tag) const;

    /// The value texts of Series Instance UID, Study Instance UID, Study ID
    /// and Patient's Name found anywhere in the tree; empty when absent.
    virtual wxString GetSeriesId() const;
    virtual wxString GetStudyUID() const;
    virtual wxString GetStudyId() const;
    virtual wxString GetPatientName() const;

protected:
    LxMetadataDoc() = default;
    ~LxMetadataDoc() override = default;

    LxMetadataNode m_root;

private:
    wxString _ValueOf(DcmTagKey tag) const;
};
