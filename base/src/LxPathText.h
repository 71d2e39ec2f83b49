#pragma once
#include <string>

#include <wx/string.h>

// Path text helpers shared by the path and file tools.

inline bool LxIsSeparator(wxUniChar c) { return c == L'/' || c == L'\\'; }

/// Length of the root that starts the path: leading separators ("/", or
/// "\\" of a UNC name), or a drive "X:" with the separator after it.
size_t LxPathRootLength(const wxString& path);
/// Index of the last separator at or after `from`; npos when there is none.
size_t LxLastSeparator(const wxString& path, size_t from = 0);
/// Joins `more` to `base` as one component with '/' (as the shell's PathAppend).
wxString LxAppendPath(const wxString& base, const wxString& more);
/// Index of the extension's dot in a name; npos when a name has none
/// (a leading dot starts no extension, and an extension has no blank).
size_t LxExtensionDot(const wxString& name);

/// The path's bytes for the system (UTF-8).
std::string LxToFs(const wxString& path);
/// A name read from the system; false when its bytes are not UTF-8.
bool LxFromFs(const char* bytes, wxString& out);
/// The running executable's full path (/proc/self/exe); empty when unknown.
wxString LxExecutablePath();
