#include "LxWindowManager.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

bool LxWindowManagerActivates(const wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    GdkScreen* screen = widget != nullptr ? gtk_widget_get_screen(widget) : gdk_screen_get_default();
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen))
        return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}
