/*
 * A dock bar holding a notebook with its tabs at the bottom and three pages: series info, the full
 * metadata list and the image properties.
 */
#include "InfoWnd.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>

#include "ImageInfo.h"
#include "InfoList.h"
#include "SerieInfoCtrl.h"

bool InfoWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!LxDockBar::Create(parent, id, pos, size))
        return false;
    m_tabs = new wxAuiNotebook(this, ID_TABS, wxDefaultPosition, wxDefaultSize,
                               wxAUI_NB_BOTTOM | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    m_info = new SerieInfoCtrl();
    m_all = new InfoList();
    m_image = new ImageInfo();
    // Each page is created with the notebook as parent before it is added, and a page that fails
    // to create makes Create fail.
    if (!m_info->Create(m_tabs, ID_INFO) || !m_all->Create(m_tabs, ID_ALL) || !m_image->Create(m_tabs, ID_IMAGE))
        return false;
    m_tabs->AddPage(m_info, wxS("Info"));
    m_tabs->AddPage(m_all, wxS("All"));
    m_tabs->AddPage(m_image, wxS("Image"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 with wxEXPAND makes the notebook fill the bar.
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
}
