#pragma once

class wxWindow;

/// A window manager decides which window of the window's display is the
/// active one (on X11 it names it: _NET_ACTIVE_WINDOW). Without one GTK
/// takes the window under the pointer for the active one, so that a grab of
/// the pointer deactivates the window it was over. True on displays other
/// than X11, where the compositor decides. UI thread.
bool LxWindowManagerActivates(const wxWindow& window);

/// The keyboard lies outside the window's top-level window now: on X11 the
/// display's input focus is another window (a grab of the keyboard, by a
/// menu or by a window manager during a click, leaves the focus where it
/// was). True on displays other than X11, which do not tell. UI thread.
bool LxKeyboardElsewhere(const wxWindow& window);
