#pragma once
#include <wx/colour.h>

/// The program's visual look (the main frame's "ApplicationLook": 129 the
/// basic look, 140-143 the older looks, 144-147 and any other id the
/// Office 2007 looks); 0, the toolkit's own colours, until the main frame
/// sets one. Dialogs, pane dialogs and buttons made afterwards follow it.
/// UI thread.
void LxSetApplicationLook(int look);
int LxGetApplicationLook();
/// An Office 2007 look is set.
bool LxIsOffice2007Look();
/// The background of dialogs, pane dialogs and buttons under an Office 2007 look.
wxColour LxGetOffice2007Colour();
