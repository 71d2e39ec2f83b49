/*
 * Runs LxScanThread over folders of written test series and checks what the scan leaves behind:
 * the series in the LxRep index in tree order, the begin and end notifications it sends, the
 * parameter each carries, the links in the recent-series folder and the log lines. The fixture
 * gives every test an empty index and a receiver that records each event's parameter through
 * Param. Tests call Prepare before RunScan, so the scan has its folder and link folder and its
 * address is known when its events arrive. LxScanThreadTestAccess calls two of the scan's steps
 * directly on the test thread, with no thread started.
 */
#include "LxScanThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LxEventTestSupport.h"
#include "LxRep.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestFolders.h"
#include "LxTestLog.h"
#include "LxTestSpecialFiles.h"
#include "LxTestWait.h"
#include "LxThreadPool.h"

// Reaches the step that files a series the scan has read, as a file that
// vanishes just then meets it.
class LxScanThreadTestAccess
{
public:
    // Turns the path and the UTF-8 UID into the wide text the scan takes and files the series on
    // the calling thread, so nothing is sent around it and the test sees its result at once.
    static void AddNewSeries(LxScanThread& scan, const std::filesystem::path& path, const std::string& uid)
    {
        scan.AddNewSeries(LxPathText(path), wxString::FromUTF8(uid), false);
    }
    // Scanned directly, one folder sends no directory-scan begin or end, only the series events,
    // as the last test's parameters show.
    static void ScanDir(LxScanThread& scan, const std::filesystem::path& folder) { scan.ScanDir(LxPathText(folder)); }
};

