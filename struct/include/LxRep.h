#pragma once
#include <atomic>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxCode.h"
#include "LxRepNode.h"
#include "LxRepPatient.h"
#include "LxRepSerie.h"
#include "LxRepStudy.h"

/// The patient index: the root of the tree of patients, their studies and
/// the studies' series, kept in "Patients.xml". One process-wide instance.
///
/// AddSeries holds the root's lock for its whole run, so the scan thread and
/// the UI thread never file two series at once; readers of the root take the
/// same lock. Save and Load may run on any thread.
class LxRep : public LxRepNode
{
    LX_DECLARE_OBJECT(LxRep)

public:
    /// The process-wide index, created empty on first use. Any thread.
    static LxRep* Instance();
    /// Drops the process-wide index (also done when the library unloads).
    static void Destroy();

    /// Set by a main scan that ended without cancellation.
    bool IsCompleted() const { return m_completed.load(); }
    void SetCompleted(bool completed) { m_completed.store(completed); }

    /// Files the DICOM file under its patient (by Patient's Name), study (by
    /// Study Instance UID) and series (by Series Instance UID), each "Unknown"
    /// when missing, creating what does not exist yet. A `count` above 0
    /// becomes the series' image count. `result` (may be null) gets code 2
    /// "Cannot open file <path>" when the file does not open as DICOM (null
    /// is returned), else the merged results of filling new nodes.
    boost::intrusive_ptr<LxRepSerie> AddSeries(const wchar_t* path, int count, LxCode* result);
    /// The first patient of that name (exact comparison); null when none.
    boost::intrusive_ptr<LxRepPatient> FindPatientNode(const wxString& name) const;
    /// Files the target of every "*.lnk" link in the folder, then orders the
    /// series of each study by acquisition time. Unless `silent`, messages of
    /// successful filings are logged as warnings. Code 0.
    LxCode InitializeFromRecentSeries(const wxString& folder, bool silent);

    /// Writes the tree to `path` through a temporary file in the same folder
    /// that replaces the file only once it is completely written, so a
    /// failure leaves the former file as it was. A link is written through
    /// to its target; the file keeps its mode. Characters that XML cannot
    /// hold are written as U+FFFD.
    LxCode Save(const wchar_t* path) const;
    /// Adds the nodes of the file to the tree (nothing is merged). A file
    /// that cannot be read or parsed changes nothing (code 2): only a regular
    /// file is read, and one that does not parse or nests too deep is
    /// renamed aside (LxKeepFileAside) so that the next save does not
    /// overwrite it. Numbers out of range are logged and read as absent.
    LxCode Load(const wchar_t* path);
    /// Adds the "Patient" children of `root` with their studies and series;
    /// elements that yield no node are skipped with their subtree. Code 0.
    LxCode FromXML(const TiXmlElement* root);
    /// The whole tree as a "Patients" element; the caller owns it.
    TiXmlElement* ToXML() const override;

protected:
    LxRep() : LxRepNode(LxRepNodeRoot) {}

private:
    std::atomic<bool> m_completed{false};
};
