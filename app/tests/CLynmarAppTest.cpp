// The program's application object in this process: the first document and
// its command line, the new-file and print set-up commands, the guarded block
// of start-up, and errors and events that workers send to the UI through it.
#include "CLynmarApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <wx/cmndata.h>
#include <wx/gtk/print.h>
#include <wx/printdlg.h>
#include <wx/testing.h>

#include "CLynmarAppTestBase.h"
#include "LxComError.h"
#include "LxEvent.h"
#include "LxException.h"
#include "LxMetadataDisplay.h"
#include "LxPlatformException.h"
#include "LxProject.h"
#include "LxReporter.h"
#include "LxTestDialogs.h"
#include "LxTestEvents.h"
#include "LxTestFiles.h"
#include "LxTestMessenger.h"
#include "LxTestSeries.h"
#include "LxTestWindowInput.h"

namespace fs = std::filesystem;

// The fixture bears the suite's name, the class under test's: the
// application class is ::CLynmarApp here.
namespace
{
class CLynmarApp : public CLynmarAppTestBase
{
protected:
    /// A folder holding a series of two slices, and a file of another series, in the scratch folder.
    wxString Folder() const
    {
        LxTestSeries series;
        series.slices = 2;
        LxWriteTestSeries(scratch / "ct", series);
        return LxPathText(scratch / "ct");
    }
    wxString File() const
    {
        LxTestDicom file;
        file.Set(DCM_PatientName, "Doe^Jane");
        file.SetPixels(LxTestPixelFormat{});
        file.Save(scratch / "a.dcm");
        return LxPathText(scratch / "a.dcm");
    }

    /// An index that loads, so that no rebuild scan runs beside the test.
    void WritePatientIndex() const
    {
        fs::create_directories(user.CommonData());
        LxWriteFile(user.CommonData() / "Patients.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Patients />\n");
    }

