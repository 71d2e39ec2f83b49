#pragma once
#include "LxDockBar.h"

class ImageInfo;
class InfoList;
class SerieInfoCtrl;
class wxAuiNotebook;

/// The "Information" pane: three tabs at the bottom listing the image of the
/// active slice pane: "Info" (SerieInfoCtrl, a summary of patient and
/// series), "All" (InfoList, every attribute of the image and of the shown
/// slice) and "Image" (ImageInfo, geometry and pixel format). The lists
/// follow the begin/end events themselves. Made by the main frame, which
/// docks it and calls SaveState() before destroying it. UI thread only.
class InfoWnd : public LxDockBar
{
public:
    static constexpr int ID_TABS = 1;
    /// The lists: "All", "Info", "Image".
    static constexpr int ID_ALL = 1000;
    static constexpr int ID_INFO = 1001;
    static constexpr int ID_IMAGE = 1002;

    InfoWnd() = default;
    /// Creates the tabs and the three lists.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    wxAuiNotebook* GetTabs() const { return m_tabs; }
    SerieInfoCtrl* GetInfo() const { return m_info; }
    InfoList* GetAll() const { return m_all; }
    ImageInfo* GetImageInfo() const { return m_image; }

private:
    wxAuiNotebook* m_tabs = nullptr;
    SerieInfoCtrl* m_info = nullptr;
    InfoList* m_all = nullptr;
    ImageInfo* m_image = nullptr;
};
