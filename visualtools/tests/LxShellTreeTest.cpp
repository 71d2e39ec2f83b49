/*
 * Checks the folder tree controls built over the file system. One part is path lookup through
 * LxShellTree, which expands each folder on the way and lists folders and links to folders. The
 * other is the series-aware LxSerieShellTree, with its Recent Series top item and link naming.
 * Each test makes its trees as children of the fixture's shown frame, which owns and destroys
 * them, and builds folders, links and special files inside a temporary test folder. Children reads
 * an item's child texts in control order, which is how listing order and refreshes are checked.
 */
#include "LxShellTree.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include "LxSerieShellTree.h"
#include "LxSplitter.h"
#include "LxTestApp.h"
#include "LxTestDicom.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestShownFrame.h"
#include "LxTestPump.h"
#include "LxTestSpecialFiles.h"

namespace fs = std::filesystem;

namespace
{
class LxShellTreeTest : public ::testing::Test
{
protected:
    /// The texts of the item's children, in order.
    static std::vector<wxString> Children(const wxTreeCtrl& tree, const wxTreeItemId& item)
    {
        std::vector<wxString> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            texts.push_back(tree.GetItemText(child));
        return texts;
    }

    LxTestFolder m_folder;
    LxTestShownFrame m_frame{"trees", wxSize(500, 600)};
};
} // namespace

TEST_F(LxShellTreeTest, FindsAFolderByExpandingTheFoldersOnTheWay)
{
    // Folders differing only in case, a hidden folder, a plain file and a link to a folder, to
    // check what is listed and how it sorts.
    fs::create_directories(m_folder / "a" / "b" / "c");
    fs::create_directories(m_folder / "a" / "B");
    fs::create_directories(m_folder / "a" / ".hidden");
    LxWriteFile(m_folder / "a" / "file", "not a folder");
    fs::create_directory_symlink(m_folder / "a" / "b", m_folder / "a" / "link");
    auto* tree = new LxShellTree(m_frame.Get(), wxID_ANY);

    const wxString target = LxPathText(m_folder / "a" / "b" / "c");
    // Looking up the deep path must expand a and b on the way to c.
    const wxTreeItemId item = tree->GetItemFromPath(target);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(tree->GetItemPath(item), target);
    EXPECT_EQ(tree->GetItemText(item), L"c");
    const wxTreeItemId b = tree->GetItemParent(item);
    const wxTreeItemId a = tree->GetItemParent(b);
    EXPECT_TRUE(tree->IsExpanded(b));
    EXPECT_TRUE(tree->IsExpanded(a));
    // Folders (and links to folders) in name order; names differ by case.
    EXPECT_EQ(Children(*tree, a), (std::vector<wxString>{L".hidden", L"B", L"b", L"link"}));
    // B sorts before b, so its item is b's previous sibling.
    EXPECT_EQ(tree->GetItemFromPath(LxPathText(m_folder / "a" / "B")), tree->GetPrevSibling(b));

    // A trailing slash, a doubled slash and . or .. parts all resolve to the same item as the
    // plain path.
    for (const std::string& same : {target.utf8_string() + "/", m_folder.Path().string() + "//a/./b/c/../c"})
    {
        SCOPED_TRACE(same);
        EXPECT_EQ(tree->GetItemFromPath(wxString::FromUTF8(same)), item);
    }
    // A missing folder, a plain file and a relative path have no item.
    for (const fs::path& none : {m_folder / "a" / "missing", m_folder / "a" / "file", fs::path("a/b")})
    {
        SCOPED_TRACE(none.string());
        EXPECT_FALSE(tree->GetItemFromPath(LxPathText(none)).IsOk());
    }
    // The root path maps to the desktop item; a deeper folder does not.
    EXPECT_TRUE(tree->IsDesktopItem(tree->GetItemFromPath(L"/")));
    EXPECT_FALSE(tree->IsDesktopItem(item));
}

