/*
 * Tests drive the folder chooser modally through a helper that waits until its tree exists. Each
 * test then works its controls (address combo, tree, OK and Cancel) from inside the modal loop. It
 * checks the result code, the chosen folder, the errors collected by the recording messenger, and
 * what the chooser wrote to its settings section. Every test gets its own scratch folder and
 * messenger as fixture members. Settings are read back by key: "LastDir" as one text, "LastDirs"
 * as a list and "DialogRect" as a rectangle.
 */
#include "LxOpenDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include "LxSettingsStore.h"
#include "LxShellTree.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestMessenger.h"

namespace fs = std::filesystem;

namespace
{
class LxOpenDirTest : public ::testing::Test
{
protected:
    /// A folder of the scratch folder, made now, as a path text.
    wxString Folder(const std::string& name) const
    {
        // create_directories also makes missing parents, so a nested name like "studies/ct" takes
        // one call, and an existing folder is no error.
        fs::create_directories(m_folder / name);
        return LxPathText(m_folder / name);
    }

    /// Runs a new chooser modally: `act` runs once it is initialised and must end it.
    int Run(LxOpenDir& dialog, const std::function<void()>& act)
    {
        // The dialog counts as ready once GetTree() is non-null; `act` must click OK or Cancel
        // itself, or the modal run would not return.
        return LxRunModal(dialog, [&] { return dialog.GetTree() != nullptr; }, act);
    }

    /// Shows the chooser, types `folder` into its combo and clicks OK; the result.
    int Choose(const wxString& folder)
    {
        LxOpenDir dialog(nullptr);
        return Run(dialog, [&] {
            dialog.GetAddressCombo()->SetValue(folder);
            LxClick(dialog.FindWindow(wxID_OK));
        });
    }

    // Reads the stored list the way a later chooser would, from the chooser's own section.
    static std::vector<wxString> StoredLastDirs()
    {
        std::vector<wxString> list;
        LxSettingsStore(L"LxOpenDir").Read(L"LastDirs", list);
        return list;
    }
    static wxString StoredLastDir()
    {
        wxString text;
        LxSettingsStore(L"LxOpenDir").Read(L"LastDir", text);
        return text;
    }

    // A fresh scratch folder for each test; every folder made by Folder lives under it.
    LxTestFolder m_folder;
    // Collects the errors the chooser reports, read back through Errors().
    LxRecordingMessenger m_messenger;
};

// Sends a text-enter event carrying the combo's current text straight to its handler, as pressing
// Return would.
void PressReturn(wxComboBox* combo)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, combo->GetId());
    enter.SetEventObject(combo);
    enter.SetString(combo->GetValue());
    combo->GetEventHandler()->ProcessEvent(enter);
}
} // namespace

