#include "LxSerieParser.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

#include <wx/string.h>

#include "ILxProgress.h"
#include "LxDICOMFile.h"
#include "LxFileTools.h"
#include "LxPath.h"

namespace
{
/// Offers every DICOM file of the folder to `take` (on the reading threads),
/// showing the share of entries done as percent; `take` answers whether it
/// keeps the file. What it keeps comes back in the folder's order. Folders,
/// pipes and devices are not opened (a pipe would block the read).
std::unique_ptr<LxSerieParser> Collect(const wxString& folder, const wchar_t* caption, ILxProgress* progress,
                                       const std::function<bool(LxDICOMFile&)>& take, LxOpenRefusals* refusals)
{
    constexpr long kPercent = 100;
    const ILxProgressId id = progress != nullptr ? progress->InitProgress(kPercent, caption, 0) : 0;
    std::vector<wxString> entries;
    for (LxFileTools::FileItr it(folder, L"*.*"); it.IsValid(); it.Next())
        entries.push_back(it.FullPath());
    const long count = long(entries.size());
    if (count > 0 && progress != nullptr)
        progress->SetProgressTotal(id, kPercent);

    std::vector<wxString> paths;
    for (const wxString& entry : entries)
    {
        std::error_code error;
        const bool regular =
            std::filesystem::is_regular_file(std::filesystem::path(LxFileTools::ToFileSystem(entry)), error);
        // An empty path opens nothing and keeps its place.
        paths.push_back(regular ? entry : wxString());
    }
    // One pass over the whole folder: its readers never wait for each other's
    // part, and a file that is not taken is released as soon as it is read.
    std::mutex shown;
    long shownPercent = 0;
    LxOpenRefusals refused;
    std::vector<std::unique_ptr<LxDICOMFile>> files = LxDICOMFile::OpenFiles(
        paths, [&take](std::size_t, LxDICOMFile& file) { return take(file); },
        [&](std::size_t done) {
            const long percent = long(done) * kPercent / count;
            if (progress == nullptr || percent == 0)
                return;
            std::lock_guard lock(shown);
            if (percent > shownPercent)
            {
                shownPercent = percent;
                progress->SetProgressCurrent(id, percent);
            }
        },
        &refused);
    if (refusals != nullptr)
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (!paths[i].empty() && !refused[i].reason.empty())
                refusals->push_back(refused[i]);
    std::unique_ptr<LxSerieParser> parser;
    for (std::unique_ptr<LxDICOMFile>& file : files)
        if (file != nullptr)
        {
            if (parser == nullptr)
                parser = std::make_unique<LxSerieParser>();
            parser->AddFile(file.release());
        }
    if (progress != nullptr)
        progress->SetProgressStop(id);
    return parser;
}
} // namespace

LxSerieParser::~LxSerieParser()
{
    DeleteAll();
}

void LxSerieParser::AddFile(LxDICOMFile* file)
{
    if (file != nullptr)
        m_files.push_back(file);
}

std::vector<std::unique_ptr<LxDICOMFile>> LxSerieParser::TakeFiles()
{
    std::vector<std::unique_ptr<LxDICOMFile>> files;
    files.reserve(m_files.size());
    for (LxDICOMFile* file : m_files)
        files.emplace_back(file);
    m_files.clear();
    return files;
}

void LxSerieParser::DeleteAll()
{
    for (LxDICOMFile* file : m_files)
        delete file;
    m_files.clear();
}

const LxDICOMFile* LxSerieParser::GetFile(int index) const
{
    return index >= 0 && size_t(index) < m_files.size() ? m_files[size_t(index)] : nullptr;
}

LxDICOMFile* LxSerieParser::GetFile(int index)
{
    return index >= 0 && size_t(index) < m_files.size() ? m_files[size_t(index)] : nullptr;
}

std::unique_ptr<LxSerieParser> LxSerieParser::OpenSerie(const wchar_t* path, ILxProgress* progress)
{
    LxDICOMFile first;
    if (path == nullptr || !first.Open(path))
        return nullptr;
    const wxString uid = first.GetSeriesUID();
    return Collect(LxPath(path).GetDir(), L"Open Serie", progress,
                   [&uid](LxDICOMFile& file) { return file.GetSeriesUID() == uid; }, nullptr);
}

std::unique_ptr<LxSerieParser> LxSerieParser::OpenDir(const wchar_t* folder, ILxProgress* progress,
                                                      LxOpenRefusals* refusals)
{
    if (folder == nullptr)
        return nullptr;
    return Collect(folder, L"Open Directory", progress, [](LxDICOMFile&) { return true; }, refusals);
}