namespace
{
namespace fs = std::filesystem;

// Link names in a folder, sorted.
std::vector<std::string> Links(const fs::path& folder)
{
    std::vector<std::string> names;
    // A missing folder gives an empty list instead of the error directory_iterator would raise;
    // sorting removes the iterator's unspecified order.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The Series Instance UIDs of the index in tree order.
std::vector<std::string> IndexedSeries()
{
    std::vector<std::string> uids;
    // Walks the singleton index three levels deep, patients, then their studies, then each study's
    // series, so the order is that of the tree and not of the scan.
    LxRep* rep = LxRep::Instance();
    for (int p = 0; p < rep->GetChildCount(); ++p)
        for (int s = 0; s < rep->GetChild(p)->GetChildCount(); ++s)
        {
            const auto study = rep->GetChild(p)->GetChild(s);
            for (int i = 0; i < study->GetChildCount(); ++i)
                uids.push_back(boost::dynamic_pointer_cast<LxRepSerie>(study->GetChild(i))->GetUID().utf8_string());
        }
    return uids;
}

// Writes a series filed under one patient and study into `folder`.
std::vector<fs::path> WriteSeries(const fs::path& folder, const std::string& uid, int slices = 2,
                                  const std::string& prefix = "IM")
{
    // Every series here shares one patient and study "1"; only the UID, the file count and the
    // name prefix differ, and distinct prefixes let two series share a folder without their files
    // clashing.
    LxTestSeries series = LxTestFiledSeries("Scan^Patient", "1", uid);
    series.slices = slices;
    series.fileNamePrefix = prefix;
    return LxWriteTestSeries(folder, series);
}

class LxScanThreadTest : public LxEventFixture
{
protected:
    void SetUp() override
    {
        LxEventFixture::SetUp();
        // The index is a singleton that outlives a test, so it is emptied before the first scan
        // runs.
        LxRep::Destroy();
        // Made after the fixture's fresh sender, which it registers with.
        m_receiver = std::make_unique<LxRecordingReceiver>(m_log, "scan", m_uiThread);
        m_receiver->onBegin = [this](LxEvent* event) { m_params.push_back(Param(event)); };
        m_receiver->onEnd = [this](LxEvent* event) { m_params.push_back(Param(event)); };
    }
    void TearDown() override
    {
        // Torn down in reverse order, so the receiver goes before the sender it registered with.
        m_receiver.reset();
        LxRep::Destroy();
        LxEventFixture::TearDown();
    }

    // Runs the scan to its end; the wait handles its events.
    void RunScan(LxScanThread& scan)
    {
        ASSERT_TRUE(scan.Start());
        ASSERT_TRUE(scan.Wait(LX_INFINITE));
    }

    // Points the scan at a folder, links going to m_recent; its events name it "scan".
    void Prepare(LxScanThread& scan, const fs::path& folder, bool recursive)
    {
        // Kept so Param can tell this scan's directory events from any other thread's.
        m_scanParam = reinterpret_cast<std::uintptr_t>(&scan);
        scan.SetPath(LxPathText(folder), recursive);
        scan.SetRecentSeriesPath(LxPathText(m_recent));
        fs::create_directories(m_recent);
    }

    // What an event carries: the scan thread, 0, or the UID of the filed series.
    std::string Param(const LxEvent* event) const
    {
        // Three cases: a zero parameter, a scan's own address on directory-scan events, and
        // otherwise a filed LxRepSerie, read back for its UID; a series-added begin carries 0 and
        // its end the series, which ScanParams mirrors.
        const std::uintptr_t param = event->GetParam();
        if (param == 0)
            return "0";
        if (event->GetType() == LxEvent::EV_DIRECTORY_SCAN)
            return param == m_scanParam ? "scan" : "other";
        return reinterpret_cast<const LxRepSerie*>(param)->GetUID().utf8_string();
    }

    // The notifications of one scan that files `series` series, in order.
    std::vector<LxSeen> ScanEvents(size_t series) const
    {
        // For two series this gives six entries: the scan's begin, a begin and end for each
        // series, then the scan's end.
        std::vector<LxSeen> events{Saw("scan", true, LxEvent::EV_DIRECTORY_SCAN)};
        for (size_t i = 0; i < series; ++i)
        {
            events.push_back(Saw("scan", true, LxEvent::EV_SERIES_ADDED));
            events.push_back(Saw("scan", false, LxEvent::EV_SERIES_ADDED));
        }
        events.push_back(Saw("scan", false, LxEvent::EV_DIRECTORY_SCAN));
        return events;
    }
    std::vector<std::string> ScanParams(const std::vector<std::string>& uids) const
    {
        // For {"1.1"} this gives "scan", "0", "1.1", "scan".
        std::vector<std::string> params{"scan"};
        for (const std::string& uid : uids)
        {
            params.push_back("0");
            params.push_back(uid);
        }
        params.push_back("scan");
        return params;
    }

    LxTestFolder m_folder;
    // Declared after m_folder, so both paths are built from an already made folder; moving them
    // above it would break that.
    const fs::path m_scanned = m_folder / "scan";
    const fs::path m_recent = m_folder / "Recent Series";
    std::unique_ptr<LxRecordingReceiver> m_receiver;
    std::vector<std::string> m_params;
    std::uintptr_t m_scanParam = 0;
};
} // namespace

TEST_F(LxScanThreadTest, FilesNewSeriesOfTheFolderAndLinksThem)
{
    // Three files of one series here, two series further down.
    const auto top = WriteSeries(m_scanned, "1.1", 3);
    WriteSeries(m_scanned / "zsub", "2.1");
    WriteSeries(m_scanned / "zsub" / "zdeeper", "3.1");

    struct Case
    {
        bool recursive;
        bool silent;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases{
        {false, false, {"1.1"}},
        {true, false, {"1.1", "2.1", "3.1"}},
        {true, true, {"1.1", "2.1", "3.1"}},
    };
    // Each case empties the index and removes the links, so no case sees another's series as
    // already known.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "recursive " << c.recursive << ", silent " << c.silent);
        LxRep::Destroy();
        fs::remove_all(m_recent);
        LxCapturedLog log;
        LxScanThread scan;
        Prepare(scan, m_scanned, c.recursive);
        scan.SetSilent(c.silent);
        RunScan(scan);

        EXPECT_EQ(IndexedSeries(), c.found);
        EXPECT_EQ(m_log.Taken(), ScanEvents(c.found.size()));
        // std::exchange also empties the recorded parameters for the next case.
        EXPECT_EQ(std::exchange(m_params, {}), ScanParams(c.found));
        std::vector<std::string> links;
        for (const std::string& uid : c.found)
            links.push_back(uid + ".lnk");
        EXPECT_EQ(Links(m_recent), links);
        // The link points at the series' first file, not its folder.
        EXPECT_EQ(fs::read_symlink(m_recent / "1.1.lnk"), top[0]);

        // One line per new series, however many files it has; a silent
        // scan logs its start and end only.
        const auto lines = log.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().text, L"Scanning thread started (" + LxPathText(m_scanned) + L")");
        EXPECT_EQ(lines.back().text, L"Scanning thread ended (" + LxPathText(m_scanned) + L")");
        // With three series, a scan that is not silent logs five lines: start, one per series,
        // end.
        EXPECT_EQ(lines.size(), c.silent ? 2u : 2u + c.found.size());
        EXPECT_EQ(log.Count(LxLogger::LOG_INFO, L"New series found " + LxPathText(top[0])), c.silent ? 0 : 1);
    }
}

