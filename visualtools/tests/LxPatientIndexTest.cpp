/*
 * Drives the patient index pane end to end against a small index loaded from a test file. The
 * fixture loads that index, installs a ProgressFrame as main window and builds each pane to fill
 * it. Tests reach the pane's filter, Scan and Delete controls by id and simulate clicks, keys and
 * modal answers. They then compare the grid rows with what LxRep holds and saves. Scan tests
 * choose folders through LxChooseFolders, wait on the log's count of ended scans, and use a
 * receiver made after the pane to act at the moment a scan begins.
 */
#include "LxPatientIndex.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LxApp.h"
#include "LxPatientGrid.h"
#include "LxPatientIndexTestSupport.h"
#include "LxRep.h"
#include "LxScanThread.h"
#include "LxStructTestSupport.h"
#include "LxTestEvents.h"
#include "LxTestFolders.h"
#include "LxTestFrame.h"
#include "LxTestLog.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxTestWindowInput.h"

namespace patientindex
{
namespace fs = std::filesystem;

/// The main frame of the pane tests: it relays workers' events and records
/// the progress displays started (ids from 1) and stopped.
class ProgressFrame : public LxTestFrame
{
public:
    // Captions the display as total, text and extra. The id is the number started so far plus one,
    // so the first display gets 1 and the second 2, and stopped ids can be compared with started
    // ones in order.
    ILxProgressId OnInitProgress(long total, const wchar_t* text, int extra) override
    {
        captions.push_back(LxFormat(L"%ld %s %d", total, text, extra));
        started.push_back(ILxProgressId(started.size() + 1));
        return started.back();
    }
    void OnStopProgress(ILxProgressId id) override { stopped.push_back(id); }

    // Kept in call order for the whole test. The scan tests compare stopped with started, so a
    // display left running, or stopped under another id, shows up as a mismatch.
    std::vector<wxString> captions;
    std::vector<ILxProgressId> started;
    std::vector<ILxProgressId> stopped;
};

class LxPatientIndex : public LxProjectTestBase
{
protected:
    // Every test starts from the three-patient index written into the test folder. The Recent
    // Series folder under the app data exists before any pane is made, and the frame that records
    // progress displays is installed as main window.
    void SetUp() override
    {
        LxProjectTestBase::SetUp();
        LxLoadTestIndex(m_folder.Path());
        fs::create_directories(LxApp::Get()->GetAppDataSubDir(L"Recent Series").utf8_string());
        m_frame = new ProgressFrame();
        m_frame->SetAsMainWindow();
    }
    // Undoes SetUp in reverse: the receiver first, then every test frame with the panes in it,
    // then the index singleton, so the next test loads a fresh one.
    void TearDown() override
    {
        m_receiver.reset();
        LxTestFrame::DestroyAll();
        LxRep::Destroy();
        LxProjectTestBase::TearDown();
    }

    /// A new pane filling the main frame, over the index as it is now.
    ::LxPatientIndex* MakePane()
    {
        // The pane is a child of the frame, which owns it. Create's result is only expected, so a
        // failure is reported without stopping the test.
        auto* pane = new ::LxPatientIndex();
        const wxSize size = m_frame->GetClientSize();
        EXPECT_TRUE(pane->Create(0, LxRect(0, 0, size.x, size.y), m_frame, 372));
        return pane;
    }
    // Destroys the pane and then runs one idle pass, because the pump's predicate returns true at
    // once. Work queued for idle time by the destruction is thus done before the test goes on.
    static void DestroyPane(::LxPatientIndex* pane)
    {
        pane->Destroy();
        LxPumpUntil([] {
            wxTheApp->ProcessIdle();
            return true;
        });
    }

    static wxTextCtrl* Filter(::LxPatientIndex* pane)
    {
        // Both lookups give null when the id finds no window or finds one of another class; the
        // tests assert on that before use.
        return dynamic_cast<wxTextCtrl*>(pane->FindWindow(::LxPatientIndex::ID_FILTER));
    }
    static wxButton* Button(::LxPatientIndex* pane, int id) { return dynamic_cast<wxButton*>(pane->FindWindow(id)); }

    /// A folder holding one series of its own patient, study and series.
    fs::path PatientFolder(const std::string& name, const std::string& patient, int k)
    {
        const std::string root = "1.7." + std::to_string(k);
        LxWriteTestSeries(m_folder / name, LxTestFiledSeries(patient, root, root + ".1"));
        return m_folder / name;
    }

