#include "LxVisualLook.h"

namespace
{
int g_look = 0;
} // namespace

void LxSetApplicationLook(int look)
{
    g_look = look;
}

int LxGetApplicationLook()
{
    return g_look;
}

bool LxIsOffice2007Look()
{
    switch (g_look)
    {
    case 0:   // none set
    case 129: // basic
    case 140: // Office XP
    case 141: // Windows XP
    case 142: // Office 2003
    case 143: // Visual Studio 2005
        return false;
    default:
        return true;
    }
}

wxColour LxGetOffice2007Colour()
{
    // The light blue of the Office 2007 panes.
    return wxColour(213, 228, 242);
}
