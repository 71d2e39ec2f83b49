/*
 * Runs a dialog where the user picks a folder, a file name and an image format with a JPEG quality
 * for an export. The folder is chosen through three views kept in step: the address combo, and a
 * shell tree and folder list sharing a splitter. A tree selection shows the folder in the list and
 * makes it the combo's current entry; the list can open, rename, create and delete folders.
 * UpdateState loads and saves the fields that OnInitDialog applies to the controls, and OnOK
 * checks the choices and fills the result fields. The quality slider, edit and up-down feed each
 * other through their change events, with a guard against echo.
 */
#include "LxFileExportDlg.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LxAddressCombo.h"
#include "LxApp.h"
#include "LxButton.h"
#include "LxFileTools.h"
#include "LxFolderList.h"
#include "LxFormat.h"
#include "LxLastDirs.h"
#include "LxMenuButton.h"
#include "LxPath.h"
#include "LxReporter.h"
#include "LxSettingsStore.h"
#include "LxShellTree.h"
#include "LxSplitter.h"
#include "LxSystemError.h"
#include "LxTools.h"

namespace
{
// A registered message id, bound in the constructor so that a posted refresh reloads the folder
// list.
const unsigned WM_LX_REFRESH_SHELLLIST = LxRegisterWindowMessage(L"WM_LX_REFRESH_SHELLLIST");

// The layout in dialog units.
const wxSize kExportClientSize(372, 289);
const wxPoint kExportAddressPos(7, 7);
const int kAddressWidth = 269;
const wxSize kSmallButtonSize(19, 14);
const wxPoint kFolderUpPos(277, 6);
const wxPoint kNewFolderPos(297, 6);
const wxPoint kDeletePos(317, 6);
const wxPoint kViewPos(337, 6);
const wxSize kViewSize(28, 14);
const wxPoint kExportSplitterPos(7, 22);
const wxSize kExportSplitterSize(358, 200);
const wxSize kRadioSize(57, 14);
// One position per format radio, in the order BMP, JPEG, TIFF.
const wxPoint kRadioPos[3] = {{11, 227}, {11, 241}, {11, 255}};
const wxPoint kFileNameTextPos(77, 231);
const wxSize kFileNameTextSize(39, 8);
const wxPoint kFileNamePos(122, 229);
const wxSize kFileNameSize(243, 14);
const wxPoint kQualityTextPos(77, 250);
const wxSize kQualityTextSize(63, 8);
const wxPoint kSliderPos(144, 243);
const wxSize kSliderSize(153, 19);
// The up-down sits at the right end of its edit.
const wxPoint kQualityEditPos(304, 248);
const wxSize kQualityEditSize(50, 14);
const wxPoint kQualitySpinPos(354, 248);
const wxSize kQualitySpinSize(11, 14);
const wxPoint kExportOkPos(256, 268);
const wxPoint kExportCancelPos(315, 268);
const wxSize kExportButtonSize(50, 14);

// The question before a delete names this many folders, each cut to this length.
constexpr int kNamedFolders = 5;
constexpr size_t kNamedLength = 100;

// Base name for a new folder; MakeSureUniqueFileName may change it when the name is taken.
const wchar_t* const kNewFolderName = L"Exported Images";

/// A small button showing the theme's picture, or `text` where the theme has none.
LxButton* MakeSmallButton(LxButton* button, wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                          const wxArtID& art, const wchar_t* text)
{
    // wxArtProvider returns an invalid bitmap when the theme has no such picture.
    const wxBitmap picture = wxArtProvider::GetBitmap(art, wxART_BUTTON);
    button->Create(parent, id, picture.IsOk() ? wxString() : wxString(text), parent->ConvertDialogToPixels(pos),
                   parent->ConvertDialogToPixels(size), wxBU_EXACTFIT);
    if (picture.IsOk())
        button->SetBitmap(picture);
    return button;
}

/// The template's size, grown where the toolkit needs more room for the control.
wxSize FitSize(const wxWindow& control, wxSize size)
{
    // IncTo raises each dimension to at least the best size and never shrinks it.
    size.IncTo(control.GetBestSize());
    return size;
}

/// Why `name` cannot be given to a folder; empty when it can.
wxString WhyNameRefused(const wxString& name)
{
    if (name.empty())
        return L"the name is empty";
    // '\' separates folders in this program's paths too.
    if (name.find_first_of(L"/\\") != wxString::npos)
        return L"a name cannot hold '/' or '\\'";
    // "." and ".." are refused because they name folders that are already there.
    if (name == L"." || name == L"..")
        return LxFormat(L"\"%s\" names a folder that exists", name.wc_str());
    return {};
}
} // namespace

