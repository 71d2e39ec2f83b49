#pragma once
#include <cstddef>
#include <vector>

#include <wx/string.h>

/// Puts `folder` first in a dialog's "LastDirs" (moving it there when the
/// list holds it already) and keeps the newest `max` folders.
void LxRememberLastDir(std::vector<wxString>& dirs, const wxString& folder, std::size_t max);
