#pragma once
#include <chrono>
#include <functional>
#include <vector>

#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

/// Opens a popup menu with `open` (which returns once the menu has closed, as
/// wx's PopupMenu does) and, once the menu is on the screen and holds the
/// keyboard, shows it to `shown` and types the keys (wx key codes) into it as
/// the user does. `menu` names the menu being shown, null until it is. Keys
/// typed before the menu takes the keyboard would go to the window below and
/// leave the menu open for good, so they wait for its grab; a menu still open
/// 10 s after its keys, or never ready within 20 s, is closed, so that a lost
/// key fails the test instead of hanging it. Whether the menu came up and
/// closed by its keys. UI thread only (GTK).
inline bool LxTypeIntoPopupMenu(const std::function<wxMenu*()>& menu, const std::vector<int>& keys,
                                const std::function<void()>& open,
                                const std::function<void(wxMenu& menu)>& shown = {})
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kReadyLimit = std::chrono::seconds(20);
    constexpr auto kClosingLimit = std::chrono::seconds(10);
    const Clock::time_point start = Clock::now();
    Clock::time_point typed{};
    bool up = false;
    bool forced = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxMenu* shownMenu = menu();
        if (shownMenu == nullptr || !shownMenu->m_popupShown || shownMenu->m_menu == nullptr)
            return;
        GtkWidget* widget = shownMenu->m_menu;
        const Clock::time_point now = Clock::now();
        if (up ? now - typed > kClosingLimit : now - start > kReadyLimit)
        {
            forced = true;
            timer.Stop();
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(widget));
            return;
        }
        if (up)
            return;
        GdkDisplay* display = gtk_widget_get_display(widget);
        GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
        if (!gtk_widget_get_mapped(gtk_widget_get_toplevel(widget)) ||
            (keyboard != nullptr && !gdk_display_device_is_grabbed(display, keyboard)))
            return;
        up = true;
        typed = now;
        if (shown)
            shown(*shownMenu);
        wxUIActionSimulator user;
        for (const int key : keys)
            user.Char(key);
    });
    timer.Start(10);
    open();
    timer.Stop();
    return up && !forced;
}
