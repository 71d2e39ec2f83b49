#include "LxTestApp.h"

#include <memory>
#include <system_error>

#include <gtest/gtest.h>

#include "LxTestEnv.h"
#include "LxTestFolder.h"

namespace
{
std::filesystem::path g_programDir;

std::filesystem::path TestScratch()
{
    return LxTestFolder::PathFor(LxTestName());
}

/// Points the two XDG folders into each test's scratch folder while it runs.
class FolderListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_data = std::make_unique<LxScopedEnv>("XDG_DATA_HOME", LxTestApp::DataHome().c_str());
        m_config = std::make_unique<LxScopedEnv>("XDG_CONFIG_HOME", LxTestApp::ConfigHome().c_str());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::error_code error;
        std::filesystem::remove_all(LxTestApp::DataHome(), error);
        std::filesystem::remove_all(LxTestApp::ConfigHome(), error);
        // Empty folders only: the test's own LxTestFolder removes the rest.
        std::filesystem::remove(TestScratch(), error);
        std::filesystem::remove(TestScratch().parent_path(), error);
        m_config.reset();
        m_data.reset();
        g_programDir.clear();
    }

private:
    std::unique_ptr<LxScopedEnv> m_data;
    std::unique_ptr<LxScopedEnv> m_config;
};
} // namespace

bool LxTestApp::OnInit()
{
    static bool listening = false;
    if (!listening)
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FolderListener);
        listening = true;
    }
    return true;
}

// One path for the whole process, emptied after each test: GLib reads the XDG
// folders once per process (the desktop trash lies under the first it saw).
std::filesystem::path LxTestApp::DataHome()
{
    return LxTestFolder::PathFor("xdg-data");
}

std::filesystem::path LxTestApp::ConfigHome()
{
    return LxTestFolder::PathFor("xdg-config");
}

void LxTestApp::SetProgramDir(const std::filesystem::path& folder)
{
    g_programDir = folder;
}

wxString LxTestApp::GetProgramDir() const
{
    return g_programDir.empty() ? LxApp::GetProgramDir() : wxString::FromUTF8(g_programDir.string());
}