TEST_F(LxScanThreadTest, SeriesAlreadyIndexedIsNeitherAddedNorLinked)
{
    const auto known = WriteSeries(m_scanned, "1.1", 2, "A");
    WriteSeries(m_scanned, "1.2", 2, "B");
    // Files 1.1 through its second file before the scan, so the scan knows the series by UID
    // whichever file it reaches first, and adds and links only 1.2.
    ASSERT_NE(LxRep::Instance()->AddSeries(LxPathText(known[1]).wc_str(), 2, nullptr), nullptr);

    LxScanThread scan;
    Prepare(scan, m_scanned, false);
    RunScan(scan);
    EXPECT_EQ(IndexedSeries(), (std::vector<std::string>{"1.1", "1.2"}));
    EXPECT_EQ(std::exchange(m_params, {}), ScanParams({"1.2"}));
    EXPECT_EQ(Links(m_recent), std::vector<std::string>{"1.2.lnk"});

    // A second scan finds nothing new.
    m_log.Taken();
    LxCapturedLog log;
    // The same object runs again once its first run has ended.
    RunScan(scan);
    EXPECT_EQ(m_log.Taken(), ScanEvents(0));
    EXPECT_EQ(IndexedSeries(), (std::vector<std::string>{"1.1", "1.2"}));
    EXPECT_EQ(Links(m_recent), std::vector<std::string>{"1.2.lnk"});
    EXPECT_EQ(log.Count(L"New series found"), 0);
}

TEST_F(LxScanThreadTest, RecentSeriesLinksAreFollowedButNeverLinkedAgain)
{
    // The rebuild of the index from the recent-series folder: silent, its
    // links lead to the files; links to nothing, to themselves and to
    // folders are skipped.
    const auto a = WriteSeries(m_folder / "data", "1.1");
    // Only a folder link leads to this series; since it is never indexed, links to folders are not
    // followed.
    WriteSeries(m_folder / "folder", "9.1");
    fs::create_directories(m_recent);
    fs::create_symlink(a[0], m_recent / "1.1.lnk");
    fs::create_symlink(m_folder / "gone", m_recent / "8.8.lnk");
    fs::create_symlink(m_recent / "loop.lnk", m_recent / "loop.lnk");
    fs::create_directory_symlink(m_folder / "folder", m_recent / "9.1.lnk");
    // A link without the .lnk ending to the second file of 1.1: the series is still filed only
    // once.
    fs::create_symlink(a[1], m_recent / "plain");

    LxCapturedLog log;
    LxScanThread scan;
    Prepare(scan, m_recent, false);
    // Pointed at a folder that does not exist, which the check below shows is never made.
    scan.SetRecentSeriesPath(LxPathText(m_folder / "links"));
    scan.SetSilent(true);
    RunScan(scan);

    EXPECT_EQ(IndexedSeries(), std::vector<std::string>{"1.1"});
    EXPECT_EQ(std::exchange(m_params, {}), ScanParams({"1.1"}));
    // Reached through a link: the path is the file's, and no link is made.
    const auto patient = LxRep::Instance()->FindPatientNode(L"Scan^Patient");
    ASSERT_NE(patient, nullptr);
    const auto study = patient->FindStudyNode(L"1");
    ASSERT_NE(study, nullptr);
    const auto serie = study->FindSerieNode(L"1.1");
    ASSERT_NE(serie, nullptr);
    EXPECT_EQ(serie->GetPath(), LxPathText(a[0]));
    EXPECT_FALSE(fs::exists(m_folder / "links"));
    // A dangling link and a link to itself are both logged as info, not as warnings.
    for (const char* link : {"8.8.lnk", "loop.lnk"})
        EXPECT_TRUE(log.Contains(LxLogger::LOG_INFO, L"Link to nothing skipped: " + LxPathText(m_recent / link))) << link;
    EXPECT_EQ(log.Count(L"New series found"), 0);
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L""), 0);
}

