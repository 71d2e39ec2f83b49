#pragma once
#include <vector>

#include <wx/combobox.h>

class LxShellTree;

/// The address combo of the Open dialogs and the folder chooser: folders
/// typed, picked or visited. An entry picked from it, or a path typed and
/// confirmed with Return, is selected in the tree it follows; Return never
/// reaches the dialog's OK. Paths are compared exactly, as this file system
/// does. An entry shows its path as the user reads it (a name that is not
/// UTF-8 in Latin-1) and keeps the path itself. UI thread.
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
    /// The path of the entry whose text is shown; the text itself when it is
    /// no entry's (typed).
    wxString GetPath() const;

private:
    int _FindPath(const wxString& path) const;
    int _AppendPath(const wxString& path);
    wxString _PathAt(unsigned index) const;

    void _OnChosen(wxCommandEvent& event);
    void _OnEnter(wxCommandEvent& event);

    LxShellTree* m_tree = nullptr;
};
