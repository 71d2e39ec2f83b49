/*
 * A dialog for choosing a folder through a shell folder tree and an address combo that follows the
 * tree's selection. The layout is given in dialog units, and a resize map moves the buttons and
 * stretches the combo and the tree. The tree is made only in OnInitDialog, in the place of a
 * hidden placeholder, so UpdateState has to load the remembered folders before then for the tree
 * to open at the last folder. OnOK accepts only an existing directory typed or chosen in the combo
 * and records it first in the recent list.
 */
#include "LxOpenDir.h"

#include <wx/stattext.h>

#include "LxAddressCombo.h"
#include "LxButton.h"
#include "LxFileTools.h"
#include "LxLastDirs.h"
#include "LxReporter.h"
#include "LxSettingsStore.h"
#include "LxShellTree.h"

namespace
{
// The layout in dialog units: a client area of 257 × 198.
const wxSize kDirClientSize(257, 198);
// Positions and sizes are in dialog units, turned into pixels so the layout scales with the
// dialog's font.
const wxPoint kDirOkPos(134, 177);
const wxPoint kDirCancelPos(200, 177);
const wxSize kDirButtonSize(50, 14);
const wxPoint kTreePos(7, 23);
const wxSize kTreeSize(243, 149);
const wxPoint kDirAddressPos(7, 7);
const wxSize kDirAddressSize(243, -1);
} // namespace

LxOpenDir::LxOpenDir(wxWindow* parent) : LxDialog(parent, wxID_ANY, L"Open Directory")
{
    SetClientSize(ConvertDialogToPixels(kDirClientSize));
    m_ok = new LxButton(this, wxID_OK, L"OK", ConvertDialogToPixels(kDirOkPos), ConvertDialogToPixels(kDirButtonSize));
    m_ok->SetDefault();
    m_cancel = new LxButton(this, wxID_CANCEL, L"Cancel", ConvertDialogToPixels(kDirCancelPos),
                            ConvertDialogToPixels(kDirButtonSize));
    // The hidden static text only holds the rectangle where OnInitDialog puts the tree.
    auto* place = new wxStaticText(this, ID_TREE_PLACE, wxEmptyString, ConvertDialogToPixels(kTreePos),
                                   ConvertDialogToPixels(kTreeSize));
    place->Hide();
    m_address = new LxAddressCombo(this, ID_ADDRESS, ConvertDialogToPixels(kDirAddressPos),
                                   ConvertDialogToPixels(kDirAddressSize).x);

    Bind(wxEVT_TREE_SEL_CHANGED, &LxOpenDir::_OnTreeSelChanged, this, ID_TREE);
}

wxComboBox* LxOpenDir::GetAddressCombo() const
{
    return m_address;
}

const DlgResizeMap* LxOpenDir::GetDlgResizeMap() const
{
    // The list ends with the −1 entry; the buttons keep their distance from the bottom right
    // corner while the combo widens and the tree grows both ways.
    static const DlgResizeMap map[] = {
        {ID_ADDRESS, DLSZ_SIZE_X},
        {wxID_OK, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {wxID_CANCEL, DLSZ_MOVE_X | DLSZ_MOVE_Y},
        {ID_TREE, DLSZ_SIZE_X | DLSZ_SIZE_Y},
        {-1, 0},
    };
    return map;
}

void LxOpenDir::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    const wxString name = LxSettingsStore::SectionName(section, L"LxOpenDir");
    LxDialog::UpdateState(save, flags, name.wc_str());
    LxSettingsStore store(name);
    // Loading clears both values first, so an absent one stays empty; saving writes only with
    // LX_STATE_SAVE_CHOICES.
    if (!save)
    {
        m_lastDir.clear();
        m_lastDirs.clear();
        store.Read(L"LastDir", m_lastDir);
        store.Read(L"LastDirs", m_lastDirs);
    }
    else if ((flags & LX_STATE_SAVE_CHOICES) != 0)
    {
        store.Write(L"LastDir", m_lastDir);
        store.Write(L"LastDirs", m_lastDirs);
    }
}

bool LxOpenDir::OnInitDialog()
{
    LxDialog::OnInitDialog();
    // The placeholder always exists, since the constructor created it.
    const wxRect place = FindWindow(ID_TREE_PLACE)->GetRect();
    m_tree = new LxShellTree(this, ID_TREE, place.GetPosition(), place.GetSize());
    m_tree->Expand(m_tree->GetRootFolderItem());
    m_address->Follow(m_tree);
    Resize_Init(false, true, wxCLIP_CHILDREN);
    // With no last folder the tree stays expanded at its root.
    if (!m_lastDir.empty())
        m_tree->SelectPath(m_lastDir);
    m_address->AddExistingFolders(m_lastDirs);
    return true;
}

void LxOpenDir::_OnTreeSelChanged(wxTreeEvent& event)
{
    // Before OnInitDialog there is no tree, and such a selection event adds nothing.
    const wxString path = m_tree != nullptr ? m_tree->GetItemPath(event.GetItem()) : wxString();
    if (!path.empty())
        m_address->AddPath(path, true);
}

void LxOpenDir::OnOK()
{
    // The path comes from the combo, so a typed folder counts as well as one chosen in the tree.
    m_folder = m_address->GetPath();
    if (m_folder.empty())
    {
        // Returning here, before LxDialog::OnOK, keeps the dialog open after the error.
        LxReporter::Instance()->ReportError(L"Nothing is selected!");
        return;
    }
    if (!LxFileTools::IsDirectory(m_folder))
    {
        LxReporter::Instance()->ReportError(L"Invalid selection!");
        return;
    }
    _Remember(m_folder);
    LxDialog::OnOK();
}

void LxOpenDir::_Remember(const wxString& folder)
{
    m_lastDir = folder;
    // The newest first: the list keeps the folders used last, not the first ones ever chosen.
    LxRememberLastDir(m_lastDirs, folder, MAX_LAST_DIRS);
}