TEST_F(LxScanThreadTest, RecursiveScanNeverFollowsLinksToFolders)
{
    // Links back up the tree and to itself; names differing only in case.
    const fs::path tree = m_scanned / "tree";
    WriteSeries(tree, "5.1", 2, "IM");
    WriteSeries(tree, "5.2", 2, "im");
    // Three folder links lead back to the tree or its parent; followed, a recursive scan would
    // come back to the same files without end, while each series here is announced once.
    fs::create_directory_symlink(tree, tree / "loop");
    fs::create_directory_symlink(m_scanned, tree / "up");
    fs::create_directory_symlink(m_scanned, tree / "up.lnk");

    LxScanThread scan;
    Prepare(scan, m_scanned, true);
    RunScan(scan);
    EXPECT_EQ(IndexedSeries(), (std::vector<std::string>{"5.1", "5.2"}));
    EXPECT_EQ(m_log.Taken(), ScanEvents(2));
    EXPECT_EQ(Links(m_recent), (std::vector<std::string>{"5.1.lnk", "5.2.lnk"}));
}

TEST_F(LxScanThreadTest, BadFilesAreSkippedCountedAndLogged)
{
    // The bad files come first in the folder: the scan goes on past them.
    LxWriteTestBadFiles(m_scanned);
    WriteSeries(m_scanned, "1.1", 2, "series");

    LxCapturedLog log;
    LxScanThread scan;
    Prepare(scan, m_scanned, false);
    RunScan(scan);
    EXPECT_EQ(IndexedSeries(), std::vector<std::string>{"1.1"});
    // The three bad files written above are counted in one line for the folder, not logged one by
    // one.
    EXPECT_TRUE(log.Contains(LxLogger::LOG_INFO,
                             L"3 entries skipped, not DICOM files (" + LxPathText(m_scanned) + L")"));
}

// A named pipe would hold the scan until something wrote into it; a device is not opened either.
TEST_F(LxScanThreadTest, PipesAndDevicesAreSkippedUnopened)
{
    fs::create_directories(m_scanned);
    LxTestSpecialFiles special(m_scanned);
    ASSERT_TRUE(special.Ok());
    // A link to the pipe must not open it either.
    fs::create_symlink(m_scanned / "pipe", m_scanned / "pipe.lnk");
    WriteSeries(m_scanned, "1.1", 2, "series");

    LxScanThread scan;
    Prepare(scan, m_scanned, false);
    // Watches for ten seconds; a true Finish marks that the pipe held the scan.
    LxTestPipeRescue rescue(special, std::chrono::seconds(10));
    RunScan(scan);
    EXPECT_FALSE(rescue.Finish()) << "a named pipe held the scan";
    EXPECT_EQ(IndexedSeries(), std::vector<std::string>{"1.1"});
}

TEST_F(LxScanThreadTest, UidThatCannotNameAFileGetsNoLink)
{
    struct Case
    {
        std::string uid;
        bool linked;
    };
    // 64 characters link and 65 do not; letters, path parts and a name of dots only give no link.
    const std::vector<Case> cases{
        {"1.2.840.10008.1", true},
        {std::string(64, '1'), true},
        {std::string(65, '1'), false},
        {"1.2.abc", false},
        {"../../escape", false},
        {"...", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uid);
        // The index is not emptied between cases, so the newest series comes last in tree order,
        // which the check below reads.
        fs::remove_all(m_scanned);
        const auto files = WriteSeries(m_scanned, c.uid, 1);
        LxCapturedLog log;
        LxScanThread scan;
        Prepare(scan, m_scanned, false);
        RunScan(scan);

        // Filed either way.
        EXPECT_EQ(IndexedSeries().back(), c.uid);
        EXPECT_EQ(fs::is_symlink(m_recent / (c.uid + ".lnk")), c.linked);
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"No recent-series link for " + LxPathText(files[0])),
                  c.linked ? 0 : 1);
    }
    // Only the two valid UIDs left links behind, across all six cases.
    EXPECT_EQ(Links(m_recent), (std::vector<std::string>{"1.2.840.10008.1.lnk", std::string(64, '1') + ".lnk"}));
    // Taken as a name, "../../escape.lnk" under the recent-series folder would land beside the
    // test folder, one level above it.
    EXPECT_FALSE(fs::exists(m_folder.Path().parent_path() / "escape.lnk"));
}

