#pragma once
#include <memory>
#include <vector>

#include <wx/string.h>

#include "LxDialog.h"
#include "LxWindowHandle.h"

class LxAddressCombo;
class LxButton;
class LxFolderList;
class LxMenuButton;
class LxShellTree;
class LxSplitter;
class wxComboBox;
class wxContextMenuEvent;
class wxListEvent;
class wxMenu;
class wxRadioButton;
class wxSlider;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;
class wxTreeEvent;

/// The format of an export. Only bitmaps are written; the others are offered disabled.
enum IMAGE_FORMAT : int
{
    IMAGE_FORMAT_NONE = 0,
    IMAGE_FORMAT_BMP = 1,
    IMAGE_FORMAT_JPEG = 2,
    IMAGE_FORMAT_TIFF = 3,
};

/// "Export Data": the user chooses the folder, the file name and the format
/// of an export. The folder is chosen in a folder tree beside the list of
/// its sub-folders, or typed into the address combo; buttons go one folder
/// up, make a new folder (which the user names at once), delete the folders
/// selected in the list (into the desktop trash, after asking) and switch
/// the list's view. Folders are renamed by editing their labels in the list.
///
/// State under "LxFileExportDlg": "DialogRect", "ExplWidth" (the tree's
/// width) and "LastDirs" (the folders chosen, newest first; OK keeps ten)
/// saved as the dialog closes; "LastDir", "JpegQuality" and "ImageFormat"
/// saved on OK. Only the bitmap format is ever restored. UI thread.
class LxFileExportDlg : public LxDialog
{
public:
    static constexpr int ID_QUALITY_EDIT = 4001;
    static constexpr int ID_SPLITTER = 4002;
    static constexpr int ID_QUALITY_SLIDER = 4003;
    static constexpr int ID_SPLITTER_PLACE = 4006;
    static constexpr int ID_TREE = 4007;
    static constexpr int ID_LIST = 4008;
    static constexpr int ID_ADDRESS = 4009;
    static constexpr int ID_FORMAT_BMP = 4011;
    static constexpr int ID_FORMAT_JPEG = 4012;
    static constexpr int ID_FORMAT_TIFF = 4013;
    static constexpr int ID_FILE_NAME = 4014;
    static constexpr int ID_QUALITY_SPIN = 4015;
    static constexpr int ID_FILE_NAME_TEXT = 4016;
    static constexpr int ID_QUALITY_TEXT = 4017;
    static constexpr int ID_FOLDER_UP = 4018;
    static constexpr int ID_NEW_FOLDER = 4019;
    static constexpr int ID_VIEW = 4020;
    static constexpr int ID_DELETE = 4021;
    /// Items of the list's context menu that no button has.
    static constexpr int ID_LIST_OPEN = 4030;
    static constexpr int ID_LIST_RENAME = 4031;
    static constexpr int ID_LIST_REFRESH = 4032;
    /// How many folders "LastDirs" keeps.
    static constexpr size_t MAX_LAST_DIRS = 10;
    static constexpr int MIN_JPEG_QUALITY = 25;
    static constexpr int MAX_JPEG_QUALITY = 100;

    /// The dialog has no parent window: `parent` is not used, and the
    /// application's main window owns it. With `noFileName` the file name
    /// cannot be edited.
    LxFileExportDlg(wxWindow* parent, bool noFileName);
    ~LxFileExportDlg() override;

    /// The file name offered; call before the dialog is shown.
    void SetFileName(const wxString& name) { m_fileName = name; }

    const DlgResizeMap* GetDlgResizeMap() const override;
    void UpdateState(bool save, unsigned long flags, const wchar_t* section) override;
    /// Builds the tree and the list, restores the last size and tree width,
    /// offers the existing folders of LastDirs and selects LastDir.
    bool OnInitDialog() override;
    /// With the focus in the address combo, only goes to the folder typed
    /// there. Otherwise takes an existing folder and a file name (each
    /// missing one is said in a message box, and the dialog stays open).
    void OnOK() override;
    /// Keeps the tree's width, then ends the dialog.
    void EndModal(int retCode) override;
    bool Destroy() override;

