#include "LxTestApp.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "LxTestFiles.h"
#include "LxTestFolder.h"

// The application of the window tests keeps the XDG folders in the process's
// scratch folder (GLib reads them once per process), where each test starts
// without what an earlier one wrote.
TEST(LxTestApp, FoldersLieInTheProcessScratchFolder)
{
    LxApp* app = LxApp::Get();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(LxTestApp::DataHome(), LxTestFolder::PathFor("xdg-data"));
    EXPECT_EQ(LxTestApp::ConfigHome(), LxTestFolder::PathFor("xdg-config"));
    EXPECT_EQ(app->GetAppDataDir(), LxPathText(LxTestApp::DataHome()) + L"/Velmora DICOM Viewer");
    EXPECT_STREQ(std::getenv("XDG_DATA_HOME"), LxTestApp::DataHome().c_str());
    EXPECT_STREQ(std::getenv("XDG_CONFIG_HOME"), LxTestApp::ConfigHome().c_str());
}