TEST_F(LxShellTreeTest, FoldersWhoseNamesAreNotUtf8ShowInLatin1AndAreFoundByTheirBytes)
{
    // Media written with Latin-1 names: "\xe4" is "ä", "\xe9" is "é".
    const fs::path folder = m_folder / "Bilder \xe4lter" / "Serie \xe9";
    fs::create_directories(folder);
    auto* tree = new LxShellTree(m_frame.Get(), wxID_ANY);
    const wxString target = LxPathText(folder);
    const wxTreeItemId item = tree->GetItemFromPath(target);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(tree->GetItemPath(item), target);
    // Item texts read the Latin-1 bytes as characters, while GetItemPath gives back the path the
    // bytes name, so lookup and path round-trip.
    EXPECT_EQ(tree->GetItemText(item), L"Serie \u00e9");
    EXPECT_EQ(tree->GetItemText(tree->GetItemParent(item)), L"Bilder \u00e4lter");
}

TEST_F(LxShellTreeTest, RecentSeriesIsTheLastTopItemUntilItIsDeleted)
{
    auto* tree = new LxSerieShellTree(m_frame.Get(), wxID_ANY);
    const fs::path recent = LxTestApp::DataHome() / "Velmora DICOM Viewer" / "Recent Series";
    // The Recent Series folder exists once the tree is made.
    EXPECT_TRUE(fs::is_directory(recent));

    const std::vector<wxString> tops = Children(*tree, tree->GetRootItem());
    // Two top items: the root folder, then Recent Series last, with nothing listed under it.
    ASSERT_EQ(tops, (std::vector<wxString>{L"/", L"Recent Series"}));
    const wxTreeItemId item = tree->GetLastChild(tree->GetRootItem());
    EXPECT_TRUE(tree->IsRecentSeriesItem(item));
    EXPECT_EQ(tree->GetItemPath(item), LxPathText(recent));
    EXPECT_FALSE(tree->ItemHasChildren(item));
    EXPECT_FALSE(tree->IsRecentSeriesItem(tree->GetRootFolderItem()));
    EXPECT_FALSE(tree->IsRecentSeriesItem(wxTreeItemId()));

    // After deletion, the stale id, the root folder and an empty id all answer false.
    tree->Delete(item);
    EXPECT_FALSE(tree->IsRecentSeriesItem(item));
    EXPECT_FALSE(tree->IsRecentSeriesItem(tree->GetRootFolderItem()));
    EXPECT_FALSE(tree->IsRecentSeriesItem(wxTreeItemId()));
}

