/*
 * Groups the DICOM files found by the fill worker into series parsers keyed by series UID, under a
 * lock. Files with no series UID are dropped. The window is woken at most once per batch: only the
 * file that turns the pending flag on posts a refresh message, and the handler clears the flag
 * before it merges the queue into the list.
 */
#include "LxSerieListCtrl.h"

#include "LxDICOMFile.h"
#include "LxSerieParser.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxSerieListCtrl, LxOpenDlgList);

namespace
{
const unsigned WM_SERIEWND_REFRESH = LxRegisterWindowMessage(L"WM_SERIEWND_REFRESH");
} // namespace

LxSerieListCtrl::LxSerieListCtrl()
{
    Bind(LX_EVT_MESSAGE, &LxSerieListCtrl::_OnRefresh, this, int(WM_SERIEWND_REFRESH));
}

LxSerieListCtrl::~LxSerieListCtrl()
{
    CancelAndWait();
}

void LxSerieListCtrl::FillWorker(FillJob& job)
{
    OpenFolderFiles(job);
}

void LxSerieListCtrl::QueueFile(std::unique_ptr<LxDICOMFile> file)
{
    const wxString uid = file->GetSeriesUID();
    if (uid.empty())
        return;
    {
        std::lock_guard lock(m_queueLock);
        std::unique_ptr<LxSerieParser>& series = m_queue[uid];
        if (!series)
            series = std::make_unique<LxSerieParser>();
        series->AddFile(file.release());
    }
    if (!m_refreshPending.exchange(true))
        LxPostMessage(GetMessageHandle(), WM_SERIEWND_REFRESH, 0, 0);
}

void LxSerieListCtrl::_OnRefresh(LxMessageEvent&)
{
    // Cleared before merging: a file queued from now on posts again.
    m_refreshPending = false;
    MergeQueue();
}
