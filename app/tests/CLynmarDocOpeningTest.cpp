// The program's document opening files, folders and series into its frame's
// panes, announcing it in nested events, and closing and saving its project.
#include "CLynmarDoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <tinyxml.h>
#include <wx/listctrl.h>
#include <wx/testing.h>

#include "CLynmarDocTestBase.h"
#include "DlgOpenDir.h"
#include "DlgOpenFile.h"
#include "DlgOpenSerie.h"
#include "LxAnnDistance.h"
#include "LxCommandIds.h"
#include "LxDICOMFile.h"
#include "LxEvent.h"
#include "LxFormat.h"
#include "LxEventContext.h"
#include "LxMetadataDisplay.h"
#include "LxOpenDlgTestSupport.h"
#include "LxPath.h"
#include "LxRepSerie.h"
#include "LxSettingsStore.h"
#include "LxSlice3DView.h"
#include "LxTestBlockedExport.h"
#include "LxTestDialogs.h"
#include "LxTestEvents.h"
#include "LxTestFiles.h"
#include "LxTestProgress.h"
#include "LxTestSpecialFiles.h"
#include "LxTestWait.h"
#include "LxTestWindowInput.h"

namespace fs = std::filesystem;

namespace
{
// The exact wording of the question that an open or a close must ask while an export runs;
// LxExpectMessageBox compares the shown box against it, so the document's text and this constant
// must change together.
const wxString kExportQuestion = L"An export operation is still in process.\nIt will be aborted if you close the "
                                 L"project.\nDo you want to close the project?";

// Fixture that adds two probes of state the document leaves outside itself: the process-wide
// patient index and the slice cache files in the scratch folder.
class CLynmarDocOpening : public CLynmarDocTestBase
{
protected:
    /// The Series Instance UIDs of the series that the patient index holds.
    static std::set<wxString> IndexedSeries()
    {
        // A set, so the comparison with the written UIDs ignores the index's order and any series
        // listed twice.
        std::set<wxString> uids;
        // Held in a std::function so the lambda can call itself; it descends into every child,
        // series included, so series at any depth of the tree are found.
        const std::function<void(const LxRepNode&)> walk = [&](const LxRepNode& node) {
            for (int i = 0; i < node.GetChildCount(); ++i)
            {
                const boost::intrusive_ptr<LxRepNode> child = node.GetChild(i);
                // Only series nodes add a UID; every other node kind is just walked through.
                if (const auto* series = dynamic_cast<const LxRepSerie*>(child.get()))
                    uids.insert(series->GetUID());
                walk(*child);
            }
        };
        // Starts at the singleton's root, so it sees whatever any open of this test recorded, not
        // just the last one.
        walk(*LxRep::Instance());
        return uids;
    }
    /// Files of the scratch folder's temporary folder that are slice caches.
    std::vector<std::string> SliceCaches() const
    {
        // Only the top level of the scratch folder is listed; cache files in subfolders would not
        // be counted.
        std::vector<std::string> caches;
        // The extension must be exactly ".qorbin"; other files of the folder, such as written
        // series, are skipped.
        for (const auto& entry : fs::directory_iterator(m_folder.Path()))
            if (entry.path().extension() == ".qorbin")
                caches.push_back(entry.path().filename().string());
        return caches;
    }
};

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(CLynmarDocOpening, AFolderOpensInsideNestedEventsThatEndWithTheNewProject)
{
    // The frame must exist before the open, since the open places slices into its panes.
    MakeFrame();
    const fs::path first = WriteSeries("first", 3);
    const fs::path second = WriteSeries("second", 2);

    // Notices records from its construction on, so the events of writing the series are not in the
    // list.
    Notices notices;
    document->OpenDirectory(LxPathText(first));
    const LxProject* opened = document->GetProject().get();
    ASSERT_NE(opened, nullptr);
    const LxDocument* doc = document.get();
    // Event 3 wraps the whole open, beginning with no project and ending with the new one; inside
    // it, event 5 closes the empty document (no project) before event 4 announces the opened
    // project.
    EXPECT_EQ(notices.Get(), (std::vector<Notice>{
                                 Begin(3, nullptr), Begin(5, nullptr, doc, nullptr), End(5, nullptr, doc, nullptr),
                                 Begin(4, opened, doc, opened), End(4, opened, doc, opened), End(3, opened)}));
    // The one pane of the default frame shows the first slice of the new series.
    EXPECT_EQ(ShownSlices(), std::vector<int>{0});

    // The next folder closes the project before it.
    Notices again;
    // A project is already open here, so the same open must first close it.
    document->OpenDirectory(LxPathText(second));
    const LxProject* next = document->GetProject().get();
    ASSERT_NE(next, nullptr);
    // Event 5 now carries the old project, the one being closed, while event 4 and the end of
    // event 3 carry the new one.
    EXPECT_EQ(again.Get(), (std::vector<Notice>{Begin(3, nullptr), Begin(5, opened, doc, opened),
                                                End(5, opened, doc, opened), Begin(4, next, doc, next),
                                                End(4, next, doc, next), End(3, next)}));
}

namespace
{
/// Notes on which threads the driver opens files.
class DriverThreads : public LxLogger
{
public:
    // Trace level 2 lets the driver's open trace reach the loggers; the destructor sets level 1
    // again, whatever it was before.
    DriverThreads()
    {
        LxLog::Instance()->SetTraceLevel(2);
        LxLog::Instance()->AddLogger(this);
    }
    // The logger is registered by address, so it must be removed before this object on the test's
    // stack goes away.
    ~DriverThreads() override
    {
        LxLog::Instance()->RemoveLogger(this);
        LxLog::Instance()->SetTraceLevel(1);
    }
    // Formats every message and counts only the driver's TryAndOpenFiles trace, split by whether
    // the logging thread is the main thread; atomics because workers log while the UI thread
    // reads.
    void LogMessage(Type, int, int, const wchar_t* format, va_list args) override
    {
        if (LxFormatV(format, args).Contains(L"LxDICOMDriver::TryAndOpenFiles()"))
            (wxIsMainThread() ? onUiThread : beside).fetch_add(1);
    }
    // False keeps the log from deleting an object it does not own; the destructor unregisters it
    // instead.
    bool IsAutoDelete() const override { return false; }
    std::atomic<int> onUiThread{0};
    std::atomic<int> beside{0};
};
} // namespace

TEST_F(CLynmarDocOpening, AFolderOrASeriesIsReadBesideTheUiThread)
{
    // The headers of a large folder take seconds, in which the windows must
    // still be painted and the progress shown.
    MakeFrame();
    const fs::path folder = WriteSeries("ct", 3);
    // Both routines that read a series folder are checked the same way, in turn.
    const std::vector<std::function<void()>> opens = {
        [&] { document->OpenDirectory(LxPathText(folder)); },
        [&] { document->OpenSerie(LxPathText(folder / "IM0001").wc_str()); },
    };
    for (std::size_t i = 0; i < opens.size(); ++i)
    {
        SCOPED_TRACE(i);
        // A new counter for each routine, so traces of the first open cannot count for the second.
        DriverThreads threads;
        opens[i]();
        // No driver trace on the UI thread and at least one on another thread shows that the
        // headers were read off the UI thread.
        EXPECT_EQ(threads.onUiThread.load(), 0);
        EXPECT_GT(threads.beside.load(), 0);
        EXPECT_NE(document->GetProject(), nullptr);
    }
}

TEST_F(CLynmarDocOpening, ClosingWithoutAProjectStillRaisesItsEventAndSavesNothing)
{
    MakeFrame();
    Notices notices;
    // Without a project the close still raises event 5, with no project in it.
    document->CloseProject();
    EXPECT_EQ(notices.Get(), (std::vector<Notice>{Begin(5, nullptr, document.get(), nullptr),
                                                  End(5, nullptr, document.get(), nullptr)}));
    // No project means nothing is saved: the data folder must still hold no file.
    EXPECT_TRUE(fs::is_empty(DataFolder()));
}

// ---------------------------------------------------------------------------------------------
// What does not open

struct NothingOpens
{
    // Names the case in the test name and in PrintTo.
    const char* name;
    /// Tries to open something of the folder `bad`, which holds "notes.txt", an empty folder
    /// "empty", a link "dangling" to nothing, "damaged/cut", the first half of a DICOM file,
    /// and "pipe", a named pipe, with "link to pipe", "link to null" and "link to zero".
    std::function<void(CLynmarDoc& document, const fs::path& bad)> open;
    /// The errors said, "<bad>" standing for the folder.
    std::vector<wxString> said;
    /// The file that a warning of the reader names instead, so that the document adds nothing.
    const char* warned = nullptr;
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const NothingOpens& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocOpeningNothing : public CLynmarDocOpening, public ::testing::WithParamInterface<NothingOpens>
{
};

// Whatever opens nothing leaves the project as it was and says which path and why.
TEST_P(CLynmarDocOpeningNothing, WhatHoldsNoDicomFileLeavesTheProjectAndTheEventsAloneAndSaysWhy)
{
    // A real project is opened first, so the test can show that the failed open leaves it in
    // place.
    MakeFrame();
    const fs::path ct = WriteSeries("ct", 2);
    document->OpenDirectory(LxPathText(ct));
    const boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    const fs::path bad = m_folder / "bad";
    fs::create_directories(bad / "empty");
    LxWriteFile(bad / "notes.txt", "no DICOM here");
    // The link points into `bad` at a name that is never created, so it dangles.
    fs::create_symlink(bad / "nowhere", bad / "dangling");
    // Makes the named pipe and the device links that the struct's comment lists; where they cannot
    // be made, Ok() is false and the test stops.
    const LxTestSpecialFiles special(bad);
    ASSERT_TRUE(special.Ok());
    {
        // Half of a valid file of the series: it starts like DICOM but ends early, so the reader
        // fails late rather than at once.
        std::ifstream in(ct / "IM0001", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::create_directory(bad / "damaged");
        LxWriteFile(bad / "damaged" / "cut", bytes.substr(0, bytes.size() / 2));
    }
    // Cleared so only the messages of the failing open are compared below.
    log.Clear();

    Notices notices;
    // Opening a pipe can block for good; the bound turns such a hang into this failure and its
    // message instead of a stuck run.
    EXPECT_TRUE(LxReturnsWithin(std::chrono::seconds(30), special, [&] { GetParam().open(*document, bad); }))
        << "a named pipe held the open";
    // Not even the close event may be raised: the open must refuse before it touches the old
    // project.
    EXPECT_TRUE(notices.Get().empty());
    EXPECT_EQ(document->GetProject(), project);
    // A copy, because the parameter is shared; the folder's path is only known at run time, so
    // "<bad>" is filled in here.
    std::vector<wxString> said = GetParam().said;
    for (wxString& text : said)
        text.Replace(L"<bad>", LxPathText(bad));
    // The logged errors must match in number, order and text, so an extra or merged error fails as
    // well.
    EXPECT_EQ(Logged(LxLogger::LOG_ERROR), said);
    EXPECT_TRUE(UserMessages().empty());
    // A cut file is refused by the reader with a warning naming it in quotes; the document then
    // adds no error of its own, as "said" is empty for these cases.
    if (GetParam().warned != nullptr)
    {
        EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"\"" + LxPathText(bad / GetParam().warned) + L"\""));
    }
}

// Each case below names its path relative to `bad`; "gone" and "lost" are never created.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocOpening, CLynmarDocOpeningNothing,
    ::testing::Values(
        NothingOpens{"FolderWithoutDicomFiles",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenDirectory(LxPathText(bad)); },
                     {L"Cannot open \"<bad>\": no valid DICOM files found"}},
        NothingOpens{"EmptyFolder",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenDirectory(LxPathText(bad / "empty")); },
                     {L"Cannot open \"<bad>/empty\": the folder is empty"}},
        NothingOpens{"FolderThatIsNotThere",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenDirectory(LxPathText(bad / "gone")); },
                     {L"Cannot open \"<bad>/gone\": no such file or folder"}},
        NothingOpens{"SeriesOfAFileThatIsNotDicom",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenSerie(LxPathText(bad / "notes.txt").wc_str()); },
                     {L"Cannot open \"<bad>/notes.txt\": not a DICOM file"}},
        NothingOpens{"FileThatIsNotDicom",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenFile(LxPathText(bad / "notes.txt")); },
                     {L"Cannot open \"<bad>/notes.txt\": not a DICOM file"}},
        NothingOpens{"FilesThatAreNotDicom",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenFiles({LxPathText(bad / "notes.txt")}); },
                     {L"Cannot open \"<bad>/notes.txt\": not a DICOM file"}},
        // Each file with its own reason, once for all the files that share it.
        NothingOpens{"FilesOfWhichTheFirstIsNotThere",
                     [](CLynmarDoc& d, const fs::path& bad) {
                         // Two files with different reasons give two errors, in the order of the
                         // files.
                         d.OpenFiles({LxPathText(bad / "gone"), LxPathText(bad / "notes.txt")});
                     },
                     {L"Cannot open \"<bad>/gone\": no such file or folder",
                      L"Cannot open \"<bad>/notes.txt\": not a DICOM file"}},
        NothingOpens{"FilesOfWhichTwoAreNotThere",
                     [](CLynmarDoc& d, const fs::path& bad) {
                         // "gone" and "lost" share a reason, so one line names the first and
                         // counts the other as "(nor 1 more)"; the pipe keeps its own line.
                         d.OpenFiles({LxPathText(bad / "gone"), LxPathText(bad / "pipe"), LxPathText(bad / "lost")});
                     },
                     {L"Cannot open \"<bad>/gone\" (nor 1 more): no such file or folder",
                      L"Cannot open \"<bad>/pipe\": not a regular file"}},
        NothingOpens{"Pipe", [](CLynmarDoc& d, const fs::path& bad) { d.OpenFile(LxPathText(bad / "pipe")); },
                     {L"Cannot open \"<bad>/pipe\": not a regular file"}},
        NothingOpens{"SeriesOfAPipe",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenSerie(LxPathText(bad / "pipe").wc_str()); },
                     {L"Cannot open \"<bad>/pipe\": not a regular file"}},
        NothingOpens{"LinkToAPipe",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenFiles({LxPathText(bad / "link to pipe")}); },
                     {L"Cannot open \"<bad>/link to pipe\": not a regular file"}},
        NothingOpens{"LinksToDevices",
                     [](CLynmarDoc& d, const fs::path& bad) {
                         // Both links fail for the same reason and are merged into one line, again
                         // naming the first.
                         d.OpenFiles({LxPathText(bad / "link to null"), LxPathText(bad / "link to zero")});
                     },
                     {L"Cannot open \"<bad>/link to null\" (nor 1 more): not a regular file"}},
        NothingOpens{"LinkToNothing",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenFiles({LxPathText(bad / "dangling")}); },
                     {L"Cannot open \"<bad>/dangling\": no such file or folder"}},
        NothingOpens{"FileCutShort",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenFiles({LxPathText(bad / "damaged" / "cut")}); },
                     {},
                     "damaged/cut"},
        NothingOpens{"FolderOfAFileCutShort",
                     [](CLynmarDoc& d, const fs::path& bad) { d.OpenDirectory(LxPathText(bad / "damaged")); },
                     {},
                     "damaged/cut"}),
    [](const ::testing::TestParamInfo<NothingOpens>& info) { return std::string(info.param.name); });

