#pragma once
#include <wx/splitter.h>

/// The splitter of the Open and export dialogs. The notifications of its
/// panes (tree and list events) travel on to its parent, and through nested
/// splitters up to the dialog, as wx command events do. UI thread.
class LxSplitter : public wxSplitterWindow
{
public:
    LxSplitter() = default;
    LxSplitter(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxSP_3D | wxSP_LIVE_UPDATE);
};