TEST_F(LxScanThreadTest, CanBeStartedAgainFromTheEndOfItsScan)
{
    // The first run is cancelled as it begins and scans nothing; its end
    // starts a second run on another folder.
    WriteSeries(m_scanned, "1.1");
    WriteSeries(m_folder / "second", "2.1");
    LxScanThread scan;
    Prepare(scan, m_scanned, false);

    std::vector<bool> runningAtBegin;
    int ends = 0;
    // Cancels only at the first directory-scan begin; the second run is left to finish.
    m_receiver->onBegin = [&](LxEvent* event) {
        m_params.push_back(Param(event));
        if (event->GetType() != LxEvent::EV_DIRECTORY_SCAN)
            return;
        runningAtBegin.push_back(scan.IsRunning());
        if (runningAtBegin.size() == 1)
            scan.Cancel(0);
    };
    m_receiver->onEnd = [&](LxEvent* event) {
        m_params.push_back(Param(event));
        // The short-circuit counts only directory-scan ends, so this handler acts once, at the
        // first run's end.
        if (event->GetType() != LxEvent::EV_DIRECTORY_SCAN || ++ends > 1)
            return;
        // The run is over for its owner, not yet for the thread pool.
        EXPECT_FALSE(scan.IsRunning());
        // The cast reaches the base class's view, which still counts the run as going while its
        // last event is handled.
        EXPECT_TRUE(static_cast<const LxWorkingThread&>(scan).IsRunning());
        scan.SetPath(LxPathText(m_folder / "second"), false);
        // Started again from inside its own end handler; a second Start while running is refused.
        EXPECT_TRUE(scan.Start());
        EXPECT_FALSE(scan.IsCanceled());
        EXPECT_TRUE(scan.IsRunning());
        EXPECT_FALSE(scan.Start());
    };
    RunScan(scan);

    EXPECT_EQ(runningAtBegin, (std::vector<bool>{true, true}));
    // The cancelled run's begin and end, followed by the second run with one series.
    std::vector<LxSeen> expected = ScanEvents(0);
    for (const LxSeen& seen : ScanEvents(1))
        expected.push_back(seen);
    EXPECT_EQ(m_log.Taken(), expected);
    EXPECT_EQ(IndexedSeries(), std::vector<std::string>{"2.1"});
    EXPECT_FALSE(scan.IsRunning());

    // Started again once it has ended.
    scan.SetPath(LxPathText(m_scanned), false);
    RunScan(scan);
    EXPECT_EQ(IndexedSeries(), (std::vector<std::string>{"2.1", "1.1"}));
}

TEST_F(LxScanThreadTest, ThreadPoolSeesTheScanUntilItsLastEvent)
{
    WriteSeries(m_scanned, "1.1");
    LxScanThread scan;
    Prepare(scan, m_scanned, false);
    bool allCancelled = true;
    bool registered = false;
    m_receiver->onEnd = [&](LxEvent* event) {
        if (event->GetType() != LxEvent::EV_DIRECTORY_SCAN)
            return;
        // At the last event the scan is still registered, so cancelling all its threads does not
        // finish and marks the scan cancelled.
        allCancelled = LxThreadPool::Instance()->CancelAll(false);
        registered = LxThreadPool::Instance()->IsRegistered(&scan);
    };
    RunScan(scan);
    EXPECT_FALSE(allCancelled);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(scan.IsCanceled());

    // Once the run is over, the same call removes it from the pool.
    LxThreadPool::Instance()->CancelAll(false);
    EXPECT_FALSE(LxThreadPool::Instance()->IsRegistered(&scan));
}

