/*
 * The shared base of the Open dialogs. It shows an address combo above a two-level splitter, with
 * the folder tree on the left and the list over the property list on the right, plus OK and
 * Cancel. The constructor lays out the fixed controls in dialog units. OnInitDialog builds the
 * splitters, then creates the three panes from class infos that the derived constructors replace,
 * and restores the last folder, the sash position and the dialog size. Choosing a folder fills the
 * list, and choosing an entry shows its properties and enables OK. OK needs a selection and
 * records it among the recent series. Every way of closing cancels the list's fill and keeps the
 * sash position for UpdateState.
 */
#include "DlgOpenBase.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "LxAddressCombo.h"
#include "LxApp.h"
#include "LxButton.h"
#include "LxDICOMFile.h"
#include "LxLastDirs.h"
#include "LxOpenDlgList.h"
#include "LxPath.h"
#include "LxPropList.h"
#include "LxReporter.h"
#include "LxScanThread.h"
#include "LxSettingsStore.h"
#include "LxShellTree.h"
#include "LxSplitter.h"

namespace
{
// The layout in dialog units.
const wxSize kClientSize(371, 257);
const wxPoint kAddressPos(7, 7);
const wxSize kAddressSize(357, -1);
const wxPoint kSplitterPos(7, 20);
const wxSize kSplitterSize(357, 213);
const wxPoint kOkPos(256, 236);
const wxPoint kCancelPos(314, 236);
const wxSize kButtonSize(50, 14);

constexpr long kListStyle = wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxTAB_TRAVERSAL;

/// Makes "<uid>.lnk" in "Recent Series" point at the file, when it is DICOM
/// with a Series Instance UID and the application has that folder.
void RecordRecentSeries(const wxString& path)
{
    // The pointer owns the opened file. A file that cannot be opened gives null, which leaves uid
    // empty, so nothing is recorded.
    const std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(path.wc_str()));
    const wxString uid = file ? file->GetSeriesUID() : wxString();
    const LxApp* app = LxApp::Get();
    if (uid.empty() || app == nullptr)
        return;
    // An empty folder name means the application has no "Recent Series" folder, and no link is
    // made.
    const wxString folder = app->GetAppDataSubDir(L"Recent Series");
    if (!folder.empty())
        LxScanThread::CreateRecentSeriesLink(LxPath(folder), uid, path);
}
} // namespace

// The class infos start as the base classes. Derived constructors overwrite them, which works only
// because the panes are created later, in OnInitDialog. m_handle is the message handle that the
// list's double-click message is sent to.
DlgOpenBase::DlgOpenBase(wxWindow* parent)
    : LxDialog(parent, wxID_ANY, L"Open DICOM Series"),
      m_treeClass(wxCLASSINFO(LxShellTree)),
      m_listClass(wxCLASSINFO(LxOpenDlgList)),
      m_propClass(wxCLASSINFO(LxPropList)),
      m_handle(this)
{
    SetClientSize(ConvertDialogToPixels(kClientSize));
    m_address = new LxAddressCombo(this, ID_ADDRESS, ConvertDialogToPixels(kAddressPos),
                                   ConvertDialogToPixels(kAddressSize).x);
    // This hidden, empty static text only marks the splitter's rectangle in pixels.
    // _CreateSplitters and CreateControls read its rect; it takes no part in the layout after
    // that.
    auto* place = new wxStaticText(this, ID_SPLITTER_PLACE, wxEmptyString, ConvertDialogToPixels(kSplitterPos),
                                   ConvertDialogToPixels(kSplitterSize));
    place->Hide();
    m_ok = new LxButton(this, wxID_OK, L"OK", ConvertDialogToPixels(kOkPos), ConvertDialogToPixels(kButtonSize));
    m_ok->SetDefault();
    m_cancel = new LxButton(this, wxID_CANCEL, L"Cancel", ConvertDialogToPixels(kCancelPos),
                            ConvertDialogToPixels(kButtonSize));

    // The tree and list events climb through the splitters to the dialog. Deselection is bound
    // too, so the property list is emptied when the entry loses its selection.
    Bind(wxEVT_TREE_SEL_CHANGED, &DlgOpenBase::_OnFolderSelected, this, ID_TREE);
    Bind(wxEVT_LIST_ITEM_SELECTED, &DlgOpenBase::_OnSerieSelected, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &DlgOpenBase::_OnSerieSelected, this, ID_LIST);
}

wxComboBox* DlgOpenBase::GetAddressCombo() const
{
    return m_address;
}

DlgOpenBase::~DlgOpenBase()
{
    DeleteControls();
}

