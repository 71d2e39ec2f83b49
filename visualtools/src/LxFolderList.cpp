/*
 * A report-style list of the sub-folders of one folder, with each row tied to its folder's path.
 * Each row stores a unique id as its item data, and m_paths maps that id to the path. Row indices
 * shift when rows are deleted, but the ids stay fixed. The delete handlers keep the map in step
 * with the rows. Folder icons are shown only when the art provider supplies one.
 */
#include "LxFolderList.h"

#include <chrono>

#include <wx/artprov.h>
#include <wx/datetime.h>
#include <wx/imaglist.h>

#include "LxFileTools.h"
#include "LxPath.h"

namespace
{
constexpr int kNameWidth = 200;
constexpr int kDateWidth = 150;

/// An image list of one folder icon of `size`; null when the theme has none.
wxImageList* FolderImages(const wxSize& size)
{
    const wxBitmap folder = wxArtProvider::GetBitmap(wxART_FOLDER, wxART_LIST, size);
    if (!folder.IsOk())
        return nullptr;
    auto* images = new wxImageList(size.x, size.y, true, 1);
    // Rescaled because the provider may return a bitmap of another size than the one asked for.
    images->Add(folder.ConvertToImage().Rescale(size.x, size.y));
    return images;
}
} // namespace

LxFolderList::LxFolderList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT | wxLC_EDIT_LABELS | wxBORDER_SUNKEN | wxTAB_TRAVERSAL)
{
    // AssignImageList hands ownership of the image list to the control. Without an icon, the rows
    // show no image.
    if (wxImageList* small = FolderImages(wxSize(16, 16)))
        AssignImageList(small, wxIMAGE_LIST_SMALL);
    if (wxImageList* large = FolderImages(wxSize(32, 32)))
        AssignImageList(large, wxIMAGE_LIST_NORMAL);
    _AddColumns();
    Bind(wxEVT_LIST_DELETE_ITEM, &LxFolderList::_OnDeleteItem, this);
    Bind(wxEVT_LIST_DELETE_ALL_ITEMS, &LxFolderList::_OnDeleteAllItems, this);
}

LxFolderList::~LxFolderList()
{
    // Unbound here because the base destructor deletes the rows after m_paths is already
    // destroyed; the handlers would touch a dead map.
    Unbind(wxEVT_LIST_DELETE_ITEM, &LxFolderList::_OnDeleteItem, this);
    Unbind(wxEVT_LIST_DELETE_ALL_ITEMS, &LxFolderList::_OnDeleteAllItems, this);
}

void LxFolderList::_AddColumns()
{
    // Keeps columns from being added twice when SetView returns to the report view.
    if (GetColumnCount() > 0)
        return;
    InsertColumn(0, L"Name", wxLIST_FORMAT_LEFT, kNameWidth);
    InsertColumn(1, L"Date modified", wxLIST_FORMAT_LEFT, kDateWidth);
}

bool LxFolderList::DisplayFolder(const wxString& folder)
{
    if (!LxFileTools::IsDirectory(folder))
        return false;
    m_folder = folder;
    RefreshFolder();
    return true;
}

void LxFolderList::RefreshFolder()
{
    DeleteAllItems();
    // Cleared here as well as in the delete-all handler, so the map is empty whatever events
    // DeleteAllItems sends.
    m_paths.clear();
    if (m_folder.empty())
        return;
    LxFileTools::FileItr entries(m_folder, L"*.*");
    for (bool more = entries.First(); more; more = entries.Next())
    {
        // Links to folders count as folders, as in the tree.
        const wxString path = entries.FullPath();
        // The path itself is also tested, so an entry that is not a directory but resolves to one
        // is still listed.
        if (!entries.IsDirectory() && !LxFileTools::IsDirectory(path))
            continue;
        const long row = AddFolderItem(path);
        // The write time goes through time_t into wxDateTime and is shown as the ISO date and
        // time, separated by a space.
        const wxDateTime written(std::chrono::system_clock::to_time_t(entries.GetWriteTime()));
        SetItem(row, 1, written.FormatISOCombined(' '));
    }
}

wxString LxFolderList::GetItemPath(long item) const
{
    if (item < 0 || item >= GetItemCount())
        return {};
    const auto found = m_paths.find(GetItemData(item));
    // A row whose id has no entry in the map also yields an empty path.
    return found != m_paths.end() ? found->second : wxString();
}

long LxFolderList::AddFolderItem(const wxString& path)
{
    const long row = InsertItem(GetItemCount(), LxPath(path).GetFile(), 0);
    // Ids start at 1 and only grow, so a deleted row's id is never given to a new row.
    const wxUIntPtr id = m_nextId++;
    SetItemPtrData(row, id);
    m_paths[id] = path;
    return row;
}

void LxFolderList::SetItemPath(long item, const wxString& path)
{
    if (item < 0 || item >= GetItemCount())
        return;
    // The row keeps its id; only the path and the shown name change.
    m_paths[GetItemData(item)] = path;
    SetItemText(item, LxPath(path).GetFile());
}

std::vector<long> LxFolderList::GetSelectedItems() const
{
    std::vector<long> rows;
    // Starting from -1, each call returns the next selected row after the one given, until -1.
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

void LxFolderList::SetView(long view)
{
    SetSingleStyle(view);
    if (view == wxLC_REPORT)
        _AddColumns();
}

void LxFolderList::_OnDeleteItem(wxListEvent& event)
{
    // Skip lets the event go on to the control's own handling.
    m_paths.erase(GetItemData(event.GetIndex()));
    event.Skip();
}

void LxFolderList::_OnDeleteAllItems(wxListEvent& event)
{
    m_paths.clear();
    event.Skip();
}
