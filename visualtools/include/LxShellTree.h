#pragma once
#include <wx/treectrl.h>

/// A folder tree over the file system: the root "/" as its first top item,
/// each folder listing its sub-folders by name when it is first expanded.
/// Derived trees add further top items (AddExtraRootItems) after "/".
/// Item texts are the folders' names (a name that is not UTF-8 shown in
/// Latin-1, its path keeping its bytes); paths use '/'. UI thread.
class LxShellTree : public wxTreeCtrl
{
    wxDECLARE_DYNAMIC_CLASS(LxShellTree);

public:
    static constexpr long DEFAULT_STYLE =
        wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN | wxTAB_TRAVERSAL;

    /// For two-step creation.
    LxShellTree() = default;
    LxShellTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = DEFAULT_STYLE);
    /// Creates the tree with its "/" item, then AddExtraRootItems() (of the
    /// most-derived class when called from the derived class's constructor).
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = DEFAULT_STYLE);
    /// The items go without OnItemDeleting: the derived parts are gone by then.
    ~LxShellTree() override;

    /// Adds top items after "/"; none here.
    virtual void AddExtraRootItems();
    /// An item was expanded; nothing here.
    virtual void AddExtra(const wxTreeItemId& item);
    /// An item is being deleted; nothing here.
    virtual void OnItemDeleting(const wxTreeItemId& item);

    /// The item of the folder at the absolute `path` ("." and ".." are
    /// resolved by name, a trailing '/' ignored), expanding the folders on
    /// the way; names are compared exactly. Invalid for a path that is no
    /// existing folder, and while the application is not an LxApp.
    wxTreeItemId GetItemFromPath(const wxString& path);
    /// Selects the item of the folder at `path` (GetItemFromPath) and scrolls
    /// it into view; false, the selection unchanged, when there is none.
    bool SelectPath(const wxString& path);
    /// Lists the item's sub-folders again, after a folder below it was made,
    /// renamed or deleted: when they were listed, the folders there now
    /// replace them (expanded when the item was); otherwise they are listed
    /// when the item is next expanded.
    void RefreshFolderItem(const wxTreeItemId& item);
    /// The folder the item stands for; empty for an invalid item.
    wxString GetItemPath(const wxTreeItemId& item) const;
    /// The "/" item.
    wxTreeItemId GetRootFolderItem() const { return m_rootFolder; }
    /// True for the "/" item, the top of the file system.
    bool IsDesktopItem(const wxTreeItemId& item) const { return item.IsOk() && item == m_rootFolder; }

protected:
    /// Appends a top item standing for the folder `path`, shown as `text`;
    /// only with `expandable` it gets an expand button.
    wxTreeItemId AppendTopFolder(const wxString& path, const wxString& text, bool expandable);

private:
    /// Lists the item's sub-folders once.
    void _Populate(const wxTreeItemId& item);
    void _OnExpanding(wxTreeEvent& event);
    void _OnDeleteItem(wxTreeEvent& event);

    wxTreeItemId m_rootFolder;
};
