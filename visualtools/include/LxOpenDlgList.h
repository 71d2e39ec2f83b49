#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <wx/listctrl.h>
#include <wx/string.h>

#include "LxMessages.h"
#include "LxWindowHandle.h"

class LxDICOMFile;
class LxSerieParser;

/// The DICOM list of the Open dialogs: a report list of the DICOM content of
/// one folder that fills itself in the background, so browsing a large
/// folder never blocks the dialog. Fill starts a fill thread that opens every
/// file of the folder (in "Recent Series", every link's target) and queues
/// the DICOM files under the queue's lock, each under its key; the UI thread
/// merges the queue into the rows (MergeQueue). Each row carries its key and
/// shows the texts of its key's first file; the texts are read again from the
/// queue, under the lock, whenever a row needs its file. The list is virtual:
/// it keeps the rows' texts itself and the control asks for the shown ones, so
/// adding thousands of rows measures no text on the UI thread.
///
/// Threads: every operation belongs to the UI thread, apart from FillWorker
/// and QueueFile, which run on the fill thread and reach the list only
/// through the queue (under its lock), the fill's cancel flag and the busy
/// count. A new Fill cancels the running fill and starts at once, never
/// waiting for a thread that an open holds: the old thread's results are
/// dropped and it is joined once it has ended (at a later Fill, or at the
/// latest by CancelAndWait). CancelAndWait, the list's destruction and the
/// dialog's closing cancel the running fill and join every fill thread. A
/// derived class whose FillWorker or QueueFile uses its own members calls
/// CancelAndWait in its destructor.
///
/// This class lists nothing itself (its FillWorker finds nothing); it gives
/// the columns "Patient", "Study", "Series", "Date". A header click sorts by
/// that column's text, high to low first, and a second click reverses it.
/// An activated row (double-click, Return) posts the double-click message to
/// the owner window.
class LxOpenDlgList : public wxListCtrl
{
    wxDECLARE_DYNAMIC_CLASS(LxOpenDlgList);

public:
    static constexpr long DEFAULT_STYLE = wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES;
    /// The column whose text identifies a row.
    static constexpr int KEY_COLUMN = 2;
    /// How long each step of CancelAndWait waits before it pumps sent messages.
    static constexpr int WAIT_STEP_MS = 200;

    /// For two-step creation (Create).
    LxOpenDlgList();
    /// Cancels the fill and joins its thread, then deletes the queue.
    ~LxOpenDlgList() override;
    /// Cancels the fill and joins its thread while the object is whole, then
    /// destroys the window (wx destroys child windows this way too).
    bool Destroy() override;

    /// Creates the list and its columns (InsertColumns).
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = DEFAULT_STYLE);

    /// Cancels a running fill without waiting for it, empties the list and
    /// the queue, and starts a fill thread on `folder` unless it is empty.
    virtual void Fill(const wchar_t* folder);
    /// A fill thread has been started and has not ended.
    virtual bool IsBusy() const;
    /// Cancels the running fill and waits for every fill thread in steps of
    /// WAIT_STEP_MS, pumping sent messages between them; then joins them. True.
    virtual bool CancelAndWait();
    /// The names (from DCMTK's dictionary) and the values as stored of the 14
    /// patient and study attributes of the selected row's first file; false,
    /// nothing added, without a selected row or when its file is gone.
    virtual bool GetProperties(std::vector<wxString>& names, std::vector<wxString>& values);
    /// The path of the selected row's first file, when it still exists; else empty.
    virtual wxString GetSelectedPath();
    /// Deletes every row and every queued file. Not while a fill runs.
    virtual void ClearItems();
    /// The text of `column` for the file: Patient's Name, Study Description,
    /// Series Instance UID and Series Date, each as stored. Call with the
    /// queue's lock held, or on a file no other thread can delete.
    virtual wxString GetColumnText(int column, LxDICOMFile* file);
    /// Adds the four columns; true.
    virtual bool InsertColumns();

    /// The registered message posted to `owner` when a row is activated,
    /// with wParam 0 and lParam 0; message 0 or owner 0 posts nothing.
    void SetDblClkMessage(unsigned message, LxHWND owner);
    /// The folder of the current fill.
    const wxString& GetFolder() const { return m_folder; }
    /// The list's handle in the message layer. Any thread.
    LxHWND GetMessageHandle() const { return m_handle.GetHandle(); }
    /// The key of the row; empty for a row that is not there.
    wxString GetRowKey(long row) const;
    /// The row's text in `column`, as merged; empty outside the rows and columns.
    wxString OnGetItemText(long item, long column) const override;

