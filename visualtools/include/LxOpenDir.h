#pragma once
#include <vector>

#include <wx/string.h>

#include "LxDialog.h"

class LxButton;
class LxShellTree;
class wxComboBox;
class wxTreeEvent;

/// The folder chooser ("Open Directory"): an address combo over a folder
/// tree. The combo follows the tree's selection and offers the last folders
/// chosen; a path typed into it and confirmed with Return is looked up in
/// the tree. OK accepts an existing folder only (an error otherwise, and the
/// dialog stays open) and remembers it: "LastDir", and "LastDirs" with the
/// newest first, ten at most, both under the section "LxOpenDir" and saved
/// on OK only. UI thread.
class LxOpenDir : public LxDialog
{
public:
    static constexpr int ID_ADDRESS = 4009;
    static constexpr int ID_TREE = 4018;
    static constexpr int ID_TREE_PLACE = 4022;
    /// How many last folders are kept.
    static constexpr size_t MAX_LAST_DIRS = 10;

    explicit LxOpenDir(wxWindow* parent);

    const DlgResizeMap* GetDlgResizeMap() const override;
    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
    /// Loads the last folders, builds the tree and selects the last folder in it.
    bool OnInitDialog() override;
    /// Accepts the combo's text when it is an existing folder.
    void OnOK() override;

    /// After wxID_OK: the chosen folder (the combo's text).
    const wxString& GetFolder() const { return m_folder; }
    const wxString& GetLastDir() const { return m_lastDir; }
    const std::vector<wxString>& GetLastDirs() const { return m_lastDirs; }
    /// Null until the dialog is initialised.
    LxShellTree* GetTree() const { return m_tree; }
    wxComboBox* GetAddressCombo() const { return m_address; }

private:
    /// Selects the folder's item in the tree; false when it has none.
    bool _SelectInTree(const wxString& path);
    void _OnTreeSelChanged(wxTreeEvent& event);
    void _OnAddressChosen(wxCommandEvent& event);
    void _OnAddressEnter(wxCommandEvent& event);
    void _Remember(const wxString& folder);

    wxComboBox* m_address = nullptr;
    LxButton* m_ok = nullptr;
    LxButton* m_cancel = nullptr;
    LxShellTree* m_tree = nullptr;
    wxString m_lastDir;
    std::vector<wxString> m_lastDirs;
    wxString m_folder;
};
