#include "LxOpenDlgList.h"

#include <chrono>
#include <exception>
#include <numeric>
#include <set>

#include "LxApp.h"
#include "LxDICOMFile.h"
#include "LxDicomTag.h"
#include "DCMTKUtils.h"
#include "LxFileTools.h"
#include "LxLog.h"
#include "LxPath.h"
#include "LxSerieParser.h"
#include "LxWorkingThread.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxOpenDlgList, wxListCtrl);

namespace
{
/// Files of the folder read together before they are queued.
constexpr std::size_t kOpenBatch = 64;

/// The attributes the property list shows, in order.
const DcmTagKey kPropertyTags[] = {
    DCM_PatientName,
    DCM_PatientID,
    DCM_PatientBirthDate,
    DCM_PatientSex,
    DCM_PatientAge,
    DcmTagKey(0x0040, 0xA120), // DateTime
    DCM_StudyDescription,
    DCM_StudyInstanceUID,
    DCM_StudyID,
    DcmTagKey(0x0032, 0x000A), // retired: Study Status ID
    DcmTagKey(0x0032, 0x000C), // retired: Study Priority ID
    DcmTagKey(0x0032, 0x0012), // retired: Study ID Issuer
    DcmTagKey(0x0032, 0x1030), // retired: Reason for Study
    DcmTagKey(0x0032, 0x4000), // retired: Study Comments
};

wxString WithoutTrailingSeparators(wxString folder)
{
    while (folder.length() > 1 && (folder.EndsWith(L"/") || folder.EndsWith(L"\\")))
        folder.RemoveLast();
    return folder;
}

/// The attribute as stored; empty when the file has none.
wxString RawText(LxDICOMFile& file, const DcmTagKey& tag)
{
    wxString text;
    file.GetString(tag, text, LxDICOMFile::FORMAT_RAW);
    return text;
}

} // namespace

LxOpenDlgList::LxOpenDlgList() : m_handle(this)
{
}

LxOpenDlgList::~LxOpenDlgList()
{
    CancelAndWait();
    // The rows go with the window; only the queue is left.
    std::lock_guard lock(m_queueLock);
    m_queue.clear();
}

bool LxOpenDlgList::Destroy()
{
    // Before any destructor runs: the fill thread calls this object's virtual
    // functions, which must stay those of the whole object until it has ended.
    CancelAndWait();
    return wxListCtrl::Destroy();
}

bool LxOpenDlgList::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxListCtrl::Create(parent, id, pos, size, style | wxLC_VIRTUAL))
        return false;
    m_created = true;
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &LxOpenDlgList::_OnActivated, this);
    Bind(wxEVT_LIST_COL_CLICK, &LxOpenDlgList::_OnColumnClick, this);
    Bind(wxEVT_LIST_ITEM_SELECTED, &LxOpenDlgList::_OnSelectionChanged, this);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &LxOpenDlgList::_OnSelectionChanged, this);
    InsertColumns();
    OnListCreated();
    return true;
}

void LxOpenDlgList::OnListCreated()
{
}

bool LxOpenDlgList::InsertColumns()
{
    InsertFourColumns({L"Patient", L"Study", L"Series", L"Date"});
    return true;
}

void LxOpenDlgList::InsertFourColumns(const std::array<const wchar_t*, 4>& headers)
{
    static constexpr int widths[] = {100, 100, 300, 100};
    for (int column = 0; column < 4; ++column)
        InsertColumn(column, headers[column], wxLIST_FORMAT_LEFT, widths[column]);
}

wxString LxOpenDlgList::GetColumnText(int column, LxDICOMFile* file)
{
    static const DcmTagKey tags[] = {DCM_PatientName, DCM_StudyDescription, DCM_SeriesInstanceUID, DCM_SeriesDate};
    if (file == nullptr || column < 0 || column >= int(std::size(tags)))
        return {};
    return RawText(*file, tags[column]);
}

void LxOpenDlgList::SetDblClkMessage(unsigned message, LxHWND owner)
{
    m_dblClkMessage = message;
    m_owner = owner;
}

void LxOpenDlgList::Fill(const wchar_t* folder)
{
    // A thread held by an open (a hung file system) must not hold the dialog.
    _RetireFill();
    ClearItems();
    m_folder = folder != nullptr ? folder : L"";
    if (m_folder.empty())
        return;
    auto job = std::make_shared<FillJob>();
    job->folder = m_folder;
    if (const LxApp* app = LxApp::Get())
        job->recentFolder = app->GetAppDataSubDir(L"Recent Series");
    // Busy from here on, so no wait can return before this fill's thread has ended.
    {
        std::lock_guard lock(m_busyLock);
        ++m_busy;
    }
    m_fill.job = job;
    m_fill.thread = std::thread([this, job] { _RunFill(job); });
}

