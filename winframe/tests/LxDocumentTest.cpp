#include "LxDocument.h"

#include <vector>

#include <gtest/gtest.h>

#include "LxDataLibrary.h"
#include "LxImageHandler.h"
#include "LxOptions.h"
#include "LxTestDocument.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestSeries.h"

namespace
{
using Call = LxTestDocumentCall;

class LxDocumentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LxDataInitialize(); }
    static void TearDownTestSuite() { LxDataTerminate(); }
    void SetUp() override { ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path()))); }
    void TearDown() override { LxOptions::Destroy(); }

    LxTestFolder m_folder;
    LxTestDocument m_document;
};
} // namespace

TEST_F(LxDocumentTest, ANewDocumentHasNoProjectAndOpensNothing)
{
    EXPECT_FALSE(m_document.GetProject());
    EXPECT_EQ(m_document.GetImageCount(), 0);
    EXPECT_FALSE(m_document.GetImageHandle(0));
    EXPECT_FALSE(m_document.IsMain());
    for (int a = 0; a < m_document.GetMetadataConfig().GetAreaCount(); ++a)
        EXPECT_EQ(m_document.GetMetadataConfig().GetArea(LxMetadataDisplay::IndexToType(a))->GetLineCount(), 0);

    LxDocument& document = m_document;
    EXPECT_FALSE(document.OpenSerie(LxPathText(m_folder.Path()).wc_str()));
    EXPECT_FALSE(m_document.GetProject());
    EXPECT_TRUE(document.OnNewDocument());
    m_document.SetMain(true);
    EXPECT_TRUE(m_document.IsMain());
}

TEST_F(LxDocumentTest, GivesTheProjectWithOneMoreReferenceAndItsImageHandlers)
{
    const auto files = LxWriteTestSeries(m_folder / "ct", LxTestSeries{});
    std::vector<wxString> paths;
    for (const auto& file : files)
        paths.push_back(LxPathText(file));
    boost::intrusive_ptr<LxProject> project = LxProject::New();
    ASSERT_TRUE(project->LoadProject(paths, LxOpenFiles, LxPathText(m_folder.Path()).wc_str(), nullptr));

    m_document.SetProject(project);
    const int held = project->GetReferenceCount();
    {
        const boost::intrusive_ptr<LxProject> given = m_document.GetProject();
        EXPECT_EQ(given, project);
        EXPECT_EQ(project->GetReferenceCount(), held + 1);
    }
    EXPECT_EQ(project->GetReferenceCount(), held);

    ASSERT_EQ(m_document.GetImageCount(), 5);
    EXPECT_EQ(m_document.GetImageHandle(4), project->GetImageByItemIndex(4, nullptr, nullptr));
    EXPECT_TRUE(m_document.GetImageHandle(4));
    EXPECT_FALSE(m_document.GetImageHandle(5));
    EXPECT_FALSE(m_document.GetImageHandle(-1));

    m_document.SetProject(nullptr);
    EXPECT_EQ(project->GetReferenceCount(), held - 1);
}

TEST_F(LxDocumentTest, TheTestDocumentRecordsTheEightOperationsInOrder)
{
    LxDocument& document = m_document;
    const LxDocument& constDocument = m_document;
    auto* view = reinterpret_cast<LxView*>(&m_folder); // only compared
    const LxTuple4D<double> point(1.5, -2.0, 30.25, 1.0);

    document.OpenSerie(L"/data/series");
    document.NavigateToImageItem(7, true);
    document.NavigateToVolumeSlice(2, 11, 3, false);
    ViewSettings& settings = document.GetViewSettings();
    EXPECT_EQ(&constDocument.GetViewSettings(), &settings);
    document.UpdateWindowing(399.7, 40.0, true, false);
    document.SyncronizeMPRViews(view, point);
    document.UpdateCrossHairPosition(nullptr, point);

    EXPECT_EQ(m_document.Calls(),
              (std::vector<Call>{Call::OpenSerie(L"/data/series"), Call::NavigateToImageItem(7, true),
                                 Call::NavigateToVolumeSlice(2, 11, 3, false), Call::GetViewSettings(false),
                                 Call::GetViewSettings(true), Call::UpdateWindowing(399.7, 40.0, true, false),
                                 Call::SyncronizeMPRViews(view, point), Call::UpdateCrossHairPosition(nullptr, point)}));
    EXPECT_EQ(m_document.Calls(Call::UPDATE_WINDOWING).at(0).width, 399.7);
    m_document.ClearCalls();
    EXPECT_TRUE(m_document.Calls().empty());
}