    /// A receiver, made after the pane, that sees every event after it.
    LxRecordingReceiver& Receiver()
    {
        // Created on the first call, which the tests make after MakePane, and kept until TearDown.
        // Later calls return the same receiver, so hooks set on it stay in place.
        if (!m_receiver)
            m_receiver = std::make_unique<LxRecordingReceiver>(m_seen, "test");
        return *m_receiver;
    }
    /// Folder scans that have ended so far, as the log tells the user.
    int ScansEnded() const { return m_log.Count(LxLogger::LOG_USER_MESSAGE, L"Directory scanning ended"); }

    ProgressFrame* m_frame = nullptr;
    LxCapturedLog m_log;
    LxSeenLog m_seen;
    std::unique_ptr<LxRecordingReceiver> m_receiver;
};

// Every row is shown, and the patients expanded with their studies.
void ExpandAll(LxPatientGrid* grid)
{
    // GetChildItems lists hidden patients too, as LxGridRow relies on, so filtered-out patients
    // are expanded as well.
    for (const wxDataViewItem& patient : grid->GetChildItems({}))
        grid->Expand(patient);
}

TEST_F(LxPatientIndex, TheBandHoldsTheLabelledFilterAndTheTwoButtonsOverTheGrid)
{
    ::LxPatientIndex* pane = MakePane();
    // The label has no id, so the last static text among the pane's children is taken as the
    // label.
    wxStaticText* label = nullptr;
    for (wxWindow* child : pane->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            label = text;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), L"Filter by name and id");
    wxButton* scan = Button(pane, ::LxPatientIndex::ID_SCAN);
    wxButton* del = Button(pane, ::LxPatientIndex::ID_DELETE);
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(scan->GetToolTipText(), L"Scan directory for DICOM images");
    EXPECT_EQ(del->GetToolTipText(), L"Delete selected items from the index");
    EXPECT_TRUE(scan->GetBitmap().IsOk());
    EXPECT_TRUE(del->GetBitmap().IsOk());

