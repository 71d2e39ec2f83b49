#include "LxOpenDlgList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "LxDICOMFile.h"
#include "LxFileListCtrl.h"
#include "LxLog.h"
#include "LxOpenDlgTestSupport.h"
#include "LxSerieListCtrl.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestShownFrame.h"
#include "LxTestLog.h"
#include "LxTestSpecialFiles.h"
#include "LxTestWait.h"
#include "LxWindowHandle.h"

namespace fs = std::filesystem;

namespace
{
/// A file list whose fill of a folder named "held" waits until released, as a
/// fill does whose open the file system holds.
class HeldFileList : public LxFileListCtrl
{
public:
    ~HeldFileList() override
    {
        Release();
        CancelAndWait();
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    bool IsHeld() const { return m_held; }
    void Merge() { MergeQueue(); }

protected:
    void FillWorker(FillJob& job) override
    {
        if (job.folder.EndsWith(L"held"))
        {
            m_held = true;
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_released; });
        }
        LxFileListCtrl::FillWorker(job);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<bool> m_held{false};
};

/// A file list that the test feeds itself, file by file, merging when it says so.
class FedFileList : public LxFileListCtrl
{
public:
    void Queue(const fs::path& path)
    {
        std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(LxPathText(path).wc_str()));
        ASSERT_TRUE(file) << path;
        QueueFile(std::move(file));
    }
    void Merge() { MergeQueue(); }
};

/// What a held fill did, outliving its list.
struct FillProbe
{
    std::atomic<bool> queued{false};
    std::atomic<bool> ended{false};
    /// The fill had been told to stop when it ended.
    std::atomic<bool> endedCanceled{false};
    /// The fill held after its first file was let go by the cancel (not by
    /// the wait's bound).
    std::atomic<bool> releasedByCancel{false};
    std::atomic<const std::atomic<bool>*> canceled{nullptr};
};

/// A list of class List whose fill, after its first file, waits until it is
/// told to stop (or a bound passes).
template <class List>
class HeldFillList : public List
{
public:
    explicit HeldFillList(FillProbe& probe) : m_probe(probe) {}

protected:
    void FillWorker(typename List::FillJob& job) override
    {
        // Nothing of the list is touched once the list's fill returns: its own part may be gone.
        FillProbe& probe = m_probe;
        probe.canceled = &job.canceled;
        List::FillWorker(job);
        probe.endedCanceled = job.canceled.load();
        probe.ended = true;
    }
    void QueueFile(std::unique_ptr<LxDICOMFile> file) override
    {
        List::QueueFile(std::move(file));
        const std::atomic<bool>* canceled = m_probe.canceled.load();
        if (!m_probe.queued.exchange(true))
            m_probe.releasedByCancel = LxWaitUntil([canceled] { return canceled->load(); });
    }

private:
    FillProbe& m_probe;
};

class LxOpenDlgListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_traceLevel = LxLog::Instance()->GetTraceLevel();
        LxLog::Instance()->SetTraceLevel(4);
    }
    void TearDown() override { LxLog::Instance()->SetTraceLevel(m_traceLevel); }

    /// A new list of that class, created in the frame.
    template <class List, class... Args>
    List* MakeList(Args&... args)
    {
        auto* list = new List(args...);
        list->Create(m_frame.Get(), wxID_ANY, wxPoint(0, 0), wxSize(680, 380));
        return list;
    }

    static wxString Text(const fs::path& path) { return LxPathText(path); }

    LxTestFolder m_folder;
    LxCapturedLog m_log;
    int m_traceLevel = 0;
    /// Last: its lists end their fills while the log still captures.
    LxTestShownFrame m_frame{"lists", wxSize(700, 400)};
};
} // namespace

TEST_F(LxOpenDlgListTest, ColumnsOfTheFileAndSeriesLists)
{
    const std::vector<LxListHeader> file = {{L"Patient", 100}, {L"Study", 100}, {L"File", 300}, {L"Image", 100}};
    const std::vector<LxListHeader> series = {{L"Patient", 100}, {L"Study", 100}, {L"Series", 300}, {L"Date", 100}};
    EXPECT_EQ(LxListHeaders(*MakeList<LxFileListCtrl>()), file);
    EXPECT_EQ(LxListHeaders(*MakeList<LxSerieListCtrl>()), series);
    EXPECT_EQ(LxListHeaders(*MakeList<LxOpenDlgList>()), series);
}