const DlgResizeMap* DlgOpenBase::GetDlgResizeMap() const
{
    // The address combo widens with the dialog and the splitter grows both ways, while the buttons
    // keep their distance from the bottom-right corner. The {-1, 0} entry ends the table.
    static const DlgResizeMap map[] = {
        {ID_ADDRESS, DLSZ_SIZE_X},
        {ID_SPLITTER, DLSZ_SIZE_X | DLSZ_SIZE_Y},
        {wxID_OK, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {wxID_CANCEL, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {-1, 0},
    };
    return map;
}

void DlgOpenBase::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    // The settings section joins the caller's section with "DlgOpenBase". The derived dialogs pass
    // their own name as the caller's section.
    const wxString name = LxSettingsStore::SectionName(section, L"DlgOpenBase");
    LxDialog::UpdateState(save, flags, name.wc_str());
    LxSettingsStore store(name);
    if (!save)
        LxLoadLastDirs(store, m_lastDir, m_explWidth, m_lastDirs);
    else
        LxSaveLastDirs(store, flags, m_lastDir, m_explWidth, m_lastDirs);
}

void DlgOpenBase::SetDblClkMessage(unsigned message)
{
    // The old message is unbound before the new one is bound, so only one message ever triggers
    // OK. A value of 0 means no message is bound.
    if (m_dblClkMessage != 0)
        Unbind(LX_EVT_MESSAGE, &DlgOpenBase::_OnDblClk, this, int(m_dblClkMessage));
    m_dblClkMessage = message;
    if (message != 0)
        Bind(LX_EVT_MESSAGE, &DlgOpenBase::_OnDblClk, this, int(message));
}

bool DlgOpenBase::OnInitDialog()
{
    LxDialog::OnInitDialog();
    m_ok->Disable();
    // The splitters must exist first because they are the panes' parents. If pane creation fails,
    // initialisation stops with false.
    _CreateSplitters();
    if (!CreateControls())
        return false;
    m_tree->Expand(m_tree->GetRootFolderItem());
    m_address->Follow(m_tree);
    // The list posts double-clicks as m_dblClkMessage to the dialog's handle, where _OnDblClk
    // turns them into OK.
    m_list->SetDblClkMessage(m_dblClkMessage, m_handle.GetHandle());
    m_props->InsertColumn(0, L"Name", wxLIST_FORMAT_LEFT, 100);
    m_props->InsertColumn(1, L"Value", wxLIST_FORMAT_LEFT, 1000);

    Resize_Init(false, true, wxCLIP_CHILDREN);
    // Only a positive saved width moves the sash; otherwise the split from CreateControls stays.
    if (m_explWidth > 0)
        m_outer->SetSashPosition(m_explWidth);
    RestoreLastSize();
    // An empty m_lastDir, as on first use, leaves the tree unselected.
    if (!m_lastDir.empty())
        m_tree->SelectPath(m_lastDir);
    m_address->AddExistingFolders(m_lastDirs);
    return true;
}

void DlgOpenBase::_CreateSplitters()
{
    const wxRect place = FindWindow(ID_SPLITTER_PLACE)->GetRect();
    const int w = place.width;
    const int h = place.height;
    // The inner splitter sits in the outer one's right half. For example, with w = 600 it starts
    // at x = 300 and is 300 wide. The minimum pane sizes are a tenth of the width (60) and an
    // eighth of the height.
    m_outer = new LxSplitter(this, ID_SPLITTER, place.GetPosition(), place.GetSize());
    m_outer->SetMinimumPaneSize(w / 10);
    m_inner = new LxSplitter(m_outer, wxID_ANY, wxPoint(w / 2, 0), wxSize(w - w / 2, h));
    m_inner->SetMinimumPaneSize(h / 8);
}

bool DlgOpenBase::CreateControls()
{
    const wxRect place = FindWindow(ID_SPLITTER_PLACE)->GetRect();
    const int w = place.width;
    const int h = place.height;
    // wxDynamicCast gives null when the class info makes no object or one of another type. In
    // either case all three panes are deleted and the pointers cleared.
    m_tree = wxDynamicCast(m_treeClass->CreateObject(), LxShellTree);
    m_list = wxDynamicCast(m_listClass->CreateObject(), LxOpenDlgList);
    m_props = wxDynamicCast(m_propClass->CreateObject(), wxListCtrl);
    if (m_tree == nullptr || m_list == nullptr || m_props == nullptr)
    {
        delete m_tree;
        delete m_list;
        delete m_props;
        m_tree = nullptr;
        m_list = nullptr;
        m_props = nullptr;
        return false;
    }
    m_tree->Create(m_outer, ID_TREE, wxPoint(0, 0), wxSize(w / 2, h));
    m_list->Create(m_inner, ID_LIST, wxPoint(0, 0), wxSize(w, h / 2), kListStyle);
    // The property list gets h - h / 2 so that the two halves fill odd heights. With h = 213 the
    // list gets 106 pixels and the properties get 107.
    m_props->Create(m_inner, ID_PROPERTIES, wxPoint(0, h / 2), wxSize(w, h - h / 2), kListStyle);
    // A control keeps its initial size as its minimum, which would stop the sashes there.
    for (wxWindow* pane : {static_cast<wxWindow*>(m_tree), static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_props)})
        pane->SetMinSize(wxDefaultSize);
    // The tree gets the left half and the inner splitter the rest. Inside the inner splitter, the
    // list is on top of the properties.
    m_outer->SplitVertically(m_tree, m_inner, w / 2);
    m_inner->SplitHorizontally(m_list, m_props, h / 2);
    return true;
}

