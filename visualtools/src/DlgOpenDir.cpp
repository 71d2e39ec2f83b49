/*
 * The "Open Directory" dialog is the base Open dialog with the Recent Series tree, the file list
 * and the property list. It keeps its settings in its own section and sets no double-click
 * message.
 */
#include "DlgOpenDir.h"

#include "LxFileListCtrl.h"
#include "LxPropList.h"
#include "LxSerieShellTree.h"
#include "LxSettingsStore.h"

DlgOpenDir::DlgOpenDir(wxWindow* parent) : DlgOpenBase(parent)
{
    m_treeClass = wxCLASSINFO(LxSerieShellTree);
    m_listClass = wxCLASSINFO(LxFileListCtrl);
    m_propClass = wxCLASSINFO(LxPropList);
    SetTitle(L"Open Directory");
}

void DlgOpenDir::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    DlgOpenBase::UpdateState(save, flags, LxSettingsStore::SectionName(section, L"DlgOpenDir").wc_str());
}
