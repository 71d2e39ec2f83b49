/*
 * The "Open DICOM Series" dialog is the base Open dialog with the Recent Series tree, the series
 * list and the property list. A double-click on a series arrives as WM_SERIE_DBLCLK and acts as
 * OK. Its settings are kept in a section of its own.
 */
#include "DlgOpenSerie.h"

#include "LxSerieListCtrl.h"
#include "LxPropList.h"
#include "LxSerieShellTree.h"
#include "LxSettingsStore.h"

namespace
{
const unsigned WM_SERIE_DBLCLK = LxRegisterWindowMessage(L"WM_SERIE_DBLCLK");
} // namespace

DlgOpenSerie::DlgOpenSerie(wxWindow* parent) : DlgOpenBase(parent)
{
    m_treeClass = wxCLASSINFO(LxSerieShellTree);
    m_listClass = wxCLASSINFO(LxSerieListCtrl);
    m_propClass = wxCLASSINFO(LxPropList);
    SetTitle(L"Open DICOM Series");
    SetDblClkMessage(WM_SERIE_DBLCLK);
}

void DlgOpenSerie::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    DlgOpenBase::UpdateState(save, flags, LxSettingsStore::SectionName(section, L"DlgOpenSerie").wc_str());
}
