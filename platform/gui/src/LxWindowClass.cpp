/*
 * Sets the X11 WM_CLASS hint of a top-level window. The class comes from the caller, and the
 * instance name comes from the application name, or from the class when that name is empty. It
 * answers false without an X11 window.
 */
#include "LxWindowClass.h"

#include <string>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/toplevel.h>

bool LxSetWindowClass(wxTopLevelWindow* window, const wchar_t* className)
{
    if (window == nullptr || className == nullptr)
        return false;
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr)
        return false;
    // The X window exists once realized; GDK names its class only then, so it is named again after.
    gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    // Under a non-X11 GDK backend there is no X window to carry the hint.
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow))
        return false;
    const std::string cls = wxString(className).utf8_string();
    std::string name = wxTheApp != nullptr ? wxTheApp->GetAppName().utf8_string() : std::string();
    if (name.empty())
        name = cls;
    // Both strings stay alive until XSetClassHint returns, which is all the hint pointers need.
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = const_cast<char*>(cls.c_str());
    XSetClassHint(GDK_WINDOW_XDISPLAY(gdkWindow), GDK_WINDOW_XID(gdkWindow), &hint);
    return true;
}