protected:
    /// What one fill works on; each fill has its own.
    struct FillJob
    {
        wxString folder;
        /// The per-user "Recent Series" folder; empty without an LxApp.
        wxString recentFolder;
        /// Set under the list's fill gate: from then on nothing of this fill is queued.
        std::atomic<bool> canceled{false};
        /// The fill thread is about to end.
        std::atomic<bool> done{false};
    };

    /// The queue: keys with the files queued under them (the parser owns them).
    using Queue = std::map<wxString, std::unique_ptr<LxSerieParser>>;

    /// Adds four left-aligned columns with these headers, 100, 100, 300 and 100 pixels wide.
    void InsertFourColumns(const std::array<const wchar_t*, 4>& headers);
    /// Runs once the window exists, after InsertColumns; nothing here.
    virtual void OnListCreated();
    /// The fill thread's work; nothing here.
    virtual void FillWorker(FillJob& job);
    /// Fill thread: hands every DICOM file of the job's folder to QueueFile,
    /// in name order; in the "Recent Series" folder each link's target
    /// instead (unresolvable links and non-DICOM targets give nothing). A file
    /// opened after the job was canceled is dropped. False when the job was
    /// canceled before the end.
    bool OpenFolderFiles(FillJob& job);
    /// Fill thread: queues one opened file; here it is dropped.
    virtual void QueueFile(std::unique_ptr<LxDICOMFile> file);

    /// Merges the queue into the rows: rows whose key left the queue go,
    /// keys new to the rows are appended in key order with the texts of
    /// their first file; a list of exactly one row selects it. UI thread.
    void MergeQueue();

    /// Guards m_queue; held only to insert one result, to copy or look up
    /// entries and to clear. Never held while a file is opened.
    std::mutex m_queueLock;
    Queue m_queue;

private:
    /// The first file queued under `key`; null when none. Call with m_queueLock held.
    LxDICOMFile* _FirstFile(const wxString& key) const;
    /// The key of the selected row; empty with none.
    wxString _SelectedKey() const;
    void _RunFill(const std::shared_ptr<FillJob>& job);
    /// Cancels the running fill without waiting and joins the fill threads that have ended.
    void _RetireFill();
    void _OnActivated(wxListEvent& event);
    void _OnColumnClick(wxListEvent& event);
    void _OnSelectionChanged(wxListEvent& event);
    void _Sort(int column, bool highToLow);

    LxWindowHandle m_handle;
    bool m_created = false;
    wxString m_folder;
    unsigned m_dblClkMessage = 0;
    LxHWND m_owner = 0;

    /// One fill thread and its job.
    struct FillThread
    {
        std::thread thread;
        std::shared_ptr<FillJob> job;
    };
    /// The running fill, and earlier ones that were canceled and may still run.
    FillThread m_fill;
    std::vector<FillThread> m_retired;
    /// Held by a fill thread from the test of its cancel flag to the end of
    /// QueueFile, and taken by the UI thread after it has set the flag: once
    /// it has, no QueueFile of the canceled fill runs or starts. Taken before
    /// m_queueLock, never while waiting.
    std::mutex m_fillGate;
    mutable std::mutex m_busyLock; // guards m_busy
    std::condition_variable m_busyChanged;
    int m_busy = 0;

    /// One row: its key and the texts of its four columns. UI thread.
    struct Row
    {
        wxString key;
        std::array<wxString, 4> texts;
    };
    std::vector<Row> m_rows;
    /// The keys of m_rows.
    std::set<wxString> m_rowKeys;
    int m_sortColumn = -1;
    bool m_sortHighToLow = true;
    bool m_quietSelection = false;
};
