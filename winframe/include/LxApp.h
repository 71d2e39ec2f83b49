#pragma once
#include <wx/app.h>
#include <wx/string.h>

/// Base of Velmora's application objects: the program's folders, through
/// which the libraries below the application shell reach them. Those
/// libraries find the application with LxApp::Get() and do without the
/// folders (and the work that needs them) when it is not an LxApp.
/// The folders are computed on each call, so they follow the environment.
class LxApp : public wxApp
{
public:
    /// "Velmora DICOM Viewer" in $XDG_DATA_HOME (~/.local/share when unset,
    /// empty or relative), without a trailing '/'. Not created here.
    virtual wxString GetAppDataDir() const;
    /// For exactly "Recent Series" or "Common Data", that folder in
    /// GetAppDataDir(); empty for any other name and for null.
    virtual wxString GetAppDataSubDir(const wchar_t* name) const;
    /// The folder of the running executable (/proc/self/exe), without a
    /// trailing '/'; empty when it cannot be read.
    virtual wxString GetProgramDir() const;

    /// The application object when it is an LxApp, else null. UI thread.
    static LxApp* Get();
};
