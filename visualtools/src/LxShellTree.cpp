/*
 * Shows a tree of folders under a hidden root, with "/" as the first top item; subclasses add more
 * top items through AddExtraRootItems. Each item carries its folder path and a populated flag.
 * Sub-folders are listed only the first time an item expands, and RefreshFolderItem clears them so
 * they are listed again. GetItemFromPath walks down from "/" by folder name, listing and expanding
 * each level, and SelectPath relies on it. The subclass hooks are AddExtra, called after an item's
 * children are listed, and OnItemDeleting, called when an item is deleted.
 */
#include "LxShellTree.h"

#include <vector>

#include <wx/tokenzr.h>
#include <wx/wupdlock.h>

#include "LxApp.h"
#include "LxFileTools.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxShellTree, wxTreeCtrl);

namespace
{
/// The folder an item stands for, and whether its sub-folders are listed yet.
class FolderData : public wxTreeItemData
{
public:
    explicit FolderData(const wxString& path) : path(path) {}

    wxString path;
    // Set before listing, so an item's children are never appended twice.
    bool populated = false;
};

/// The names from "/" down to the folder, "." and ".." resolved by name;
/// false for a relative path.
bool SplitAbsolute(const wxString& path, std::vector<wxString>& names)
{
    if (!path.StartsWith(L"/"))
        return false;
    names.clear();
    // wxTOKEN_STRTOK skips empty tokens, so doubled and trailing slashes add nothing. Example:
    // "/a/./b/../c" gives {"a", "c"}, and "/.." gives {} because ".." at the top is dropped.
    wxStringTokenizer parts(path, L"/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens())
    {
        const wxString name = parts.GetNextToken();
        if (name == L"..")
        {
            if (!names.empty())
                names.pop_back();
        }
        else if (name != L".")
            names.push_back(name);
    }
    return true;
}
} // namespace

LxShellTree::LxShellTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool LxShellTree::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // The root is always hidden, so the top folders show as the first level.
    if (!wxTreeCtrl::Create(parent, id, pos, size, style | wxTR_HIDE_ROOT))
        return false;
    Bind(wxEVT_TREE_ITEM_EXPANDING, &LxShellTree::_OnExpanding, this);
    Bind(wxEVT_TREE_DELETE_ITEM, &LxShellTree::_OnDeleteItem, this);
    // A hidden root holds the top items.
    AddRoot(wxEmptyString);
    m_rootFolder = AppendTopFolder(L"/", L"/", true);
    AddExtraRootItems();
    return true;
}

LxShellTree::~LxShellTree()
{
    // Unbound first, so items deleted while the tree is torn down do not reach OnItemDeleting.
    Unbind(wxEVT_TREE_DELETE_ITEM, &LxShellTree::_OnDeleteItem, this);
}

// Hook for subclasses; it adds nothing here.
void LxShellTree::AddExtraRootItems()
{
}

void LxShellTree::AddExtra(const wxTreeItemId&)
{
}

void LxShellTree::OnItemDeleting(const wxTreeItemId&)
{
}

// Appends under the hidden root with no image. The expandable flag decides whether an expand
// button shows before any listing.
wxTreeItemId LxShellTree::AppendTopFolder(const wxString& path, const wxString& text, bool expandable)
{
    const wxTreeItemId item = AppendItem(GetRootItem(), text, -1, -1, new FolderData(path));
    SetItemHasChildren(item, expandable);
    return item;
}

wxString LxShellTree::GetItemPath(const wxTreeItemId& item) const
{
    const auto* data = item.IsOk() ? dynamic_cast<FolderData*>(GetItemData(item)) : nullptr;
    return data != nullptr ? data->path : wxString();
}

// Returns at once for an item without folder data or one already listed. If no sub-folder is
// found, the item's expand button is taken away.
void LxShellTree::_Populate(const wxTreeItemId& item)
{
    auto* data = item.IsOk() ? dynamic_cast<FolderData*>(GetItemData(item)) : nullptr;
    if (data == nullptr || data->populated)
        return;
    data->populated = true;
    const wxString folder = data->path;
    bool any = false;
    LxFileTools::FileItr entries(folder, L"*.*");
    for (bool more = entries.First(); more; more = entries.Next())
    {
        // Links to folders are shown like folders: nothing here walks on by itself.
        const wxString path = entries.FullPath();
        if (!entries.IsDirectory() && !LxFileTools::IsDirectory(path))
            continue;
        const wxTreeItemId child =
            AppendItem(item, LxFileTools::GetDisplayName(entries.Current()), -1, -1, new FolderData(path));
        SetItemHasChildren(child, true);
        any = true;
    }
    if (!any)
        SetItemHasChildren(item, false);
}

// Gives the item its expand button back. If it was already listed, its children are deleted so the
// next expansion lists them afresh, and an expanded item is relisted and expanded again at once.
void LxShellTree::RefreshFolderItem(const wxTreeItemId& item)
{
    auto* data = item.IsOk() ? dynamic_cast<FolderData*>(GetItemData(item)) : nullptr;
    if (data == nullptr)
        return;
    SetItemHasChildren(item, true);
    if (!data->populated)
        return;
    const bool expanded = IsExpanded(item);
    DeleteChildren(item);
    data->populated = false;
    if (expanded)
    {
        _Populate(item);
        Expand(item);
    }
}

// Listing runs before the event goes on, so the children exist when the control expands the item;
// AddExtra then runs for the same item.
void LxShellTree::_OnExpanding(wxTreeEvent& event)
{
    _Populate(event.GetItem());
    event.Skip();
    AddExtra(event.GetItem());
}

void LxShellTree::_OnDeleteItem(wxTreeEvent& event)
{
    OnItemDeleting(event.GetItem());
    event.Skip();
}

bool LxShellTree::SelectPath(const wxString& path)
{
    const wxTreeItemId item = GetItemFromPath(path);
    if (!item.IsOk())
        return false;
    SelectItem(item);
    EnsureVisible(item);
    return true;
}

// Returns an invalid id for a relative path, a path that is not a directory, or when there is no
// application object. Example: "/home/u" lists and expands "/", takes the child whose path ends in
// "home", then does the same under it for "u". The update locker keeps the control from redrawing
// on each expansion.
wxTreeItemId LxShellTree::GetItemFromPath(const wxString& path)
{
    std::vector<wxString> names;
    if (LxApp::Get() == nullptr || !SplitAbsolute(path, names) || !LxFileTools::IsDirectory(path))
        return {};
    const wxWindowUpdateLocker frozen(this);
    wxTreeItemId current = m_rootFolder;
    for (const wxString& name : names)
    {
        _Populate(current);
        Expand(current);
        wxTreeItemIdValue cookie;
        wxTreeItemId child = GetFirstChild(current, cookie);
        // By the name on disk: the text shows a name that is not UTF-8 in Latin-1.
        while (child.IsOk() && GetItemPath(child).AfterLast(L'/') != name)
            child = GetNextChild(current, cookie);
        if (!child.IsOk())
            return {};
        current = child;
    }
    return current;
}
