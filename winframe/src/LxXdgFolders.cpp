/*
 * Picks an XDG base folder: the variable's UTF-8 value if it starts with '/', with trailing
 * slashes trimmed, else the home folder joined with the fallback.
 */
#include "LxXdgFolders.h"

#include <cstdlib>

#include <wx/utils.h>

#include "LxFileTools.h"

namespace
{
wxString WithoutTrailingSeparators(wxString path)
{
    while (path.length() > 1 && path.Last() == L'/')
        path.RemoveLast();
    return path;
}
} // namespace

wxString LxXdgFolder(const char* variable, const wchar_t* fallback)
{
    const char* value = std::getenv(variable);
    const wxString folder = value != nullptr ? wxString::FromUTF8(value) : wxString();
    if (folder.StartsWith(L"/"))
        return WithoutTrailingSeparators(folder);
    return LxFileTools::CombinePath(wxGetHomeDir(), fallback);
}
