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

/// The path's bytes for the system: UTF-8, with the bytes that LxFromFs kept
/// from a name that is not UTF-8 given back as they were.
std::string LxToFs(const wxString& path);
/// A name read from the system. Bytes that are not UTF-8 are kept, each as a
/// character of its own that LxToFs turns back into the byte, so such a name
/// can still be opened; false only when nothing can be made of the bytes.
bool LxFromFs(const char* bytes, wxString& out);
/// The path as the user sees it: the kept bytes of a name that is not UTF-8
/// shown as Latin-1 (lossy: for display only, never to open).
wxString LxDisplayText(const wxString& path);
/// The running executable's full path (/proc/self/exe); empty when unknown.
wxString LxExecutablePath();
