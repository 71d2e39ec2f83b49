#pragma once
#include <atomic>

#include <wx/timer.h>

#include "LxOpenDlgList.h"

class LxMessageEvent;

/// The DICOM list of the file and folder Open dialogs: one row per DICOM
/// file of the folder, keyed by the file's name ("Patient", "Study", "File",
/// "Image"). A later file of the same name (two links in "Recent Series")
/// replaces the earlier one in the queue and keeps its row. The UI thread
/// merges new results every MERGE_PERIOD_MS, and at once when a fill has
/// listed the whole folder. A fill that is canceled traces
/// "Find series working thread canceled" (level 3). Threads as LxOpenDlgList.
class LxFileListCtrl : public LxOpenDlgList
{
    wxDECLARE_DYNAMIC_CLASS(LxFileListCtrl);

public:
    static constexpr int MERGE_PERIOD_MS = 500;

    LxFileListCtrl();
    /// Cancels the fill and joins its thread first.
    ~LxFileListCtrl() override;

    /// File name with extension as shown to the user (column 2; a name that
    /// is not UTF-8 in Latin-1) and Image Index (column 3); the first two
    /// columns as LxOpenDlgList's.
    wxString GetColumnText(int column, LxDICOMFile* file) override;
    bool InsertColumns() override;

protected:
    /// Starts the merge timer.
    void OnListCreated() override;
    void FillWorker(FillJob& job) override;
    /// Queues the file under its name, replacing an earlier one of that name.
    void QueueFile(std::unique_ptr<LxDICOMFile> file) override;

private:
    void _OnTimer(wxTimerEvent& event);
    void _OnFillEnded(LxMessageEvent& event);

    wxTimer m_timer;
    /// The queue changed since the last merge.
    std::atomic<bool> m_newResults{false};
};
