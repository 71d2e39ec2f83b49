#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxCode.h"
#include "LxDateTime.h"
#include "LxRepNode.h"

class LxDICOMFile;
class LxRepStudy;

/// A patient of the patient index; its children are its studies.
class LxRepPatient : public LxRepNode
{
    LX_DECLARE_OBJECT(LxRepPatient)

public:
    /// Name (or "Unknown"), ID (or "None"), sex and birthday from the file;
    /// the result is that of the birthday's conversion (code 2 without a
    /// birth date, which leaves the birthday at 0). Code 2 for a null file.
    LxCode Init(LxDICOMFile* file);
    /// The first study with that Study Instance UID (exact comparison); null when none.
    boost::intrusive_ptr<LxRepStudy> FindStudyNode(const wxString& uid) const;

    /// Copies read without the lock: set them before the node is shared.
    wxString GetName() const { return m_name; }
    wxString GetID() const { return m_id; }
    wxString GetSex() const { return m_sex; }
    LxDateTime GetBirthday() const { return m_birthday; }
    LxDateTime GetBithday() const { return GetBirthday(); }

    /// A patient from a "Patient" element: null for another element or
    /// when it has neither "name" nor "id".
    static boost::intrusive_ptr<LxRepPatient> FromXML(const TiXmlElement* element);
    TiXmlElement* ToXML() const override;

protected:
    LxRepPatient() : LxRepNode(LxRepNodePatient) {}

    void SetName(const wxString& name) { SetLocked(m_name, name); }
    void SetID(const wxString& id) { SetLocked(m_id, id); }
    void SetSex(const wxString& sex) { SetLocked(m_sex, sex); }
    void SetBirthday(const LxDateTime& birthday) { SetLocked(m_birthday, birthday); }

private:
    wxString m_name;
    wxString m_id;
    wxString m_sex;
    LxDateTime m_birthday{0.0};
};