void LxOpenDlgList::_RetireFill()
{
    if (m_fill.job)
    {
        // The flag first, so that a QueueFile that waits on it ends; then the
        // gate, so that none is still running once this returns.
        m_fill.job->canceled = true;
        std::lock_guard gate(m_fillGate);
    }
    if (m_fill.thread.joinable())
        m_retired.push_back(std::move(m_fill));
    m_fill = FillThread();
    for (auto it = m_retired.begin(); it != m_retired.end();)
    {
        if (!it->job->done)
        {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_retired.erase(it);
    }
}

void LxOpenDlgList::_RunFill(const std::shared_ptr<FillJob>& job)
{
    LxWorkingThread::SetThreadName(pthread_self(), "Open list fill");
    try
    {
        FillWorker(*job);
    }
    catch (const std::exception& error)
    {
        LxLog::Instance()->ReportError(L"Listing %s stopped: %hs", job->folder.wc_str(), error.what());
    }
    catch (...)
    {
        LxLog::Instance()->ReportError(L"Listing %s stopped", job->folder.wc_str());
    }
    job->done = true;
    {
        std::lock_guard lock(m_busyLock);
        --m_busy;
    }
    m_busyChanged.notify_all();
}

bool LxOpenDlgList::IsBusy() const
{
    std::lock_guard lock(m_busyLock);
    return m_busy > 0;
}

bool LxOpenDlgList::CancelAndWait()
{
    _RetireFill();
    std::unique_lock lock(m_busyLock);
    while (m_busy > 0)
    {
        // A worker may be blocked in a send to this thread.
        lock.unlock();
        LxPumpSentMessages();
        lock.lock();
        m_busyChanged.wait_for(lock, std::chrono::milliseconds(WAIT_STEP_MS), [this] { return m_busy == 0; });
    }
    lock.unlock();
    for (FillThread& retired : m_retired)
        retired.thread.join();
    m_retired.clear();
    return true;
}

void LxOpenDlgList::FillWorker(FillJob&)
{
}

void LxOpenDlgList::QueueFile(std::unique_ptr<LxDICOMFile>)
{
}

bool LxOpenDlgList::OpenFolderFiles(FillJob& job)
{
    if (!LxFileTools::IsDirectory(job.folder))
        return true;
    const bool recent =
        !job.recentFolder.empty() && WithoutTrailingSeparators(job.folder) == WithoutTrailingSeparators(job.recentFolder);
    LxFileTools::FileItr entries(job.folder, L"*.*");
    std::vector<wxString> batch;
    // Several threads read a batch's headers at once; its files are queued in the folder's order.
    const auto queueBatch = [&] {
        std::vector<std::unique_ptr<LxDICOMFile>> files = LxDICOMFile::OpenFiles(batch);
        batch.clear();
        for (std::unique_ptr<LxDICOMFile>& file : files)
        {
            if (!file)
                continue;
            std::lock_guard gate(m_fillGate);
            if (job.canceled)
                return false;
            QueueFile(std::move(file));
        }
        return !job.canceled;
    };
    for (bool more = entries.First(); more; more = entries.Next())
    {
        if (job.canceled)
            return false;
        if (entries.IsDirectory())
            continue;
        wxString path = entries.FullPath();
        if (recent)
        {
            // Each link stands for the file it points to; an unresolvable one gives nothing.
            wxString target;
            wxString description;
            if (!LxFileTools::GetShellLinkInfo(path, target, description))
                target.clear();
            path = target;
        }
        if (path.empty())
            continue;
        batch.push_back(path);
        if (batch.size() == kOpenBatch && !queueBatch())
            return false;
    }
    return queueBatch();
}

LxDICOMFile* LxOpenDlgList::_FirstFile(const wxString& key) const
{
    const auto found = m_queue.find(key);
    return found != m_queue.end() && found->second ? found->second->GetFile(0) : nullptr;
}

void LxOpenDlgList::MergeQueue()
{
    std::vector<wxString> gone;
    std::vector<Row> added;
    {
        std::lock_guard lock(m_queueLock);
        for (const wxString& key : m_rowKeys)
            if (_FirstFile(key) == nullptr)
                gone.push_back(key);
        for (const auto& [key, parser] : m_queue)
        {
            LxDICOMFile* file = parser ? parser->GetFile(0) : nullptr;
            if (file == nullptr || m_rowKeys.count(key) != 0)
                continue;
            Row row{key, {}};
            for (int column = 0; column < 4; ++column)
                row.texts[std::size_t(column)] = GetColumnText(column, file);
            added.push_back(std::move(row));
        }
    }
    if (gone.empty() && added.empty())
        return;
    const std::set<wxString> goneKeys(gone.begin(), gone.end());
    for (long row = long(m_rows.size()) - 1; row >= 0 && !goneKeys.empty(); --row)
    {
        const wxString key = m_rows[std::size_t(row)].key;
        if (goneKeys.count(key) == 0)
            continue;
        // The control reads the row while it deletes it, and moves the selection past it.
        DeleteItem(row);
        m_rows.erase(m_rows.begin() + row);
        m_rowKeys.erase(key);
    }
    const bool wasEmpty = m_rows.empty();
    for (Row& row : added)
    {
        m_rowKeys.insert(row.key);
        m_rows.push_back(std::move(row));
    }
    SetItemCount(long(m_rows.size()));
    if (wasEmpty && !m_rows.empty())
        SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

wxString LxOpenDlgList::OnGetItemText(long item, long column) const
{
    if (item < 0 || std::size_t(item) >= m_rows.size() || column < 0 || column >= 4)
        return {};
    return m_rows[std::size_t(item)].texts[std::size_t(column)];
}

wxString LxOpenDlgList::GetRowKey(long row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return {};
    return m_rows[std::size_t(row)].key;
}

wxString LxOpenDlgList::_SelectedKey() const
{
    return GetRowKey(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

wxString LxOpenDlgList::GetSelectedPath()
{
    const wxString key = _SelectedKey();
    if (key.empty())
        return {};
    LxPath path;
    {
        std::lock_guard lock(m_queueLock);
        if (const LxDICOMFile* file = _FirstFile(key))
            path = LxPath(file->GetPath());
    }
    path.ConvertToLongPath();
    return path.GetPath();
}

bool LxOpenDlgList::GetProperties(std::vector<wxString>& names, std::vector<wxString>& values)
{
    const wxString key = _SelectedKey();
    if (key.empty())
        return false;
    std::lock_guard lock(m_queueLock);
    LxDICOMFile* file = _FirstFile(key);
    if (file == nullptr)
        return false;
    for (const DcmTagKey& tag : kPropertyTags)
    {
        names.push_back(DCMTKUtils::GetTagName(tag));
        values.push_back(RawText(*file, tag));
    }
    return true;
}

void LxOpenDlgList::ClearItems()
{
    if (m_created)
        DeleteAllItems();
    m_rows.clear();
    m_rowKeys.clear();
    std::lock_guard lock(m_queueLock);
    m_queue.clear();
}

void LxOpenDlgList::_OnActivated(wxListEvent& event)
{
    if (m_dblClkMessage != 0 && m_owner != 0)
        LxPostMessage(m_owner, m_dblClkMessage, 0, 0);
    event.Skip();
}

void LxOpenDlgList::_OnSelectionChanged(wxListEvent& event)
{
    // Not passed on while a sort puts the selection back.
    event.Skip(!m_quietSelection);
}

void LxOpenDlgList::_OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0)
        return;
    // A new column starts high to low; the same column again reverses.
    m_sortHighToLow = column != m_sortColumn || !m_sortHighToLow;
    m_sortColumn = column;
    _Sort(column, m_sortHighToLow);
}

void LxOpenDlgList::_Sort(int column, bool highToLow)
{
    std::vector<wxString> texts(m_rows.size());
    {
        // The texts come from the files queued now, never from a row's memory of one.
        std::lock_guard lock(m_queueLock);
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            texts[i] = GetColumnText(column, _FirstFile(m_rows[i].key));
    }
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int compared = texts[a].compare(texts[b]);
        return highToLow ? compared > 0 : compared < 0;
    });
    const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const wxString selectedKey = GetRowKey(selected);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    long selectedRow = -1;
    for (const std::size_t i : order)
    {
        if (!selectedKey.empty() && m_rows[i].key == selectedKey)
            selectedRow = long(sorted.size());
        sorted.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(sorted);
    // The selected row keeps the selection, quietly: for the user nothing was selected or deselected.
    m_quietSelection = true;
    if (selectedRow >= 0)
    {
        SetItemState(selectedRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        EnsureVisible(selectedRow);
    }
    m_quietSelection = false;
    if (!m_rows.empty())
        RefreshItems(0, long(m_rows.size()) - 1);
    ShowSortIndicator(column, !highToLow);
}