LxFileExportDlg::LxFileExportDlg(wxWindow*, bool noFileName)
    : LxDialog(nullptr, wxID_ANY, L"Export Data"), m_handle(this), m_noFileName(noFileName)
{
    SetClientSize(ConvertDialogToPixels(kExportClientSize));
    _CreateControls();

    Bind(wxEVT_COMBOBOX, &LxFileExportDlg::OnSelAddress, this, ID_ADDRESS);
    Bind(wxEVT_TREE_SEL_CHANGED, &LxFileExportDlg::OnFolderSelected, this, ID_TREE);
    Bind(wxEVT_LIST_ITEM_SELECTED, &LxFileExportDlg::OnListItemSelected, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &LxFileExportDlg::OnListItemActivated, this, ID_LIST);
    Bind(wxEVT_LIST_END_LABEL_EDIT, &LxFileExportDlg::OnListEndLabelEdit, this, ID_LIST);
    Bind(wxEVT_BUTTON, &LxFileExportDlg::OnView, this, ID_VIEW);
    Bind(wxEVT_BUTTON, &LxFileExportDlg::OnFolderUp, this, ID_FOLDER_UP);
    Bind(wxEVT_BUTTON, &LxFileExportDlg::OnNewFolder, this, ID_NEW_FOLDER);
    Bind(wxEVT_BUTTON, &LxFileExportDlg::OnDelete, this, ID_DELETE);
    Bind(wxEVT_RADIOBUTTON, &LxFileExportDlg::OnImageFormat, this, ID_FORMAT_BMP, ID_FORMAT_TIFF);
    Bind(wxEVT_TEXT, &LxFileExportDlg::OnQualityChanged, this, ID_QUALITY_EDIT);
    Bind(wxEVT_SLIDER, &LxFileExportDlg::OnSliderMoved, this, ID_QUALITY_SLIDER);
    Bind(wxEVT_SPIN, &LxFileExportDlg::OnSpin, this, ID_QUALITY_SPIN);
    // LX_EVT_MESSAGE events carrying the registered id reach OnRefreshList.
    Bind(LX_EVT_MESSAGE, &LxFileExportDlg::OnRefreshList, this, int(WM_LX_REFRESH_SHELLLIST));
}

LxFileExportDlg::~LxFileExportDlg()
{
    // Forgotten first: destroying them must not reach the handlers of this dialog.
    m_tree = nullptr;
    m_list = nullptr;
    // exchange clears m_splitter before the destroy, so EndModal and Destroy no longer read the
    // sash.
    if (LxSplitter* splitter = std::exchange(m_splitter, nullptr))
        splitter->Destroy();
    // The menu button lets go of the menu before the menu is deleted here.
    m_view->SetMenu(nullptr);
    delete m_viewMenu;
}