TEST_F(LxOpenDlgListTest, OneDicomFileGivesOneRowThatIsSelected)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.3");
    LxWriteFile(m_folder / "notes.txt", "no DICOM");
    LxWriteOpenTestFile(m_folder / "sub" / "IM0002", "1.2.3");
    auto* list = MakeList<LxFileListCtrl>();
    list->Fill(Text(m_folder.Path()).wc_str());

    // New results are merged every half second.
    ASSERT_TRUE(LxPumpUntil([&] { return LxSelectedRow(*list) == 0; }));
    EXPECT_EQ(LxListRows(*list), (std::vector<std::vector<wxString>>{{L"Test^Patient", L"Head", L"IM0001", L""}}));
    EXPECT_EQ(list->GetSelectedPath(), Text(m_folder / "IM0001"));
    EXPECT_EQ(list->GetFolder(), Text(m_folder.Path()));
    ASSERT_TRUE(LxPumpUntil([&] { return !list->IsBusy(); }));
    EXPECT_EQ(list->GetItemCount(), 1);
    // A canceled fill traces its end; this one was not canceled.
    EXPECT_FALSE(m_log.Contains(L"Find series working thread canceled"));
}

TEST_F(LxOpenDlgListTest, ThreeFilesOfTwoSeriesGiveTwoSeriesRows)
{
    LxWriteOpenTestFile(m_folder / "A1", "1.2.840.7");
    LxWriteOpenTestFile(m_folder / "A2", "1.2.840.7");
    LxWriteOpenTestFile(m_folder / "B1", "1.2.840.8", "Other^Patient");
    LxTestDicom withoutUid;
    withoutUid.Remove(DCM_SeriesInstanceUID);
    withoutUid.Save(m_folder / "C1");
    auto* list = MakeList<LxSerieListCtrl>();
    list->Fill(Text(m_folder.Path()).wc_str());

    ASSERT_TRUE(LxWaitUntilFilled(*list, 2));
    EXPECT_EQ(LxListRows(*list), (std::vector<std::vector<wxString>>{
                                     {L"Test^Patient", L"Head", L"1.2.840.7", L"20240116"},
                                     {L"Other^Patient", L"Head", L"1.2.840.8", L"20240116"}}));
    // The first file stands for its series.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->GetSelectedPath(), Text(m_folder / "B1"));
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->GetSelectedPath(), Text(m_folder / "A1"));
}

TEST_F(LxOpenDlgListTest, PropertiesAreTheFourteenAttributesWithTheirDictionaryNames)
{
    LxTestDicom file;
    file.Set(DCM_PatientName, "Doe^Jane");
    file.Set(DCM_PatientBirthDate, "19700101");
    file.Set(DCM_PatientSex, "F");
    file.Set(DCM_PatientAge, "054Y");
    file.Set(DCM_StudyDescription, "Chest");
    file.Set(DCM_StudyInstanceUID, "1.2.9");
    file.Set(DCM_StudyID, "77");
    file.Set(DcmTagKey(0x0032, 0x4000), "follow-up");
    file.Save(m_folder / "IM0001");
    auto* list = MakeList<LxFileListCtrl>();
    std::vector<wxString> names;
    std::vector<wxString> values;
    EXPECT_FALSE(list->GetProperties(names, values));
    list->Fill(Text(m_folder.Path()).wc_str());
    ASSERT_TRUE(LxPumpUntil([&] { return LxSelectedRow(*list) == 0; }));

    ASSERT_TRUE(list->GetProperties(names, values));
    EXPECT_EQ(names, (std::vector<wxString>{L"PatientName", L"PatientID", L"PatientBirthDate", L"PatientSex",
                                            L"PatientAge", L"DateTime", L"StudyDescription", L"StudyInstanceUID",
                                            L"StudyID", L"RETIRED_StudyStatusID", L"RETIRED_StudyPriorityID",
                                            L"RETIRED_StudyIDIssuer", L"RETIRED_ReasonForStudy",
                                            L"RETIRED_StudyComments"}));
    EXPECT_EQ(values, (std::vector<wxString>{L"Doe^Jane", L"TEST0001", L"19700101", L"F", L"054Y", L"", L"Chest",
                                             L"1.2.9", L"77", L"", L"", L"", L"", L"follow-up"}));

    // Nothing selected: nothing.
    list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    std::vector<wxString> none;
    EXPECT_FALSE(list->GetProperties(none, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(LxOpenDlgListTest, ChangingFolderDuringAFillCancelsItAndShowsNoOldRow)
{
    const fs::path many = m_folder / "many";
    LxWriteOpenTestFile(many / "OLD0001", "1.2.5");
    for (int i = 2; i <= 500; ++i)
        fs::copy_file(many / "OLD0001", many / ("OLD" + std::to_string(10000 + i).substr(1)));
    LxWriteOpenTestFile(m_folder / "one" / "NEW0001", "1.2.6");
    auto* list = MakeList<LxFileListCtrl>();

    list->Fill(Text(many).wc_str());
    list->Fill(Text(m_folder / "one").wc_str());
    ASSERT_TRUE(LxWaitUntilFilled(*list, 1));
    EXPECT_TRUE(m_log.Any([](const LxCapturedLog::Line& line) {
        return line.type == LxLogger::LOG_TRACE && line.level == 3 &&
               line.text == L"Find series working thread canceled";
    }));
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"NEW0001"}));
    EXPECT_EQ(list->GetFolder(), Text(m_folder / "one"));
}

