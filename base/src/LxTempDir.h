#pragma once
#include <wx/string.h>

/// Makes `folder` a private folder of the calling user: creates it with mode
/// 0700 when missing; an existing one must be a real folder (not a link)
/// owned by the user, and loses any group or other rights. Returns the folder
/// with a trailing '/', or empty when it is not safe to use.
wxString LxPrivateTempDir(const wxString& folder);
