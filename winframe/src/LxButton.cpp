/*
 * A push button that takes the Office 2007 background when that look is set as it is created; the
 * colour is chosen once, in Create, and never again.
 */
#include "LxButton.h"

#include "LxVisualLook.h"

LxButton::LxButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size,
                   long style)
{
    Create(parent, id, label, pos, size, style);
}

bool LxButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                      const wxSize& size, long style)
{
    if (!wxButton::Create(parent, id, label, pos, size, style))
        return false;
    if (LxIsOffice2007Look())
        SetBackgroundColour(LxGetOffice2007Colour());
    return true;
}
