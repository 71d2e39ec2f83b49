/*
 * A file list that fills in the background and merges its rows on the UI thread. The fill opens
 * the folder's files, and QueueFile files each one under its file name in a one-file series
 * parser, under m_queueLock. The atomic flag m_newResults marks that the queue changed. Either the
 * periodic timer or the refresh message posted at the end of the fill clears that flag and calls
 * MergeQueue, so rows appear while the fill still runs.
 */
#include "LxFileListCtrl.h"

#include <utility>

#include "LxDICOMFile.h"
#include "LxDicomTag.h"
#include "LxFileTools.h"
#include "LxLog.h"
#include "LxPath.h"
#include "LxSerieParser.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxFileListCtrl, LxOpenDlgList);

namespace
{
constexpr int kTimerId = 100;
// Registered by name; the fill posts it when it ends, including after a cancel is not reported.
const unsigned WM_FILEWND_REFRESH = LxRegisterWindowMessage(L"WM_FILEWND_REFRESH");
} // namespace

LxFileListCtrl::LxFileListCtrl() : m_timer(this, kTimerId)
{
    Bind(wxEVT_TIMER, &LxFileListCtrl::_OnTimer, this, kTimerId);
    Bind(LX_EVT_MESSAGE, &LxFileListCtrl::_OnFillEnded, this, int(WM_FILEWND_REFRESH));
}

LxFileListCtrl::~LxFileListCtrl()
{
    m_timer.Stop();
    // The timer is stopped before the fill is cancelled and awaited, so no tick merges during
    // teardown.
    CancelAndWait();
}

bool LxFileListCtrl::InsertColumns()
{
    InsertFourColumns({L"Patient", L"Study", L"File", L"Image"});
    return true;
}

wxString LxFileListCtrl::GetColumnText(int column, LxDICOMFile* file)
{
    if (file == nullptr)
        return {};
    if (column == 2)
        return LxFileTools::GetDisplayName(LxPath(file->GetPath()).GetFile());
    if (column == 3)
    {
        wxString text;
        file->GetString(DCM_ImageIndex, text, LxDICOMFile::FORMAT_RAW);
        return text;
    }
    return LxOpenDlgList::GetColumnText(column, file);
}

void LxFileListCtrl::OnListCreated()
{
    // Merging begins only once the list exists; from then on a tick every MERGE_PERIOD_MS merges
    // whatever was queued.
    m_timer.Start(MERGE_PERIOD_MS);
}

void LxFileListCtrl::FillWorker(FillJob& job)
{
    if (!OpenFolderFiles(job))
    {
        LxLog::Instance()->Trace(3, L"Find series working thread canceled");
        // Set even on cancel, so rows queued before the cancel are still merged by the next tick.
        m_newResults = true;
        return;
    }
    m_newResults = true;
    // The last rows need not wait for the timer.
    LxPostMessage(GetMessageHandle(), WM_FILEWND_REFRESH, 0, 0);
}

void LxFileListCtrl::QueueFile(std::unique_ptr<LxDICOMFile> file)
{
    // Keyed by file name alone: a later file with the same name, from any folder, replaces the
    // earlier queued one.
    const wxString key = LxPath(file->GetPath()).GetFile();
    auto parser = std::make_unique<LxSerieParser>();
    parser->AddFile(file.release());
    std::unique_ptr<LxSerieParser> replaced;
    {
        std::lock_guard lock(m_queueLock);
        // The earlier file of that name is deleted after the lock is released.
        replaced = std::exchange(m_queue[key], std::move(parser));
        m_newResults = true;
    }
}

void LxFileListCtrl::_OnFillEnded(LxMessageEvent&)
{
    // exchange reads and clears the flag in one step, so a file queued during MergeQueue sets it
    // again and is merged on a later tick.
    if (m_newResults.exchange(false))
        MergeQueue();
}

void LxFileListCtrl::_OnTimer(wxTimerEvent&)
{
    if (m_newResults.exchange(false))
        MergeQueue();
}
