#include "LxScanThread.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "LxCode.h"
#include "LxDICOMFile.h"
#include "LxEvent.h"
#include "LxFileTools.h"
#include "LxLog.h"
#include "LxRep.h"
#include "LxXmlText.h"

namespace
{
constexpr int kScanFailed = 2;

std::filesystem::path FsPath(const wxString& path)
{
    return std::filesystem::path(LxFileTools::ToFileSystem(path));
}

// Only regular files are opened: a folder reached through a link is not
// entered, and a pipe or a device would block the read.
bool IsRegularFile(const wxString& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(FsPath(path), error);
}

void LogSkipped(const wchar_t* why, const wxString& path)
{
    LxLog::Instance()->LogMessage(LxLogger::LOG_DEBUG, 3, L"%s, skipped: %s", why, path.wc_str());
}
} // namespace

LxScanThread::LxScanThread(bool autoDelete) : LxWorkingThread(autoDelete)
{
}

LxScanThread::~LxScanThread() = default;

void LxScanThread::SetPath(const LxPath& folder, bool recursive)
{
    m_folder = folder;
    m_recursive = recursive;
}

void LxScanThread::SetRecentSeriesPath(const LxPath& folder)
{
    m_recentSeries = folder;
}

bool LxScanThread::IsRunning() const
{
    std::lock_guard lock(m_runLock);
    if (m_finishing && !m_nextRun)
        return false;
    return LxWorkingThread::IsRunning();
}

bool LxScanThread::Start()
{
    {
        std::lock_guard lock(m_runLock);
        if (m_finishing && !m_nextRun)
        {
            m_nextRun = true;
            // The worker is still running, so this only clears the cancel flag.
            LxWorkingThread::Start();
            return true;
        }
    }
    return LxWorkingThread::Start();
}

void LxScanThread::Run()
{
    do
        RunOnce();
    while (TakeNextRun());
}

void LxScanThread::SetFinishing(bool finishing)
{
    std::lock_guard lock(m_runLock);
    m_finishing = finishing;
}

bool LxScanThread::TakeNextRun()
{
    std::lock_guard lock(m_runLock);
    m_finishing = false;
    return std::exchange(m_nextRun, false) && !IsCanceled();
}

void LxScanThread::RunOnce()
{
    // Ends after everything below, once the run counts as finishing: the
    // receivers of its end may already start the next run.
    LxEvent event(LxEvent::EV_DIRECTORY_SCAN, nullptr, reinterpret_cast<std::uintptr_t>(this), false);
    LxLog* log = LxLog::Instance();
    log->LogMessage(LxLogger::LOG_DEBUG, 1, L"Scanning thread started (%s)", m_folder.GetPath().wc_str());
    m_skipped = 0;
    if (LxFileTools::IsDirectory(m_folder))
    {
        m_seen.clear();
        ScanRepository();
        ScanDir(m_folder);
    }
    if (m_skipped > 0)
        log->LogMessage(LxLogger::LOG_INFO, 1, L"%d entries skipped, not DICOM files (%s)", m_skipped,
                        m_folder.GetPath().wc_str());
    if (!IsCanceled() && m_mainScan)
        LxRep::Instance()->SetCompleted(true);
    log->LogMessage(LxLogger::LOG_DEBUG, 1, L"Scanning thread ended (%s)", m_folder.GetPath().wc_str());
    SetFinishing(true);
}

void LxScanThread::ScanRepository()
{
    LxRep* rep = LxRep::Instance();
    std::lock_guard lock(rep->GetSynchObject());
    for (int p = 0; p < rep->GetChildCount(); ++p)
    {
        const boost::intrusive_ptr<LxRepNode> patient = rep->GetChild(p);
        std::lock_guard patientLock(patient->GetSynchObject());
        for (int s = 0; s < patient->GetChildCount(); ++s)
        {
            const boost::intrusive_ptr<LxRepNode> study = patient->GetChild(s);
            std::lock_guard studyLock(study->GetSynchObject());
            for (int i = 0; i < study->GetChildCount(); ++i)
                if (const auto serie = boost::dynamic_pointer_cast<LxRepSerie>(study->GetChild(i)))
                    m_seen.insert(serie->GetUID());
        }
    }
}