// The reason of an open is its own: a warning that another thread logs meanwhile
// about the same path (the index scan, an export) does not stand in for it.
TEST_F(CLynmarDocOpening, AWarningOfAnotherThreadAboutThePathDoesNotSilenceTheReason)
{
    // The frame pointer is kept to hook its progress display.
    CLynmarDocTestFrame* frame = MakeFrame();
    LxWriteFile(m_folder / "notes.txt", "no DICOM here");
    const wxString path = LxPathText(m_folder / "notes.txt");
    bool warned = false;
    // While the open waits for its progress display, so surely within the open.
    frame->onInitProgress = [&] {
        if (std::exchange(warned, true))
            return;
        // Logged from a second thread and joined before the hook returns, so the warning about
        // this very path is in the log before the open reports why it failed.
        std::thread([&] { LxLog::Instance()->ReportWarning(L"Cannot export \"%s\": no space left", path.wc_str()); })
            .join();
    };
    log.Clear();
    document->OpenFiles({path});
    // The hook captures locals of this test by reference, so it is removed before they go out of
    // scope.
    frame->onInitProgress = nullptr;
    EXPECT_TRUE(warned);
    // The open's own error must still appear, unchanged by the other thread's warning.
    EXPECT_EQ(Logged(LxLogger::LOG_ERROR), std::vector<wxString>{L"Cannot open \"" + path + L"\": not a DICOM file"});
}

