#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxCode.h"
#include "LxRepNode.h"

class LxDICOMFile;
class LxRepSerie;

/// A study of the patient index; its children are its series.
class LxRepStudy : public LxRepNode
{
    LX_DECLARE_OBJECT(LxRepStudy)

public:
    /// The first series with that Series Instance UID (exact comparison); null when none.
    boost::intrusive_ptr<LxRepSerie> FindSerieNode(const wxString& uid) const;

    wxString GetStudyId() const { return GetLocked(m_id); }
    wxString GetComments() const { return GetLocked(m_comments); }
    wxString GetDescription() const { return GetLocked(m_description); }
    wxString GetUID() const { return GetLocked(m_uid); }

    /// A study from a "Study" element: null for another element or without "uid".
    static boost::intrusive_ptr<LxRepStudy> FromXML(const TiXmlElement* element);
    TiXmlElement* ToXML() const override;

protected:
    friend class LxRep;

    LxRepStudy() : LxRepNode(LxRepNodeStudy) {}

    /// Study ID, Study Instance UID, comments and description from the file;
    /// code 2 for a null file.
    LxCode Init(LxDICOMFile* file);
    void SetID(const wxString& id) { SetLocked(m_id, id); }
    void SetComments(const wxString& comments) { SetLocked(m_comments, comments); }
    void SetDescription(const wxString& description) { SetLocked(m_description, description); }
    void SetUID(const wxString& uid) { SetLocked(m_uid, uid); }
    /// Orders the series by acquisition time, keeping the order of equal or
    /// invalid times (stable).
    void SortSeries();

private:
    wxString m_id;
    wxString m_comments;
    wxString m_description;
    wxString m_uid;
};
