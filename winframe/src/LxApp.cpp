/*
 * Finds the program's folders: a per-user data folder under the XDG data home, two named
 * subfolders of it, and the folder of the running executable, read from the /proc/self/exe link.
 */
#include "LxApp.h"

#include <filesystem>
#include <system_error>

#include "LxFileTools.h"
#include "LxXdgFolders.h"

wxString LxApp::GetAppDataDir() const
{
    return LxFileTools::CombinePath(LxXdgFolder("XDG_DATA_HOME", L".local/share"), L"Velmora DICOM Viewer");
}

wxString LxApp::GetAppDataSubDir(const wchar_t* name) const
{
    if (name == nullptr)
        return {};
    const wxString subFolder(name);
    // Any other name, like a null one, gives an empty string.
    if (subFolder != L"Recent Series" && subFolder != L"Common Data")
        return {};
    return LxFileTools::CombinePath(GetAppDataDir(), subFolder);
}

wxString LxApp::GetProgramDir() const
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path())
        return {};
    return wxString::FromUTF8(executable.parent_path().string());
}

LxApp* LxApp::Get()
{
    return dynamic_cast<LxApp*>(wxApp::GetInstance());
}