TEST_F(LxOpenDlgListTest, ChangingFolderNeverWaitsForAFillThatAnOpenHolds)
{
    LxWriteOpenTestFile(m_folder / "held" / "OLD0001", "1.2.5");
    LxWriteOpenTestFile(m_folder / "next" / "NEW0001", "1.2.6");
    auto* list = MakeList<HeldFileList>();
    list->Fill(Text(m_folder / "held").wc_str());
    ASSERT_TRUE(LxPumpUntil([&] { return list->IsHeld(); }));

    // Were the change to wait for the held fill, only this would let it return.
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool releasedFirst = false;
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        releasedFirst = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned; });
        lock.unlock();
        if (releasedFirst)
            list->Release();
    });
    list->Fill(Text(m_folder / "next").wc_str());
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    changed.notify_all();
    rescue.join();
    EXPECT_FALSE(releasedFirst) << "the change of folder waited for the held fill";
    // The new folder fills while the old fill is still held.
    EXPECT_TRUE(LxPumpUntil([&] { return list->GetItemCount() == 1; }));
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"NEW0001"}));

    // Let go, the old fill ends without adding anything.
    list->Release();
    ASSERT_TRUE(LxPumpUntil([&] { return !list->IsBusy(); }));
    list->Merge();
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"NEW0001"}));
}

// A named pipe would hold the fill until something wrote into it; a device is not opened either.
TEST_F(LxOpenDlgListTest, PipesAndDevicesInTheFolderNeitherHoldTheFillNorGiveARow)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.3");
    const LxTestSpecialFiles special(m_folder.Path());
    ASSERT_TRUE(special.Ok());
    LxWriteOpenTestFile(m_folder / "IM0003", "1.2.3");
    const auto fill = [&](LxOpenDlgList& list, int rows) {
        list.Fill(Text(m_folder.Path()).wc_str());
        const bool filled = LxWaitUntilFilled(list, rows);
        // A fill held by the pipe is let go by writers coming and going, so that the suite goes on.
        LxPumpUntil([&] {
            special.Unblock();
            return !list.IsBusy();
        });
        EXPECT_TRUE(filled) << "the fill was held by the pipe";
        return LxListColumn(list, 2);
    };
    EXPECT_EQ(fill(*MakeList<LxFileListCtrl>(), 2), (std::vector<wxString>{L"IM0001", L"IM0003"}));
    EXPECT_EQ(fill(*MakeList<LxSerieListCtrl>(), 1), (std::vector<wxString>{L"1.2.3"}));
}

TEST_F(LxOpenDlgListTest, FilesWhoseNamesAreNotUtf8AreListedInLatin1AndOpenedByTheirBytes)
{
    // Media written with Latin-1 names: "\xe4" is "ä", "\xe9" is "é".
    const fs::path folder = m_folder / "Serie \xe9";
    LxWriteOpenTestFile(folder / "Bild \xe4", "1.2.3");
    auto* list = MakeList<LxFileListCtrl>();
    list->Fill(LxPathText(folder).wc_str());
    ASSERT_TRUE(LxWaitUntilFilled(*list, 1));
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"Bild \u00e4"}));
    const wxString selected = list->GetSelectedPath();
    EXPECT_EQ(selected, LxPathText(folder / "Bild \xe4"));
    const std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(selected.wc_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSeriesUID(), L"1.2.3");
}

