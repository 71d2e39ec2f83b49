#pragma once

class wxWindow;

/// A window manager decides which window of the window's display is the
/// active one (on X11 it names it: _NET_ACTIVE_WINDOW). Without one GTK
/// takes the window under the pointer for the active one, so that a grab of
/// the pointer deactivates the window it was over. True on displays other
/// than X11, where the compositor decides. UI thread.
bool LxWindowManagerActivates(const wxWindow& window);