    /// The file names of the main document's image items, in order.
    static std::vector<std::string> OpenedFiles()
    {
        std::vector<std::string> names;
        const boost::intrusive_ptr<LxProject> project = MainDocument()->GetProject();
        for (int item = 0; project && item < project->GetImageItemCount(); ++item)
            names.push_back(fs::path(project->GetImageItemPath(item).utf8_string()).filename().string());
        return names;
    }
};

struct CommandLineCase
{
    const char* name;
    /// "<folder>" and "<file>" stand for a folder and a file of the scratch folder.
    std::vector<const char*> arguments;
    /// The files of the project opened.
    std::vector<std::string> opened;
};

void PrintTo(const CommandLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarAppCommandLine : public CLynmarApp, public ::testing::WithParamInterface<CommandLineCase>
{
};

TEST_P(CLynmarAppCommandLine, StartUpOpensItsArgumentsInTheFirstDocument)
{
    const CommandLineCase& c = GetParam();
    std::vector<wxString> arguments;
    for (const char* argument : c.arguments)
        arguments.push_back(argument == std::string("<folder>") ? Folder()
                            : argument == std::string("<file>") ? File()
                                                                : wxString::FromUTF8(argument));
    App().SetPathArguments(arguments);
    ASSERT_TRUE(Start());

    ASSERT_NE(MainDocument(), nullptr);
    EXPECT_EQ(OpenedFiles(), c.opened);
    EXPECT_TRUE(App().GetPathArguments().empty());
    EXPECT_TRUE(MainWindow()->IsShown());
    EXPECT_EQ(FrameWindows(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    CLynmarApp, CLynmarAppCommandLine,
    ::testing::Values(CommandLineCase{"Nothing", {}, {}},
                      // The folder alone: the file after it is left out.
                      CommandLineCase{"FolderFirst", {"<folder>", "<file>"}, {"IM0001", "IM0002"}},
                      // Every argument as a file: the folder is none.
                      CommandLineCase{"FileThenFolder", {"<file>", "<folder>"}, {"a.dcm"}},
                      CommandLineCase{"Switch", {"-x", "<file>"}, {"a.dcm"}}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST_F(CLynmarApp, NewFileInTheMainWindowRenewsItsDocumentAndKeepsTheProject)
{
    App().SetPathArguments({File()});
    ASSERT_TRUE(Start());
    CMainFrame* main = MainWindow();
    CLynmarDoc* document = MainDocument();
    ASSERT_NE(document, nullptr);
    const boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    EXPECT_EQ(main->GetTitle(), L"Doe^Jane - Velmora DICOM Viewer");
    // A renewed document loads the overlay layout again.
    fs::create_directories(user.AppDataDir());
    LxWriteFile(user.AppDataDir() / "Settings.xml",
                "<Settings><MetadataDisplay><Area lines=\"1\" index=\"2\"><Line items=\"1\" index=\"0\">"
                "<Item prefix=\"Renewed\" suffix=\"\" group=\"16\" element=\"16\" index=\"0\"/>"
                "</Line></Area></MetadataDisplay></Settings>");
    App().SetPathArguments({L"later.dcm"});

    LxPostCommand(main, ::CLynmarApp::ID_FILE_NEW);

    EXPECT_EQ(MainWindow(), main);
    EXPECT_EQ(MainDocument(), document);
    EXPECT_EQ(main->GetTitle(), L"Velmora DICOM Viewer");
    const LxMetadataDisplay::Area* area = document->GetMetadataConfig().GetArea(LxMetadataView::AreaLocation(2));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->GetLineCount(), 1);
    EXPECT_EQ(area->GetLine(0)->GetItem(0)->GetPrefix(), L"Renewed");
    EXPECT_EQ(document->GetProject(), project);
    EXPECT_EQ(App().GetPathArguments(), std::vector<wxString>{L"later.dcm"});
    EXPECT_EQ(FrameWindows(), 1u);
}

struct GuardCase
{
    const char* name;
    void (*raise)();
    /// What the user is shown; empty: nothing.
    wxString shown;
};

void PrintTo(const GuardCase& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarAppGuard : public CLynmarApp, public ::testing::WithParamInterface<GuardCase>
{
};

TEST_P(CLynmarAppGuard, AnExceptionInTheLogBlockIsReportedAndStartUpGoesOn)
{
    const LxRecordingMessenger messenger;
    App().inLogBlock = GetParam().raise;
    const bool startedUp = Start();
    App().inLogBlock = nullptr;

    EXPECT_TRUE(startedUp);
    EXPECT_NE(MainWindow(), nullptr);
    if (!GetParam().shown.empty())
        EXPECT_EQ(messenger.Errors(), std::vector<wxString>{GetParam().shown});
    else
        EXPECT_TRUE(messenger.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CLynmarApp, CLynmarAppGuard,
    ::testing::Values(
        GuardCase{"StandardException", [] { throw std::runtime_error("disk full"); }, L"\ndisk full\nSource:Lynmar."},
        GuardCase{"ComError", [] { throw LxComError(LxHRESULT(0x80004005u), L"No interface"); },
                  L"\nNo interface\nSource:Lynmar."},
        GuardCase{"PlatformException", [] { throw LxPlatformException(7, L"Not enough memory"); },
                  L"Not enough memory\nSource:Lynmar."},
        // Only 255 characters of the class library's message are taken.
        GuardCase{"LongPlatformMessage", [] { throw LxPlatformException(7, wxString(L'm', 300)); },
                  wxString(L'm', 255) + L"\nSource:Lynmar."},
        GuardCase{"ItsOwnException", [] { LxException::RaiseError(L"Bad tag", nullptr, "LxSlide.cpp", 3); },
                  L"Bad tag\nSource:LxSlide.cpp(3)."},
        GuardCase{"Cancelled", [] { LxException::RaiseException(LXEX_CANCELED); }, L""}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

/// A message box expected with the text; notes that it came.
class SeenMessageBox : public LxExpectMessageBox
{
public:
    SeenMessageBox(const wxString& text, bool& seen) : LxExpectMessageBox(text, wxOK), m_seen(seen) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        m_seen = true;
        return LxExpectMessageBox::OnInvoked(dialog);
    }

private:
    bool& m_seen;
};

TEST_F(CLynmarApp, AnErrorReportedOnAWorkerReachesAMessageBox)
{
    ASSERT_TRUE(Start());
    bool seen = false;
    const auto reportOnAWorker = [&seen] {
        std::thread worker([] { LxReporter::Instance()->ReportError(L"Slice 3 of /data/ct cannot be read"); });
        worker.join();
        EXPECT_TRUE(LxPumpUntil([&seen] { return seen; }));
    };
    wxTEST_DIALOG(reportOnAWorker(), SeenMessageBox(L"Slice 3 of /data/ct cannot be read", seen));
    EXPECT_TRUE(seen);
}

TEST_F(CLynmarApp, AnEventRaisedOnAWorkerReachesReceiversOnTheUiThreadThroughTheMainWindow)
{
    WritePatientIndex();
    ASSERT_TRUE(Start());
    LxSeenLog seen;
    const LxRecordingReceiver receiver(seen, "pane");

    std::thread worker([] { const LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false); });
    // Only the worker's event counts: panes may raise their own meanwhile.
    std::vector<LxSeen> delivered;
    EXPECT_TRUE(LxPumpUntil([&] {
        for (const LxSeen& one : seen.Taken())
            if (one.type == LxEvent::EV_VIEW_CHANGED)
                delivered.push_back(one);
        return delivered.size() >= 2;
    }));
    worker.join();
    EXPECT_EQ(delivered, (std::vector<LxSeen>{{"pane", true, LxEvent::EV_VIEW_CHANGED, true},
                                              {"pane", false, LxEvent::EV_VIEW_CHANGED, true}}));
}

TEST_F(CLynmarApp, AFailedSaveOfThePatientIndexIsLogged)
{
    WritePatientIndex();
    ASSERT_TRUE(Start());
    // Something the save cannot replace takes the file's place while the program runs.
    fs::remove(user.CommonData() / "Patients.xml");
    fs::create_directories(user.CommonData() / "Patients.xml" / "inside");
    CloseMainWindow();
    Exit();

    const std::vector<std::string> lines = LxReadLines(user.LogFile());
    const std::regex failed(R"(^\[[^\]]*\] ERROR:Cannot save patient index to file .*Patients\.xml)");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&failed](const std::string& line) { return std::regex_search(line, failed); }))
        << LxReadFile(user.LogFile());
}

TEST_F(CLynmarApp, PrintSetupShowsThePageSetupDialogAndKeepsTheConfirmedChoiceForTheRun)
{
    ASSERT_TRUE(Start());
    CMainFrame* main = MainWindow();
    ASSERT_NE(main, nullptr);
    std::vector<wxPrintOrientation> offered;
    int native = 0;
    // The first time the user picks landscape and confirms; the second time cancels a change back.
    LxAnswerModal<wxPageSetupDialogBase> dialogs([&](wxPageSetupDialogBase& dialog) {
        native += dynamic_cast<wxGtkPageSetupDialog*>(&dialog) != nullptr ? 1 : 0;
        wxPrintData& print = dialog.GetPageSetupDialogData().GetPrintData();
        offered.push_back(print.GetOrientation());
        const bool first = offered.size() == 1;
        print.SetOrientation(first ? wxLANDSCAPE : wxPORTRAIT);
        return first ? wxID_OK : wxID_CANCEL;
    });

    LxPostCommand(main, ::CLynmarApp::ID_FILE_PRINT_SETUP);
    ASSERT_TRUE(LxPumpUntil([&dialogs] { return dialogs.Count() == 1; }));
    EXPECT_EQ(App().GetPageSetupData().GetPrintData().GetOrientation(), wxLANDSCAPE);
    LxPostCommand(main, ::CLynmarApp::ID_FILE_PRINT_SETUP);
    ASSERT_TRUE(LxPumpUntil([&dialogs] { return dialogs.Count() == 2; }));

    EXPECT_EQ(native, 2) << "GTK's own dialog";
    EXPECT_EQ(offered, (std::vector<wxPrintOrientation>{wxPORTRAIT, wxLANDSCAPE}));
    EXPECT_EQ(App().GetPageSetupData().GetPrintData().GetOrientation(), wxLANDSCAPE);
}
} // namespace