TEST_F(LxOpenDirTest, AnEmptyOrMissingFolderIsReportedAndTheDialogStaysOpen)
{
    LxOpenDir dialog(nullptr);
    std::vector<bool> stillOpen;
    const int result = Run(dialog, [&] {
        dialog.GetAddressCombo()->SetValue(L"");
        LxClick(dialog.FindWindow(wxID_OK));
        // Modality is sampled right after each click, so a true value shows that OK was refused.
        stillOpen.push_back(dialog.IsModal());
        dialog.GetAddressCombo()->SetValue(LxPathText(m_folder / "missing"));
        LxClick(dialog.FindWindow(wxID_OK));
        stillOpen.push_back(dialog.IsModal());
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(stillOpen, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_messenger.Errors(), (std::vector<wxString>{L"Nothing is selected!", L"Invalid selection!"}));
    // A refused choice stores no last folder.
    EXPECT_EQ(StoredLastDir(), L"");
    // The rectangle is kept under the chooser's own section.
    LxRect rect;
    EXPECT_TRUE(LxSettingsStore(L"LxOpenDir").Read(L"DialogRect", rect));
}

TEST_F(LxOpenDirTest, AFolderWhoseNameIsNotUtf8ShowsInLatin1AndIsChosenByItsBytes)
{
    // Media written with Latin-1 names: "\xe9" is "é", no UTF-8.
    fs::create_directories(m_folder / "Serie \xe9");
    const wxString target = LxPathText(m_folder / "Serie \xe9");
    LxOpenDir dialog(nullptr);
    wxString shown;
    wxString item;
    const int result = Run(dialog, [&] {
        dialog.GetTree()->SelectPath(target);
        item = dialog.GetTree()->GetItemText(dialog.GetTree()->GetSelection());
        shown = dialog.GetAddressCombo()->GetValue();
        LxClick(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(item, L"Serie \u00e9");
    // The tree and combo show the name decoded as Latin-1, while GetFolder and the stored value
    // keep the text LxPathText built from the raw bytes.
    EXPECT_EQ(shown, LxPathText(m_folder.Path()) + L"/Serie \u00e9");
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetFolder(), target);
    EXPECT_EQ(StoredLastDir(), target);
    EXPECT_TRUE(m_messenger.Errors().empty());
}

TEST_F(LxOpenDirTest, ReturnInTheComboOnlyNavigatesAndOkAcceptsTheFolder)
{
    const wxString target = Folder("studies/ct");
    LxOpenDir dialog(nullptr);
    wxString selected;
    bool openAfterReturn = false;
    wxString storedAfterReturn = L"unread";
    const int result = Run(dialog, [&] {
        dialog.GetAddressCombo()->SetValue(target);
        PressReturn(dialog.GetAddressCombo());
        openAfterReturn = dialog.IsModal();
        // Read while the dialog is still open: Return alone has not stored anything yet, so this
        // stays empty.
        storedAfterReturn = StoredLastDir();
        selected = dialog.GetTree()->GetItemPath(dialog.GetTree()->GetSelection());
        LxClick(dialog.FindWindow(wxID_OK));
    });
    EXPECT_TRUE(openAfterReturn);
    EXPECT_EQ(storedAfterReturn, L"");
    EXPECT_EQ(selected, target);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetFolder(), target);
    EXPECT_TRUE(m_messenger.Errors().empty());
    EXPECT_EQ(StoredLastDir(), target);
    EXPECT_EQ(StoredLastDirs(), (std::vector<wxString>{target}));
}

TEST_F(LxOpenDirTest, TheTreeAndTheComboFollowEachOther)
{
    const wxString first = Folder("one");
    const wxString second = Folder("two");
    LxOpenDir dialog(nullptr);
    std::vector<wxString> seen;
    Run(dialog, [&] {
        LxShellTree* tree = dialog.GetTree();
        wxComboBox* combo = dialog.GetAddressCombo();
        tree->SelectItem(tree->GetItemFromPath(first));
        seen.push_back(combo->GetValue());
        // Choosing an entry of the combo selects its folder in the tree.
        combo->Append(second);
        combo->SetStringSelection(second);
        wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
        chosen.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(chosen);
        seen.push_back(tree->GetItemPath(tree->GetSelection()));
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(seen, (std::vector<wxString>{first, second}));
}

TEST_F(LxOpenDirTest, TwelveChoicesKeepTheNewestTenAndTheNextChooserOffersThem)
{
    std::vector<wxString> folders;
    for (int i = 0; i < 12; ++i)
    {
        folders.push_back(Folder("d" + std::to_string(i)));
        ASSERT_EQ(Choose(folders.back()), wxID_OK);
    }
    // Reverse iterators put the newest first, d11 down to d2, so d0 and d1 have dropped out of the
    // ten.
    const std::vector<wxString> newestTen(folders.rbegin(), folders.rbegin() + 10);
    EXPECT_EQ(StoredLastDirs(), newestTen);

    // Choosing one again moves it to the front.
    ASSERT_EQ(Choose(folders[5]), wxID_OK);
    std::vector<wxString> expected = newestTen;
    // d5 is still among the ten, so moving it to the front keeps the list at ten entries.
    expected.erase(std::find(expected.begin(), expected.end(), folders[5]));
    expected.insert(expected.begin(), folders[5]);
    EXPECT_EQ(StoredLastDirs(), expected);
    EXPECT_EQ(StoredLastDir(), folders[5]);

    // The next chooser starts on the last folder and offers the others that still exist.
    fs::remove(m_folder / "d11");
    LxOpenDir dialog(nullptr);
    wxString selected;
    std::vector<wxString> offered;
    Run(dialog, [&] {
        selected = dialog.GetTree()->GetItemPath(dialog.GetTree()->GetSelection());
        for (unsigned i = 0; i < dialog.GetAddressCombo()->GetCount(); ++i)
            offered.push_back(dialog.GetAddressCombo()->GetString(i));
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(selected, folders[5]);
    std::vector<wxString> existing = expected;
    existing.erase(std::find(existing.begin(), existing.end(), folders[11]));
    // Only membership is checked: both lists are sorted, and d11 is left out because its folder is
    // gone.
    std::sort(existing.begin(), existing.end());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, existing);
}
