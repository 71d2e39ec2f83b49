#include "LxLastDirs.h"

#include <algorithm>

void LxRememberLastDir(std::vector<wxString>& dirs, const wxString& folder, std::size_t max)
{
    dirs.erase(std::remove(dirs.begin(), dirs.end(), folder), dirs.end());
    dirs.insert(dirs.begin(), folder);
    if (dirs.size() > max)
        dirs.resize(max);
}
