#pragma once
#include <map>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxDICOMDriverInstance.h"
#include "LxDriver.h"

class LxDICOMFile;

/// The DICOM driver: opens each path as a DICOM file, groups the files by
/// Series Instance UID and spreads each group over driver instances whose
/// files share size, spacing and orientation. Runs on the opening thread.
class LxDICOMDriver : public LxDriver
{
protected:
    LxDriverInstance* CreateNewInstance() override;
    const wchar_t* DriverName() override { return L"Dummy Driver 1.0"; }
    bool IsFileSupported(const wxString& path) const override;
    bool AreFilesSupported(const std::vector<wxString>& paths) const override;
    /// LxOpenFiles: the given files; LxOpenRelated: also the files of their
    /// folders that belong to one of their series. Other modes open nothing.
    int TryAndOpenFiles(std::vector<wxString>& paths, std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                        LxOpenMode mode, ILxProgress* progress, LxOpenRefusals* refusals) override;

    int _OpenEachSeparatelly(std::vector<wxString>&, std::vector<boost::intrusive_ptr<LxDriverInstance>>&,
                             LxOpenMode, ILxProgress*)
    {
        return 0;
    }
    int _OpenRelatedSeparatelly(std::vector<wxString>&, std::vector<boost::intrusive_ptr<LxDriverInstance>>&,
                                LxOpenMode, ILxProgress*)
    {
        return 0;
    }

private:
    /// The files of one opening, grouped.
    struct Groups
    {
        /// Series Instance UID (ordered case-sensitively) to its opened files, in the order added.
        std::map<wxString, std::vector<std::unique_ptr<LxDICOMFile>>> series;
        /// SOP Instance UID of every file added to the path of that file: a copy
        /// of an image is the same image, and becomes no second slice.
        std::map<wxString, wxString> images;
    };

    /// What a file tells about itself for _AddFileToGroup, found on any thread.
    struct FileCheck
    {
        /// Why the file cannot be used at all; empty when it can.
        wxString unusable;
        wxString series;      // Series Instance UID
        wxString undecodable; // the transfer syntax when no decoder reads it
        wxString image;       // SOP Instance UID
    };
    static FileCheck _CheckFile(LxDICOMFile& file);
    /// The paths opened as LxDICOMFile::OpenFiles opens them, each file
    /// checked by the thread that read it: `checks` holds what each showed,
    /// `refusals` why each that did not open was refused.
    static std::vector<std::unique_ptr<LxDICOMFile>> _OpenChecked(const std::vector<wxString>& paths,
                                                                  std::vector<FileCheck>& checks,
                                                                  LxOpenRefusals& refusals);
    /// Adds the file opened from `path` (null when it could not be opened, then
    /// `refusal` says why) to its series; a file that no decoder can read, or an
    /// image already added, is skipped with a log line. `check` is what
    /// _CheckFile found in it. When the file is not added, `refusal` says why
    /// (an empty reason when it belongs to no series of the open).
    bool _AddFileToGroup(Groups& groups, const wxString& path, std::unique_ptr<LxDICOMFile> file,
                         bool onlyExisting, const FileCheck& check, LxOpenRefusal& refusal);
    int _OpenEachReconstructed(std::vector<wxString>& paths,
                               std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances, ILxProgress* progress,
                               LxOpenRefusals* refusals);
    int _OpenRelatedReconstructed(std::vector<wxString>& paths,
                                  std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                  ILxProgress* progress, LxOpenRefusals* refusals);
    int _AssignFilesToInstances(std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                ILxProgress* progress, Groups& groups);
};