    /// After wxID_OK: the chosen folder, file name, format and JPEG quality (25 to 100).
    const wxString& GetDirectory() const { return m_directory; }
    const wxString& GetFileName() const { return m_fileName; }
    IMAGE_FORMAT GetImageFormat() const { return m_imageFormat; }
    int GetJpegQuality() const { return m_jpegQuality; }

    const wxString& GetLastDir() const { return m_lastDir; }
    const std::vector<wxString>& GetLastDirs() const { return m_lastDirs; }
    /// The windows made on initialisation; null until then.
    LxShellTree* GetTree() const { return m_tree; }
    LxFolderList* GetList() const { return m_list; }
    LxSplitter* GetSplitter() const { return m_splitter; }
    wxComboBox* GetAddressCombo() const;
    /// The list's context menu while it is shown; null otherwise.
    wxMenu* GetListMenu() const { return m_listMenu.get(); }
    /// The dialog in the message layer ("WM_LX_REFRESH_SHELLLIST" reaches it there).
    LxHWND GetSafeHwnd() const { return m_handle.GetHandle(); }

private:
    void _CreateControls();
    void _CreateFolderViews();
    /// The list and the tree show `folder`.
    void _ShowFolder(const wxString& folder);
    bool _IsAddressFocused() const;

    void UpdateControlState();
    /// Once initialised: `path` is offered in the combo (and with `select`
    /// made current); then the controls' state follows.
    void UpdateAddressCombo(const wxString& path, bool select);
    void OnSelAddress(wxCommandEvent& event);
    void OnAddressChanged();
    void OnFolderSelected(wxTreeEvent& event);
    void OnTreeItemActivated(wxTreeEvent& event);
    void OnListItemSelected(wxListEvent& event);
    void OnListItemActivated(wxListEvent& event);
    void OnListEndLabelEdit(wxListEvent& event);
    /// Renames the row's folder to `name`; false, with the reason shown,
    /// when the name or the folder does not allow it.
    bool OnListFolderEdited(long item, const wxString& name);
    void OnView(wxCommandEvent& event);
    void OnFolderUp(wxCommandEvent& event);
    void OnNewFolder(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnImageFormat(wxCommandEvent& event);
    void OnQualityChanged(wxCommandEvent& event);
    void OnSliderMoved(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnRefreshList(LxMessageEvent& event);
    /// The list's context menu: for a row, open, rename and delete; then new
    /// folder, up and refresh; then the four views.
    void OnListContextMenu(wxContextMenuEvent& event);
    void OnListMenu(wxCommandEvent& event);
    IMAGE_FORMAT _CheckedFormat() const;

    LxWindowHandle m_handle;
    LxAddressCombo* m_address = nullptr;
    LxButton* m_ok = nullptr;
    LxButton* m_cancel = nullptr;
    LxButton* m_folderUp = nullptr;
    LxButton* m_newFolder = nullptr;
    LxButton* m_delete = nullptr;
    LxMenuButton* m_view = nullptr;
    wxMenu* m_viewMenu = nullptr;
    std::unique_ptr<wxMenu> m_listMenu;
    long m_menuRow = -1; // the row the context menu was opened on
    wxRadioButton* m_formats[3] = {};
    wxTextCtrl* m_fileNameEdit = nullptr;
    wxSlider* m_qualitySlider = nullptr;
    wxTextCtrl* m_qualityEdit = nullptr;
    wxSpinButton* m_qualitySpin = nullptr;
    LxSplitter* m_splitter = nullptr;
    LxShellTree* m_tree = nullptr;
    LxFolderList* m_list = nullptr;

    wxString m_lastDir;
    int m_explWidth = 0;
    std::vector<wxString> m_lastDirs;
    wxString m_directory;
    wxString m_fileName;
    int m_jpegQuality = MAX_JPEG_QUALITY;
    IMAGE_FORMAT m_imageFormat = IMAGE_FORMAT_BMP;
    bool m_noFileName = false;
    bool m_initialized = false;
    bool m_sliderGuard = false;
};
