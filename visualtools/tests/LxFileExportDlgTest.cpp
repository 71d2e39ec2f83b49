/*
 * Tests of the export dialog, which picks a folder through a shell tree, a folder list and an
 * address combo, plus a file name, an image format and a JPEG quality. Each test shows the dialog
 * through RunDialog and drives it from the callback with the events a user's action would produce.
 * The callback records what it sees and ends the dialog with OK or Cancel. Stored settings, files,
 * the trash and reported errors are checked after it returns. Settings are read from the
 * "LxFileExportDlg" section. Message boxes are answered through wxTEST_DIALOG or
 * LxMessageBoxAnswers, and LxRecordingMessenger collects reported errors. ExportFolder gives each
 * test an empty folder of its own.
 */
#include "LxFileExportDlg.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "LxFolderList.h"
#include "LxOpenDlgTestSupport.h"
#include "LxSettingsStore.h"
#include "LxShellTree.h"
#include "LxSplitter.h"
#include "LxTestApp.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestMessenger.h"
#include "LxTestPopupMenu.h"
#include "LxTestPump.h"

namespace fs = std::filesystem;

namespace
{
// The section where the dialog keeps LastDir, LastDirs, ImageFormat, JpegQuality and ExplWidth, as
// the tests read them back.
const wchar_t* const kSection = L"LxFileExportDlg";
// The opening of the delete question; one QuestionLine per listed folder follows it.
const wchar_t* const kDeleteQuestion = L"Do you really want to delete selected items?";

/// A fresh folder to export into, in the test's scratch folder (beside the
/// test's own settings and data folders).
class ExportFolder
{
public:
    // m_scratch is declared before m_path, so it is built first. The initialiser of m_path reads
    // it, and swapping the two members would read it before it exists.
    ExportFolder() : m_path(m_scratch / "export") { fs::create_directories(m_path); }

    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    LxTestFolder m_scratch;
    fs::path m_path;
};

/// Shows the dialog; `act` runs once it is initialised and must end it.
int RunDialog(LxFileExportDlg& dialog, const std::function<void()>& act)
{
    // A non-null folder list is taken as the sign that the dialog has finished initialising.
    return LxRunModal(dialog, [&] { return dialog.GetList() != nullptr; }, act);
}

template <class T>
T* Control(const LxFileExportDlg& dialog, int id)
{
    // Yields nullptr when no window has that id or when the window is of another type.
    return dynamic_cast<T*>(dialog.FindWindow(id));
}

/// The user picks the folder in the tree, as a click does.
void Browse(LxFileExportDlg& dialog, const fs::path& folder)
{
    LxShellTree* tree = dialog.GetTree();
    // The tree finds the item by path text. A failing ASSERT here returns only from this helper,
    // and the caller goes on.
    const wxTreeItemId item = tree->GetItemFromPath(LxPathText(folder));
    ASSERT_TRUE(item.IsOk()) << folder;
    tree->SelectItem(item);
}

/// The user clicks a radio button.
void Check(LxFileExportDlg& dialog, int id)
{
    auto* radio = Control<wxRadioButton>(dialog, id);
    // SetValue emits no event, so the click is built by hand. SetInt(1) marks the button as
    // checked, and the event is processed by the radio's handler, from where a command event
    // propagates up to the dialog.
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    click.SetEventObject(radio);
    click.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(click);
}

/// The user drags the slider to `value`.
void Slide(LxFileExportDlg& dialog, int value)
{
    auto* slider = Control<wxSlider>(dialog, LxFileExportDlg::ID_QUALITY_SLIDER);
    slider->SetValue(value);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetEventObject(slider);
    // The event carries the same value the slider was set to, as a real drag reports it.
    moved.SetInt(value);
    slider->GetEventHandler()->ProcessEvent(moved);
}

/// The user clicks the up-down's arrow once it stands at `value`.
void Spin(LxFileExportDlg& dialog, int value)
{
    auto* spin = Control<wxSpinButton>(dialog, LxFileExportDlg::ID_QUALITY_SPIN);
    spin->SetValue(value);
    wxSpinEvent spun(wxEVT_SPIN, spin->GetId());
    spun.SetEventObject(spin);
    // The event's position matches the control's value, as after a real arrow click.
    spun.SetPosition(value);
    spin->GetEventHandler()->ProcessEvent(spun);
}

/// The view button reports an item of its menu, as the button does once the user chose it.
void ChooseView(LxFileExportDlg& dialog, int item)
{
    wxWindow* button = dialog.FindWindow(LxFileExportDlg::ID_VIEW);
    wxCommandEvent chosen(wxEVT_BUTTON, button->GetId());
    chosen.SetEventObject(button);
    chosen.SetInt(item);
    // Sent to the dialog's own handler with the chosen item in the event's int, so no real menu is
    // shown.
    dialog.GetEventHandler()->ProcessEvent(chosen);
}

/// The user renames the row by editing its label.
void EditLabel(LxFolderList& list, long row, const wxString& name)
{
    wxTextCtrl* edit = list.EditLabel(row);
    ASSERT_NE(edit, nullptr);
    edit->SetValue(name);
    // The false argument means the edit is not cancelled, so the new label is committed as a
    // rename.
    list.EndEditLabel(false);
}

bool IsEnabled(const LxFileExportDlg& dialog, int id)
{
    return dialog.FindWindow(id)->IsEnabled();
}

std::vector<wxString> Offered(const wxComboBox& combo)
{
    std::vector<wxString> texts;
    for (unsigned i = 0; i < combo.GetCount(); ++i)
        texts.push_back(combo.GetString(i));
    return texts;
}

std::vector<wxString> TreeChildren(const wxTreeCtrl& tree, const wxTreeItemId& item)
{
    std::vector<wxString> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        texts.push_back(tree.GetItemText(child));
    return texts;
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator yields entries in no set order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    return names;
}

/// A folder's line in the question before a delete: its path, cut after 100 characters.
wxString QuestionLine(const fs::path& folder)
{
    const wxString path = LxPathText(folder);
    // A 130-character path shows as its first 100 characters followed by "..."; shorter paths show
    // whole.
    return L"\n" + (path.length() > 100 ? path.Left(100) + L"..." : path);
}

template <class T>
bool Stored(const wchar_t* key, T& value)
{
    // Read returns false when the key is absent, which several tests rely on.
    return LxSettingsStore(kSection).Read(key, value);
}
} // namespace

