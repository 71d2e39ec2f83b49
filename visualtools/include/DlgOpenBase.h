#pragma once
#include <vector>

#include <wx/string.h>

#include "LxDialog.h"
#include "LxWindowHandle.h"

class LxAddressCombo;
class LxButton;
class LxOpenDlgList;
class LxShellTree;
class LxSplitter;
class wxClassInfo;
class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxTreeEvent;

/// The Open dialogs' common part: an address combo over a folder tree on the
/// left and, on the right, the DICOM list of the selected folder (filled in
/// the background) above the properties of the selected entry. The derived
/// dialogs choose the classes of the tree, the list and the property list,
/// the caption and the message the list posts on a double-click.
///
/// OK takes the selected entry's path (GetSelSeriePath): it records the
/// entry's series as "Recent Series/<Series Instance UID>.lnk" (only for a
/// UID of digits and dots of at most 64 characters; otherwise the log says
/// why) and remembers the folder. State under the most-derived class's
/// section: "DialogRect", "ExplWidth" (the tree's width) and "LastDirs" (the
/// folders of entries selected, newest first) saved as the dialog closes,
/// "LastDir" saved on OK; LastDirs is cut to MAX_LAST_DIRS on OK and on every save.
/// Closing cancels the list's fill and waits for it. UI thread.
class DlgOpenBase : public LxDialog
{
public:
    static constexpr int ID_SPLITTER = 4002;
    static constexpr int ID_TREE = 4003;
    static constexpr int ID_LIST = 4004;
    static constexpr int ID_PROPERTIES = 4005;
    static constexpr int ID_SPLITTER_PLACE = 4006;
    static constexpr int ID_ADDRESS = 4009;
    /// How many folders OK and every save leave in LastDirs.
    static constexpr size_t MAX_LAST_DIRS = 10;

    explicit DlgOpenBase(wxWindow* parent);
    ~DlgOpenBase() override;

    const DlgResizeMap* GetDlgResizeMap() const override;
    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
    /// Builds the splitters and the three windows, restores the last size
    /// and tree width, selects LastDir in the tree (which fills the list)
    /// and offers the existing folders of LastDirs in the combo.
    bool OnInitDialog() override;
    /// Takes the selected entry; "Nothing is selected!" without one, and the
    /// dialog stays open.
    void OnOK() override;
    /// Cancels the list's fill and keeps the tree's width, then ends the dialog.
    void EndModal(int retCode) override;
    bool Destroy() override;

    /// Creates the tree, the DICOM list and the property list from their
    /// classes in the splitters' panes; false when a class is not of its kind.
    virtual bool CreateControls();
    /// Destroys the splitters with the three windows.
    virtual void DeleteControls();

    /// After wxID_OK: the chosen file, or the first file of the chosen series.
    const wxString& GetSelSeriePath() const { return m_selPath; }
    const wxString& GetLastDir() const { return m_lastDir; }
    const std::vector<wxString>& GetLastDirs() const { return m_lastDirs; }
    int GetExplWidth() const { return m_explWidth; }
    /// The windows; null until the dialog is initialised.
    LxShellTree* GetTree() const { return m_tree; }
    LxOpenDlgList* GetList() const { return m_list; }
    wxListCtrl* GetPropList() const { return m_props; }
    LxSplitter* GetSplitter() const { return m_outer; }
    wxComboBox* GetAddressCombo() const;

protected:
    /// The classes the windows are created from.
    wxClassInfo* m_treeClass = nullptr;
    wxClassInfo* m_listClass = nullptr;
    wxClassInfo* m_propClass = nullptr;

    /// The registered message the list posts to the dialog when an entry is
    /// activated; the dialog then acts as on OK. 0 (the default) posts nothing.
    void SetDblClkMessage(unsigned message);

private:
    void _OnFolderSelected(wxTreeEvent& event);
    void _OnSerieSelected(wxListEvent& event);
    void _OnDblClk(LxMessageEvent& event);
    /// Makes the two splitters over the placeholder.
    void _CreateSplitters();
    void _ShowProperties();
    void _BeforeClose();

    LxWindowHandle m_handle;
    LxAddressCombo* m_address = nullptr;
    LxButton* m_ok = nullptr;
    LxButton* m_cancel = nullptr;
    LxSplitter* m_outer = nullptr;
    LxSplitter* m_inner = nullptr;
    LxShellTree* m_tree = nullptr;
    LxOpenDlgList* m_list = nullptr;
    wxListCtrl* m_props = nullptr;
    unsigned m_dblClkMessage = 0;

    wxString m_selPath;
    wxString m_lastDir;
    int m_explWidth = 0;
    std::vector<wxString> m_lastDirs;
};
