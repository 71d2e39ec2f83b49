#include "LxDICOMDriver.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "DcmtkIncludes.h"
#include "ILxProgress.h"
#include "LxDICOMFile.h"
#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxLogBlock.h"
#include "LxPath.h"

namespace
{
/// One spelling per file, so that a file named twice in different ways
/// ("a/./b", "a//b", a link) is recognised as already grouped.
std::string FileKey(const wxString& path)
{
    const std::filesystem::path native(path.utf8_string());
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(native, error);
    return error ? native.lexically_normal().string() : canonical.string();
}
} // namespace

LxDriverInstance* LxDICOMDriver::CreateNewInstance()
{
    auto* instance = new LxDICOMDriverInstance;
    instance->SetOwnerDriver(this);
    return instance;
}

bool LxDICOMDriver::IsFileSupported(const wxString& path) const
{
    LxDICOMFile file;
    const bool supported = file.Open(path.wc_str());
    file.Close();
    return supported;
}

bool LxDICOMDriver::AreFilesSupported(const std::vector<wxString>& paths) const
{
    if (paths.empty())
        return false;
    for (const wxString& path : paths)
        if (!IsFileSupported(path))
            return false;
    return true;
}

int LxDICOMDriver::TryAndOpenFiles(std::vector<wxString>& paths,
                                   std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances, LxOpenMode mode,
                                   ILxProgress* progress)
{
    LxLogBlock block(2, L"LxDICOMDriver::TryAndOpenFiles(), %d files", static_cast<int>(paths.size()));
    switch (mode)
    {
    case LxOpenFiles: return _OpenEachReconstructed(paths, instances, progress);
    case LxOpenRelated: return _OpenRelatedReconstructed(paths, instances, progress);
    default: return 0;
    }
}

bool LxDICOMDriver::_AddFileToGroup(Groups& groups, const wxString& path, bool onlyExisting)
{
    std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(path.wc_str()));
    if (!file)
    {
        LxLog::Instance()->Trace(3, L"Skipped \"%s\": not a DICOM file", path.wc_str());
        return false;
    }
    const LxTuple4D<int> extent = file->GetExtentPX();
    if (static_cast<long long>(extent.x) * extent.y * extent.z * extent.t < 1)
    {
        LxLog::Instance()->ReportWarning(L"Skipped \"%s\": no Rows or Columns", path.wc_str());
        return false;
    }
    wxString uid;
    if (!file->GetString(DCM_SeriesInstanceUID, uid, LxDICOMFile::FORMAT_RAW))
    {
        LxLog::Instance()->ReportWarning(L"Skipped \"%s\": no Series Instance UID", path.wc_str());
        return false;
    }
    const auto group = groups.find(uid);
    if (group != groups.end())
    {
        group->second.push_back(std::move(file));
        return true;
    }
    if (onlyExisting)
        return false;
    groups[uid].push_back(std::move(file));
    return true;
}

int LxDICOMDriver::_OpenEachReconstructed(std::vector<wxString>& paths,
                                          std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                          ILxProgress* progress)
{
    Groups groups;
    std::vector<wxString> notAdded;
    for (const wxString& path : paths)
        if (!_AddFileToGroup(groups, path, false))
            notAdded.push_back(path);
    paths.swap(notAdded);
    return _AssignFilesToInstances(instances, progress, groups);
}

int LxDICOMDriver::_OpenRelatedReconstructed(std::vector<wxString>& paths,
                                             std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                             ILxProgress* progress)
{
    Groups groups;
    std::set<std::string> grouped;
    std::set<wxString> folders;
    for (const wxString& path : paths)
    {
        if (_AddFileToGroup(groups, path, false))
            grouped.insert(FileKey(path));
        folders.insert(LxPath(path).GetDir());
    }

    for (const wxString& folder : folders)
    {
        ILxProgressId id = 0;
        long count = 0;
        LxFileTools::FileItr entries(folder, L"*.*");
        if (progress != nullptr)
        {
            id = progress->InitProgress(100, L"Scanning directory", -1);
            for (bool more = entries.First(); more; more = entries.Next())
                ++count;
        }
        int lastSent = -1;
        long k = 0;
        for (bool more = entries.First(); more; more = entries.Next())
        {
            ++k;
            if (!entries.IsDirectory())
            {
                const wxString path = entries.FullPath();
                const std::string key = FileKey(path);
                if (grouped.count(key) == 0 && _AddFileToGroup(groups, path, true))
                    grouped.insert(key);
            }
            if (progress != nullptr && count > 0)
            {
                const int percent = static_cast<int>(k * 100.0 / count);
                if (percent != lastSent)
                {
                    progress->SetProgressCurrent(id, percent);
                    lastSent = percent;
                }
            }
        }
        if (progress != nullptr)
            progress->SetProgressStop(id);
    }
    return _AssignFilesToInstances(instances, progress, groups);
}

int LxDICOMDriver::_AssignFilesToInstances(std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                           ILxProgress* progress, Groups& groups)
{
    ILxProgressId id = 0;
    if (progress != nullptr)
    {
        long total = 0;
        for (const auto& group : groups)
            total += static_cast<long>(group.second.size());
        // The total is the number of files, which the position counts.
        id = progress->InitProgress(total, LxFormat(L"Sorting %d files", static_cast<int>(total)).wc_str(), -1);
    }
    int created = 0;
    long handled = 0;
    for (auto& group : groups)
    {
        std::vector<boost::intrusive_ptr<LxDICOMDriverInstance>> local;
        for (std::unique_ptr<LxDICOMFile>& file : group.second)
        {
            LxDICOMDriverInstance* target = nullptr;
            for (const auto& instance : local)
            {
                if (instance->IsDICOMFileBelong(file.get()))
                {
                    target = instance.get();
                    break;
                }
            }
            if (target == nullptr)
            {
                boost::intrusive_ptr<LxDICOMDriverInstance> instance(
                    static_cast<LxDICOMDriverInstance*>(CreateNewInstance()));
                local.push_back(instance);
                target = instance.get();
                ++created;
            }
            target->Add(file.release());
            // The first file's geometry is what the next files are compared with.
            if (target->GetFilesCount() == 1)
                target->_updateImageProperties();
            ++handled;
            if (progress != nullptr && handled % 5 == 0)
                progress->SetProgressCurrent(id, handled);
        }
        for (const auto& instance : local)
        {
            if (instance->GetFilesCount() > 1)
                instance->_sortOpenedFiles();
            instance->_updateImageProperties();
            instances.push_back(instance);
        }
    }
    if (progress != nullptr)
        progress->SetProgressStop(id);
    return created;
}