TEST(LxFileExportDlg, OffersBitmapsAtFullQualityWithTheJpegControlsOff)
{
    // The second constructor argument false keeps the file name editable; the OK test below shows
    // true disabling it.
    LxFileExportDlg dialog(nullptr, false);
    std::vector<bool> enabled;
    std::vector<wxString> texts;
    wxString quality;
    bool bitmapChecked = false;
    RunDialog(dialog, [&] {
        for (int id : {LxFileExportDlg::ID_FORMAT_BMP, LxFileExportDlg::ID_FORMAT_JPEG, LxFileExportDlg::ID_FORMAT_TIFF})
        {
            enabled.push_back(IsEnabled(dialog, id));
            texts.push_back(dialog.FindWindow(id)->GetLabel());
        }
        bitmapChecked = Control<wxRadioButton>(dialog, LxFileExportDlg::ID_FORMAT_BMP)->GetValue();
        quality = Control<wxTextCtrl>(dialog, LxFileExportDlg::ID_QUALITY_EDIT)->GetValue();
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(dialog.GetTitle(), L"Export Data");
    EXPECT_EQ(texts, (std::vector<wxString>{L"Bitmap file(s)", L"Jpeg file(s)", L"Tiff file(s)"}));
    // Only the bitmap choice can be clicked; the JPEG and TIFF buttons start disabled.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(bitmapChecked);
    EXPECT_EQ(quality, L"100");
}

TEST(LxFileExportDlg, TheQualityControlsWorkOnlyForJpegAndKeepInStep)
{
    LxFileExportDlg dialog(nullptr, false);
    const int qualityIds[] = {LxFileExportDlg::ID_QUALITY_EDIT, LxFileExportDlg::ID_QUALITY_SLIDER,
                              LxFileExportDlg::ID_QUALITY_SPIN};
    struct Seen
    {
        wxString edit;
        int slider = 0;
        int spin = 0;
        int textChanges = 0;
    };
    std::vector<Seen> seen;
    RunDialog(dialog, [&] {
        struct Case
        {
            int radio;
            bool enabled;
        };
        // Check sets the button and sends the event itself, so it reaches the handler even for a
        // disabled button. Each format change must switch all three quality controls on for JPEG
        // and off otherwise.
        for (const Case& c : {Case{LxFileExportDlg::ID_FORMAT_BMP, false}, Case{LxFileExportDlg::ID_FORMAT_JPEG, true},
                              Case{LxFileExportDlg::ID_FORMAT_TIFF, false}, Case{LxFileExportDlg::ID_FORMAT_JPEG, true}})
        {
            SCOPED_TRACE(c.radio);
            Check(dialog, c.radio);
            for (int id : qualityIds)
                EXPECT_EQ(IsEnabled(dialog, id), c.enabled) << id;
        }

        auto* edit = Control<wxTextCtrl>(dialog, LxFileExportDlg::ID_QUALITY_EDIT);
        int changes = 0;
        // Skip lets the dialog's own text handler still run after the count is taken.
        edit->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
            ++changes;
            event.Skip();
        });
        const auto look = [&] {
            seen.push_back({edit->GetValue(), Control<wxSlider>(dialog, LxFileExportDlg::ID_QUALITY_SLIDER)->GetValue(),
                            Control<wxSpinButton>(dialog, LxFileExportDlg::ID_QUALITY_SPIN)->GetValue(), changes});
            // The count is reset after each look, so every entry holds the text changes of one
            // action only.
            changes = 0;
        };
        Slide(dialog, 60);
        look();
        Spin(dialog, 41);
        look();
        // Unlike ChangeValue, SetValue emits a text event, so typing in the edit must move the
        // slider and the spin to 77.
        edit->SetValue(L"77");
        look();
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    // Each move changes the edit once: the controls do not set each other off again.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].edit, L"60");
    EXPECT_EQ(seen[0].slider, 60);
    EXPECT_EQ(seen[0].spin, 60);
    EXPECT_EQ(seen[0].textChanges, 1);
    EXPECT_EQ(seen[1].edit, L"41");
    EXPECT_EQ(seen[1].slider, 41);
    EXPECT_EQ(seen[1].spin, 41);
    EXPECT_EQ(seen[1].textChanges, 1);
    EXPECT_EQ(seen[2].slider, 77);
    EXPECT_EQ(seen[2].spin, 77);
}

TEST(LxFileExportDlg, OkTakesTheChoicesAndTheNextDialogStartsFromThem)
{
    ExportFolder folder;
    fs::create_directories(folder / "out");
    const wxString out = LxPathText(folder / "out");
    {
        LxFileExportDlg dialog(nullptr, false);
        dialog.SetFileName(L"Screen");
        const int result = RunDialog(dialog, [&] {
            Browse(dialog, folder / "out");
            // The sash position comes back as ExplWidth after OK.
            dialog.GetSplitter()->SetSashPosition(150);
            LxClick(dialog.FindWindow(wxID_OK));
        });
        ASSERT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.GetDirectory(), out);
        EXPECT_EQ(dialog.GetFileName(), L"Screen");
        EXPECT_EQ(dialog.GetImageFormat(), IMAGE_FORMAT_BMP);
        EXPECT_EQ(dialog.GetJpegQuality(), 100);
    }
    wxString lastDir;
    int quality = 0;
    int format = 0;
    int width = 0;
    std::vector<wxString> lastDirs;
    EXPECT_TRUE(Stored(L"LastDir", lastDir));
    EXPECT_EQ(lastDir, out);
    EXPECT_TRUE(Stored(L"JpegQuality", quality));
    EXPECT_EQ(quality, 100);
    EXPECT_TRUE(Stored(L"ImageFormat", format));
    // The bitmap format is stored as 1.
    EXPECT_EQ(format, 1);
    EXPECT_TRUE(Stored(L"ExplWidth", width));
    EXPECT_EQ(width, 150);
    EXPECT_TRUE(Stored(L"LastDirs", lastDirs));
    // After one successful OK, LastDirs holds just that folder.
    EXPECT_EQ(lastDirs, (std::vector<wxString>{out}));

    // Opened with true, the file name control is disabled. OK is still enabled, and the name set
    // beforehand is returned unchanged.
    LxFileExportDlg dialog(nullptr, true);
    dialog.SetFileName(L"IM0001");
    wxString selected;
    wxString address;
    std::vector<wxString> offered;
    int sash = 0;
    bool nameEditable = true;
    bool okEnabled = false;
    RunDialog(dialog, [&] {
        selected = dialog.GetTree()->GetItemPath(dialog.GetTree()->GetSelection());
        address = dialog.GetAddressCombo()->GetValue();
        offered = Offered(*dialog.GetAddressCombo());
        sash = dialog.GetSplitter()->GetSashPosition();
        nameEditable = IsEnabled(dialog, LxFileExportDlg::ID_FILE_NAME);
        okEnabled = IsEnabled(dialog, wxID_OK);
        LxClick(dialog.FindWindow(wxID_OK));
    });
    // The second dialog starts from the stored folder in the tree, in the address and in its
    // drop-down list, and restores the stored sash position.
    EXPECT_EQ(selected, out);
    EXPECT_EQ(address, out);
    EXPECT_EQ(offered, (std::vector<wxString>{out}));
    EXPECT_EQ(sash, 150);
    EXPECT_FALSE(nameEditable);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(dialog.GetFileName(), L"IM0001");
}

// A stored JPEG or TIFF choice would check a disabled button, and the view's
// export writes only bitmaps: only the bitmap choice comes back. A stored
// quality outside the slider's range comes back at its nearest end.
TEST(LxFileExportDlg, OnlyTheBitmapFormatAndAQualityInRangeAreRestored)
{
    ExportFolder folder;
    struct Case
    {
        int format;
        int quality;
        const wchar_t* shown;
    };
    // Whatever format value is stored, bitmap comes back. A quality of 1000 comes back as 100 and
    // -5 as 25, so 25 and 100 are the ends; 40 and 25 come back as they are.
    for (const Case& c : {Case{2, 40, L"40"}, Case{3, 1000, L"100"}, Case{0, -5, L"25"}, Case{1, 25, L"25"}})
    {
        SCOPED_TRACE(c.format);
        LxSettingsStore store(kSection);
        ASSERT_TRUE(store.Write(L"ImageFormat", c.format));
        ASSERT_TRUE(store.Write(L"JpegQuality", c.quality));
        // A valid LastDir lets OK succeed, so each case ends with wxID_OK.
        ASSERT_TRUE(store.Write(L"LastDir", LxPathText(folder.Path())));
        LxFileExportDlg dialog(nullptr, false);
        dialog.SetFileName(L"Screen");
        bool bitmap = false;
        bool sliderEnabled = true;
        wxString shown;
        const int result = RunDialog(dialog, [&] {
            bitmap = Control<wxRadioButton>(dialog, LxFileExportDlg::ID_FORMAT_BMP)->GetValue();
            sliderEnabled = IsEnabled(dialog, LxFileExportDlg::ID_QUALITY_SLIDER);
            shown = Control<wxTextCtrl>(dialog, LxFileExportDlg::ID_QUALITY_EDIT)->GetValue();
            LxClick(dialog.FindWindow(wxID_OK));
        });
        ASSERT_EQ(result, wxID_OK);
        EXPECT_TRUE(bitmap);
        // Because bitmap is chosen, the restored quality is shown while the slider stays disabled.
        EXPECT_FALSE(sliderEnabled);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dialog.GetImageFormat(), IMAGE_FORMAT_BMP);
        EXPECT_EQ(LxFormat(L"%d", dialog.GetJpegQuality()), c.shown);
    }
}