TEST_F(LxOpenDlgListTest, AFolderThatIsNotThereGivesAnEmptyList)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.3");
    auto* list = MakeList<LxFileListCtrl>();
    list->Fill(Text(m_folder.Path()).wc_str());
    ASSERT_TRUE(LxWaitUntilFilled(*list, 1));
    for (const fs::path& folder : {m_folder / "missing", m_folder / "IM0001", fs::path()})
    {
        SCOPED_TRACE(folder.string());
        list->Fill(Text(folder).wc_str());
        EXPECT_EQ(list->GetItemCount(), 0);
        ASSERT_TRUE(LxPumpUntil([&] { return !list->IsBusy(); }));
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_EQ(list->GetSelectedPath(), L"");
    }
}

TEST_F(LxOpenDlgListTest, RecentSeriesListsTheTargetsOfItsLinks)
{
    const fs::path recent = LxRecentSeriesFolder();
    fs::create_directories(recent);
    LxWriteOpenTestFile(m_folder / "a" / "IM0001", "1.2.3", "First^Patient");
    LxWriteOpenTestFile(m_folder / "b" / "IM0001", "1.2.4", "Second^Patient");
    LxWriteOpenTestFile(m_folder / "c" / "IM0002", "1.2.5", "Third^Patient");
    LxWriteFile(m_folder / "notes.txt", "no DICOM");
    fs::create_symlink(m_folder / "a" / "IM0001", recent / "1.2.3.lnk");
    fs::create_symlink(m_folder / "b" / "IM0001", recent / "1.2.4.lnk");
    fs::create_symlink(m_folder / "c" / "IM0002", recent / "1.2.5.lnk");
    fs::create_symlink(m_folder / "notes.txt", recent / "1.2.6.lnk");
    fs::create_symlink(m_folder / "gone", recent / "1.2.7.lnk");
    // A copy of a DICOM file, no link: not a recorded series.
    fs::copy_file(m_folder / "a" / "IM0001", recent / "IM0009");

    auto* files = MakeList<LxFileListCtrl>();
    files->Fill(Text(recent).wc_str());
    ASSERT_TRUE(LxWaitUntilFilled(*files, 2));
    // Two links to files of one name: one row, the later file.
    EXPECT_EQ(LxListColumn(*files, 2), (std::vector<wxString>{L"IM0001", L"IM0002"}));
    files->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(files->GetSelectedPath(), Text(m_folder / "b" / "IM0001"));
    // Sorting reads each row's file through the queue, never the file its row was first made for.
    for (int column = 0; column < 4; ++column)
        LxClickHeader(*files, column);
    LxClickHeader(*files, 3);
    LxClickHeader(*files, 2);
    EXPECT_EQ(LxListColumn(*files, 2), (std::vector<wxString>{L"IM0002", L"IM0001"}));
    EXPECT_EQ(files->GetSelectedPath(), Text(m_folder / "b" / "IM0001"));

    auto* series = MakeList<LxSerieListCtrl>();
    series->Fill(Text(recent).wc_str());
    ASSERT_TRUE(LxWaitUntilFilled(*series, 3));
    EXPECT_EQ(LxListColumn(*series, 2), (std::vector<wxString>{L"1.2.3", L"1.2.4", L"1.2.5"}));
}

TEST_F(LxOpenDlgListTest, AHeaderClickSortsHighToLowAndASecondClickReverses)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.4", "alpha");
    LxWriteOpenTestFile(m_folder / "IM0002", "1.2.5", "Charlie");
    LxWriteOpenTestFile(m_folder / "IM0003", "1.2.6", "Alpha");
    auto* list = MakeList<LxFileListCtrl>();
    list->Fill(Text(m_folder.Path()).wc_str());
    ASSERT_TRUE(LxWaitUntilFilled(*list, 3));
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_EQ(list->GetItemText(1, 2), L"IM0002");

    // Case-sensitive: upper case before lower case.
    LxClickHeader(*list, 0);
    EXPECT_EQ(LxListColumn(*list, 0), (std::vector<wxString>{L"alpha", L"Charlie", L"Alpha"}));
    LxClickHeader(*list, 0);
    EXPECT_EQ(LxListColumn(*list, 0), (std::vector<wxString>{L"Alpha", L"Charlie", L"alpha"}));
    LxClickHeader(*list, 2);
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"IM0003", L"IM0002", L"IM0001"}));
    // The rows keep their keys: the selection still names its file.
    EXPECT_EQ(list->GetItemText(LxSelectedRow(*list), 2), L"IM0002");
    EXPECT_EQ(list->GetSelectedPath(), Text(m_folder / "IM0002"));
}