// A series opened from a damaged file named another way than its folder lists
// it ("a/./b", "a//b") said twice why the file was refused.
TEST_F(CLynmarDocOpening, AReasonIsShownOnceWhateverTheSpellingOfThePath)
{
    MakeFrame();
    const fs::path ct = WriteSeries("ct", 2);
    // Half of a valid file again, so the refusal comes as a reader warning rather than an error.
    const std::string bytes = LxReadFile(ct / "IM0001");
    fs::create_directory(m_folder / "damaged");
    LxWriteFile(m_folder / "damaged" / "cut", bytes.substr(0, bytes.size() / 2));
    const wxString folder = LxPathText(m_folder / "damaged");
    const std::vector<std::function<void(const wxString&)>> opens = {
        [&](const wxString& path) { document->OpenSerie(path.wc_str()); },
        [&](const wxString& path) { document->OpenFile(path); },
        [&](const wxString& path) { document->OpenFiles({path}); },
    };
    // Three spellings of one file, each tried with all three routines: nine runs in all.
    for (const wxString& spelling : {folder + L"/./cut", folder + L"//cut", folder + L"/cut"})
        for (std::size_t i = 0; i < opens.size(); ++i)
        {
            SCOPED_TRACE(::testing::Message() << spelling << ", open " << i);
            // Cleared on each run, so each count below covers just that run.
            log.Clear();
            opens[i](spelling);
            const std::vector<wxString> warnings = Logged(LxLogger::LOG_WARNING);
            // Exactly one refusal warning per run, whichever spelling reached the reader, and no
            // error on top of it.
            EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                    [](const wxString& text) { return text.StartsWith(L"Cannot read the DICOM file"); }),
                      1);
            EXPECT_TRUE(Logged(LxLogger::LOG_ERROR).empty());
        }
}

struct WhileExporting
{
    // Names the case in the test name and in PrintTo.
    const char* name;
    /// Asks to open the file `file` of another series, or to close.
    std::function<void(CLynmarDoc& document, wxWindow* frame, const fs::path& file)> act;
};

