#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxCode.h"
#include "LxDateTime.h"
#include "LxRepNode.h"

class LxDICOMFile;

/// A series of the patient index, with the path of one of its files so that
/// it can be opened again. Every getter and setter takes the node's lock.
class LxRepSerie : public LxRepNode
{
    LX_DECLARE_OBJECT(LxRepSerie)

public:
    /// Series Instance UID, modality, comments, acquisition time and name
    /// (the Study Description, or "No description") from the file; the
    /// result is that of the acquisition time's conversion. Code 2 for a
    /// null file.
    LxCode Init(LxDICOMFile* file);

    wxString GetName() const { return GetLocked(m_name); }
    wxString GetModality() const { return GetLocked(m_modality); }
    LxDateTime GetAcquisitionTime() const { return GetLocked(m_acquisitionTime); }
    wxString GetComments() const { return GetLocked(m_comments); }
    wxString GetUID() const { return GetLocked(m_uid); }
    wxString GetPath() const { return GetLocked(m_path); }
    /// -1 when no count was given.
    int GetImageCount() const { return GetLocked(m_imageCount); }

    void SetName(const wxString& name) { SetLocked(m_name, name); }
    void SetModality(const wxString& modality) { SetLocked(m_modality, modality); }
    void SetAcquisitionTime(const LxDateTime& time) { SetLocked(m_acquisitionTime, time); }
    void SetComments(const wxString& comments) { SetLocked(m_comments, comments); }
    void SetUID(const wxString& uid) { SetLocked(m_uid, uid); }
    void SetPath(const wxString& path) { SetLocked(m_path, path); }
    void SetImageCount(int count) { SetLocked(m_imageCount, count); }

    /// A series from a "Series" element: null for another element or
    /// without "uid" or "path".
    static boost::intrusive_ptr<LxRepSerie> FromXML(const TiXmlElement* element);
    TiXmlElement* ToXML() const override;

protected:
    LxRepSerie() : LxRepNode(LxRepNodeSerie) {}

private:
    wxString m_name;
    wxString m_modality;
    LxDateTime m_acquisitionTime{0.0};
    wxString m_comments;
    wxString m_uid;
    wxString m_path;
    int m_imageCount = -1;
};
