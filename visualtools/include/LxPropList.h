#pragma once
#include <wx/listctrl.h>

/// The property list of the Open dialogs: a plain report list to which the
/// dialog gives the columns "Name" and "Value". UI thread.
class LxPropList : public wxListCtrl
{
    wxDECLARE_DYNAMIC_CLASS(LxPropList);
};