// The list is destroyed while its fill waits after the first file of 200:
// the destruction tells the fill to stop and returns only once the fill
// thread has ended.
TEST_F(LxOpenDlgListTest, DestroyingAListWhileItFillsStopsTheFill)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.5");
    for (int i = 2; i <= 200; ++i)
        fs::copy_file(m_folder / "IM0001", m_folder / ("IM" + std::to_string(10000 + i).substr(1)));
    for (bool series : {false, true})
    {
        SCOPED_TRACE(series);
        FillProbe probe;
        LxOpenDlgList* list = series ? static_cast<LxOpenDlgList*>(MakeList<HeldFillList<LxSerieListCtrl>>(probe))
                                     : static_cast<LxOpenDlgList*>(MakeList<HeldFillList<LxFileListCtrl>>(probe));
        list->Fill(Text(m_folder.Path()).wc_str());
        ASSERT_TRUE(LxWaitUntil([&probe] { return probe.queued.load(); }));
        EXPECT_FALSE(probe.ended.load());
        EXPECT_TRUE(list->IsBusy());
        list->Destroy();
        EXPECT_TRUE(probe.ended.load());
        EXPECT_TRUE(probe.endedCanceled.load());
        EXPECT_TRUE(probe.releasedByCancel.load());
    }
    // Refreshes posted by the series list's fill find no list.
    LxPumpUntil([] {
        wxTheApp->ProcessIdle();
        return true;
    });
}

TEST_F(LxOpenDlgListTest, AFileReplacedInTheQueueIsTheOneItsRowSortsAndSelectsBy)
{
    LxWriteOpenTestFile(m_folder / "a" / "IM0001", "1.2.3", "Zed^Old");
    LxWriteOpenTestFile(m_folder / "b" / "IM0001", "1.2.4", "Abe^New");
    LxWriteOpenTestFile(m_folder / "c" / "IM0002", "1.2.5", "Moe^Other");
    auto* list = MakeList<FedFileList>();
    list->Queue(m_folder / "a" / "IM0001");
    list->Queue(m_folder / "c" / "IM0002");
    list->Merge();
    ASSERT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"IM0001", L"IM0002"}));

    // The later file of that name takes the row's place in the queue; the earlier one is deleted.
    list->Queue(m_folder / "b" / "IM0001");
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->GetSelectedPath(), Text(m_folder / "b" / "IM0001"));
    std::vector<wxString> names;
    std::vector<wxString> values;
    ASSERT_TRUE(list->GetProperties(names, values));
    EXPECT_EQ(values.front(), L"Abe^New");
    // High to low by the patient of the file queued now: Moe before Abe (Zed would come first).
    LxClickHeader(*list, 0);
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"IM0002", L"IM0001"}));
    EXPECT_EQ(list->GetSelectedPath(), Text(m_folder / "b" / "IM0001"));

    list->Merge();
    EXPECT_EQ(LxListColumn(*list, 2), (std::vector<wxString>{L"IM0002", L"IM0001"}));
}

TEST_F(LxOpenDlgListTest, AnActivatedRowPostsTheMessageToTheOwner)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.3");
    const unsigned message = LxRegisterWindowMessage(L"LxOpenDlgListTest activated");
    LxWindowHandle owner(m_frame.Get());
    std::vector<std::pair<LxWPARAM, LxLPARAM>> received;
    m_frame.Get()->Bind(
        LX_EVT_MESSAGE, [&](LxMessageEvent& event) { received.emplace_back(event.GetWParam(), event.GetLParam()); },
        int(message));
    for (unsigned posted : {0u, message})
    {
        SCOPED_TRACE(posted);
        received.clear();
        auto* list = MakeList<LxSerieListCtrl>();
        list->SetDblClkMessage(posted, owner.GetHandle());
        list->Fill(Text(m_folder.Path()).wc_str());
        ASSERT_TRUE(LxWaitUntilFilled(*list, 1));
        LxActivateRow(*list, 0);
        // Whatever the activation posted is handled before this.
        bool marked = false;
        LxPostToUiThread([&] { marked = true; });
        ASSERT_TRUE(LxPumpUntil([&] { return marked; }));
        EXPECT_EQ(received, (posted != 0 ? std::vector<std::pair<LxWPARAM, LxLPARAM>>{{0, 0}}
                                         : std::vector<std::pair<LxWPARAM, LxLPARAM>>{}));
        list->Destroy();
    }
}
