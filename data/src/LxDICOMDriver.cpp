/*
 * Opens DICOM files and groups them into driver instances. Each file is read and checked once,
 * then grouped by Series Instance UID. Within a series, each file joins the first instance that
 * accepts it or starts a new one. Two modes share this path: opening only the given files, or also
 * scanning their folders for more files of the series already found. A refused file gets a reason
 * that is logged and, when the caller asks, returned among the refusals; an image repeated by SOP
 * Instance UID is refused, and a file repeated under another path spelling is skipped.
 */
#include "LxDICOMDriver.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include <dcmtk/dcmdata/dccodec.h>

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
    const std::filesystem::path native(LxFileTools::ToFileSystem(path));
    std::error_code error;
    // weakly_canonical resolves the existing part of the path, links included. If that fails,
    // lexical normalisation still makes "a//b" and "a/./b" equal.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(native, error);
    return error ? native.lexically_normal().string() : canonical.string();
}

/// The name of the compressed transfer syntax of the file's pixel data when no
/// registered decoder reads it (JPEG-LS); empty when the pixel data can be read.
wxString UndecodableSyntax(LxDICOMFile& file)
{
    const auto syntax = static_cast<E_TransferSyntax>(file.GetPixelDataRepresentation());
    const DcmXfer xfer(syntax);
    // Unencapsulated data is always readable; encapsulated data is readable when some registered
    // codec converts it to explicit little endian.
    if (!xfer.isEncapsulated() || DcmCodecList::canChangeCoding(syntax, EXS_LittleEndianExplicit))
        return wxString();
    return wxString::FromUTF8(xfer.getXferName());
}

/// Patient coordinates and pixel spacings beyond these (millimetres) are damage: the
/// planes and their sizes computed from them would leave the range of their types.
constexpr double kMaxCoordinateMM = 1e6;
constexpr double kMinSpacingMM = 1e-6;
constexpr double kMaxSpacingMM = 1e6;

/// Why the file's Image Position (Patient) or Pixel Spacing cannot be used; empty when they can.
wxString UnusableGeometry(LxDICOMFile& file)
{
    LxTuple4D<double> position;
    if (file.GetOrigin(position))
        for (const double v : {position.x, position.y, position.z})
            if (!(std::fabs(v) <= kMaxCoordinateMM))
                return LxFormat(L"Image Position (Patient) %g lies beyond %g mm", v, kMaxCoordinateMM);
    LxTuple4D<double> spacing;
    if (file.GetResolution(spacing))
        for (const double v : {spacing.x, spacing.y})
            if (v != 0.0 && !(std::fabs(v) >= kMinSpacingMM && std::fabs(v) <= kMaxSpacingMM))
                return LxFormat(L"Pixel Spacing %g lies outside %g to %g mm", v, kMinSpacingMM, kMaxSpacingMM);
    return wxString();
}

/// Files of a folder opened together before they are grouped, so that progress moves.
constexpr std::size_t kScanBatch = 64;

} // namespace

LxDriverInstance* LxDICOMDriver::CreateNewInstance()
{
    auto* instance = new LxDICOMDriverInstance;
    instance->SetOwnerDriver(this);
    return instance;
}

// Opens the whole file to decide, then closes it.
bool LxDICOMDriver::IsFileSupported(const wxString& path) const
{
    LxDICOMFile file;
    const bool supported = file.Open(path.wc_str());
    file.Close();
    return supported;
}

bool LxDICOMDriver::AreFilesSupported(const std::vector<wxString>& paths) const
{
    // An empty list counts as unsupported.
    if (paths.empty())
        return false;
    for (const wxString& path : paths)
        if (!IsFileSupported(path))
            return false;
    return true;
}

int LxDICOMDriver::TryAndOpenFiles(std::vector<wxString>& paths,
                                   std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances, LxOpenMode mode,
                                   ILxProgress* progress, LxOpenRefusals* refusals)
{
    LxLogBlock block(2, L"LxDICOMDriver::TryAndOpenFiles(), %d files", static_cast<int>(paths.size()));
    switch (mode)
    {
    case LxOpenFiles: return _OpenEachReconstructed(paths, instances, progress, refusals);
    case LxOpenRelated: return _OpenRelatedReconstructed(paths, instances, progress, refusals);
    // Other modes open nothing and report 0 instances.
    default: return 0;
    }
}

