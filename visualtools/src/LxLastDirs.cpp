/*
 * Reads and writes a folder dialog's remembered folders through a settings store, and keeps the
 * recent list newest first without duplicates. Loading clears every output first, so a value the
 * store lacks leaves empty text, 0 or an empty list.
 */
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
        // Cut on every save: a dialog closed with Cancel adds folders too.
        const std::size_t kept = std::min(lastDirs.size(), LX_MAX_LAST_DIRS);
        store.Write(L"LastDirs", std::vector<wxString>(lastDirs.begin(), lastDirs.begin() + kept));
    }
}

void LxRememberLastDir(std::vector<wxString>& dirs, const wxString& folder, std::size_t max)
{
    // Removing every copy before inserting keeps each folder in the list once.
    dirs.erase(std::remove(dirs.begin(), dirs.end(), folder), dirs.end());
    dirs.insert(dirs.begin(), folder);
    // A max of 0 leaves the list empty.
    if (dirs.size() > max)
        dirs.resize(max);
}
