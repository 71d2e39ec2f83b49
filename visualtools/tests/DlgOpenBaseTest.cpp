/*
 * Drives the file, series and folder Open dialogs through their modal loops against files written
 * to a temporary folder. Each test shows a dialog with Run, acts once the list exists, and ends
 * the dialog by clicking a button. The helpers select a tree folder, wait for list rows, and read
 * a dialog's own settings section. The fixture's folder, recording messenger and captured log
 * collect the files, the user errors and the log messages. The checks cover captions and columns,
 * what OK returns, recent-series links, saved settings, and when OK is enabled.
 */
#include "DlgOpenBase.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>

#include "DlgOpenDir.h"
#include "DlgOpenFile.h"
#include "DlgOpenSerie.h"
#include "LxOpenDlgTestSupport.h"
#include "LxSerieShellTree.h"
#include "LxSettingsStore.h"
#include "LxSplitter.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLog.h"
#include "LxTestMessenger.h"

namespace fs = std::filesystem;

namespace
{
enum class Kind
{
    FILE,
    SERIE,
    DIR
};

// The parent is null; the result is null only for a value outside the three kinds.
std::unique_ptr<DlgOpenBase> MakeDialog(Kind kind)
{
    switch (kind)
    {
    case Kind::FILE:
        return std::make_unique<DlgOpenFile>(nullptr);
    case Kind::SERIE:
        return std::make_unique<DlgOpenSerie>(nullptr);
    case Kind::DIR:
        return std::make_unique<DlgOpenDir>(nullptr);
    }
    return nullptr;
}

// The settings section each dialog uses, named after its class.
const wchar_t* Section(Kind kind)
{
    return kind == Kind::FILE ? L"DlgOpenFile" : kind == Kind::SERIE ? L"DlgOpenSerie" : L"DlgOpenDir";
}

class DlgOpenBaseTest : public ::testing::Test
{
protected:
    /// Shows the dialog; `act` runs once it is initialised and must end it.
    static int Run(DlgOpenBase& dialog, const std::function<void()>& act)
    {
        // An existing list marks the dialog as initialised; the modal result is returned.
        return LxRunModal(dialog, [&] { return dialog.GetList() != nullptr; }, act);
    }

    /// Selects the folder in the dialog's tree, which fills the list.
    static void Browse(DlgOpenBase& dialog, const fs::path& folder)
    {
        LxShellTree* tree = dialog.GetTree();
        const wxTreeItemId item = tree->GetItemFromPath(LxPathText(folder));
        // An ASSERT in a void helper returns only from the helper; the test goes on after it.
        ASSERT_TRUE(item.IsOk()) << folder;
        tree->SelectItem(item);
    }

    /// Browses the folder and waits for its rows.
    static void BrowseAndWait(DlgOpenBase& dialog, const fs::path& folder, int rows)
    {
        Browse(dialog, folder);
        ASSERT_TRUE(LxWaitUntilFilled(*dialog.GetList(), rows)) << folder;
    }

    static bool IsOkEnabled(DlgOpenBase& dialog) { return dialog.FindWindow(wxID_OK)->IsEnabled(); }

    // Reads a key from the section of the given kind; false when the key is absent.
    template <class T>
    static bool Stored(Kind kind, const wchar_t* key, T& value)
    {
        return LxSettingsStore(Section(kind)).Read(key, value);
    }

    // Names of the entries in the recent-series folder; empty when the folder does not exist.
    static std::vector<std::string> RecentLinks()
    {
        std::vector<std::string> names;
        if (fs::is_directory(LxRecentSeriesFolder()))
            for (const auto& entry : fs::directory_iterator(LxRecentSeriesFolder()))
                names.push_back(entry.path().filename().string());
        return names;
    }

    LxTestFolder m_folder;
    LxRecordingMessenger m_messenger;
    LxCapturedLog m_log;
};
} // namespace

