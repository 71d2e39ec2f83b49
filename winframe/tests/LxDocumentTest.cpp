/*
 * Tests LxDocument: a new document has no project, no images and empty metadata areas. SetProject
 * and GetProject manage the project's intrusive reference count, and GetImageHandle follows the
 * project's items and refuses indexes outside them. The base's open, navigation and windowing
 * operations leave a held project unchanged. Each test writes its series into a fresh folder that
 * also serves as the options' temporary folder.
 */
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
#include "ViewParams.h"
#include "ViewSettings.h"

namespace
{
/// A document that implements only what the base leaves to it.
class BaseDocument : public LxDocument
{
public:
    // Stores the project straight into the base member, so the base operations act on it.
    void Hold(boost::intrusive_ptr<LxProject> project) { m_project = std::move(project); }
    const ViewSettings& GetViewSettings() const override { return m_settings; }
    ViewSettings& GetViewSettings() override { return m_settings; }
    void SyncronizeMPRViews(LxView*, const LxTuple4D<double>&) override {}
    void UpdateCrossHairPosition(LxView*, const LxTuple4D<double>&) override {}

private:
    ViewSettings m_settings;
};

class LxDocumentTest : public ::testing::Test
{
protected:
    // The data library is started once for the whole suite and stopped after its last test.
    static void SetUpTestSuite() { LxDataInitialize(); }
    static void TearDownTestSuite() { LxDataTerminate(); }
    void SetUp() override { ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path()))); }
    // Destroys the options singleton so each test sets its temporary folder afresh.
    void TearDown() override { LxOptions::Destroy(); }

    /// A project of the files of a test series written into folder `name`.
    boost::intrusive_ptr<LxProject> LoadSeries(const char* name)
    {
        std::vector<wxString> paths;
        for (const auto& file : LxWriteTestSeries(m_folder / name, LxTestSeries{}))
            paths.push_back(LxPathText(file));
        boost::intrusive_ptr<LxProject> project = LxProject::New();
        // Returns null if the written files do not load as a project.
        if (!project->LoadProject(paths, LxOpenFiles, LxPathText(m_folder.Path()).wc_str(), nullptr))
            return nullptr;
        return project;
    }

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
    // Every metadata area starts with no lines.
    for (int a = 0; a < m_document.GetMetadataConfig().GetAreaCount(); ++a)
        EXPECT_EQ(m_document.GetMetadataConfig().GetArea(LxMetadataDisplay::IndexToType(a))->GetLineCount(), 0);

    LxDocument& document = m_document;
    // Opening the bare test folder fails and still leaves no project.
    EXPECT_FALSE(document.OpenSerie(LxPathText(m_folder.Path()).wc_str()));
    EXPECT_FALSE(m_document.GetProject());
    EXPECT_TRUE(document.OnNewDocument());
    m_document.SetMain(true);
    EXPECT_TRUE(m_document.IsMain());
}

TEST_F(LxDocumentTest, GivesTheProjectWithOneMoreReferenceAndItsImageHandlers)
{
    boost::intrusive_ptr<LxProject> project = LoadSeries("ct");
    ASSERT_TRUE(project);

    m_document.SetProject(project);
    // held includes the document's own reference; a returned pointer adds one only while it lives.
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
    // The series has five images, so 5 and -1 both lie outside it.
    EXPECT_FALSE(m_document.GetImageHandle(5));
    EXPECT_FALSE(m_document.GetImageHandle(-1));

    m_document.SetProject(nullptr);
    // Clearing the project releases the document's reference.
    EXPECT_EQ(project->GetReferenceCount(), held - 1);
}

// The operations a program's document may leave to the base open nothing
// and move nothing: with a project held, the project, its items and the
// window of its image set stay as they were.
TEST_F(LxDocumentTest, TheBaseOperationsKeepTheProjectAsItWas)
{
    boost::intrusive_ptr<LxProject> project = LoadSeries("ct");
    ASSERT_TRUE(project);
    const auto other = LxWriteTestSeries(m_folder / "mr", LxTestSeries{});
    ASSERT_EQ(project->GetVolumeCount(), 1);
    const ViewParams* window = project->GetVolumeViewParams(0);
    ASSERT_NE(window, nullptr);
    const double width = window->GetWW();
    const double centre = window->GetWL();

    BaseDocument document;
    document.Hold(project);
    LxDocument& base = document;
    // Called through the base: opening a second series fails and keeps the first project.
    EXPECT_FALSE(base.OpenSerie(LxPathText(other.front()).wc_str()));
    base.NavigateToImageItem(3, true);
    base.NavigateToVolumeSlice(0, 2, 0, false);
    // Asks for a wider window and a lower centre; the checks below show that neither is applied.
    base.UpdateWindowing(width + 100, centre - 50, true, true);

    EXPECT_EQ(document.GetProject(), project);
    EXPECT_EQ(document.GetImageCount(), 5);
    EXPECT_EQ(document.GetImageHandle(4), project->GetImageByItemIndex(4, nullptr, nullptr));
    EXPECT_EQ(window->GetWW(), width);
    EXPECT_EQ(window->GetWL(), centre);
}