// Checks run in order and stop at the first reason the file cannot be used; an undecodable syntax
// is only noted, because whether it matters depends on the series lookup.
LxDICOMDriver::FileCheck LxDICOMDriver::_CheckFile(LxDICOMFile& file)
{
    FileCheck check;
    const LxTuple4D<int> extent = file.GetExtentPX();
    // Multiplied as long long so large extents cannot overflow int; any zero dimension gives 0 and
    // is refused.
    if (static_cast<long long>(extent.x) * extent.y * extent.z * extent.t < 1)
    {
        check.unusable = L"no Rows or Columns";
        return check;
    }
    if (!file.HasElement(DCM_PixelData))
    {
        check.unusable = L"no Pixel Data";
        return check;
    }
    check.unusable = LxDICOMDriverInstance::_CheckSampleCount(file);
    // Nothing may be sized from a header that the pixel data cannot back.
    if (check.unusable.empty())
        file.CheckDeclaredPixelSize(check.unusable);
    if (check.unusable.empty())
        check.unusable = UnusableGeometry(file);
    if (!check.unusable.empty())
        return check;
    // Without a Series Instance UID the file cannot be grouped.
    if (!file.GetString(DCM_SeriesInstanceUID, check.series, LxDICOMFile::FORMAT_RAW))
    {
        check.unusable = L"no Series Instance UID";
        return check;
    }
    check.undecodable = UndecodableSyntax(file);
    // A missing SOP Instance UID leaves `image` empty, which skips the duplicate-image check.
    if (!file.GetString(DCM_SOPInstanceUID, check.image, LxDICOMFile::FORMAT_RAW))
        check.image.clear();
    return check;
}

std::vector<std::unique_ptr<LxDICOMFile>> LxDICOMDriver::_OpenChecked(const std::vector<wxString>& paths,
                                                                      std::vector<FileCheck>& checks,
                                                                      LxOpenRefusals& refusals)
{
    // Sized to `paths` first, because the callback writes its result by index.
    checks.assign(paths.size(), FileCheck());
    return LxDICOMFile::OpenFiles(
        paths,
        [&checks](std::size_t i, LxDICOMFile& file) {
            checks[i] = _CheckFile(file);
            return true;
        },
        {}, &refusals);
}

// Returns true only when `file` was moved into `groups`. On entry `refusal` may already carry the
// reason the read failed; on return it holds why the file was not added.
bool LxDICOMDriver::_AddFileToGroup(Groups& groups, const wxString& path, std::unique_ptr<LxDICOMFile> file,
                                   bool onlyExisting, const FileCheck& check, LxOpenRefusal& refusal)
{
    refusal.path = path;
    // Said as a warning, which the user sees.
    const auto skip = [&](const wxString& why) {
        LxLog::Instance()->ReportWarning(L"Skipped \"%s\": %s", path.wc_str(), why.wc_str());
        refusal.reason = why;
        refusal.logged = true;
        return false;
    };
    // A null file means its read failed or was cancelled.
    if (!file)
    {
        // A damaged DICOM file was logged with its reason as it was read; a cancelled read is no news.
        if (!refusal.logged && !refusal.reason.empty())
            LxLog::Instance()->Trace(3, L"Skipped \"%s\": %s", path.wc_str(), refusal.reason.wc_str());
        return false;
    }
    refusal = LxOpenRefusal{path, wxString(), false};
    if (!check.unusable.empty())
        return skip(check.unusable);
    const auto group = groups.series.find(check.series);
    // With onlyExisting, a file of a series not yet grouped is dropped with no reason, so it is
    // neither warned about nor reported.
    if (group == groups.series.end() && onlyExisting)
        return false;
    // Checked after the series lookup, so a scanned file of an unrelated series is dropped
    // silently instead of warned about.
    if (!check.undecodable.empty())
        return skip(LxFormat(L"no decoder for its pixel data (%s)", check.undecodable.wc_str()));
    if (!check.image.empty())
    {
        // The first path with a given SOP Instance UID wins; the later one is refused, naming the
        // first.
        const auto added = groups.images.emplace(check.image, path);
        if (!added.second)
            return skip(LxFormat(L"the same image (SOP Instance UID %s) as \"%s\"", check.image.wc_str(),
                                 added.first->second.wc_str()));
    }
    groups.series[check.series].push_back(std::move(file));
    return true;
}