// For each kind, the dialog is shown and cancelled. The checks are its title, the two property
// columns, four list columns whose third heading depends on the kind, the Recent Series item as
// the last top tree item, and OK disabled at the start. They also check that the dialog rectangle
// is stored even after Cancel.
TEST_F(DlgOpenBaseTest, EachDialogHasItsCaptionListAndSection)
{
    struct Case
    {
        Kind kind;
        const wchar_t* caption;
        const wchar_t* keyHeader;
    };
    for (const Case& c : std::vector<Case>{{Kind::FILE, L"Open DICOM File", L"File"},
                                           {Kind::SERIE, L"Open DICOM Series", L"Series"},
                                           {Kind::DIR, L"Open Directory", L"File"}})
    {
        SCOPED_TRACE(c.caption);
        const std::unique_ptr<DlgOpenBase> dialog = MakeDialog(c.kind);
        std::vector<LxListHeader> properties;
        std::vector<LxListHeader> list;
        bool recentItem = false;
        bool okEnabled = true;
        Run(*dialog, [&] {
            properties = LxListHeaders(*dialog->GetPropList());
            list = LxListHeaders(*dialog->GetList());
            auto* tree = dynamic_cast<LxSerieShellTree*>(dialog->GetTree());
            // False when the tree is not an LxSerieShellTree.
            recentItem = tree != nullptr && tree->IsRecentSeriesItem(tree->GetLastChild(tree->GetRootItem()));
            okEnabled = IsOkEnabled(*dialog);
            LxClick(dialog->FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(dialog->GetTitle(), c.caption);
        EXPECT_EQ(properties, (std::vector<LxListHeader>{{L"Name", 100}, {L"Value", 1000}}));
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[2].text, c.keyHeader);
        EXPECT_TRUE(recentItem);
        EXPECT_FALSE(okEnabled);
        LxRect rect;
        EXPECT_TRUE(Stored(c.kind, L"DialogRect", rect));
    }
}

// A DICOM file next to a text file: OK becomes enabled without a click, the property list shows 14
// names from PatientName to RETIRED_StudyComments, the address shows the folder, and OK returns
// the file and writes its series link.
TEST_F(DlgOpenBaseTest, OneDicomFileIsSelectedWithItsPropertiesAndOkReturnsIt)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.3");
    LxWriteFile(m_folder / "notes.txt", "no DICOM");
    DlgOpenFile dialog(nullptr);
    std::vector<wxString> names;
    wxString patient;
    wxString address;
    bool okEnabled = false;
    const int result = Run(dialog, [&] {
        Browse(dialog, m_folder.Path());
        // Pumps events until the file's entry has been chosen and OK is enabled.
        EXPECT_TRUE(LxPumpUntil([&] { return IsOkEnabled(dialog); }));
        names = LxListColumn(*dialog.GetPropList(), 0);
        patient = dialog.GetPropList()->GetItemText(0, 1);
        address = dialog.GetAddressCombo()->GetValue();
        okEnabled = IsOkEnabled(dialog);
        LxClick(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetSelSeriePath(), LxPathText(m_folder / "IM0001"));
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names.front(), L"PatientName");
    EXPECT_EQ(names.back(), L"RETIRED_StudyComments");
    EXPECT_EQ(patient, L"Test^Patient");
    EXPECT_EQ(address, LxPathText(m_folder.Path()));
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(m_messenger.Errors().empty());
    // The series is recorded for the next time.
    EXPECT_EQ(fs::read_symlink(LxRecentSeriesFolder() / "1.2.3.lnk"), m_folder / "IM0001");
}

// Two series of two files each give two rows; choosing the second row returns its first file, B1,
// and records only that series' link.
TEST_F(DlgOpenBaseTest, OkGivesTheFirstFileOfTheChosenSeries)
{
    LxWriteOpenTestFile(m_folder / "A1", "1.2.840.7");
    LxWriteOpenTestFile(m_folder / "A2", "1.2.840.7");
    LxWriteOpenTestFile(m_folder / "B1", "1.2.840.8");
    LxWriteOpenTestFile(m_folder / "B2", "1.2.840.8");
    DlgOpenSerie dialog(nullptr);
    const int result = Run(dialog, [&] {
        BrowseAndWait(dialog, m_folder.Path(), 2);
        dialog.GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        LxClick(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetSelSeriePath(), LxPathText(m_folder / "B1"));
    EXPECT_EQ(RecentLinks(), (std::vector<std::string>{"1.2.840.8.lnk"}));
}

// OK in an empty folder reports the error and leaves the dialog modal. The Cancel that follows
// stores no LastDir.
TEST_F(DlgOpenBaseTest, OkWithoutASelectionIsReportedAndTheDialogStaysOpen)
{
    fs::create_directories(m_folder / "empty");
    DlgOpenFile dialog(nullptr);
    bool stillOpen = false;
    const int result = Run(dialog, [&] {
        BrowseAndWait(dialog, m_folder / "empty", 0);
        LxClick(dialog.FindWindow(wxID_OK));
        stillOpen = dialog.IsModal();
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(m_messenger.Errors(), (std::vector<wxString>{L"Nothing is selected!"}));
    wxString lastDir;
    EXPECT_FALSE(Stored(Kind::FILE, L"LastDir", lastDir));
}

// Each case writes a file with the given UID into a folder of its own. OK still returns the file
// every time, but a link is written only for "1.2.3". The other two cases log a warning and leave
// no link next to the recent-series folder.
TEST_F(DlgOpenBaseTest, OnlyAUidOfDigitsAndDotsNamesTheRecentSeriesLink)
{
    struct Case
    {
        const char* uid;
        std::vector<std::string> links;
    };
    const std::vector<Case> cases = {{"1.2.3", {"1.2.3.lnk"}}, {"../x", {}}, {"1.2/3", {}}};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.uid);
        // Cleared per case, so the link list holds only this case's link.
        fs::remove_all(LxRecentSeriesFolder());
        m_log.Clear();
        const fs::path folder = m_folder / ("case" + std::to_string(i));
        LxWriteOpenTestFile(folder / "IM0001", c.uid);
        DlgOpenFile dialog(nullptr);
        const int result = Run(dialog, [&] {
            BrowseAndWait(dialog, folder, 1);
            LxClick(dialog.FindWindow(wxID_OK));
        });
        // The file is still the user's choice.
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.GetSelSeriePath(), LxPathText(folder / "IM0001"));
        EXPECT_EQ(RecentLinks(), c.links);
        if (c.links.empty())
        {
            EXPECT_TRUE(m_log.Contains(LxLogger::LOG_WARNING, L"No recent-series link"));
            EXPECT_FALSE(fs::exists(LxRecentSeriesFolder().parent_path() / "x.lnk"));
        }
        else
            EXPECT_EQ(fs::read_symlink(LxRecentSeriesFolder() / c.links[0]), folder / "IM0001");
    }
}

// A first dialog is cancelled after browsing "first" and moving the sash to 150: the width, the
// recent folders and the rectangle are saved, but LastDir is not. A second dialog ends with OK in
// "second", which puts "second" first in LastDirs. A third dialog opens on "second", offers the
// combo entries as first then second, and restores the sash.
TEST_F(DlgOpenBaseTest, ChoicesAreSavedOnOkAndTheLayoutAsTheDialogCloses)
{
    LxWriteOpenTestFile(m_folder / "first" / "IM0001", "1.2.3");
    LxWriteOpenTestFile(m_folder / "second" / "IM0001", "1.2.4");
    const wxString first = LxPathText(m_folder / "first");
    const wxString second = LxPathText(m_folder / "second");
    {
        DlgOpenFile dialog(nullptr);
        Run(dialog, [&] {
            BrowseAndWait(dialog, m_folder / "first", 1);
            dialog.GetSplitter()->SetSashPosition(150);
            LxClick(dialog.FindWindow(wxID_CANCEL));
        });
    }
    int width = 0;
    std::vector<wxString> lastDirs;
    wxString lastDir;
    LxRect rect;
    EXPECT_TRUE(Stored(Kind::FILE, L"ExplWidth", width));
    EXPECT_EQ(width, 150);
    EXPECT_TRUE(Stored(Kind::FILE, L"LastDirs", lastDirs));
    EXPECT_EQ(lastDirs, (std::vector<wxString>{first}));
    EXPECT_TRUE(Stored(Kind::FILE, L"DialogRect", rect));
    EXPECT_FALSE(Stored(Kind::FILE, L"LastDir", lastDir));

    {
        DlgOpenFile dialog(nullptr);
        Run(dialog, [&] {
            BrowseAndWait(dialog, m_folder / "second", 1);
            EXPECT_TRUE(LxPumpUntil([&] { return IsOkEnabled(dialog); }));
            LxClick(dialog.FindWindow(wxID_OK));
        });
    }
    EXPECT_TRUE(Stored(Kind::FILE, L"LastDir", lastDir));
    EXPECT_EQ(lastDir, second);
    EXPECT_TRUE(Stored(Kind::FILE, L"LastDirs", lastDirs));
    EXPECT_EQ(lastDirs, (std::vector<wxString>{second, first}));
    // Another Open dialog keeps its own.
    EXPECT_FALSE(Stored(Kind::SERIE, L"LastDir", lastDir));

    // The next dialog starts where this one ended.
    DlgOpenFile dialog(nullptr);
    wxString selected;
    std::vector<wxString> offered;
    int sash = 0;
    Run(dialog, [&] {
        selected = dialog.GetTree()->GetItemPath(dialog.GetTree()->GetSelection());
        for (unsigned i = 0; i < dialog.GetAddressCombo()->GetCount(); ++i)
            offered.push_back(dialog.GetAddressCombo()->GetString(i));
        sash = dialog.GetSplitter()->GetSashPosition();
        EXPECT_TRUE(LxWaitUntilFilled(*dialog.GetList(), 1));
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(selected, second);
    EXPECT_EQ(offered, (std::vector<wxString>{first, second}));
    EXPECT_EQ(sash, 150);
}

// However the dialog ends, it saves the newest ten folders: OK with eleven
// of them, Cancel with a twelfth it was shown, which comes first.
TEST_F(DlgOpenBaseTest, OkAndCancelLeaveTheNewestTenFolders)
{
    std::vector<wxString> folders;
    for (int i = 0; i < 12; ++i)
    {
        LxWriteOpenTestFile(m_folder / ("d" + std::to_string(i)) / "IM0001", "1.2.3");
        folders.push_back(LxPathText(m_folder / ("d" + std::to_string(i))));
    }
    // eleven holds d0 to d10 and is written as LastDirs before each case; twelve puts d11 in front
    // of them.
    const std::vector<wxString> eleven(folders.begin(), folders.begin() + 11);
    struct Case
    {
        const char* name;
        int button;
        int browsed;
        std::vector<wxString> shown;
    };
    std::vector<wxString> twelve{folders[11]};
    twelve.insert(twelve.end(), eleven.begin(), eleven.end());
    const std::vector<Case> cases{
        {"OK", wxID_OK, 0, eleven},
        {"Cancel", wxID_CANCEL, 11, twelve},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LxSettingsStore(L"DlgOpenDir").Write(L"LastDirs", eleven));
        DlgOpenDir dialog(nullptr);
        std::vector<wxString> shown;
        Run(dialog, [&] {
            BrowseAndWait(dialog, m_folder / ("d" + std::to_string(c.browsed)), 1);
            EXPECT_TRUE(LxPumpUntil([&] { return IsOkEnabled(dialog); }));
            shown = dialog.GetLastDirs();
            LxClick(dialog.FindWindow(c.button));
        });
        EXPECT_EQ(shown, c.shown);
        std::vector<wxString> stored;
        EXPECT_TRUE(Stored(Kind::DIR, L"LastDirs", stored));
        // Only the first ten of the folders shown are stored.
        EXPECT_EQ(stored, std::vector<wxString>(c.shown.begin(), c.shown.begin() + 10));
    }
}

// Activating a row ends the file and series dialogs with OK and the row's file; the folder dialog
// stays open and is then cancelled.
TEST_F(DlgOpenBaseTest, ADoubleClickActsAsOkExceptInTheFolderDialog)
{
    LxWriteOpenTestFile(m_folder / "IM0001", "1.2.3");
    for (Kind kind : {Kind::FILE, Kind::SERIE, Kind::DIR})
    {
        SCOPED_TRACE(Section(kind));
        const std::unique_ptr<DlgOpenBase> dialog = MakeDialog(kind);
        bool stillOpen = false;
        const int result = Run(*dialog, [&] {
            BrowseAndWait(*dialog, m_folder.Path(), 1);
            LxActivateRow(*dialog->GetList(), 0);
            // Runs in the dialog's own loop after whatever the activation posted.
            LxPostToUiThread([&] {
                stillOpen = dialog->IsModal();
                if (stillOpen)
                    LxClick(dialog->FindWindow(wxID_CANCEL));
            });
        });
        EXPECT_EQ(stillOpen, kind == Kind::DIR);
        EXPECT_EQ(result, kind == Kind::DIR ? wxID_CANCEL : wxID_OK);
        if (kind != Kind::DIR)
        {
            EXPECT_EQ(dialog->GetSelSeriePath(), LxPathText(m_folder / "IM0001"));
        }
    }
}

// OK is enabled once "a" fills, disabled at once on browsing "b", and enabled when b's entries
// arrive. The property list is empty in between and holds 14 rows after selecting, after sorting,
// and after going back to "a". GetLastDirs then gives b before a, and OK returns a's file.
TEST_F(DlgOpenBaseTest, OkWaitsForAnEntryOfEachFolderSelected)
{
    LxWriteOpenTestFile(m_folder / "a" / "IM0001", "1.2.3");
    LxWriteOpenTestFile(m_folder / "b" / "IM0002", "1.2.4");
    LxWriteOpenTestFile(m_folder / "b" / "IM0003", "1.2.4");
    DlgOpenFile dialog(nullptr);
    std::vector<bool> enabled;
    std::vector<int> propertyRows;
    Run(dialog, [&] {
        BrowseAndWait(dialog, m_folder / "a", 1);
        enabled.push_back(IsOkEnabled(dialog));
        Browse(dialog, m_folder / "b");
        enabled.push_back(IsOkEnabled(dialog));
        propertyRows.push_back(dialog.GetPropList()->GetItemCount());
        // The first entry merged is chosen for the user.
        EXPECT_TRUE(LxWaitUntilFilled(*dialog.GetList(), 2));
        enabled.push_back(IsOkEnabled(dialog));
        dialog.GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        enabled.push_back(IsOkEnabled(dialog));
        // Sorting keeps the entry selected and its properties shown.
        LxClickHeader(*dialog.GetList(), 2);
        propertyRows.push_back(dialog.GetPropList()->GetItemCount());
        // Back in the first folder, its only entry is chosen again.
        BrowseAndWait(dialog, m_folder / "a", 1);
        EXPECT_TRUE(LxPumpUntil([&] { return IsOkEnabled(dialog); }));
        propertyRows.push_back(dialog.GetPropList()->GetItemCount());
        LxClick(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(propertyRows, (std::vector<int>{0, 14, 14}));
    EXPECT_EQ(dialog.GetSelSeriePath(), LxPathText(m_folder / "a" / "IM0001"));
    EXPECT_EQ(dialog.GetLastDirs(), (std::vector<wxString>{LxPathText(m_folder / "b"), LxPathText(m_folder / "a")}));
}

// Return in the address combo, sent as wxEVT_TEXT_ENTER from the combo, browses the typed folder
// instead of ending the dialog.
TEST_F(DlgOpenBaseTest, AFolderTypedIntoTheAddressIsBrowsedOnReturn)
{
    LxWriteOpenTestFile(m_folder / "typed" / "IM0001", "1.2.3");
    DlgOpenFile dialog(nullptr);
    bool stillOpen = false;
    Run(dialog, [&] {
        dialog.GetAddressCombo()->SetValue(LxPathText(m_folder / "typed"));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, DlgOpenBase::ID_ADDRESS);
        enter.SetEventObject(dialog.GetAddressCombo());
        dialog.GetAddressCombo()->GetEventHandler()->ProcessEvent(enter);
        stillOpen = dialog.IsModal();
        EXPECT_TRUE(LxWaitUntilFilled(*dialog.GetList(), 1));
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.GetList()->GetFolder(), LxPathText(m_folder / "typed"));
}

// Browsing "a", then the empty folder, then "a" again makes OK enabled, disabled and enabled. The
// entry's 14 properties show again, and OK returns its file with no user error.
TEST_F(DlgOpenBaseTest, BackInAFolderItsOnlyEntryCanBeTakenAgain)
{
    LxWriteOpenTestFile(m_folder / "a" / "IM0001", "1.2.3");
    fs::create_directories(m_folder / "empty");
    DlgOpenFile dialog(nullptr);
    std::vector<bool> enabled;
    int propertyRows = 0;
    const int result = Run(dialog, [&] {
        BrowseAndWait(dialog, m_folder / "a", 1);
        enabled.push_back(LxPumpUntil([&] { return IsOkEnabled(dialog); }));
        BrowseAndWait(dialog, m_folder / "empty", 0);
        enabled.push_back(IsOkEnabled(dialog));
        BrowseAndWait(dialog, m_folder / "a", 1);
        enabled.push_back(LxPumpUntil([&] { return IsOkEnabled(dialog); }));
        propertyRows = dialog.GetPropList()->GetItemCount();
        LxClick(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(propertyRows, 14);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetSelSeriePath(), LxPathText(m_folder / "a" / "IM0001"));
    EXPECT_TRUE(m_messenger.Errors().empty());
}