    // Label, filter, Scan and Delete side by side in the band; the grid fills the rest.
    const wxRect labelRect = label->GetRect();
    const wxRect filterRect = Filter(pane)->GetRect();
    const wxRect scanRect = scan->GetRect();
    const wxRect delRect = del->GetRect();
    const wxRect gridRect = pane->GetGrid()->GetRect();
    // The label may touch the filter, but the other controls must leave a gap, and Delete must end
    // inside the pane.
    EXPECT_LE(labelRect.GetRight(), filterRect.GetLeft());
    EXPECT_LT(filterRect.GetRight(), scanRect.GetLeft());
    EXPECT_LT(scanRect.GetRight(), delRect.GetLeft());
    EXPECT_LT(delRect.GetRight(), pane->GetClientSize().x);
    for (const wxRect& rect : {labelRect, filterRect, scanRect, delRect})
        EXPECT_LE(rect.GetBottom(), gridRect.GetTop());
    // GetRight and GetBottom are inclusive, hence the + 1: the grid spans the full width and
    // reaches the bottom edge.
    EXPECT_EQ(gridRect.GetLeft(), 0);
    EXPECT_EQ(gridRect.GetRight() + 1, pane->GetClientSize().x);
    EXPECT_EQ(gridRect.GetBottom() + 1, pane->GetClientSize().y);
    // The grid shows the index.
    EXPECT_EQ(LxGridShownNames(*pane->GetGrid()), (std::vector<wxString>{L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar"}));
}

TEST_F(LxPatientIndex, TheFilterMatchesNameOrIdAndComesBackWithTheWidths)
{
    ::LxPatientIndex* pane = MakePane();
    LxPatientGrid* grid = pane->GetGrid();
    struct Case
    {
        const wchar_t* filter;
        std::vector<wxString> shown;
    };
    // The cases run in turn on the same pane. Matching ignores case and tries name or ID, so
    // "pid-00" keeps PID-001 and PID-002 but not ALPHA-7. The empty filter brings every patient
    // back in index order.
    const std::vector<Case> cases = {
        {L"alpha", {L"Roe^Richard"}},             // the ID only
        {L"DOE", {L"Doe^Jane"}},                  // the name, in any case
        {L"pid-00", {L"Doe^Jane", L"Poe^Edgar"}}, // IDs
        {L"nobody", {}},
        {L"", {L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.filter).utf8_string());
        Filter(pane)->SetValue(c.filter);
        EXPECT_EQ(LxGridShownNames(*grid), c.shown);
        EXPECT_EQ(pane->GetLastFiltr(), c.filter);
    }
    // Hidden rows keep their data.
    Filter(pane)->SetValue(L"alpha");
    EXPECT_TRUE(grid->IsItemHidden(LxGridRow(*grid, {0})));
    EXPECT_EQ(grid->GetItemText(LxGridRow(*grid, {0, 0, 0}), 4), L"/data/jane/ct1");
    // Under "pid" Jane shows again, and both of her studies are listed under her.
    Filter(pane)->SetValue(L"pid");
    EXPECT_EQ(LxGridShownNames(*grid, LxGridRow(*grid, {0})), (std::vector<wxString>{L"Study ST1 / Follow-up / CT chest",
                                                                                    L"Study st2 / Knee"}));

    // The user widens two columns of the laid-out grid.
    grid->GetColumn(0)->SetWidth(300);
    grid->GetColumn(2)->SetWidth(70);
    EXPECT_TRUE(LxPumpUntil([grid] { return grid->GetColumn(0)->GetWidth() == 300; }));
    pane->SaveState();
    DestroyPane(pane);

    // The new pane reads the saved state: filter "pid" again with Roe^Richard hidden, columns 0
    // and 2 at the set widths, and column 1, never touched, at 100.
    pane = MakePane();
    // The control knows the widths once it is laid out.
    LxPatientGrid* made = pane->GetGrid();
    EXPECT_TRUE(LxPumpUntil([made] { return made->GetColumn(0)->GetWidth() > 0; }));
    EXPECT_EQ(Filter(pane)->GetValue(), L"pid");
    EXPECT_EQ(pane->GetLastFiltr(), L"pid");
    EXPECT_EQ(LxGridShownNames(*pane->GetGrid()), (std::vector<wxString>{L"Doe^Jane", L"Poe^Edgar"}));
    EXPECT_EQ(pane->GetGrid()->GetColumn(0)->GetWidth(), 300);
    EXPECT_EQ(pane->GetGrid()->GetColumn(1)->GetWidth(), 100);
    EXPECT_EQ(pane->GetGrid()->GetColumn(2)->GetWidth(), 70);
}

TEST_F(LxPatientIndex, DeletingAsksOnceAndTakesEmptiedStudiesAndPatients)
{
    // Three ways to ask for deletion: the Delete button, or the Delete key released on the grid or
    // on the pane.
    enum Trigger
    {
        BUTTON,
        KEY_IN_GRID,
        KEY_IN_PANE
    };
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> selected;
        Trigger trigger;
        int removed; // log lines
        std::vector<wxString> patients;
        std::vector<wxString> janesSeries; // the paths left under Doe^Jane
    };
    // Row paths index patient, study and series, hidden rows counted. {1, 0, 0} is Roe^Richard's
    // only series, so his study and he go too, with one log line. {0} with {0, 0, 0} selects Jane
    // and one of her series, still one line. {0, 0, 1} with {2} removes ct2 and Poe^Edgar, two
    // lines. {0, 1, 0} empties study st2, which goes while Jane stays.
    const std::vector<Case> cases = {
        {"the only series of a patient's only study",
         {{1, 0, 0}},
         BUTTON,
         1,
         {L"Doe^Jane", L"Poe^Edgar"},
         {L"/data/jane/ct1", L"/data/jane/ct2", L"/data/jane/mr"}},
        {"a patient with one of its series", {{0}, {0, 0, 0}}, KEY_IN_GRID, 1, {L"Roe^Richard", L"Poe^Edgar"}, {}},
        {"a series of two and a patient without studies",
         {{0, 0, 1}, {2}},
         KEY_IN_PANE,
         2,
         {L"Doe^Jane", L"Roe^Richard"},
         {L"/data/jane/ct1", L"/data/jane/mr"}},
        {"the only series of a study beside another", {{0, 1, 0}}, BUTTON, 1, {L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar"},
         {L"/data/jane/ct1", L"/data/jane/ct2"}},
    };
    // The index is saved over the "Patients.xml" it was loaded from.
    const fs::path saved = m_folder / "Patients.xml";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case reloads the original index and builds a new pane, because the previous case
        // saved its deletions over the same file.
        LxLoadTestIndex(m_folder.Path());
        ::LxPatientIndex* pane = MakePane();
        LxPatientGrid* grid = pane->GetGrid();
        ExpandAll(grid);
        for (const std::vector<int>& row : c.selected)
            grid->Select(LxGridRow(*grid, row));
        m_log.Clear();
        // Wrapped in a lambda so the same trigger can run twice, once for each answer.
        const auto press = [&] {
            if (c.trigger == BUTTON)
                LxClick(Button(pane, ::LxPatientIndex::ID_DELETE));
            else
                LxKey(c.trigger == KEY_IN_GRID ? static_cast<wxWindow*>(grid) : pane, wxEVT_KEY_UP, WXK_DELETE);
        };
        // "No" changes nothing.
        wxTEST_DIALOG(press(), LxExpectMessageBox(L"Do you want to delete selected items from the index?", wxNO));
        // The "No" answer must leave the grid and all three patients in LxRep as loaded.
        EXPECT_EQ(LxGridShownNames(*grid), (std::vector<wxString>{L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar"}));
        EXPECT_EQ(LxRep::Instance()->GetChildCount(), 3);
        wxTEST_DIALOG(press(), LxExpectMessageBox(L"Do you want to delete selected items from the index?", wxYES));

        // The log was cleared before the first press, so only the confirmed deletion's lines are
        // counted here.
        EXPECT_EQ(m_log.Count(LxLogger::LOG_INFO, L"Patient index item removed."), c.removed);
        EXPECT_EQ(LxGridShownNames(*grid), c.patients);
        // The index and the file it saves hold what the grid shows.
        ASSERT_LT(LxRep::Instance()->Save(LxPathText(saved).wc_str()).GetCode(), 2);
        LxRep::Destroy();
        ASSERT_LT(LxRep::Instance()->Load(LxPathText(saved).wc_str()).GetCode(), 2);
        std::vector<wxString> patients;
        std::vector<wxString> janesSeries;
        for (int p = 0; p < LxRep::Instance()->GetChildCount(); ++p)
        {
            const auto patient = boost::dynamic_pointer_cast<LxRepPatient>(LxRep::Instance()->GetChild(p));
            patients.push_back(patient->GetName());
            // Only Doe^Jane's series paths are gathered, study by study, to compare with the
            // grid's column 4 below.
            for (int s = 0; patient->GetName() == L"Doe^Jane" && s < patient->GetChildCount(); ++s)
                for (int i = 0; i < patient->GetChild(s)->GetChildCount(); ++i)
                    janesSeries.push_back(
                        boost::dynamic_pointer_cast<LxRepSerie>(patient->GetChild(s)->GetChild(i))->GetPath());
        }
        EXPECT_EQ(patients, c.patients);
        EXPECT_EQ(janesSeries, c.janesSeries);
        std::vector<wxString> rows;
        // The grid's own rows under Jane must list the same paths, in the same order, as the
        // reloaded index.
        for (const wxDataViewItem& row : grid->GetChildItems({}))
            if (grid->GetItemText(row, 0) == L"Doe^Jane")
                for (const wxDataViewItem& study : grid->GetChildItems(row))
                    for (const wxDataViewItem& serie : grid->GetChildItems(study))
                        rows.push_back(grid->GetItemText(serie, 4));
        EXPECT_EQ(rows, c.janesSeries);
        DestroyPane(pane);
    }
}

TEST_F(LxPatientIndex, OpeningsThatInstalledNothingLeaveTheGridAsItIs)
{
    ::LxPatientIndex* pane = MakePane();
    LxPatientGrid* grid = pane->GetGrid();
    // The five texts of row {0, 0, 0} before the events, to show that nothing rewrote it.
    const std::vector<wxString> before = LxGridRowTexts(*grid, LxGridRow(*grid, {0, 0, 0}));
    // Each opening ends with 0 when no project was installed; a scan never ends a filing with 0.
    for (const LxEvent::Type type : {LxEvent::EV_OPEN_SERIES, LxEvent::EV_OPEN_FILES, LxEvent::EV_OPEN_DIRECTORY,
                                     LxEvent::EV_SERIES_ADDED})
        LxEvent event(type, nullptr, 0, false);
    // Each event is made and ends within one loop pass with param 0, and afterwards both the
    // patients and that row are unchanged.
    EXPECT_EQ(LxGridShownNames(*grid), (std::vector<wxString>{L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar"}));
    EXPECT_EQ(LxGridRowTexts(*grid, LxGridRow(*grid, {0, 0, 0})), before);

    // An opening that installed a project shows its series, as the document files it.
    const Paths files = LxWriteTestSeries(m_folder / "open", LxTestFiledSeries("Open^Test", "1.9", "1.9.1"));
    // Opening the written files installs a project. The series is added to the index while the
    // event lives, and the event's param is set to the project before the block ends the event.
    const ProjectPtr project = Open(files);
    ASSERT_NE(project, nullptr);
    {
        LxEvent event(LxEvent::EV_OPEN_SERIES, nullptr, 0, false);
        LxRep::Instance()->AddSeries(LxPathText(files[0]).wc_str(), project->GetImageItemCount(), nullptr);
        event.SetParam(reinterpret_cast<std::uintptr_t>(project.get()));
    }
    EXPECT_EQ(LxGridShownNames(*grid),
              (std::vector<wxString>{L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar", L"Open^Test"}));
    // The new patient comes last, and its series caption carries the image count the project
    // reported.
    EXPECT_EQ(grid->GetItemText(LxGridRow(*grid, {3, 0, 0}), 0), L"Series 1 /  (2 images)");
}

TEST_F(LxPatientIndex, AScannedFolderListsItsPatientsAndShowsProgressMeanwhile)
{
    // Starts from an empty index, so the grid lists only what the scan files.
    LxRep::Destroy();
    ::LxPatientIndex* pane = MakePane();
    EXPECT_TRUE(LxGridShownNames(*pane->GetGrid()).empty());
    const fs::path folder = m_folder / "scan";
    const auto one = LxWriteTestSeries(folder, LxTestFiledSeries("Scan^One", "1.7.1", "1.7.1.1"));
    // Sub-folders are scanned too.
    const auto two = LxWriteTestSeries(folder / "sub", LxTestFiledSeries("Scan^Two", "1.7.2", "1.7.2.1"));
    {
        // The chooser hook lives only in this block, and its destructor checks that the folder was
        // used; the scan goes on in the background.
        const LxChooseFolders choose({LxPathText(folder)});
        LxClick(Button(pane, ::LxPatientIndex::ID_SCAN));
    }
    // The scan ends asynchronously; the test waits for the log line written as it ends.
    ASSERT_TRUE(LxPumpUntil([this] { return ScansEnded() == 1; }));
    LxPatientGrid* grid = pane->GetGrid();
    EXPECT_EQ(LxGridShownNames(*grid), (std::vector<wxString>{L"Scan^One", L"Scan^Two"}));
    EXPECT_EQ(grid->GetItemText(LxGridRow(*grid, {0, 0, 0}), 4), LxPathText(one[0]));
    EXPECT_EQ(grid->GetItemText(LxGridRow(*grid, {1, 0, 0}), 4), LxPathText(two[0]));
    // One progress display for the one chosen folder, with total -1, and it was stopped.
    EXPECT_EQ(m_frame->captions, (std::vector<wxString>{L"-1 Scan directry 1"}));
    EXPECT_EQ(m_frame->stopped, m_frame->started);
    // No chosen folder is left waiting.
    EXPECT_TRUE(pane->GetQueue().empty());
}

TEST_F(LxPatientIndex, FoldersChosenDuringAScanAreScannedOneAtATimeNewestFirst)
{
    LxRep::Destroy();
    ::LxPatientIndex* pane = MakePane();
    // Three folders with one patient each; the chooser hands them out in the order a, b, c, one
    // per click.
    const wxString a = LxPathText(PatientFolder("a", "Patient^A", 1));
    const wxString b = LxPathText(PatientFolder("b", "Patient^B", 2));
    const wxString c = LxPathText(PatientFolder("c", "Patient^C", 3));
    const LxChooseFolders choose({a, b, c});
    wxButton* scan = Button(pane, ::LxPatientIndex::ID_SCAN);
    std::vector<wxString> queued;
    // Runs as each event begins. The check on queued makes it click Scan twice only at the first
    // scan's beginning, so b and c are chosen while a is still scanning.
    Receiver().onBegin = [&](LxEvent* event) {
        // The first scan waits here, at its beginning, while two more folders are chosen.
        if (event->GetType() == LxEvent::EV_DIRECTORY_SCAN && queued.empty())
        {
            LxClick(scan);
            LxClick(scan);
            queued = pane->GetQueue();
        }
    };
    LxClick(scan);
    ASSERT_TRUE(LxPumpUntil([this] { return ScansEnded() == 3; }));
    // Both later folders waited in the order chosen, yet the grid ends A, C, B: c, chosen last,
    // was scanned before b.
    EXPECT_EQ(queued, (std::vector<wxString>{b, c}));
    EXPECT_EQ(LxGridShownNames(*pane->GetGrid()), (std::vector<wxString>{L"Patient^A", L"Patient^C", L"Patient^B"}));
    std::vector<LxSeen> scans;
    // Only the scan events are kept. Each scan must begin and end before the next begins: three
    // begin and end pairs, never two begins in a row.
    for (const LxSeen& seen : m_seen.Taken())
        if (seen.type == LxEvent::EV_DIRECTORY_SCAN)
            scans.push_back(seen);
    const LxSeen begin{"test", true, LxEvent::EV_DIRECTORY_SCAN, true};
    const LxSeen end{"test", false, LxEvent::EV_DIRECTORY_SCAN, true};
    EXPECT_EQ(scans, (std::vector<LxSeen>{begin, end, begin, end, begin, end}));
    EXPECT_EQ(m_frame->stopped, m_frame->started);
    EXPECT_TRUE(pane->GetQueue().empty());
}

TEST_F(LxPatientIndex, OverlappingScansEachStopTheirOwnProgress)
{
    ::LxPatientIndex* pane = MakePane();
    const fs::path chosen = PatientFolder("chosen", "User^Scan", 1);
    // The scan of the start-up that rebuilds the index, as the main window makes it.
    LxScanThread rebuild(false);
    // A silent scan on a folder of its own, set up apart from the pane.
    rebuild.SetPath(LxPathText(PatientFolder("recent", "Rebuild^Scan", 2)), false);
    rebuild.SetSilent(true);
    bool overlapped = false;
    // At the chosen scan's first begin, the rebuild is started and awaited until its end is
    // logged, so it runs whole inside the chosen scan. std::exchange makes this happen only once.
    Receiver().onBegin = [&](LxEvent* event) {
        // The rebuild runs whole while the chosen folder's scan has begun.
        if (event->GetType() == LxEvent::EV_DIRECTORY_SCAN && !std::exchange(overlapped, true))
        {
            ASSERT_TRUE(rebuild.Start());
            EXPECT_TRUE(LxPumpUntil([this] { return ScansEnded() == 1; }));
        }
    };
    {
        const LxChooseFolders choose({LxPathText(chosen)});
        LxClick(Button(pane, ::LxPatientIndex::ID_SCAN));
    }
    ASSERT_TRUE(LxPumpUntil([this] { return ScansEnded() == 2; }));
    EXPECT_TRUE(rebuild.Wait(LX_INFINITE));
    // The chosen scan took id 1 and the rebuild id 2. The rebuild stopped first, and each scan
    // stopped its own id.
    EXPECT_EQ(m_frame->started, (std::vector<ILxProgressId>{1, 2}));
    EXPECT_EQ(m_frame->stopped, (std::vector<ILxProgressId>{2, 1}));
    const std::vector<wxString> names = LxGridShownNames(*pane->GetGrid());
    // Despite the overlap, each patient is listed exactly once.
    EXPECT_EQ(std::count(names.begin(), names.end(), L"User^Scan"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), L"Rebuild^Scan"), 1);
}

TEST_F(LxPatientIndex, APaneClosedWhileItScansCancelsTheScan)
{
    LxRep::Destroy();
    ::LxPatientIndex* pane = MakePane();
    const fs::path folder = PatientFolder("folder", "Closed^Early", 1);
    {
        const LxChooseFolders choose({LxPathText(folder)});
        LxClick(Button(pane, ::LxPatientIndex::ID_SCAN));
    }
    // The scan waits for this thread to take its first event; the pane goes first.
    DestroyPane(pane);
    // The scan filed nothing, and every progress display shown was stopped.
    EXPECT_EQ(LxRep::Instance()->GetChildCount(), 0);
    EXPECT_EQ(m_frame->stopped, m_frame->started);
}
} // namespace patientindex