int LxDICOMDriver::_OpenEachReconstructed(std::vector<wxString>& paths,
                                          std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                          ILxProgress* progress, LxOpenRefusals* refusals)
{
    Groups groups;
    std::vector<wxString> notAdded;
    std::vector<FileCheck> checks;
    LxOpenRefusals opened;
    std::vector<std::unique_ptr<LxDICOMFile>> files = _OpenChecked(paths, checks, opened);
    // files, checks and opened are indexed in parallel with paths.
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!_AddFileToGroup(groups, paths[i], std::move(files[i]), false, checks[i], opened[i]))
        {
            notAdded.push_back(paths[i]);
            if (refusals != nullptr && !opened[i].reason.empty())
                refusals->push_back(opened[i]);
        }
    // On return, `paths` holds only the files that were not added.
    paths.swap(notAdded);
    return _AssignFilesToInstances(instances, progress, groups);
}

int LxDICOMDriver::_OpenRelatedReconstructed(std::vector<wxString>& paths,
                                             std::vector<boost::intrusive_ptr<LxDriverInstance>>& instances,
                                             ILxProgress* progress, LxOpenRefusals* refusals)
{
    Groups groups;
    // The files read already, added or not: a given file is not read again
    // under its folder's spelling ("a/./b" given, "a/b" listed), which would
    // say a second time why it was refused.
    std::set<std::string> seen;
    std::set<wxString> folders;
    std::vector<FileCheck> checks;
    LxOpenRefusals opened;
    std::vector<std::unique_ptr<LxDICOMFile>> files = _OpenChecked(paths, checks, opened);
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        // Each given file is marked seen whether it was added or not, so the folder scan does not
        // read it again.
        seen.insert(FileKey(paths[i]));
        if (!_AddFileToGroup(groups, paths[i], std::move(files[i]), false, checks[i], opened[i]) &&
            refusals != nullptr && !opened[i].reason.empty())
            refusals->push_back(opened[i]);
        // The set keeps each folder once, however many given files share it.
        folders.insert(LxPath(paths[i]).GetDir());
    }

    for (const wxString& folder : folders)
    {
        ILxProgressId id = 0;
        if (progress != nullptr)
            id = progress->InitProgress(100, L"Scanning directory", -1);
        std::vector<wxString> candidates;
        long count = 0;
        LxFileTools::FileItr entries(folder, L"*.*");
        for (bool more = entries.First(); more; more = entries.Next())
        {
            ++count;
            if (!entries.IsDirectory())
                candidates.push_back(entries.FullPath());
        }
        int lastSent = -1;
        // k starts at the number of directories, so the percentage runs over every entry: 10
        // entries with 2 directories start at 2, and a first batch of 8 files reaches 100.
        long k = count - long(candidates.size());
        for (std::size_t begin = 0; begin < candidates.size(); begin += kScanBatch)
        {
            const std::size_t end = std::min(candidates.size(), begin + kScanBatch);
            std::vector<wxString> batch;
            // Filtered before opening, so known files are not read again.
            for (std::size_t i = begin; i < end; ++i)
                if (seen.count(FileKey(candidates[i])) == 0)
                    batch.push_back(candidates[i]);
            std::vector<FileCheck> checked;
            LxOpenRefusals refused;
            std::vector<std::unique_ptr<LxDICOMFile>> found = _OpenChecked(batch, checked, refused);
            for (std::size_t i = 0; i < batch.size(); ++i)
            {
                const std::string key = FileKey(batch[i]);
                // A file may be named twice in one folder listing (a link beside its target).
                if (seen.count(key) == 0 &&
                    _AddFileToGroup(groups, batch[i], std::move(found[i]), true, checked[i], refused[i]))
                    seen.insert(key);
            }
            k += long(end - begin);
            if (progress != nullptr && count > 0)
            {
                const int percent = static_cast<int>(k * 100.0 / count);
                // Sent only when the whole percentage changes.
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
        for (const auto& group : groups.series)
            total += static_cast<long>(group.second.size());
        // The total is the number of files, which the position counts.
        id = progress->InitProgress(total, LxFormat(L"Sorting %d files", static_cast<int>(total)).wc_str(), -1);
    }
    int created = 0;
    long handled = 0;
    for (auto& group : groups.series)
    {
        std::vector<boost::intrusive_ptr<LxDICOMDriverInstance>> local;
        for (std::unique_ptr<LxDICOMFile>& file : group.second)
        {
            LxDICOMDriverInstance* target = nullptr;
            // A linear search over the instances of this series; a file that no instance accepts
            // starts a new one.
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
            // Ownership of the file passes to the instance.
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
            // Sorted only when there are several files, after which the properties are recomputed
            // over all of them.
            if (instance->GetFilesCount() > 1)
                instance->_sortOpenedFiles();
            instance->_updateImageProperties();
            instances.push_back(instance);
        }
    }
    if (progress != nullptr)
        progress->SetProgressStop(id);
    // Returns the number of instances created, not the number of files.
    return created;
}