void PrintTo(const WhileExporting& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocOpeningExport : public CLynmarDocOpening, public ::testing::WithParamInterface<WhileExporting>
{
};

TEST_P(CLynmarDocOpeningExport, AnsweringNoWhileAnExportRunsChangesNothing)
{
    MakeFrame();
    document->OpenDirectory(LxPathText(WriteSeries("ct", 2)));
    const boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    const fs::path other = WriteSeries("other", 2) / "IM0001";
    // The export thread stops inside its first progress call until the gate is opened, so it is
    // surely still running while the question is asked.
    LxGatedProgress held; // the export waits in its first progress call
    LxExportThread& exporting = document->GetExportThread();
    // The export works on this document and writes into the scratch folder, reporting through the
    // gated progress.
    exporting.SetDocument(document.get());
    exporting.SetFolder(LxPathText(m_folder.Path()));
    exporting.SetProgress(&held);
    ASSERT_TRUE(exporting.Start());
    // Only once the worker is held is the export known to be running; acting earlier could find no
    // export and ask nothing.
    ASSERT_TRUE(held.WaitHeld());

    Notices notices;
    // Runs the act and answers the expected message box with No; a box with other text, or none,
    // fails the test.
    wxTEST_DIALOG(GetParam().act(*document, frame, other), LxExpectMessageBox(kExportQuestion, wxNO));
    // With No nothing happens: no events, the same project, and the export still running.
    EXPECT_TRUE(notices.Get().empty());
    EXPECT_EQ(document->GetProject(), project);
    EXPECT_TRUE(exporting.IsRunning());

    // The gate is opened and the worker waited for, so the thread ends before the fixture destroys
    // the document it uses.
    held.Open();
    EXPECT_TRUE(exporting.Wait(60000));
}

INSTANTIATE_TEST_SUITE_P(
    CLynmarDocOpening, CLynmarDocOpeningExport,
    ::testing::Values(
        WhileExporting{"OpenDirectory",
                       [](CLynmarDoc& d, wxWindow*, const fs::path& f) { d.OpenDirectory(LxPathText(f.parent_path())); }},
        WhileExporting{"OpenSerie",
                       [](CLynmarDoc& d, wxWindow*, const fs::path& f) { d.OpenSerie(LxPathText(f).wc_str()); }},
        WhileExporting{"OpenFile", [](CLynmarDoc& d, wxWindow*, const fs::path& f) { d.OpenFile(LxPathText(f)); }},
        WhileExporting{"OpenFiles", [](CLynmarDoc& d, wxWindow*, const fs::path& f) { d.OpenFiles({LxPathText(f)}); }},
        WhileExporting{"CloseCommand",
                       [](CLynmarDoc&, wxWindow* w, const fs::path&) { LxPostCommand(w, LX_ID_CLOSE_PROJECT); }}),
    [](const ::testing::TestParamInfo<WhileExporting>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Traces

struct Traced
{
    // Names the case in the test name and in PrintTo.
    const char* name;
    /// Runs the routine on the folder of a three-slice series.
    std::function<void(CLynmarDoc& document, const wxString& folder)> run;
    /// Its own traces, "<folder>" standing for the folder and "<file>" for its first file.
    std::vector<Trace> traces;
};

void PrintTo(const Traced& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocOpeningTraces : public CLynmarDocOpening, public ::testing::WithParamInterface<Traced>
{
};

TEST_P(CLynmarDocOpeningTraces, EachRoutineTracesItsStepsInOrder)
{
    MakeFrame();
    // A three-slice series, so the traces name a real folder and its first file.
    const wxString folder = LxPathText(WriteSeries("ct", 3));
    const wxString file = LxPathText(m_folder / "ct" / "IM0001");
    // A copy of the case's traces with the placeholders filled in from this run's paths.
    std::vector<Trace> expected = GetParam().traces;
    for (Trace& trace : expected)
    {
        trace.text.Replace(L"<folder>", folder);
        trace.text.Replace(L"<file>", file);
    }
    GetParam().run(*document, folder);
    // Traces is given the expected list and must return it unchanged, so these traces must each
    // appear, in this order; traces of other steps of the open do not count.
    EXPECT_EQ(Traces(expected), expected);
}

INSTANTIATE_TEST_SUITE_P(
    CLynmarDocOpening, CLynmarDocOpeningTraces,
    ::testing::Values(
        Traced{"OpenDirectory",
               [](CLynmarDoc& d, const wxString& folder) { d.OpenDirectory(folder); },
               {{2, L"Open directory <folder> START"}, {3, L"Open Series <folder>"}, {2, L"Open directory <folder> DONE"}}},
        Traced{"OpenSerie",
               [](CLynmarDoc& d, const wxString& folder) { d.OpenSerie((folder + L"/IM0001").wc_str()); },
               {{2, L"Open Series <file> START"}, {3, L"Open Series <file>"}, {2, L"Open Series <file> DONE"}}},
        Traced{"OpenFile",
               [](CLynmarDoc& d, const wxString& folder) { d.OpenFile(folder + L"/IM0001"); },
               {{2, L"Open file <file> START"}, {3, L"Open File <file>"}, {2, L"Open file <file> DONE"}}},
        Traced{"OpenFiles",
               [](CLynmarDoc& d, const wxString& folder) {
                   // Two files give only the routine's start, with their count, and its end.
                   d.OpenFiles({folder + L"/IM0001", folder + L"/IM0002"});
               },
               {{2, L"Open files (2 files) START"}, {2, L"Open files DONE"}}},
        Traced{"CloseProject",
               [](CLynmarDoc& d, const wxString& folder) {
                   // Opening closes the empty document first, which saves nothing; only the second
                   // close, of a real project, saves between its start and end.
                   d.OpenDirectory(folder);
                   d.CloseProject();
               },
               // The opening closes the empty document first.
               {{2, L"Close project START"},
                {2, L"Close project DONE"},
                {2, L"Close project START"},
                {2, L"Save project START"},
                {2, L"Save project DONE"},
                {2, L"Close project DONE"}}}),
    [](const ::testing::TestParamInfo<Traced>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The open and close commands

struct OpenCommand
{
    // Names the case; with the answer it forms the test name.
    const char* name;
    // The command posted to the frame and whose update state is checked.
    int id;
    /// Acts in the dialog: picks the first row of the folder it starts in, then OK or Cancel.
    void (*useDialog)(bool ok);
    /// The dialog's section, where it finds the folder to start in.
    const wchar_t* section;
    // The operation's name as the command's "Initiate ... operation" and "... operation completed"
    // traces spell it.
    const wchar_t* operation;
    /// The routine's first and last traces, "<file>" standing for the first file and "<folder>" for its folder.
    const wchar_t* start;
    const wchar_t* done;
    /// Image items opened with OK.
    int items;
};

void PrintTo(const OpenCommand& c, std::ostream* out)
{
    *out << c.name;
}

/// Once the dialog of class D has listed `rows` rows of its folder, selects
/// the first and clicks OK, or Cancel.
template <class D>
void PickFirstRow(int rows, bool ok)
{
    // The first lambda decides when the next modal dialog is ready: only once its list exists; the
    // second acts on it.
    LxActOnNextModal<D>([](D& dialog) { return dialog.GetList() != nullptr; },
                        [rows, ok](D& dialog) {
                            // The dialog may fill its list after showing; waiting for the rows
                            // makes sure row 0 exists before it is selected.
                            EXPECT_TRUE(LxWaitUntilFilled(*dialog.GetList(), rows));
                            // The selected row is what OK hands to the command.
                            dialog.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                            LxClick(dialog.FindWindow(ok ? wxID_OK : wxID_CANCEL));
                        });
}

class CLynmarDocOpeningCommand : public CLynmarDocOpening,
                                 public ::testing::WithParamInterface<std::tuple<OpenCommand, bool>>
{
};

TEST_P(CLynmarDocOpeningCommand, OpensWhatItsDialogGives)
{
    // The tuple joins each command with the answer given in its dialog, OK (true) or Cancel
    // (false).
    const auto& [command, ok] = GetParam();
    MakeFrame();
    const fs::path folder = WriteSeries("ct", 3);
    // Writing the folder as the section's last folder makes the dialog start in the series folder,
    // so its first row is from this series.
    LxSettingsStore(command.section).Write(L"LastDir", LxPathText(folder));
    const wxString file = LxPathText(folder / "IM0001");
    // Fills in the placeholders of the command's start and end traces with this run's paths.
    const auto named = [&](wxString text) {
        text.Replace(L"<file>", file);
        text.Replace(L"<folder>", LxPathText(folder));
        return text;
    };
    // The command's own traces at level 3 wrap the routine's traces at level 2.
    const std::vector<Trace> traces = {{3, wxString(L"Initiate ") + command.operation + L" operation"},
                                       {2, named(command.start)},
                                       {2, named(command.done)},
                                       {3, wxString(command.operation) + L" operation completed"}};
    // The command's update state must match before the dialog is used.
    EXPECT_EQ(LxUpdateCommand(frame, command.id), (LxShownCommand{true, true, false}));

    // The dialog action is armed before the command is posted, as the modal dialog would otherwise
    // block with nothing to answer it.
    command.useDialog(ok);
    LxPostCommand(frame, command.id);

    // With OK, the file alone opens one item and the series or the folder all three; with Cancel
    // nothing opens.
    EXPECT_EQ(document->GetImageCount(), ok ? command.items : 0);
    // With Cancel the routine never runs: only the command's two wrapping traces remain.
    const std::vector<Trace> expected = ok ? traces : std::vector<Trace>{traces.front(), traces.back()};
    EXPECT_EQ(Traces(traces), expected);
}

INSTANTIATE_TEST_SUITE_P(
    CLynmarDocOpening, CLynmarDocOpeningCommand,
    ::testing::Combine(
        ::testing::Values(
            // The file alone.
            OpenCommand{"OpenFile", LX_ID_OPEN_FILE, [](bool ok) { PickFirstRow<DlgOpenFile>(3, ok); }, L"DlgOpenFile",
                        L"Open File", L"Open file <file> START", L"Open file <file> DONE", 1},
            // The series of the file in its folder.
            OpenCommand{"OpenSeries", LX_ID_OPEN_SERIES, [](bool ok) { PickFirstRow<DlgOpenSerie>(1, ok); },
                        L"DlgOpenSerie", L"Open Series", L"Open Series <file> START", L"Open Series <file> DONE", 3},
            // The folder of the file.
            OpenCommand{"OpenDirectory", LX_ID_OPEN_DIRECTORY, [](bool ok) { PickFirstRow<DlgOpenDir>(3, ok); },
                        L"DlgOpenDir", L"Open Directory", L"Open directory <folder> START", L"Open directory <folder> DONE",
                        3}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<OpenCommand, bool>>& info) {
        // Yields names such as "OpenFileOk" and "OpenDirectoryCancel".
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Ok" : "Cancel");
    });

TEST_F(CLynmarDocOpening, TheCloseCommandSavesTheAnnotationsAndLetsTheImagesGo)
{
    MakeFrame();
    // A fixed series UID, so the saved project's file name, the UID with ".qors" after it, is
    // known below.
    const std::string uid = "1.2.826.0.1.3680043.10.77";
    document->OpenDirectory(LxPathText(WriteSeries("ct", 3, uid)));
    boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    // One distance annotation on the first image item in the XY plane, so the save has exactly one
    // annotation to write.
    auto distance = LxAnnDistance::New();
    distance->SetData(LxTuple4D<double>(0, 0, 0, 0), LxTuple4D<double>(1, 1, 0, 0));
    distance->SetSlice(project->GetImageItemId(0).wc_str());
    distance->SetSliceOrientation(XY);
    project->GetAnnotations().push_back(distance);
    // Settle lets drawing and caching finish, so slice cache files exist before the close.
    Settle();
    ASSERT_FALSE(SliceCaches().empty());
    // Before the close the command's update state shows it enabled; after the close its second
    // field must be false.
    EXPECT_EQ(LxUpdateCommand(frame, LX_ID_CLOSE_PROJECT), (LxShownCommand{true, true, false}));
    log.Clear();

    LxPostCommand(frame, LX_ID_CLOSE_PROJECT);

    EXPECT_FALSE(document->GetProject());
    // Without a project, the title goes back to the program's own title alone.
    EXPECT_EQ(frame->GetTitle(), L"Velmora DICOM Viewer");
    const std::vector<Trace> traces = {{2, L"Process Project Close Start"}, {2, L"Close project START"},
                                       {2, L"Close project DONE"}, {2, L"Process Project Close Stop"}};
    EXPECT_EQ(Traces(traces), traces);
    EXPECT_EQ(LxUpdateCommand(frame, LX_ID_CLOSE_PROJECT), (LxShownCommand{true, false, false}));

    TiXmlDocument saved;
    // The close must have written the project file into the data folder under the series UID.
    ASSERT_TRUE(saved.LoadFile((DataFolder() / (uid + ".qors")).c_str()));
    const TiXmlElement* annotations = saved.RootElement()->FirstChildElement("Annotations");
    ASSERT_NE(annotations, nullptr);
    ASSERT_NE(annotations->FirstChildElement(), nullptr);
    // Exactly one element under Annotations: the distance added above, written once.
    EXPECT_EQ(annotations->FirstChildElement()->NextSiblingElement(), nullptr);
    // Soon nothing but this test holds the project (a drawing or caching
    // worker may still be letting go of it): its slice caches go with it.
    EXPECT_TRUE(LxPumpUntil([&project] { return project->GetReferenceCount() == 1; })) << project->GetReferenceCount();
    // Dropping the last reference destroys the project, and its slice caches must go with it.
    project.reset();
    EXPECT_TRUE(SliceCaches().empty());
}

TEST_F(CLynmarDocOpening, ClosingWhileTheExportWaitsInTheFramesProgressEndsBoth)
{
    MakeFrame();
    document->OpenDirectory(LxPathText(WriteSeries("ct", 3)));
    ASSERT_TRUE(document->GetProject());
    // The export's progress goes through the frame, so the worker waits on the UI thread, which is
    // busy in this test until the close waits.
    LxTappedProgress tapped(*frame);
    LxExportThread& exporting = document->GetExportThread();
    exporting.SetDocument(document.get());
    exporting.SetFolder(LxPathText(m_folder.Path()));
    exporting.SetProgress(&tapped);
    ASSERT_TRUE(exporting.Start());
    // The worker now waits for the frame, which handles no message until the close waits.
    ASSERT_TRUE(tapped.WaitEntered());

    // The close must end the export even though the worker waits on the frame while the close
    // waits for it.
    document->CloseProject();

    EXPECT_FALSE(exporting.IsRunning());
    EXPECT_FALSE(document->GetProject());
    // The cancelled export tells the user so.
    EXPECT_TRUE(log.Contains(LxLogger::LOG_USER_MESSAGE, L"Image export was cancelled."));
}

// An export whose file system does not answer holds its worker in the write
// for good: the close waits a bounded time, says so, and lets the worker go.
// The worker then touches neither the frame nor the document it came from.
TEST_F(CLynmarDocOpening, ClosingWhileTheExportIsBlockedInItsFileSystemLetsTheExportGo)
{
    MakeFrame();
    document->OpenDirectory(LxPathText(WriteSeries("ct", 3)));
    ASSERT_TRUE(document->GetProject());
    // Shared, so the test can see from its use count when the worker has let go of its copy.
    const auto blocked = std::make_shared<LxBlockedCall>();
    // Starts an export whose write blocks on `blocked` until Open is called.
    ASSERT_TRUE(LxStartBlockedExport(document->GetExportThread(), document.get(), LxPathText(m_folder.Path()), frame,
                                     blocked));

    // The close returns even though the worker stays blocked.
    document->CloseProject();

    EXPECT_FALSE(document->GetProject());
    EXPECT_FALSE(document->GetExportThread().IsRunning());
    // The close warns that it stopped waiting for the export.
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"Image export did not stop within 3 seconds"));
    // Frame and document are destroyed while the worker is still blocked, so anything it does
    // after the release runs without them.
    LxTestFrame::DestroyAll();
    document.reset();
    // Releasing the write lets the worker run to its end.
    blocked->Open();
    // The worker's copy of the writer goes with the worker.
    EXPECT_TRUE(LxWaitUntil([&blocked] { return blocked.use_count() == 1; }));
    // Even released late, the worker still reports the cancelled export.
    EXPECT_TRUE(log.Contains(LxLogger::LOG_USER_MESSAGE, L"Image export was cancelled."));
}

// ---------------------------------------------------------------------------------------------
// Image sets, panes and planes

struct ImageSets
{
    // How many series are written into the folder, two slices each.
    int sets;
    // The user messages the open must show.
    std::vector<wxString> said;
    // The value the frame's imageSetsPaneShown must have after the open.
    int paneShown;
};

void PrintTo(const ImageSets& c, std::ostream* out)
{
    *out << c.sets << " image sets";
}

class CLynmarDocOpeningSets : public CLynmarDocOpening, public ::testing::WithParamInterface<ImageSets>
{
};

TEST_P(CLynmarDocOpeningSets, ImageSetsAreCountedToTheUserAndRecordedOneByOne)
{
    const ImageSets& c = GetParam();
    MakeFrame();
    const fs::path folder = m_folder / "sets";
    // One default test series per image set, each of two slices.
    std::vector<LxTestSeries> series(std::size_t(c.sets));
    for (LxTestSeries& one : series)
        one.slices = 2;
    std::set<wxString> uids;
    // Each series' UID is read back from its first file, in raw form, to compare with what the
    // index records.
    for (const auto& files : LxWriteTestSeriesInOrder(folder, series))
    {
        LxDICOMFile file;
        ASSERT_TRUE(file.Open(LxPathText(files.front()).wc_str()));
        wxString uid;
        ASSERT_TRUE(file.GetString(DCM_SeriesInstanceUID, uid, LxDICOMFile::FORMAT_RAW));
        uids.insert(uid);
    }
    // Cleared so only the open's messages are compared.
    log.Clear();

    document->OpenDirectory(LxPathText(folder));

    // One image set per series written.
    EXPECT_EQ(document->GetProject()->GetVolumeCount(), c.sets);
    // With three sets the user is told the count; with one, nothing is said.
    EXPECT_EQ(UserMessages(), c.said);
    const Trace counted{3, wxString::Format(L"Opened %d image set(s)", c.sets)};
    // The count is traced at level 3 whatever the number of sets.
    EXPECT_EQ(Traces({counted}), std::vector<Trace>{counted});
    EXPECT_EQ(frame->imageSetsPaneShown, c.paneShown);
    // Every series of the folder, and no other, is recorded in the patient index.
    EXPECT_EQ(IndexedSeries(), uids);
}

INSTANTIATE_TEST_SUITE_P(CLynmarDocOpening, CLynmarDocOpeningSets,
                         ::testing::Values(ImageSets{3, {L"Opened 3 image sets"}, 1}, ImageSets{1, {}, 0}),
                         [](const ::testing::TestParamInfo<ImageSets>& info) {
                             return "Sets" + std::to_string(info.param.sets);
                         });

TEST_F(CLynmarDocOpening, FilesOfTheCommandLineAreNotRecorded)
{
    MakeFrame();
    const fs::path folder = WriteSeries("ct", 2);
    // Files given one by one open their images but do not go into the patient index.
    document->OpenFiles({LxPathText(folder / "IM0001"), LxPathText(folder / "IM0002")});
    EXPECT_EQ(document->GetImageCount(), 2);
    EXPECT_TRUE(IndexedSeries().empty());
}

struct Panes
{
    // The frame's layout.
    int layout;
    // How many slices the opened series has.
    int slices;
    // The slice index each pane shows, in the document's pane order.
    std::vector<int> shown;
};

void PrintTo(const Panes& c, std::ostream* out)
{
    *out << "layout " << c.layout << ", " << c.slices << " slices";
}

class CLynmarDocOpeningPanes : public CLynmarDocOpening, public ::testing::WithParamInterface<Panes>
{
};

TEST_P(CLynmarDocOpeningPanes, ConsecutivePanesShowConsecutiveSlices)
{
    const Panes& c = GetParam();
    MakeFrame(c.layout);
    document->OpenDirectory(LxPathText(WriteSeries("ct", c.slices)));
    EXPECT_EQ(frame->GetLayout(), c.layout);
    // Panes take consecutive slices; with four panes and three slices the fourth starts again at
    // slice 0.
    EXPECT_EQ(ShownSlices(), c.shown);
    // Every view works on the document's current project, not on one left from before.
    for (LxView* view : document->GetViews())
        EXPECT_EQ(view->GetProject(), document->GetProject());
}

INSTANTIATE_TEST_SUITE_P(CLynmarDocOpening, CLynmarDocOpeningPanes,
                         ::testing::Values(Panes{4, 10, {0, 1, 2, 3}}, Panes{4, 3, {0, 1, 2, 0}},
                                           Panes{8, 10, {0, 1, 2, 3}}),
                         [](const ::testing::TestParamInfo<Panes>& info) {
                             return "Layout" + std::to_string(info.param.layout) + "Slices" +
                                    std::to_string(info.param.slices);
                         });

TEST_F(CLynmarDocOpening, ATwoDimensionalImageOpenedInAThreePlaneLayoutSwitchesToLayoutOne)
{
    // Layout 14 shows two planes (see the plane cases below), which a single image cannot fill.
    MakeFrame(14);
    // A single image with the default pixel format, saved alone in its folder, so it forms no
    // volume.
    LxTestDicom single;
    single.SetPixels(LxTestPixelFormat{});
    single.Save(m_folder / "single" / "IM0001");

    document->OpenSerie(LxPathText(m_folder / "single" / "IM0001").wc_str());

    // The frame falls back to layout 1, whose one slice view shows the only image item.
    EXPECT_EQ(frame->GetLayout(), 1);
    ASSERT_EQ(SliceViews().size(), 1u);
    EXPECT_EQ(SliceViews().front()->GetSlice().GetImageItemIndex(), 0);
}

struct Planes
{
    // The frame's layout.
    int layout;
    /// The plane of each slice view, in the document's order.
    std::vector<EOrientation> planes;
};

void PrintTo(const Planes& c, std::ostream* out)
{
    *out << "layout " << c.layout;
}

class CLynmarDocOpeningPlanes : public CLynmarDocOpening, public ::testing::WithParamInterface<Planes>
{
};

TEST_P(CLynmarDocOpeningPlanes, EachThreePlanePaneShowsItsPlaneAtTheImagesCentre)
{
    // The image is 4 × 3 pixels of 0.5 mm by 10 slices 2.5 mm apart, the
    // first pixel's centre at the origin: the centre, pixel (2, 1, 5), lies
    // on slice 5 of XY, 1 of XZ and 2 of YZ, and its corner towards the
    // origin at (0.75, 0.25, 11.25) mm.
    const LxTuple4D<double> centre(0.75, 0.25, 11.25, 0.0);
    // The slice index expected in each plane, indexed by the slice type minus one; this assumes
    // the types XY, XZ, YZ in that order starting at 1, which ASSERT_GE guards below.
    const std::vector<int> across{5, 1, 2};
    MakeFrame(GetParam().layout);
    document->OpenDirectory(LxPathText(WriteSeries("volume", 10)));
    ASSERT_EQ(frame->GetLayout(), GetParam().layout);
    std::vector<EOrientation> planes;
    // Each slice view must show the slice through the centre in its own plane.
    for (LxSliceView* view : SliceViews())
    {
        const LxSliceLoc shown = view->GetSlice();
        planes.push_back(shown.GetSliceType());
        // Stops before a type below 1 could index before the start of `across`.
        ASSERT_GE(int(shown.GetSliceType()), 1);
        EXPECT_EQ(shown.GetImageSliceIndex(), across[std::size_t(shown.GetSliceType()) - 1]);
        // Only three-plane views have a crosshair; it must sit on the corner of the centre voxel,
        // (2 × 0.5 − 0.25, 1 × 0.5 − 0.25, 5 × 2.5 − 1.25) mm.
        if (auto* threePlane = dynamic_cast<LxSlice3DView*>(view))
        {
            EXPECT_EQ(threePlane->GetCrossHairWorld(), centre);
        }
    }
    // The planes must also come in the layout's order, not just each at its centre.
    EXPECT_EQ(planes, GetParam().planes);
}

// Layouts 12 to 18, with the planes that each shows, in order.
INSTANTIATE_TEST_SUITE_P(CLynmarDocOpening, CLynmarDocOpeningPlanes,
                         ::testing::Values(Planes{12, {XZ}}, Planes{13, {YZ}}, Planes{14, {XY, XZ}},
                                           Planes{15, {XY, YZ}}, Planes{16, {XZ, YZ}}, Planes{17, {XY, XZ, YZ}},
                                           Planes{18, {XY, XZ, YZ}}),
                         [](const ::testing::TestParamInfo<Planes>& info) {
                             return "Layout" + std::to_string(info.param.layout);
                         });

TEST_F(CLynmarDocOpening, SetViewSliceFitsThePictureAnewOnlyForAnotherImageSetOrAnImageThatIsNoVolume)
{
    // One pane, so the first slice view is the only view.
    MakeFrame(1);
    // Image set 0: two single images (no volume); image set 1: a volume of four slices.
    const fs::path folder = WriteSeries("volume", 4);
    LxTestDicom a;
    a.SetPixels(LxTestPixelFormat{});
    a.Save(m_folder / "a.dcm");
    LxTestDicom b;
    b.SetPixels(LxTestPixelFormat{});
    b.Save(m_folder / "b.dcm");
    // The two single files form one image set and the four slices of the volume another.
    document->OpenFiles({LxPathText(m_folder / "a.dcm"), LxPathText(m_folder / "b.dcm"),
                         LxPathText(folder / "IM0001"), LxPathText(folder / "IM0002"), LxPathText(folder / "IM0003"),
                         LxPathText(folder / "IM0004")});
    const boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetVolumeCount(), 2);
    LxSliceView* view = SliceViews().front();

    // Settle lets the view fit the first image before its ROI is read.
    Settle();
    // The middle three quarters of the picture that fits the window (all images are 4 × 3
    // pixels): the deepest zoom keeps two scene pixels across the shorter side.
    const LxROIT<double> fitted = view->GetRenderer()->GetROI();
    ASSERT_FALSE(fitted.IsEmpty());
    // The middle three quarters of the fitted ROI: for a width of 8, x moves by 1 and the width
    // becomes 6.
    const LxROIT<double> zoomed{fitted.x + fitted.width / 8, fitted.y + fitted.height / 8, fitted.width * 3 / 4,
                                fitted.height * 3 / 4};

    // Maps a file name to its image item; -1 if none matches, which makes GetImageItemLoc fail the
    // assertion below.
    const auto itemOf = [&project](const char* file) {
        for (int item = 0; item < project->GetImageItemCount(); ++item)
            if (LxPath(project->GetImageItemPath(item)).GetFile() == file)
                return item;
        return -1;
    };
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        bool fitted;
    };
    // Only the next slice of the same volume keeps the zoom; another set or another non-volume
    // image is fitted anew.
    for (const Case& c : std::vector<Case>{{"the next slice of a volume", "IM0002", "IM0003", false},
                                           {"another image set", "IM0002", "a.dcm", true},
                                           {"the next image that is no volume", "a.dcm", "b.dcm", true}})
    {
        SCOPED_TRACE(c.name);
        LxSliceLoc from;
        LxSliceLoc to;
        ASSERT_TRUE(project->GetImageItemLoc(itemOf(c.from), from));
        ASSERT_TRUE(project->GetImageItemLoc(itemOf(c.to), to));
        // Shows the starting slice and zooms in there, so the next step shows whether the zoom is
        // kept.
        document->SetViewSlice(from, view, true);
        Settle();
        view->GetRenderer()->SetROI(zoomed);

        document->SetViewSlice(to, view, true);
        Settle();

        EXPECT_EQ(view->GetSlice(), to);
        // The width tells the cases apart: the fitted width if the picture was fitted again, the
        // zoomed width if kept.
        EXPECT_EQ(view->GetRenderer()->GetROI().width, c.fitted ? fitted.width : zoomed.width);
    }
}

// ---------------------------------------------------------------------------------------------
// The overlay layout and the saved switches

struct SettingsCase
{
    // Names the case in the test name and in PrintTo.
    const char* name;
    /// The files in the data folder and the program folder; empty: none.
    std::string data;
    // The program folder's file, set up like the data folder's.
    std::string program;
    /// The first item's prefix in the lower left corner; empty: the standard layout.
    std::string prefix;
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

/// A "Settings.xml" whose layout puts one item with the prefix in the lower left corner.
std::string Layout(const std::string& prefix)
{
    // Builds a minimal settings file whose MetadataDisplay has one area, index 2, with one line of
    // one item carrying the prefix.
    return "<Settings><MetadataDisplay><Area lines=\"1\" index=\"2\"><Line items=\"1\" index=\"0\"><Item prefix=\"" +
           prefix + "\" suffix=\"\" group=\"16\" element=\"16\" index=\"0\"/></Line></Area></MetadataDisplay></Settings>";
}

class CLynmarDocOpeningSettings : public CLynmarDocOpening, public ::testing::WithParamInterface<SettingsCase>
{
};

TEST_P(CLynmarDocOpeningSettings, TheOverlayLayoutComesFromTheFirstSettingsFileThatHasOne)
{
    const SettingsCase& c = GetParam();
    const fs::path program = m_folder / "program";
    fs::create_directories(program);
    // Points the program folder at the scratch folder, so only this case's program file can be
    // found there.
    LxTestApp::SetProgramDir(program);
    if (!c.data.empty())
        LxWriteFile(DataFolder() / "Settings.xml", c.data);
    if (!c.program.empty())
        LxWriteFile(program / "Settings.xml", c.program);

    // A new document reads the overlay layout from the settings files.
    ASSERT_TRUE(document->OnNewDocument());

    const LxMetadataDisplay& layout = document->GetMetadataConfig();
    const LxMetadataDisplay::Area* lowerLeft = layout.GetArea(LxMetadataView::AreaLocation(2));
    const LxMetadataDisplay::Area* upperLeft = layout.GetArea(LxMetadataView::AreaLocation(0));
    ASSERT_NE(lowerLeft, nullptr);
    ASSERT_NE(upperLeft, nullptr);
    // The standard layout fills the upper left with four lines and leaves the lower left empty.
    if (c.prefix.empty())
    {
        EXPECT_EQ(upperLeft->GetLineCount(), 4);
        EXPECT_EQ(lowerLeft->GetLineCount(), 0);
    }
    else
    {
        // A layout from a file puts its one item in the lower left and nothing in the upper left.
        EXPECT_EQ(upperLeft->GetLineCount(), 0);
        ASSERT_EQ(lowerLeft->GetLineCount(), 1);
        EXPECT_EQ(lowerLeft->GetLine(0)->GetItem(0)->GetPrefix(), wxString::FromUTF8(c.prefix));
    }
}

// Data folder before program folder; a file without the layout, or one that does not parse, is
// passed over; with no layout in any file the standard one is used.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocOpening, CLynmarDocOpeningSettings,
    ::testing::Values(SettingsCase{"DataFolderFirst", Layout("Data"), Layout("Program"), "Data"},
                      SettingsCase{"ProgramFolderNext", "", Layout("Program"), "Program"},
                      SettingsCase{"AFileWithoutTheLayoutFallsThrough", "<Settings><Other/></Settings>",
                                   Layout("Program"), "Program"},
                      SettingsCase{"ADamagedFileFallsThrough", "<Settings><MetadataDisplay>", Layout("Program"),
                                   "Program"},
                      SettingsCase{"TheStandardLayoutLast", "<Settings/>", "", ""},
                      SettingsCase{"NoFileAtAll", "", "", ""}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST_F(CLynmarDocOpening, OnlyTheMainDocumentWritesTheSwitchesBack)
{
    // The same steps for a main and a secondary document; only the main one may write back.
    for (const bool main : {true, false})
    {
        SCOPED_TRACE(main ? "main" : "secondary");
        // Zeros are stored before the document is made, so it reads 0 for both switches.
        LxSettingsStore(L"CLynmarDoc").Write(L"m_bSyncPanes", 0);
        LxSettingsStore(L"CLynmarDoc").Write(L"m_bTimeSync", 0);
        auto made = std::make_unique<CLynmarDoc>(); // reads 0 and 0
        made->SetMain(main);
        // Meanwhile the main window's document writes what the user chose there.
        LxSettingsStore(L"CLynmarDoc").Write(L"m_bSyncPanes", 1);
        LxSettingsStore(L"CLynmarDoc").Write(L"m_bTimeSync", 1);

        // Destroying the document is where a main document writes its own values back.
        made.reset();

        int syncPanes = -1;
        int timeSync = -1;
        const LxSettingsStore store(L"CLynmarDoc");
        EXPECT_TRUE(store.Read(L"m_bSyncPanes", syncPanes));
        EXPECT_TRUE(store.Read(L"m_bTimeSync", timeSync));
        // The main document puts back its 0s over the ones; the secondary leaves the ones that
        // were written meanwhile.
        EXPECT_EQ(syncPanes, main ? 0 : 1);
        EXPECT_EQ(timeSync, main ? 0 : 1);
    }
}
} // namespace
