#include "LxTestApp.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "LxTestFiles.h"
#include "LxTestFolder.h"

// The application of the window tests keeps each test's folders in its scratch folder.
TEST(LxTestApp, FoldersLieInTheRunningTestsScratchFolder)
{
    const LxTestFolder folder;
    LxApp* app = LxApp::Get();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->GetAppDataDir(), LxPathText(folder / "xdg-data") + L"/Velmora DICOM Viewer");
    EXPECT_EQ(LxTestApp::DataHome(), folder / "xdg-data");
    EXPECT_EQ(LxTestApp::ConfigHome(), folder / "xdg-config");
}