TEST_F(LxShellTreeTest, ALinkInRecentSeriesNamesTheSeriesOfItsDicomFile)
{
    LxTestDicom dicom;
    dicom.Set(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.77");
    dicom.Save(m_folder / "series" / "IM0001");
    LxWriteFile(m_folder / "text", "no DICOM");
    fs::create_symlink(m_folder / "series" / "IM0001", m_folder / "1.2.826.0.1.3680043.2.1143.77.lnk");
    fs::create_symlink(m_folder / "text", m_folder / "text.lnk");
    fs::create_symlink(m_folder / "gone", m_folder / "gone.lnk");

    // Only the link to a DICOM file names a series, with that file's series UID. A link to text, a
    // dangling link, a plain file and a folder all give an empty name.
    EXPECT_EQ(LxSerieShellTree::GetSerieName(LxPathText(m_folder / "1.2.826.0.1.3680043.2.1143.77.lnk")),
              L"1.2.826.0.1.3680043.2.1143.77");
    for (const char* none : {"text.lnk", "gone.lnk", "text", "series"})
    {
        SCOPED_TRACE(none);
        EXPECT_EQ(LxSerieShellTree::GetSerieName(LxPathText(m_folder / none)), L"");
    }

    // A link to a pipe would hold the tree until something wrote into it; a device is not opened either.
    const LxTestSpecialFiles special(m_folder / "series");
    ASSERT_TRUE(special.Ok());
    for (const fs::path& target : special.Paths())
    {
        SCOPED_TRACE(target);
        const fs::path link = m_folder / (target.filename().string() + ".lnk");
        fs::create_symlink(target, link);
        // Starts non-empty, so the check below shows that GetSerieName returned, within ten
        // seconds, an empty name.
        wxString name = L"stale";
        EXPECT_TRUE(LxReturnsWithin(std::chrono::seconds(10), special,
                                    [&] { name = LxSerieShellTree::GetSerieName(LxPathText(link)); }))
            << "a named pipe held the tree";
        EXPECT_EQ(name, L"");
    }
}

TEST_F(LxShellTreeTest, NestedSplittersPassTheTreesNotificationsUpToTheDialog)
{
    wxDialog dialog(m_frame.Get(), wxID_ANY, "splitters");
    // The tree, with id 4018, sits two splitters below the dialog, and the dialog's handler is
    // bound to that id.
    auto* outer = new LxSplitter(&dialog, wxID_ANY);
    auto* inner = new LxSplitter(outer, wxID_ANY);
    auto* tree = new LxShellTree(inner, 4018);
    auto* other = new wxWindow(inner, wxID_ANY);
    inner->SplitVertically(tree, other);
    outer->Initialize(inner);
    std::vector<wxString> selected;
    dialog.Bind(wxEVT_TREE_SEL_CHANGED,
                [&](wxTreeEvent& event) { selected.push_back(tree->GetItemPath(event.GetItem())); }, 4018);

    // Selecting the root folder reaches the dialog once, carrying the root path.
    tree->SelectItem(tree->GetRootFolderItem());
    EXPECT_EQ(selected, (std::vector<wxString>{L"/"}));
}

TEST_F(LxShellTreeTest, AFolderItemRefreshedListsTheFoldersThereNow)
{
    fs::create_directories(m_folder / "a" / "old" / "deep");
    fs::create_directories(m_folder / "a" / "gone");
    fs::create_directories(m_folder / "closed" / "x");
    auto* tree = new LxShellTree(m_frame.Get(), wxID_ANY);
    const wxTreeItemId deep = tree->GetItemFromPath(LxPathText(m_folder / "a" / "old" / "deep"));
    ASSERT_TRUE(deep.IsOk());
    const wxTreeItemId a = tree->GetItemFromPath(LxPathText(m_folder / "a"));
    const wxTreeItemId closed = tree->GetItemFromPath(LxPathText(m_folder / "closed"));
    ASSERT_TRUE(closed.IsOk());

    // Folders are renamed, removed and made under the expanded a. A refresh then lists made and
    // new in name order and keeps a expanded.
    fs::rename(m_folder / "a" / "old", m_folder / "a" / "new");
    fs::remove(m_folder / "a" / "gone");
    fs::create_directory(m_folder / "a" / "made");
    tree->RefreshFolderItem(a);
    EXPECT_TRUE(tree->IsExpanded(a));
    EXPECT_EQ(Children(*tree, a), (std::vector<wxString>{L"made", L"new"}));
    // The renamed folder's items stand for the new paths.
    const wxTreeItemId moved = tree->GetItemFromPath(LxPathText(m_folder / "a" / "new" / "deep"));
    ASSERT_TRUE(moved.IsOk());
    EXPECT_EQ(tree->GetItemPath(moved), LxPathText(m_folder / "a" / "new" / "deep"));

    // Not listed yet: listed, with the new folder, when first expanded.
    fs::create_directory(m_folder / "closed" / "y");
    // closed was found but never expanded, so the refresh lists nothing under it yet.
    tree->RefreshFolderItem(closed);
    EXPECT_TRUE(Children(*tree, closed).empty());
    tree->Expand(closed);
    EXPECT_EQ(Children(*tree, closed), (std::vector<wxString>{L"x", L"y"}));
}
