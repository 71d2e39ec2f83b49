#pragma once
#include <filesystem>

#include "LxApp.h"

/// The application object of window-test programs that need Velmora's
/// application base (lx_add_tests(... GUI WXAPP LxTestApp ...)). While each
/// test runs, XDG_DATA_HOME and XDG_CONFIG_HOME point into that test's
/// scratch folder (LxTestFolder's), so the LxApp folders and the saved window
/// state of one test never meet another's or the user's; both are restored
/// and the folders removed when the test ends.
class LxTestApp : public LxApp
{
public:
    /// Starts the per-test folders (once per process).
    bool OnInit() override;

    /// The running test's XDG_DATA_HOME and XDG_CONFIG_HOME (not created in advance).
    static std::filesystem::path DataHome();
    static std::filesystem::path ConfigHome();

    /// The program folder the application answers until the running test
    /// ends (empty: the test program's own folder).
    static void SetProgramDir(const std::filesystem::path& folder);
    wxString GetProgramDir() const override;
};
