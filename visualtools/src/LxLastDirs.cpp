#include "LxLastDirs.h"

#include <algorithm>

#include "LxSettingsStore.h"

void LxLoadLastDirs(const LxSettingsStore& store, wxString& lastDir, int& explWidth, std::vector<wxString>& lastDirs)
{
    lastDir.clear();
    explWidth = 0;
    lastDirs.clear();
    store.Read(L"LastDir", lastDir);
    store.Read(L"ExplWidth", explWidth);
    store.Read(L"LastDirs", lastDirs);
}

void LxSaveLastDirs(LxSettingsStore& store, unsigned long flags, const wxString& lastDir, int explWidth,
                    const std::vector<wxString>& lastDirs)
{
    if ((flags & LX_STATE_SAVE_CHOICES) != 0)
        store.Write(L"LastDir", lastDir);
    if ((flags & LX_STATE_SAVE_LAYOUT) != 0)
    {
        store.Write(L"ExplWidth", explWidth);
        store.Write(L"LastDirs", lastDirs);
    }
}

void LxRememberLastDir(std::vector<wxString>& dirs, const wxString& folder, std::size_t max)
{
    dirs.erase(std::remove(dirs.begin(), dirs.end(), folder), dirs.end());
    dirs.insert(dirs.begin(), folder);
    if (dirs.size() > max)
        dirs.resize(max);
}