void DlgOpenBase::DeleteControls()
{
    // Forgotten first: destroying them must not reach the handlers of this dialog.
    m_tree = nullptr;
    m_list = nullptr;
    m_props = nullptr;
    m_inner = nullptr;
    // Destroying the outer splitter also destroys its child windows: the tree, the inner splitter
    // and both lists. It runs at most once because the pointer is taken out first.
    if (LxSplitter* outer = std::exchange(m_outer, nullptr))
        outer->Destroy();
}

void DlgOpenBase::_OnFolderSelected(wxTreeEvent& event)
{
    // Events that arrive while the panes do not exist are ignored.
    if (m_list == nullptr)
        return;
    m_ok->Disable();
    m_props->DeleteAllItems();
    // The entry chosen in the folder left behind is no longer the selection.
    m_selPath.clear();
    const wxString path = m_tree->GetItemPath(event.GetItem());
    // An invalid item gives an empty path, which leaves the list as it was.
    if (path.empty())
        return;
    m_address->AddPath(path, true);
    m_list->Fill(path.wc_str());
}

void DlgOpenBase::_OnSerieSelected(wxListEvent&)
{
    if (m_list == nullptr)
        return;
    m_props->DeleteAllItems();
    const wxString path = m_list->GetSelectedPath();
    // Selecting the same entry again leaves m_lastDirs and the address combo untouched. An empty
    // path from a deselection skips the folder bookkeeping.
    if (path == m_selPath)
        return;
    if (!path.empty())
    {
        const wxString folder = LxPath(path).GetDir();
        // The folder is added at the front only if it is new, so the most recent folders come
        // first and none appears twice.
        if (std::find(m_lastDirs.begin(), m_lastDirs.end(), folder) == m_lastDirs.end())
            m_lastDirs.insert(m_lastDirs.begin(), folder);
        m_address->AddPath(folder, false);
    }
    _ShowProperties();
    m_selPath = path;
}

void DlgOpenBase::_ShowProperties()
{
    std::vector<wxString> names;
    std::vector<wxString> values;
    // The names and values are parallel, and a missing value shows as an empty cell. OK is enabled
    // only when at least one row was shown.
    if (!m_list->GetProperties(names, values) || names.empty())
        return;
    for (size_t i = 0; i < names.size(); ++i)
    {
        const long row = m_props->InsertItem(long(i), names[i]);
        m_props->SetItem(row, 1, i < values.size() ? values[i] : wxString());
    }
    m_ok->Enable();
}

void DlgOpenBase::_OnDblClk(LxMessageEvent&)
{
    // A double-click goes through the same checks as the OK button.
    OnOK();
}

void DlgOpenBase::OnOK()
{
    // The selection is read from the list again, so a double-click that arrives before the
    // selection event is still taken.
    m_selPath = m_list != nullptr ? m_list->GetSelectedPath() : wxString();
    if (m_selPath.empty())
    {
        LxReporter::Instance()->ReportError(L"Nothing is selected!");
        return;
    }
    RecordRecentSeries(m_selPath);
    m_lastDir = LxPath(m_selPath).GetDir();
    // Entries are inserted at the front, so truncating keeps the most recently added MAX_LAST_DIRS
    // folders.
    if (m_lastDirs.size() > MAX_LAST_DIRS)
        m_lastDirs.resize(MAX_LAST_DIRS);
    LxDialog::OnOK();
}

void DlgOpenBase::_BeforeClose()
{
    // The list's fill is cancelled and waited for before the window goes. The sash position is
    // read while the splitter still exists, for UpdateState to save.
    if (m_list != nullptr)
        m_list->CancelAndWait();
    if (m_outer != nullptr)
        m_explWidth = m_outer->GetSashPosition();
}

void DlgOpenBase::EndModal(int retCode)
{
    // EndModal and Destroy both run _BeforeClose, which can safely run more than once.
    _BeforeClose();
    LxDialog::EndModal(retCode);
}

bool DlgOpenBase::Destroy()
{
    _BeforeClose();
    return LxDialog::Destroy();
}
