#pragma once

class wxTopLevelWindow;

/// Names the window's class on the X display (its WM_CLASS class; the
/// instance name is the program's), as window managers and tools see it.
/// False where the display is not X11. UI thread.
bool LxSetWindowClass(wxTopLevelWindow* window, const wchar_t* className);
