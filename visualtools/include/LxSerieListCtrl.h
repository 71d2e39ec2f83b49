#pragma once
#include <atomic>

#include "LxOpenDlgList.h"

class LxMessageEvent;

/// The DICOM list of the series Open dialog: one row per series of the
/// folder, keyed by its Series Instance UID ("Patient", "Study", "Series",
/// "Date" of its first file). The fill thread groups the files by series and
/// posts "WM_SERIEWND_REFRESH" to the list, whose UI thread then merges.
/// Files without a Series Instance UID are dropped. Threads as LxOpenDlgList.
class LxSerieListCtrl : public LxOpenDlgList
{
    wxDECLARE_DYNAMIC_CLASS(LxSerieListCtrl);

public:
    LxSerieListCtrl();
    /// Cancels the fill and joins its thread first.
    ~LxSerieListCtrl() override;

protected:
    void FillWorker(FillJob& job) override;
    /// Adds the file to its series' entry and asks the UI thread to merge.
    void QueueFile(std::unique_ptr<LxDICOMFile> file) override;

private:
    void _OnRefresh(LxMessageEvent& event);

    /// A refresh is posted and not yet handled: one post serves many files.
    std::atomic<bool> m_refreshPending{false};
};