void LxFileExportDlg::_CreateControls()
{
    m_address = new LxAddressCombo(this, ID_ADDRESS, ConvertDialogToPixels(kExportAddressPos),
                                   ConvertDialogToPixels(wxSize(kAddressWidth, -1)).x);
    m_folderUp = MakeSmallButton(new LxButton, this, ID_FOLDER_UP, kFolderUpPos, kSmallButtonSize, wxART_GO_DIR_UP,
                                 L"Up");
    m_newFolder = MakeSmallButton(new LxButton, this, ID_NEW_FOLDER, kNewFolderPos, kSmallButtonSize,
                                  wxART_NEW_DIR, L"New");
    m_delete = MakeSmallButton(new LxButton, this, ID_DELETE, kDeletePos, kSmallButtonSize, wxART_DELETE, L"Del");
    m_view = static_cast<LxMenuButton*>(
        MakeSmallButton(new LxMenuButton, this, ID_VIEW, kViewPos, kViewSize, wxART_REPORT_VIEW, L"View"));
    m_viewMenu = new wxMenu;
    m_viewMenu->Append(wxID_VIEW_LARGEICONS, L"&Large Icons");
    m_viewMenu->Append(wxID_VIEW_SMALLICONS, L"&Small Icons");
    m_viewMenu->Append(wxID_VIEW_LIST, L"L&ist");
    m_viewMenu->Append(wxID_VIEW_DETAILS, L"&Details");
    m_view->SetMenu(m_viewMenu);

    // An invisible placeholder that only marks where _CreateFolderViews puts the splitter.
    auto* place = new wxStaticText(this, ID_SPLITTER_PLACE, wxEmptyString, ConvertDialogToPixels(kExportSplitterPos),
                                   ConvertDialogToPixels(kExportSplitterSize));
    place->Hide();

    const wchar_t* const formatTexts[3] = {L"Bitmap file(s)", L"Jpeg file(s)", L"Tiff file(s)"};
    for (int i = 0; i < 3; ++i)
    {
        m_formats[i] = new wxRadioButton(this, ID_FORMAT_BMP + i, formatTexts[i], ConvertDialogToPixels(kRadioPos[i]),
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        m_formats[i]->SetSize(FitSize(*m_formats[i], ConvertDialogToPixels(kRadioSize)));
        // Only bitmaps are written.
        m_formats[i]->Enable(i == 0);
    }
    new wxStaticText(this, ID_FILE_NAME_TEXT, L"File name", ConvertDialogToPixels(kFileNameTextPos),
                     ConvertDialogToPixels(kFileNameTextSize));
    m_fileNameEdit = new wxTextCtrl(this, ID_FILE_NAME, wxEmptyString, ConvertDialogToPixels(kFileNamePos),
                                    ConvertDialogToPixels(kFileNameSize));
    new wxStaticText(this, ID_QUALITY_TEXT, L"Jpeg compression", ConvertDialogToPixels(kQualityTextPos),
                     ConvertDialogToPixels(kQualityTextSize));
    // Starts at the maximum; OnInitDialog sets the stored quality afterwards.
    m_qualitySlider = new wxSlider(this, ID_QUALITY_SLIDER, MAX_JPEG_QUALITY, MIN_JPEG_QUALITY, MAX_JPEG_QUALITY,
                                   ConvertDialogToPixels(kSliderPos), ConvertDialogToPixels(kSliderSize),
                                   wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_BOTH);
    m_qualityEdit = new wxTextCtrl(this, ID_QUALITY_EDIT, wxEmptyString, ConvertDialogToPixels(kQualityEditPos),
                                   ConvertDialogToPixels(kQualityEditSize), wxTE_READONLY | wxTE_RIGHT);
    m_qualitySpin = new wxSpinButton(this, ID_QUALITY_SPIN, ConvertDialogToPixels(kQualitySpinPos), wxDefaultSize,
                                     wxSP_VERTICAL | wxSP_ARROW_KEYS);
    m_qualitySpin->SetSize(FitSize(*m_qualitySpin, ConvertDialogToPixels(kQualitySpinSize)));
    m_qualitySpin->SetRange(MIN_JPEG_QUALITY, MAX_JPEG_QUALITY);

    m_ok = new LxButton(this, wxID_OK, L"OK", ConvertDialogToPixels(kExportOkPos),
                        ConvertDialogToPixels(kExportButtonSize));
    // The default button, so Return in the other controls goes to OnOK.
    m_ok->SetDefault();
    m_cancel = new LxButton(this, wxID_CANCEL, L"Cancel", ConvertDialogToPixels(kExportCancelPos),
                            ConvertDialogToPixels(kExportButtonSize));
}

wxComboBox* LxFileExportDlg::GetAddressCombo() const
{
    return m_address;
}

const DlgResizeMap* LxFileExportDlg::GetDlgResizeMap() const
{
    // Ends at the {-1, 0} entry; the splitter takes the dialog's growth, the bottom controls
    // follow the lower edge and the small buttons the right edge.
    static const DlgResizeMap map[] = {
        {ID_SPLITTER, DLSZ_SIZE_X | DLSZ_SIZE_Y},
        {ID_ADDRESS, DLSZ_SIZE_X},
        {wxID_OK, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {wxID_CANCEL, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {ID_FORMAT_BMP, DLSZ_MOVE_Y},
        {ID_FORMAT_JPEG, DLSZ_MOVE_Y},
        {ID_FORMAT_TIFF, DLSZ_MOVE_Y},
        {ID_FILE_NAME_TEXT, DLSZ_MOVE_Y},
        {ID_QUALITY_TEXT, DLSZ_MOVE_Y},
        {ID_QUALITY_EDIT, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {ID_QUALITY_SPIN, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {ID_FILE_NAME, DLSZ_SIZE_X | DLSZ_MOVE_Y},
        {ID_QUALITY_SLIDER, DLSZ_SIZE_X | DLSZ_MOVE_Y},
        {ID_FOLDER_UP, DLSZ_MOVE_X},
        {ID_NEW_FOLDER, DLSZ_MOVE_X},
        {ID_VIEW, DLSZ_MOVE_X},
        {ID_DELETE, DLSZ_MOVE_X},
        {-1, 0},
    };
    return map;
}

void LxFileExportDlg::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    // The dialog's own section, under the name `section` gives when there is one.
    const wxString name = LxSettingsStore::SectionName(section, L"LxFileExportDlg");
    LxDialog::UpdateState(save, flags, name.wc_str());
    LxSettingsStore store(name);
    if (!save)
    {
        LxLoadLastDirs(store, m_lastDir, m_explWidth, m_lastDirs);
        int quality = MAX_JPEG_QUALITY;
        store.Read(L"JpegQuality", quality);
        // A stored quality outside MIN_JPEG_QUALITY..MAX_JPEG_QUALITY is pulled to the nearer end.
        m_jpegQuality = std::clamp(quality, MIN_JPEG_QUALITY, MAX_JPEG_QUALITY);
        // "ImageFormat" is not taken back: only bitmaps are written, and a
        // stored JPEG or TIFF choice would check a disabled button and export nothing.
        m_imageFormat = IMAGE_FORMAT_BMP;
        return;
    }
    LxSaveLastDirs(store, flags, m_lastDir, m_explWidth, m_lastDirs);
    // Quality and format are saved only when `flags` asks for choices.
    if ((flags & LX_STATE_SAVE_CHOICES) != 0)
    {
        store.Write(L"JpegQuality", m_jpegQuality);
        store.Write(L"ImageFormat", int(m_imageFormat));
    }
}

bool LxFileExportDlg::OnInitDialog()
{
    // Kept false while the views are built, so tree selection events fired meanwhile do not fill
    // the address combo.
    m_initialized = false;
    LxDialog::OnInitDialog();
    _CreateFolderViews();
    Resize_Init(false, true, wxCLIP_CHILDREN);
    // Zero or less means no width was stored, and the splitter keeps its half-way sash.
    if (m_explWidth > 0)
        m_splitter->SetSashPosition(m_explWidth);
    RestoreLastSize();

    m_fileNameEdit->ChangeValue(m_fileName);
    m_address->AddExistingFolders(m_lastDirs);
    // Set before the last folder is selected, so that selection does enter the combo and become
    // current.
    m_initialized = true;
    if (!m_lastDir.empty())
        m_tree->SelectPath(m_lastDir);

    // Indexes the radios by the format's offset from IMAGE_FORMAT_BMP.
    m_formats[m_imageFormat - IMAGE_FORMAT_BMP]->SetValue(true);
    if (m_noFileName)
        m_fileNameEdit->Disable();
    UpdateControlState();
    // Moves the slider and the up-down along.
    m_qualityEdit->SetValue(LxFormat(L"%d", m_jpegQuality));
    return true;
}

void LxFileExportDlg::_CreateFolderViews()
{
    // The placeholder's rectangle in pixels becomes the splitter's.
    const wxRect place = FindWindow(ID_SPLITTER_PLACE)->GetRect();
    const int w = place.width;
    const int h = place.height;
    m_splitter = new LxSplitter(this, ID_SPLITTER, place.GetPosition(), place.GetSize());
    // Neither pane can be dragged below a tenth of the width.
    m_splitter->SetMinimumPaneSize(w / 10);
    m_tree = new LxShellTree(m_splitter, ID_TREE, wxPoint(0, 0), wxSize(w / 2, h));
    // w - w / 2 gives the list the odd pixel; a width of 301 splits as 150 and 151.
    m_list = new LxFolderList(m_splitter, ID_LIST, wxPoint(w / 2, 0), wxSize(w - w / 2, h));
    // A control keeps its initial size as its minimum, which would stop the sash there.
    m_tree->SetMinSize(wxDefaultSize);
    m_list->SetMinSize(wxDefaultSize);
    m_splitter->SplitVertically(m_tree, m_list, w / 2);
    m_tree->Expand(m_tree->GetRootFolderItem());
    // Bound on the list itself, so right-clicks and the menu key reach OnListContextMenu.
    m_list->Bind(wxEVT_CONTEXT_MENU, &LxFileExportDlg::OnListContextMenu, this);
    // Return in the tree neither opens nor confirms anything.
    m_tree->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) {
        // Skipping passes every other key on; Return and the keypad Enter are swallowed.
        if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER)
            event.Skip();
    });
    // From here on, the combo's picks and typed paths select folders in this tree.
    m_address->Follow(m_tree);
}

IMAGE_FORMAT LxFileExportDlg::_CheckedFormat() const
{
    for (int i = 0; i < 3; ++i)
        if (m_formats[i]->GetValue())
            return IMAGE_FORMAT(IMAGE_FORMAT_BMP + i);
    // Returned when no radio is checked.
    return IMAGE_FORMAT_NONE;
}

void LxFileExportDlg::UpdateControlState()
{
    const bool jpeg = _CheckedFormat() == IMAGE_FORMAT_JPEG;
    m_qualityEdit->Enable(jpeg);
    m_qualitySpin->Enable(jpeg);
    m_qualitySlider->Enable(jpeg);
    // OK needs both a folder text and a file name.
    m_ok->Enable(!m_address->GetValue().empty() && !m_fileNameEdit->GetValue().empty());
}

void LxFileExportDlg::UpdateAddressCombo(const wxString& path, bool select)
{
    // Ignores the tree's selection events while OnInitDialog builds the views.
    if (!m_initialized)
        return;
    m_address->AddPath(path, select);
    UpdateControlState();
}

void LxFileExportDlg::OnSelAddress(wxCommandEvent& event)
{
    // The combo has selected the folder in the tree.
    UpdateControlState();
    event.Skip();
}

void LxFileExportDlg::OnAddressChanged()
{
    const wxString typed = m_address->GetPath();
    if (!typed.empty())
        m_address->SelectInTree(typed);
}

void LxFileExportDlg::OnFolderSelected(wxTreeEvent& event)
{
    // The list is null while the views are being built and once the destructor has begun.
    if (m_list == nullptr)
        return;
    const wxString path = m_tree->GetItemPath(event.GetItem());
    // Tree items without a path, or whose path is no longer a folder, change nothing.
    if (path.empty() || !LxFileTools::IsDirectory(path))
        return;
    UpdateAddressCombo(path, true);
    m_list->DisplayFolder(path);
}

void LxFileExportDlg::_ShowFolder(const wxString& folder)
{
    if (!LxFileTools::IsDirectory(folder))
        return;
    // The tree's selection change shows the folder in the list too.
    m_tree->SelectPath(folder);
    // Displays the folder only when the tree's selection did not already show it.
    if (m_list->GetCurrentFolder() != folder)
        m_list->DisplayFolder(folder);
    UpdateAddressCombo(folder, true);
}

void LxFileExportDlg::OnListItemSelected(wxListEvent& event)
{
    if (m_list == nullptr)
        return;
    const wxString path = m_list->GetItemPath(event.GetIndex());
    // Selecting a folder row makes it the address, so OK would export into it.
    if (!path.empty() && LxFileTools::IsDirectory(path))
        UpdateAddressCombo(path, true);
}

void LxFileExportDlg::OnListItemActivated(wxListEvent& event)
{
    if (m_list != nullptr)
        _ShowFolder(m_list->GetItemPath(event.GetIndex()));
}

void LxFileExportDlg::OnListEndLabelEdit(wxListEvent& event)
{
    if (event.IsEditCancelled() || m_list == nullptr)
        return;
    // A refused rename is vetoed and the row keeps its old label.
    if (!OnListFolderEdited(event.GetIndex(), event.GetLabel()))
        event.Veto();
}

bool LxFileExportDlg::OnListFolderEdited(long item, const wxString& name)
{
    const wxString oldPath = m_list->GetItemPath(item);
    // Also refuses when the name is unchanged, which vetoes the edit without touching the disk.
    if (LxApp::Get() == nullptr || oldPath.empty() || name == LxPath(oldPath).GetFile())
        return false;
    wxString why = WhyNameRefused(name);
    const wxString newPath = LxFileTools::CombinePath(LxPath(oldPath).GetDir(), name);
    // The name's reason is checked first, then that the folder still exists; Rename fills `why`
    // when it fails.
    if (why.empty() && !LxFileTools::IsDirectory(oldPath))
        why = L"the folder is not there any more";
    if (!why.empty() || !LxFileTools::Rename(oldPath, newPath, &why))
    {
        LxReporter::Instance()->ReportErrorEx(L"Cannot rename the folder %s to \"%s\": %s", oldPath.wc_str(),
                                              name.wc_str(), why.wc_str());
        return false;
    }
    // After the rename the list row, the parent's tree item and the combo all follow the new path,
    // and the old path leaves the combo.
    m_list->SetItemPath(item, newPath);
    m_tree->RefreshFolderItem(m_tree->GetItemFromPath(LxPath(newPath).GetDir()));
    m_address->RemovePath(oldPath);
    UpdateAddressCombo(newPath, true);
    return true;
}

void LxFileExportDlg::OnView(wxCommandEvent& event)
{
    if (m_list == nullptr)
        return;
    // The menu button passes the picked view's id in the event's int; other ids do nothing.
    switch (event.GetInt())
    {
    case wxID_VIEW_LARGEICONS:
        m_list->SetView(wxLC_ICON);
        break;
    case wxID_VIEW_SMALLICONS:
        m_list->SetView(wxLC_SMALL_ICON);
        break;
    case wxID_VIEW_LIST:
        m_list->SetView(wxLC_LIST);
        break;
    case wxID_VIEW_DETAILS:
        m_list->SetView(wxLC_REPORT);
        break;
    default:
        break;
    }
}

void LxFileExportDlg::OnFolderUp(wxCommandEvent&)
{
    if (m_list == nullptr)
        return;
    const wxString current = m_list->GetCurrentFolder();
    const wxString parent = LxPath(current).GetDir();
    // Stops when there is no current folder, no parent, or the parent path equals the current one.
    if (!current.empty() && !parent.empty() && parent != current)
        _ShowFolder(parent);
}

void LxFileExportDlg::OnNewFolder(wxCommandEvent&)
{
    const wxString folder = m_list != nullptr ? m_list->GetCurrentFolder() : wxString();
    // Needs an application and a current folder.
    if (LxApp::Get() == nullptr || folder.empty())
        return;
    // A rename still open is taken first, as a click elsewhere takes it; wx's
    // list cannot start an edit while one is open.
    if (m_list->GetEditControl() != nullptr)
        m_list->EndEditLabel(false);
    wxString path = LxFileTools::CombinePath(folder, kNewFolderName);
    // The parent's tree item is found before the new folder exists, for the refresh afterwards.
    const wxTreeItemId parentItem = m_tree->GetItemFromPath(folder);
    // Cleared so that a failure which sets no errno is reported as EEXIST.
    errno = 0;
    if (!LxFileTools::MakeSureUniqueFileName(path) || !LxFileTools::MakeDir(path))
    {
        const int error = errno;
        LxReporter::Instance()->ReportErrorEx(L"Cannot make a new folder in %s: %s", folder.wc_str(),
                                              LxSystemErrorText(error != 0 ? error : EEXIST).wc_str());
        return;
    }
    const long row = m_list->AddFolderItem(path);
    m_tree->RefreshFolderItem(parentItem);
    m_list->SetFocus();
    // The new row opens for renaming at once, and OnListFolderEdited does the rename.
    m_list->EditLabel(row);
}

void LxFileExportDlg::OnDelete(wxCommandEvent&)
{
    if (m_list == nullptr)
        return;
    wxString question = L"Do you really want to delete selected items?";
    std::vector<std::pair<long, wxString>> folders;
    for (long row : m_list->GetSelectedItems())
    {
        const wxString path = m_list->GetItemPath(row);
        if (path.empty())
            continue;
        // The question names at most kNamedFolders paths, each cut to kNamedLength characters with
        // "..." added when longer; the next path adds a single " ..." line and later ones add
        // nothing, so seven folders give five names and one " ..." line.
        if (folders.size() < size_t(kNamedFolders))
            question += L"\n" + path.Left(kNamedLength) + (path.length() > kNamedLength ? L"..." : L"");
        else if (folders.size() == size_t(kNamedFolders))
            question += L"\n ...";
        folders.emplace_back(row, path);
    }
    if (folders.empty() ||
        wxMessageBox(question, wxTheApp->GetAppDisplayName(), wxYES_NO | wxICON_ERROR, this) != wxYES)
        return;

    // Rows go from the last up, so the indexes of the others hold. Only a
    // folder that really went leaves the list and the tree.
    wxString failures;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    {
        const auto& [row, path] = *folder;
        // Looked up before the delete, while the path still resolves.
        const wxTreeItemId item = m_tree->GetItemFromPath(path);
        wxString why;
        if (!LxFileTools::DeleteDirectory(path, false, false, &why))
        {
            // Failures are gathered one per line and reported together after the loop.
            failures += LxFormat(L"%sCannot move the folder %s to the trash: %s", failures.empty() ? L"" : L"\n",
                                 path.wc_str(), why.wc_str());
            continue;
        }
        m_list->DeleteItem(row);
        if (item.IsOk())
            m_tree->Delete(item);
        m_address->RemovePath(path);
    }
    // The current folder becomes the address again, as a deleted one may have been shown there.
    UpdateAddressCombo(m_list->GetCurrentFolder(), true);
    if (!failures.empty())
        LxReporter::Instance()->ReportError(failures.wc_str());
}

void LxFileExportDlg::OnImageFormat(wxCommandEvent&)
{
    UpdateControlState();
}

void LxFileExportDlg::OnSliderMoved(wxCommandEvent& event)
{
    // While set, the edit's text event leaves the slider alone instead of setting it back from the
    // text.
    m_sliderGuard = true;
    m_qualityEdit->SetValue(LxFormat(L"%d", m_qualitySlider->GetValue()));
    m_qualitySpin->SetValue(m_qualitySlider->GetValue());
    m_sliderGuard = false;
    event.Skip();
}

void LxFileExportDlg::OnQualityChanged(wxCommandEvent&)
{
    if (m_sliderGuard)
        return;
    // Text that is not a number reads as 0.
    m_qualitySlider->SetValue(LxTools::FromString(m_qualityEdit->GetValue(), 0));
    m_qualitySpin->SetValue(m_qualitySlider->GetValue());
}

void LxFileExportDlg::OnSpin(wxSpinEvent& event)
{
    // The up-down sets its edit, which moves the slider.
    m_qualityEdit->SetValue(LxFormat(L"%d", event.GetPosition()));
}

void LxFileExportDlg::OnRefreshList(LxMessageEvent& event)
{
    // The result is 0 whatever happens.
    event.SetResult(0);
    if (m_list == nullptr)
        return;
    m_list->RefreshFolder();
    const long item = long(event.GetWParam());
    // The message's wparam names a row to scroll to; the refresh comes first, and a row at or
    // beyond the new count is not scrolled to.
    if (event.GetWParam() < LxWPARAM(m_list->GetItemCount()))
        m_list->EnsureVisible(item);
}

void LxFileExportDlg::OnListContextMenu(wxContextMenuEvent& event)
{
    if (m_list == nullptr)
        return;
    wxPoint point = event.GetPosition();
    m_menuRow = -1;
    // wxDefaultPosition marks a menu asked for from the keyboard.
    if (point == wxDefaultPosition)
    {
        // From the keyboard: the focused row, below its label.
        m_menuRow = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        wxRect rect;
        // With no focused row, or no rectangle for it, the menu opens at the list's top-left
        // corner.
        point = m_menuRow >= 0 && m_list->GetItemRect(m_menuRow, rect) ? rect.GetBottomLeft() : wxPoint(0, 0);
    }
    else
    {
        // Rows are hit in the area below the header: the list's tallest child.
        wxWindow* area = m_list;
        // The first child is taken as it comes, then any taller one; with no children the list
        // itself is hit-tested.
        for (wxWindow* child : m_list->GetChildren())
            if (area == m_list || child->GetSize().y > area->GetSize().y)
                area = child;
        int flags = 0;
        m_menuRow = m_list->HitTest(area->ScreenToClient(point), flags);
        // The popup needs list client coordinates, where the hit test needed the area's.
        point = m_list->ScreenToClient(point);
    }
    if (m_menuRow >= 0 && m_list->GetItemState(m_menuRow, wxLIST_STATE_SELECTED) == 0)
    {
        // The row clicked becomes the selection, as in a file manager.
        for (long row : m_list->GetSelectedItems())
            m_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        m_list->SetItemState(m_menuRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // Held in a member for the time of the popup and released right after it closes.
    m_listMenu = std::make_unique<wxMenu>();
    wxMenu& menu = *m_listMenu;
    // Open, Rename and Delete are offered only over a row.
    if (m_menuRow >= 0)
    {
        menu.Append(ID_LIST_OPEN, L"&Open");
        menu.Append(ID_LIST_RENAME, L"&Rename");
        menu.Append(ID_DELETE, L"&Delete");
        menu.AppendSeparator();
    }
    menu.Append(ID_NEW_FOLDER, L"&New Folder");
    menu.Append(ID_FOLDER_UP, L"&Up");
    menu.Append(ID_LIST_REFRESH, L"Re&fresh");
    menu.AppendSeparator();
    // The list's current view decides which radio item starts checked.
    const long view = m_list->GetWindowStyleFlag() & wxLC_MASK_TYPE;
    const std::pair<int, long> views[] = {{wxID_VIEW_LARGEICONS, wxLC_ICON},
                                          {wxID_VIEW_SMALLICONS, wxLC_SMALL_ICON},
                                          {wxID_VIEW_LIST, wxLC_LIST},
                                          {wxID_VIEW_DETAILS, wxLC_REPORT}};
    for (const auto& [id, style] : views)
    {
        // Labels come from the view button's menu, so both menus read alike.
        menu.AppendRadioItem(id, m_viewMenu->GetLabel(id));
        menu.Check(id, style == view);
    }
    menu.Bind(wxEVT_MENU, &LxFileExportDlg::OnListMenu, this);
    m_list->PopupMenu(&menu, point);
    m_listMenu.reset();
}

void LxFileExportDlg::OnListMenu(wxCommandEvent& event)
{
    if (m_list == nullptr)
        return;
    const int id = event.GetId();
    const wxString path = m_menuRow >= 0 ? m_list->GetItemPath(m_menuRow) : wxString();
    // A made-up button event lets the menu reuse the buttons' handlers.
    wxCommandEvent click(wxEVT_BUTTON, id);
    switch (id)
    {
    case ID_LIST_OPEN:
        _ShowFolder(path);
        break;
    case ID_LIST_RENAME:
        if (m_menuRow >= 0)
            m_list->EditLabel(m_menuRow);
        break;
    case ID_LIST_REFRESH:
        m_list->RefreshFolder();
        break;
    case ID_DELETE:
        OnDelete(click);
        break;
    case ID_NEW_FOLDER:
        OnNewFolder(click);
        break;
    case ID_FOLDER_UP:
        OnFolderUp(click);
        break;
    default:
        // Any other id is a view id, passed the way the view button passes it.
        click.SetInt(id);
        OnView(click);
        break;
    }
}

bool LxFileExportDlg::_IsAddressFocused() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    // Focus may sit in the combo's own text child rather than in the combo.
    return focus != nullptr && (focus == m_address || focus->GetParent() == m_address);
}

void LxFileExportDlg::OnOK()
{
    // Return typed in the address goes to the typed path instead of closing the dialog.
    if (_IsAddressFocused())
    {
        OnAddressChanged();
        return;
    }
    // The entry's own path: the text shown is not the name of a folder that is not UTF-8.
    const wxString folder = m_address->GetPath();
    const wxString name = m_fileNameEdit->GetValue();
    if (folder.empty() || !LxFileTools::IsDirectory(folder))
    {
        // Named as the user sees it.
        wxMessageBox(LxFormat(L"Please enter a valid directory path: \"%s\"", m_address->GetValue().wc_str()),
                     wxTheApp->GetAppDisplayName(), wxOK | wxICON_WARNING, this);
        return;
    }
    if (name.empty() && !m_noFileName)
    {
        wxMessageBox(L"Please enter a valid file name", wxTheApp->GetAppDisplayName(), wxOK | wxICON_WARNING, this);
        return;
    }
    // Results are stored only after both checks pass; the folder also becomes m_lastDir and goes
    // to the remembered folders.
    m_directory = folder;
    m_fileName = name;
    m_imageFormat = _CheckedFormat();
    m_jpegQuality = m_qualitySlider->GetValue();
    m_lastDir = folder;
    LxRememberLastDir(m_lastDirs, folder, MAX_LAST_DIRS);
    LxDialog::OnOK();
}

void LxFileExportDlg::EndModal(int retCode)
{
    // The sash position is taken while the splitter still exists, for UpdateState to save.
    if (m_splitter != nullptr)
        m_explWidth = m_splitter->GetSashPosition();
    LxDialog::EndModal(retCode);
}

bool LxFileExportDlg::Destroy()
{
    // The same capture for a dialog destroyed without EndModal.
    if (m_splitter != nullptr)
        m_explWidth = m_splitter->GetSashPosition();
    return LxDialog::Destroy();
}