TEST_F(LxScanThreadTest, UncancelledMainScanCompletesTheIndex)
{
    WriteSeries(m_scanned, "1.1");
    struct Case
    {
        bool mainScan;
        bool cancel;
        bool completed;
    };
    // Only an uncancelled main scan marks the index complete; a cancelled run files nothing.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}})
    {
        SCOPED_TRACE(testing::Message() << "main " << c.mainScan << ", cancelled " << c.cancel);
        LxRep::Destroy();
        LxScanThread scan;
        Prepare(scan, m_scanned, false);
        scan.SetMainScan(c.mainScan);
        // Captures the case by reference and is replaced on each pass, so each scan sees its own
        // case.
        m_receiver->onBegin = [&](LxEvent* event) {
            if (c.cancel && event->GetType() == LxEvent::EV_DIRECTORY_SCAN)
                scan.Cancel(0);
        };
        RunScan(scan);
        EXPECT_EQ(LxRep::Instance()->IsCompleted(), c.completed);
        EXPECT_EQ(m_log.Taken(), ScanEvents(c.cancel ? 0 : 1));
    }
}

TEST_F(LxScanThreadTest, FolderThatIsNotThereIsAnEmptyScan)
{
    LxCapturedLog log;
    LxScanThread scan;
    // Recursive or not, a missing folder gives only the start and end lines and an empty index.
    Prepare(scan, m_folder / "nowhere", true);
    RunScan(scan);
    EXPECT_EQ(m_log.Taken(), ScanEvents(0));
    EXPECT_EQ(std::exchange(m_params, {}), ScanParams({}));
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(LxRep::Instance()->GetChildCount(), 0);
}

TEST_F(LxScanThreadTest, AutoDeletingScanEndsOnItsOwn)
{
    WriteSeries(m_scanned, "1.1");
    // With true the object deletes itself when done; no Prepare is made, so the test keeps only
    // its address.
    auto* scan = new LxScanThread(true);
    scan->SetPath(LxPathText(m_scanned), false);
    ASSERT_TRUE(scan->Start());
    // Its events are handled on this thread, as the main window's would be;
    // the object leaves the thread pool as it deletes itself.
    ASSERT_TRUE(LxWaitUntil([&] {
        // The scan's events are sent to this thread, so they must be pumped here for it to finish;
        // the pointer is then used only as an address.
        LxPumpSentMessages();
        return !LxThreadPool::Instance()->IsRegistered(scan);
    }));
    EXPECT_EQ(m_log.Taken(), ScanEvents(1));
    EXPECT_EQ(IndexedSeries(), std::vector<std::string>{"1.1"});
}

TEST_F(LxScanThreadTest, FileGoneBeforeItIsFiledIsLoggedAndNeitherAnnouncedNorLinked)
{
    const auto files = WriteSeries(m_scanned, "1.1", 2);
    LxScanThread scan;
    Prepare(scan, m_scanned, false);
    // The first file is removed before filing, as if it vanished during the scan.
    fs::remove(files[0]);

    LxCapturedLog log;
    LxScanThreadTestAccess::AddNewSeries(scan, files[0], "1.1");
    EXPECT_TRUE(IndexedSeries().empty());
    EXPECT_TRUE(m_log.Taken().empty());
    EXPECT_TRUE(Links(m_recent).empty());
    // The warning names the file twice: the series it belongs to and the file that could not be
    // opened.
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"Series of " + LxPathText(files[0]) +
                                                   L" not filed: Cannot open file " + LxPathText(files[0])),
              1);

    // The series is not taken as seen: its other file files it.
    LxScanThreadTestAccess::ScanDir(scan, m_scanned);
    EXPECT_EQ(IndexedSeries(), std::vector<std::string>{"1.1"});
    EXPECT_EQ(std::exchange(m_params, {}), (std::vector<std::string>{"0", "1.1"}));
    ASSERT_EQ(Links(m_recent), std::vector<std::string>{"1.1.lnk"});
    // Filed from the remaining file, so the link points at it.
    EXPECT_EQ(fs::read_symlink(m_recent / "1.1.lnk"), files[1]);
}
