#pragma once
#include <wx/string.h>

// Files the program writes beside other users' (the log, the profiler
// report): at the name asked for when it is free or the user's own regular
// file, else at the first of the names after it (LxFileTools::IncrementFileName)
// that is.

/// How opening such a file ended.
struct LxOwnFileOpening
{
    /// Open for writing (close-on-exec); -1 when nothing was opened.
    int fd = -1;
    /// The name opened, or the last one tried.
    wxString path;
    /// Why the name asked for was passed over ("it is a link", …); empty when it was not.
    wxString passedOver;
    /// Every name of the bounded search was passed over.
    bool noName = false;
};

/// Opens the file for writing with `flags` (LxOpenOwnFile's). When a name
/// fails for any other reason than what lies there (a folder, no
/// permission, a full disk), the search ends with fd -1 and errno set.
LxOwnFileOpening LxOpenOwnFileOrNext(const wxString& path, int flags);

/// The name LxOpenOwnFileOrNext would open now, judged without opening
/// anything; `passedOver` as there. Empty when no name can be used.
wxString LxFindOwnFileName(const wxString& path, wxString& passedOver);
