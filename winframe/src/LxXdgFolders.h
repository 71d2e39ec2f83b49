#pragma once
#include <wx/string.h>

/// The XDG base folder named by `variable` ("XDG_DATA_HOME"), or the home
/// folder joined with `fallback` (".local/share") when the variable is unset,
/// empty or not absolute, as the XDG base directory rules ask. No trailing '/'.
wxString LxXdgFolder(const char* variable, const wchar_t* fallback);