TEST(LxFileExportDlg, OkWithoutAFolderOrANameSaysSoAndStaysOpen)
{
    ExportFolder folder;
    struct Case
    {
        fs::path folder;
        const wchar_t* name;
        wxString message;
    };
    const auto invalidFolder = [](const fs::path& path) {
        return L"Please enter a valid directory path: \"" + LxPathText(path) + L"\"";
    };
    for (const Case& c : {Case{folder / "missing", L"Screen", invalidFolder(folder / "missing")},
                          Case{folder / "file", L"Screen", invalidFolder(folder / "file")},
                          Case{folder.Path(), L"", L"Please enter a valid file name"}})
    {
        SCOPED_TRACE(c.message.utf8_string());
        // Rewritten on every pass; it only has to exist, as a plain file, for the case that names
        // it.
        LxWriteFile(folder / "file", "not a folder");
        LxFileExportDlg dialog(nullptr, false);
        dialog.SetFileName(L"Screen");
        bool stillOpen = false;
        const int result = RunDialog(dialog, [&] {
            Browse(dialog, folder.Path());
            // Typed after the folder was chosen: OK stays enabled.
            dialog.GetAddressCombo()->SetValue(LxPathText(c.folder));
            Control<wxTextCtrl>(dialog, LxFileExportDlg::ID_FILE_NAME)->SetValue(c.name);
            // wxTEST_DIALOG requires exactly this message box and answers it with OK. The dialog
            // must then still be modal.
            wxTEST_DIALOG(LxClick(dialog.FindWindow(wxID_OK)), LxExpectMessageBox(c.message, wxOK));
            stillOpen = dialog.IsModal();
            LxClick(dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(stillOpen);
        wxString lastDir;
        // Neither the refused OK nor Cancel writes LastDir.
        EXPECT_FALSE(Stored(L"LastDir", lastDir));
    }
}

TEST(LxFileExportDlg, WithTheFocusInTheAddressOkOnlyGoesThere)
{
    ExportFolder folder;
    fs::create_directories(folder / "typed" / "sub");
    LxFileExportDlg dialog(nullptr, false);
    dialog.SetFileName(L"Screen");
    bool stillOpen = false;
    wxString listed;
    wxString selected;
    // The ready condition also waits until the focus is in the address combo or a child of it,
    // since the combo's text field may be a child window.
    const int result = LxRunModal(
        dialog,
        [&] {
            if (dialog.GetList() == nullptr)
                return false;
            dialog.GetAddressCombo()->SetFocus();
            return wxWindow::FindFocus() != nullptr && (wxWindow::FindFocus() == dialog.GetAddressCombo() ||
                                                        wxWindow::FindFocus()->GetParent() == dialog.GetAddressCombo());
        },
        [&] {
            Browse(dialog, folder.Path());
            dialog.GetAddressCombo()->SetFocus();
            dialog.GetAddressCombo()->SetValue(LxPathText(folder / "typed"));
            // With the focus in the address, OK only opens the typed folder in the list and the
            // tree and leaves the dialog open.
            LxClick(dialog.FindWindow(wxID_OK));
            stillOpen = dialog.IsModal();
            listed = dialog.GetList()->GetCurrentFolder();
            selected = dialog.GetTree()->GetItemPath(dialog.GetTree()->GetSelection());
            LxClick(dialog.FindWindow(wxID_CANCEL));
        });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(listed, LxPathText(folder / "typed"));
    EXPECT_EQ(selected, LxPathText(folder / "typed"));
}

TEST(LxFileExportDlg, LastDirsKeepsTheTenLatestFolders)
{
    ExportFolder folder;
    std::vector<wxString> ten;
    for (int i = 0; i < 11; ++i)
    {
        fs::create_directories(folder / ("d" + std::to_string(i)));
        if (i < 10)
            ten.push_back(LxPathText(folder / ("d" + std::to_string(i))));
    }
    const wxString newest = LxPathText(folder / "d10");
    // The ten stored folders fill the list, so the next new one must push the oldest out.
    ASSERT_TRUE(LxSettingsStore(kSection).Write(L"LastDirs", ten));
    struct Case
    {
        const char* chosen;
        std::vector<wxString> stored;
    };
    const std::vector<Case> cases = {
        // A new folder goes first and the oldest goes.
        {"d10", {newest, ten[0], ten[1], ten[2], ten[3], ten[4], ten[5], ten[6], ten[7], ten[8]}},
        // A folder chosen again moves first.
        {"d5", {ten[5], newest, ten[0], ten[1], ten[2], ten[3], ten[4], ten[6], ten[7], ten[8]}},
    };
    // The cases run in order and share the store, so the second case starts from the list the
    // first one left.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        LxFileExportDlg dialog(nullptr, false);
        dialog.SetFileName(L"Screen");
        RunDialog(dialog, [&] {
            Browse(dialog, folder / c.chosen);
            LxClick(dialog.FindWindow(wxID_OK));
        });
        std::vector<wxString> stored;
        EXPECT_TRUE(Stored(L"LastDirs", stored));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(LxFileExportDlg, UpShowsTheParentFolder)
{
    ExportFolder folder;
    fs::create_directories(folder / "a" / "b" / "c");
    fs::create_directories(folder / "a" / "b2");
    LxFileExportDlg dialog(nullptr, false);
    std::vector<wxString> before;
    std::vector<wxString> after;
    wxString address;
    wxString selected;
    RunDialog(dialog, [&] {
        Browse(dialog, folder / "a" / "b");
        before = LxListColumn(*dialog.GetList(), 0);
        // Up lists the parent's subfolders and moves both the address and the tree selection to
        // the parent.
        LxClick(dialog.FindWindow(LxFileExportDlg::ID_FOLDER_UP));
        after = LxListColumn(*dialog.GetList(), 0);
        address = dialog.GetAddressCombo()->GetValue();
        selected = dialog.GetTree()->GetItemPath(dialog.GetTree()->GetSelection());
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(before, (std::vector<wxString>{L"c"}));
    EXPECT_EQ(after, (std::vector<wxString>{L"b", L"b2"}));
    EXPECT_EQ(address, LxPathText(folder / "a"));
    EXPECT_EQ(selected, LxPathText(folder / "a"));
}

TEST(LxFileExportDlg, EachNewFolderIsMadeUniqueAndOpenedForRenaming)
{
    ExportFolder folder;
    LxFileExportDlg dialog(nullptr, false);
    std::vector<wxString> editing;
    std::vector<wxString> rows;
    std::vector<wxString> treeItems;
    RunDialog(dialog, [&] {
        Browse(dialog, folder.Path());
        for (int i = 0; i < 2; ++i)
        {
            // Each click creates a folder on disk and opens its label for editing. Because
            // "Exported Images" already exists the second time, the new one is named "Exported
            // Images1".
            LxClick(dialog.FindWindow(LxFileExportDlg::ID_NEW_FOLDER));
            wxTextCtrl* edit = dialog.GetList()->GetEditControl();
            editing.push_back(edit != nullptr ? edit->GetValue() : wxString(L"(not editing)"));
        }
        rows = LxListColumn(*dialog.GetList(), 0);
        const wxTreeItemId item = dialog.GetTree()->GetItemFromPath(LxPathText(folder.Path()));
        dialog.GetTree()->Expand(item);
        treeItems = TreeChildren(*dialog.GetTree(), item);
        // The edit is cancelled so both folders keep their default names.
        dialog.GetList()->EndEditLabel(true);
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(editing, (std::vector<wxString>{L"Exported Images", L"Exported Images1"}));
    EXPECT_EQ(rows, (std::vector<wxString>{L"Exported Images", L"Exported Images1"}));
    EXPECT_EQ(treeItems, (std::vector<wxString>{L"Exported Images", L"Exported Images1"}));
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"Exported Images", "Exported Images1"}));
}

TEST(LxFileExportDlg, ARenamedFolderMovesInTheListTheTreeAndTheAddress)
{
    ExportFolder folder;
    fs::create_directories(folder / "old" / "inside");
    // Collects any error the dialog reports, so the rename can be checked to have raised none.
    LxRecordingMessenger messenger;
    LxFileExportDlg dialog(nullptr, false);
    std::vector<wxString> rows;
    std::vector<wxString> treeItems;
    wxString address;
    wxString rowPath;
    RunDialog(dialog, [&] {
        Browse(dialog, folder.Path());
        // The user has the folder open in the tree too.
        const wxTreeItemId item = dialog.GetTree()->GetItemFromPath(LxPathText(folder.Path()));
        dialog.GetTree()->Expand(item);
        // The row is selected first, as when the user picks it before renaming.
        dialog.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        EditLabel(*dialog.GetList(), 0, L"new");
        rows = LxListColumn(*dialog.GetList(), 0);
        rowPath = dialog.GetList()->GetItemPath(0);
        treeItems = TreeChildren(*dialog.GetTree(), item);
        address = dialog.GetAddressCombo()->GetValue();
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_TRUE(messenger.Errors().empty());
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"new"}));
    EXPECT_TRUE(fs::exists(folder / "new" / "inside"));
    EXPECT_EQ(rows, (std::vector<wxString>{L"new"}));
    EXPECT_EQ(rowPath, LxPathText(folder / "new"));
    EXPECT_EQ(treeItems, (std::vector<wxString>{L"new"}));
    EXPECT_EQ(address, LxPathText(folder / "new"));
    // The address drop-down now offers the parent folder followed by the renamed folder's new
    // path.
    EXPECT_EQ(Offered(*dialog.GetAddressCombo()), (std::vector<wxString>{LxPathText(folder.Path()),
                                                                         LxPathText(folder / "new")}));
}

// A name that would move the folder elsewhere, or onto a folder that exists
// (an empty one would be replaced), is refused: the label and the folders stay.
TEST(LxFileExportDlg, ARenameThatWouldMoveOrReplaceAFolderIsRefused)
{
    ExportFolder folder;
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::create_directories(folder / "victim" / "inside");
    // Names with a separator, a dot or two dots, the name of an existing sibling, or a
    // parent-relative path.
    for (const wchar_t* name : {L"a/b", L"a\\b", L".", L"..", L"a", L"b", L"../victim2"})
    {
        SCOPED_TRACE(wxString(name).utf8_string());
        LxRecordingMessenger messenger;
        LxFileExportDlg dialog(nullptr, false);
        std::vector<wxString> rows;
        RunDialog(dialog, [&] {
            Browse(dialog, folder.Path());
            // Row 2 is "victim", which sorts after "a" and "b".
            EditLabel(*dialog.GetList(), 2, name);
            rows = LxListColumn(*dialog.GetList(), 0);
            LxClick(dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(rows, (std::vector<wxString>{L"a", L"b", L"victim"}));
        EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"a", "b", "victim"}));
        EXPECT_TRUE(fs::exists(folder / "victim" / "inside"));
        EXPECT_TRUE(fs::is_empty(folder / "a"));
        EXPECT_TRUE(fs::is_empty(folder / "b"));
        ASSERT_EQ(messenger.Errors().size(), 1u);
        // Exactly one error, naming the folder that was kept.
        EXPECT_TRUE(messenger.Errors()[0].StartsWith(L"Cannot rename the folder " + LxPathText(folder / "victim")))
            << messenger.Errors()[0];
    }
}

TEST(LxFileExportDlg, DeletingAsksFirstThenTrashesTheSelectedFolders)
{
    ExportFolder folder;
    // Long enough to be cut in the question.
    const std::string longName(100, 'x');
    std::vector<std::string> names = {longName};
    for (char c = 'a'; c <= 'f'; ++c)
        names.push_back(std::string(1, c));
    // Sorted, the seven names run a to f and then the long one, which is also their order in the
    // list.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        fs::create_directories(folder / name / "inside");
    fs::create_directories(folder / "zz kept");
    wxString question = kDeleteQuestion;
    // Only the first five selected folders are listed, followed by a line " ..." for the rest.
    for (size_t i = 0; i < 5; ++i)
        question += QuestionLine(folder / names[i]);
    question += L"\n ...";

    for (int answer : {wxNO, wxYES})
    {
        SCOPED_TRACE(answer == wxYES ? "yes" : "no");
        LxFileExportDlg dialog(nullptr, false);
        std::vector<wxString> rows;
        std::vector<wxString> treeItems;
        RunDialog(dialog, [&] {
            Browse(dialog, folder.Path());
            // Rows 0 to 6 are the seven names; "zz kept" sorts last and stays unselected.
            for (long row = 0; row < 7; ++row)
                dialog.GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            wxTEST_DIALOG(LxClick(dialog.FindWindow(LxFileExportDlg::ID_DELETE)),
                          LxExpectMessageBox(question, answer));
            rows = LxListColumn(*dialog.GetList(), 0);
            treeItems = TreeChildren(*dialog.GetTree(), dialog.GetTree()->GetItemFromPath(LxPathText(folder.Path())));
            LxClick(dialog.FindWindow(wxID_CANCEL));
        });
        if (answer == wxNO)
        {
            // After the "no" answer, all eight folders stay on disk and in the list.
            EXPECT_EQ(rows.size(), 8u);
            EXPECT_EQ(Entries(folder.Path()).size(), 8u);
            continue;
        }
        EXPECT_EQ(rows, (std::vector<wxString>{L"zz kept"}));
        EXPECT_EQ(treeItems, (std::vector<wxString>{L"zz kept"}));
        EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"zz kept"}));
        // In the desktop trash, with what they held.
        for (const std::string& name : names)
            EXPECT_TRUE(fs::exists(LxTestApp::DataHome() / "Trash" / "files" / name / "inside")) << name;
    }
}

TEST(LxFileExportDlg, AFolderThatCannotBeDeletedStaysListedAndTheReasonIsShown)
{
    ExportFolder folder;
    fs::create_directories(folder / "kept");
    // A file where the trash belongs: nothing can go there.
    fs::create_directories(LxTestApp::DataHome());
    // A plain file named Trash blocks the trash folder, so moving anything there fails.
    LxWriteFile(LxTestApp::DataHome() / "Trash", "in the way");
    LxRecordingMessenger messenger;
    LxFileExportDlg dialog(nullptr, false);
    std::vector<wxString> rows;
    std::vector<wxString> treeItems;
    RunDialog(dialog, [&] {
        Browse(dialog, folder.Path());
        dialog.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxTEST_DIALOG(LxClick(dialog.FindWindow(LxFileExportDlg::ID_DELETE)),
                      LxExpectMessageBox(kDeleteQuestion + QuestionLine(folder / "kept"), wxYES));
        rows = LxListColumn(*dialog.GetList(), 0);
        treeItems = TreeChildren(*dialog.GetTree(), dialog.GetTree()->GetItemFromPath(LxPathText(folder.Path())));
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_TRUE(fs::exists(folder / "kept"));
    EXPECT_EQ(rows, (std::vector<wxString>{L"kept"}));
    EXPECT_EQ(treeItems, (std::vector<wxString>{L"kept"}));
    ASSERT_EQ(messenger.Errors().size(), 1u);
    // The error names the folder and then gives a non-empty reason after the colon.
    const wxString prefix = L"Cannot move the folder " + LxPathText(folder / "kept") + L" to the trash: ";
    EXPECT_TRUE(messenger.Errors()[0].StartsWith(prefix)) << messenger.Errors()[0];
    EXPECT_GT(messenger.Errors()[0].length(), prefix.length());
}

TEST(LxFileExportDlg, TheRefreshMessageReadsTheFolderAgainAndShowsItsItem)
{
    ExportFolder folder;
    // Three-digit numbers make text order match numeric order, f100 to f159. The list is short
    // enough that row 59 starts out of view.
    for (int i = 0; i < 60; ++i)
        fs::create_directories(folder / ("f" + std::to_string(100 + i)));
    LxFileExportDlg dialog(nullptr, false);
    bool visibleBefore = true;
    bool visibleAfter = false;
    long rows = 0;
    LxLRESULT result = -1;
    RunDialog(dialog, [&] {
        Browse(dialog, folder.Path());
        visibleBefore = dialog.GetList()->IsVisible(59);
        // "z-new" sorts after every "f" folder, so after re-reading it becomes row 60.
        fs::create_directories(folder / "z-new");
        // The refresh message carries the row to show, 60. Handling it returns 0, re-reads the
        // folder and scrolls row 60 into view.
        result = LxSendMessage(dialog.GetSafeHwnd(), LxRegisterWindowMessage(L"WM_LX_REFRESH_SHELLLIST"), 60, 0);
        rows = dialog.GetList()->GetItemCount();
        visibleAfter = dialog.GetList()->IsVisible(60);
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
    EXPECT_FALSE(visibleBefore);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rows, 61);
    EXPECT_TRUE(visibleAfter);
}

TEST(LxFileExportDlg, TheViewMenuSetsTheListsView)
{
    ExportFolder folder;
    fs::create_directories(folder / "a");
    struct Case
    {
        int item;
        long style;
    };
    LxFileExportDlg dialog(nullptr, false);
    RunDialog(dialog, [&] {
        Browse(dialog, folder.Path());
        for (const Case& c : {Case{wxID_VIEW_LARGEICONS, wxLC_ICON}, Case{wxID_VIEW_SMALLICONS, wxLC_SMALL_ICON},
                              Case{wxID_VIEW_LIST, wxLC_LIST}, Case{wxID_VIEW_DETAILS, wxLC_REPORT}})
        {
            SCOPED_TRACE(c.item);
            ChooseView(dialog, c.item);
            // Only the view-type bits of the style are compared, since other style bits may be
            // set.
            EXPECT_EQ(dialog.GetList()->GetWindowStyleFlag() & wxLC_MASK_TYPE, c.style);
            EXPECT_EQ(LxListColumn(*dialog.GetList(), 0), (std::vector<wxString>{L"a"}));
        }
        // After the last case, the details view has two columns.
        EXPECT_EQ(dialog.GetList()->GetColumnCount(), 2);
        LxClick(dialog.FindWindow(wxID_CANCEL));
    });
}

// A folder whose name is not UTF-8 shows in Latin-1 in the address and is
// chosen by its bytes, also when its UTF-8 twin lies beside it.
TEST(LxFileExportDlg, AFolderWhoseNameIsNotUtf8IsChosenByItsBytes)
{
    ExportFolder folder;
    // Media written with Latin-1 names: "\xe9" is "é", no UTF-8.
    const fs::path latin1 = folder / "Serie \xe9";
    fs::create_directories(latin1);
    for (const bool twin : {false, true})
    {
        SCOPED_TRACE(twin ? "with a UTF-8 twin" : "alone");
        if (twin)
            fs::create_directories(folder / "Serie \xc3\xa9");
        // Answers any message box with OK and records its text; none may be shown.
        const LxMessageBoxAnswers answers({wxOK});
        LxFileExportDlg dialog(nullptr, false);
        dialog.SetFileName(L"Screen");
        const int result = RunDialog(dialog, [&] {
            Browse(dialog, latin1);
            LxClick(dialog.FindWindow(wxID_OK));
            // If OK was refused, the dialog is still modal and Cancel ends it, so the test does
            // not hang.
            if (dialog.IsModal())
                LxClick(dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(answers.Shown(), std::vector<wxString>());
        ASSERT_EQ(result, wxID_OK);
        // The directory returned is the Latin-1 folder itself, not its twin.
        EXPECT_EQ(dialog.GetDirectory(), LxPathText(latin1));
    }
}

// The list's context menu: over a folder it opens, renames or deletes it;
// anywhere it makes a new folder, goes up, reads the folder again or sets the view.
TEST(LxFileExportDlg, TheListsContextMenuActsOnTheFolderAndTheList)
{
    ExportFolder folder;
    fs::create_directories(folder / "a" / "inner");
    struct Case
    {
        const char* what;
        bool onRow;
        std::vector<int> keys;
        std::function<void(LxFileExportDlg&)> check;
    };
    // The menu over a row; separators are recorded as empty strings. Away from a row, only the
    // part from "&New Folder" on is shown.
    const std::vector<wxString> rowItems = {L"&Open", L"&Rename", L"&Delete", L"", L"&New Folder", L"&Up",
                                            L"Re&fresh", L"", L"&Large Icons", L"&Small Icons", L"L&ist",
                                            L"&Details"};
    // The keys move from the menu's start. Down then Return picks the first item, and two Downs
    // pick the second. Two Ups from the start reach the next-to-last item, "L&ist".
    const std::vector<Case> cases = {
        {"open", true, {WXK_DOWN, WXK_RETURN},
         [&](LxFileExportDlg& d) { EXPECT_EQ(d.GetList()->GetCurrentFolder(), LxPathText(folder / "a")); }},
        {"rename", true, {WXK_DOWN, WXK_DOWN, WXK_RETURN},
         [&](LxFileExportDlg& d) {
             EXPECT_NE(d.GetList()->GetEditControl(), nullptr);
             d.GetList()->EndEditLabel(true);
         }},
        {"new folder", false, {WXK_DOWN, WXK_RETURN},
         [&](LxFileExportDlg& d) {
             EXPECT_TRUE(fs::is_directory(folder / "Exported Images"));
             d.GetList()->EndEditLabel(true);
         }},
        {"up", false, {WXK_DOWN, WXK_DOWN, WXK_RETURN},
         [&](LxFileExportDlg& d) {
             // Up from the export folder lists its parent, the scratch folder.
             EXPECT_EQ(d.GetList()->GetCurrentFolder(), LxPathText(folder.Path().parent_path()));
         }},
        {"list view", false, {WXK_UP, WXK_UP, WXK_RETURN},
         [&](LxFileExportDlg& d) { EXPECT_EQ(d.GetList()->GetWindowStyleFlag() & wxLC_MASK_TYPE, wxLC_LIST); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LxFileExportDlg dialog(nullptr, false);
        std::vector<wxString> shown;
        bool closed = false;
        RunDialog(dialog, [&] {
            Browse(dialog, folder.Path());
            LxFolderList* list = dialog.GetList();
            wxRect row;
            // The row where the user sees it, once the list is laid out.
            ASSERT_TRUE(LxPumpUntil([&] { return list->IsShownOnScreen() && list->GetItemCount() >= 1; }));
            ASSERT_TRUE(list->GetItemRect(0, row));
            // Four pixels inside the first row for the row cases. Otherwise four pixels above the
            // list's bottom, below its only row "a".
            const wxPoint at = list->ClientToScreen(c.onRow ? row.GetPosition() + wxPoint(4, 4)
                                                            : wxPoint(4, list->GetClientSize().y - 4));
            // The third callback opens the menu by sending a context-menu event to the list. The
            // fourth lists the items of the menu shown, and then the keys are typed. The result
            // tells whether the menu closed.
            closed = LxTypeIntoPopupMenu([&] { return dialog.GetListMenu(); }, c.keys,
                                         [&] {
                                             wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, list->GetId(), at);
                                             menu.SetEventObject(list);
                                             list->GetEventHandler()->ProcessEvent(menu);
                                         },
                                         [&](wxMenu& menu) {
                                             for (const wxMenuItem* item : menu.GetMenuItems())
                                                 shown.push_back(item->IsSeparator() ? wxString()
                                                                                     : item->GetItemLabel());
                                         });
            c.check(dialog);
            LxClick(dialog.FindWindow(wxID_CANCEL));
        });
        EXPECT_TRUE(closed);
        if (c.onRow)
        {
            EXPECT_EQ(shown, rowItems);
        }
        else
        {
            // Away from a row the menu skips Open, Rename, Delete and their separator, which are
            // the first four entries.
            EXPECT_EQ(shown, std::vector<wxString>(rowItems.begin() + 4, rowItems.end()));
        }
    }
}