void LxScanThread::ScanDir(const wxString& folder)
{
    for (LxFileTools::FileItr it(folder, L"*.*"); it.IsValid() && !IsCanceled(); it.Next())
    {
        // FileItr reports a link to a folder as no folder: it is never entered.
        if (it.IsDirectory())
        {
            if (m_recursive)
                ScanDir(it.FullPath());
            continue;
        }
        ScanEntry(it.FullPath());
    }
}

void LxScanThread::ScanEntry(const wxString& entry)
{
    wxString path = entry;
    bool throughLink = false;
    if (LxPath(entry).GetExt().IsSameAs(L"lnk", false))
    {
        wxString target;
        wxString description;
        if (LxFileTools::GetShellLinkInfo(entry, target, description))
        {
            if (target.empty())
            {
                LxLog::Instance()->LogMessage(LxLogger::LOG_INFO, 1, L"Link to nothing skipped: %s", entry.wc_str());
                return;
            }
            path = target;
            throughLink = true;
        }
    }
    if (!IsRegularFile(path))
    {
        LogSkipped(L"Not a file", path);
        return;
    }
    wxString uid;
    {
        const std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(path.wc_str()));
        if (file == nullptr)
        {
            ++m_skipped;
            LogSkipped(L"Not a DICOM file", path);
            return;
        }
        // As the index files it.
        uid = LxXmlSafeText(file->GetSeriesUID());
    }
    if (uid.empty() || m_seen.count(uid) != 0)
        return;
    AddNewSeries(path, uid, throughLink);
}

void LxScanThread::AddNewSeries(const wxString& path, const wxString& uid, bool throughLink)
{
    LxLog* log = LxLog::Instance();
    if (!m_silent)
        log->LogMessage(LxLogger::LOG_INFO, 1, L"New series found %s", path.wc_str());
    // The file is read again there, and may have gone since: only a filed
    // series is announced, linked and counted as seen (another of its files may yet file it).
    LxCode code;
    const boost::intrusive_ptr<LxRepSerie> serie = LxRep::Instance()->AddSeries(path.wc_str(), -1, &code);
    if (serie == nullptr)
    {
        const wchar_t* why = code.GetMessageText() != nullptr ? code.GetMessageText() : L"";
        log->LogMessage(m_silent ? LxLogger::LOG_INFO : LxLogger::LOG_WARNING, 1, L"Series of %s not filed: %s",
                        path.wc_str(), why);
        return;
    }
    {
        // Begins and ends here, so that its end carries the node, which the index keeps alive.
        LxEvent event(LxEvent::EV_SERIES_ADDED, nullptr, 0, false);
        event.SetParam(reinterpret_cast<std::uintptr_t>(serie.get()));
    }
    if (!m_silent && code.GetCode() < kScanFailed && code.GetMessageText() != nullptr)
        log->ReportWarning(L"%s", code.GetMessageText());
    m_seen.insert(uid);
    if (!m_recentSeries.IsEmpty() && !throughLink)
        CreateRecentSeriesLink(m_recentSeries, uid, path);
}

bool LxScanThread::CreateRecentSeriesLink(const LxPath& folder, const wxString& uid, const wxString& target)
{
    if (!LxIsSafeFileNamePart(uid))
    {
        LxLog::Instance()->ReportWarning(
            L"No recent-series link for %s: its Series Instance UID is not digits and dots of at most 64 characters",
            target.wc_str());
        return false;
    }
    // A link resolves relative to its own folder: it must hold the whole path.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(FsPath(target), error);
    const wxString linkTarget = error ? target : LxFileTools::FromFileSystem(absolute.c_str());
    return LxFileTools::CreateShellLink(LxFileTools::CombinePath(folder, uid + L".lnk"), linkTarget, nullptr);
}
