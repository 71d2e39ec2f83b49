#pragma once
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

/// The program's icon, drawn: a CT slice (a body with two lungs and a spine)
/// on a dark blue rounded square, `side` pixels square with transparent
/// corners. UI thread.
wxBitmap LxProgramIcon(int side);

/// The icon in the sizes windows and the desktop ask for (16 to 256 pixels),
/// for the program's frames.
wxIconBundle LxProgramIcons();
