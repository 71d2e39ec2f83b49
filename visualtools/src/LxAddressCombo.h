#pragma once
#include <vector>

#include <wx/combobox.h>

class LxShellTree;

/// The address combo of the Open dialogs and the folder chooser: folders
/// typed, picked or visited. An entry picked from it, or a path typed and
/// confirmed with Return, is selected in the tree it follows; Return never
/// reaches the dialog's OK. Paths are compared exactly, as this file system
/// does. UI thread.
class LxAddressCombo : public wxComboBox
{
public:
    /// `width` in pixels; the height is the combo's own.
    LxAddressCombo(wxWindow* parent, wxWindowID id, const wxPoint& pos, int width);

    /// The tree whose folder the combo selects; not owned, null for none.
    void Follow(LxShellTree* tree) { m_tree = tree; }
    /// Adds `path` when no entry equals it; with `select` that entry becomes
    /// the current one (none for an empty path).
    void AddPath(const wxString& path, bool select);
    /// Removes the entry equal to `path`, when there is one.
    void RemovePath(const wxString& path);
    /// Adds each folder that is not empty, exists and is not offered yet, in order.
    void AddExistingFolders(const std::vector<wxString>& folders);
    /// Selects the folder in the tree it follows; false when the tree has no item for it.
    bool SelectInTree(const wxString& path) const;

private:
    void _OnChosen(wxCommandEvent& event);
    void _OnEnter(wxCommandEvent& event);

    LxShellTree* m_tree = nullptr;
};
