/*
 * Tests where LxApp puts its data folder: under an absolute XDG_DATA_HOME, else under HOME's
 * .local/share. Also checks which two sub-folder names it accepts, its program folder, and that
 * LxApp::Get finds only an LxApp as the running application.
 */
#include "LxApp.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "LxTestEnv.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"

namespace
{
/// Makes `app` the application object for the scope (null: none), and back.
class AppScope
{
public:
    // Keeps the previous global wxApp instance and puts it back on destruction, so one test's swap
    // never leaks into another.
    explicit AppScope(wxAppConsole* app) : m_old(wxApp::GetInstance()) { wxApp::SetInstance(app); }
    ~AppScope() { wxApp::SetInstance(m_old); }
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

private:
    wxAppConsole* m_old;
};

class LxAppTest : public ::testing::Test
{
protected:
    LxTestFolder m_folder;
    LxApp m_app;
};
} // namespace

TEST_F(LxAppTest, DataFolderAndItsTwoSubFoldersLieInXdgDataHome)
{
    // A trailing '/' in the variable is not repeated.
    const LxScopedEnv data("XDG_DATA_HOME", (m_folder.Path().string() + "/data home/").c_str());
    const wxString expected = LxPathText(m_folder / "data home") + L"/Velmora DICOM Viewer";
    EXPECT_EQ(m_app.GetAppDataDir(), expected);
    EXPECT_EQ(m_app.GetAppDataSubDir(L"Recent Series"), expected + L"/Recent Series");
    EXPECT_EQ(m_app.GetAppDataSubDir(L"Common Data"), expected + L"/Common Data");
    // Names must match exactly: another case, a trailing '/', empty text, '..' or an unknown name
    // all give empty text.
    for (const wchar_t* other : {L"recent series", L"Common Data/", L"", L"..", L"Other"})
    {
        SCOPED_TRACE(wxString(other).utf8_string());
        EXPECT_EQ(m_app.GetAppDataSubDir(other), L"");
    }
    EXPECT_EQ(m_app.GetAppDataSubDir(nullptr), L"");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "data home")); // nothing is created
}

TEST_F(LxAppTest, WithoutAnAbsoluteXdgDataHomeTheDataFolderLiesInTheHomeFolder)
{
    const LxScopedEnv home("HOME", m_folder.Path().c_str());
    const wxString expected = LxPathText(m_folder / ".local" / "share") + L"/Velmora DICOM Viewer";
    // Unset, empty and relative values each fall back to the home folder.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/share"})
    {
        SCOPED_TRACE(value != nullptr ? value : "unset");
        const LxScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(m_app.GetAppDataDir(), expected);
    }
}

TEST_F(LxAppTest, ProgramFolderIsTheFolderOfTheRunningExecutable)
{
    const wxString folder = m_app.GetProgramDir();
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(folder.EndsWith(L"/"));
    // LxWinFrameTests is the running test executable, so its folder must be the program folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder.utf8_string()) / "LxWinFrameTests"));
}

TEST_F(LxAppTest, OnlyAnLxAppIsFoundAsTheApplication)
{
    {
        const AppScope none(nullptr);
        EXPECT_EQ(LxApp::Get(), nullptr);
    }
    {
        // A plain wxApp is installed but is not an LxApp, so Get still returns null.
        wxApp plain;
        const AppScope scope(&plain);
        EXPECT_EQ(LxApp::Get(), nullptr);
    }
    const AppScope scope(&m_app);
    EXPECT_EQ(LxApp::Get(), &m_app);
}
