/*
 * Answers two questions under X11 for a wxWindow: whether the window manager supports
 * _NET_ACTIVE_WINDOW, and whether keyboard focus lies outside the window's top-level X window.
 * Where the screen or window is not X11, or the top-level is not realized, they answer true
 * (activation works, keyboard elsewhere).
 */
#include "LxWindowManager.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace
{
GdkScreen* ScreenOf(const wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    // A widget not yet created falls back to the default screen.
    return widget != nullptr ? gtk_widget_get_screen(widget) : gdk_screen_get_default();
}
} // namespace

bool LxWindowManagerActivates(const wxWindow& window)
{
    GdkScreen* screen = ScreenOf(window);
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen))
        return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

bool LxKeyboardElsewhere(const wxWindow& window)
{
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&window));
    GtkWidget* widget = top != nullptr ? top->GetHandle() : nullptr;
    GdkWindow* shown = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (shown == nullptr || !GDK_IS_X11_WINDOW(shown))
        return true;
    GdkDisplay* display = gdk_window_get_display(shown);
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Window own = gdk_x11_window_get_xid(shown);
    // The focused window can vanish during the walk; the trap keeps the resulting X errors away
    // from GDK's handler.
    gdk_x11_display_error_trap_push(display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(xdisplay, &focus, &revert);
    // GTK gives the focus to a window inside the top-level one: up to the root.
    bool within = false;
    // No focus or PointerRoot leaves within false, so the answer is that the keyboard is
    // elsewhere.
    while (focus != None && focus != PointerRoot && !within)
    {
        within = focus == own;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(xdisplay, focus, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        // A direct child of the root has now been compared, so the walk ends there without
        // matching the root itself.
        focus = parent == root ? None : parent;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return !within;
}
