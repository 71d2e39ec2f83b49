#pragma once
#include <map>
#include <vector>

#include <wx/listctrl.h>

/// The export dialog's list of the sub-folders of one folder (the current
/// folder), by name, with their labels editable. Shown as large icons,
/// small icons, a list or a report (name and date modified). Each row
/// keeps the path of its folder. UI thread.
class LxFolderList : public wxListCtrl
{
public:
    LxFolderList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    /// The rows go without their paths: the paths are gone by then.
    ~LxFolderList() override;

    /// Lists the sub-folders of `folder`; false, the list unchanged, when it is no folder.
    bool DisplayFolder(const wxString& folder);
    /// The folder listed; empty until one is.
    const wxString& GetCurrentFolder() const { return m_folder; }
    /// Reads the current folder again.
    void RefreshFolder();

    /// The folder a row stands for; empty for no row.
    wxString GetItemPath(long item) const;
    /// Appends a row for the folder `path` (below the current folder); its index.
    long AddFolderItem(const wxString& path);
    /// The row now stands for `path`, shown by its name.
    void SetItemPath(long item, const wxString& path);
    /// The selected rows, in ascending order.
    std::vector<long> GetSelectedItems() const;

    /// Shows the rows as wxLC_ICON, wxLC_SMALL_ICON, wxLC_LIST or wxLC_REPORT.
    void SetView(long view);

private:
    void _AddColumns();
    void _OnDeleteItem(wxListEvent& event);
    void _OnDeleteAllItems(wxListEvent& event);

    wxString m_folder;
    /// The rows' paths by the id each row keeps as its item data.
    std::map<wxUIntPtr, wxString> m_paths;
    wxUIntPtr m_nextId = 1;
};
