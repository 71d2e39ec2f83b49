#pragma once
#include <cstddef>
#include <vector>

#include <wx/string.h>

class LxSettingsStore;

/// The folders a dialog with a folder tree remembers under its section:
/// "LastDir" (the last folder chosen), "ExplWidth" (the tree's width) and
/// "LastDirs" (folders chosen or visited, newest first).

/// The most folders "LastDirs" keeps.
constexpr std::size_t LX_MAX_LAST_DIRS = 10;

/// Reads the three values; absent ones become empty, 0 and empty.
void LxLoadLastDirs(const LxSettingsStore& store, wxString& lastDir, int& explWidth, std::vector<wxString>& lastDirs);
/// Writes "LastDir" with the choices (LX_STATE_SAVE_CHOICES), "ExplWidth" and
/// the newest LX_MAX_LAST_DIRS of "LastDirs" with the layout (LX_STATE_SAVE_LAYOUT).
void LxSaveLastDirs(LxSettingsStore& store, unsigned long flags, const wxString& lastDir, int explWidth,
                    const std::vector<wxString>& lastDirs);
/// Puts `folder` first in "LastDirs" (moving it there when the list holds it
/// already) and keeps the newest `max` folders.
void LxRememberLastDir(std::vector<wxString>& dirs, const wxString& folder, std::size_t max);
