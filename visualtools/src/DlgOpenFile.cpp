/*
 * The "Open DICOM File" dialog is the base Open dialog with the Recent Series tree, the file list
 * and the property list. A double-click in the list arrives as WM_FILE_DBLCLK and acts as OK. Its
 * settings are kept in a section of its own.
 */
#include "DlgOpenFile.h"

#include "LxFileListCtrl.h"
#include "LxPropList.h"
#include "LxSerieShellTree.h"
#include "LxSettingsStore.h"

namespace
{
const unsigned WM_FILE_DBLCLK = LxRegisterWindowMessage(L"WM_FILE_DBLCLK");
} // namespace

DlgOpenFile::DlgOpenFile(wxWindow* parent) : DlgOpenBase(parent)
{
    m_treeClass = wxCLASSINFO(LxSerieShellTree);
    m_listClass = wxCLASSINFO(LxFileListCtrl);
    m_propClass = wxCLASSINFO(LxPropList);
    SetTitle(L"Open DICOM File");
    SetDblClkMessage(WM_FILE_DBLCLK);
}

void DlgOpenFile::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    DlgOpenBase::UpdateState(save, flags, LxSettingsStore::SectionName(section, L"DlgOpenFile").wc_str());
}
