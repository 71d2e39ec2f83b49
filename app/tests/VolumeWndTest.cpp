// The image-sets pane: the main document's image sets as thumbnails, and
// the image set the user picks shown in the active pane.
#include "VolumeWnd.h"

#include <gtest/gtest.h>

#include "LxCommandIds.h"
#include "LxImageListTestSupport.h"
#include "LxTestWindowInput.h"
#include "PanesTestBase.h"

// The suite is named after the class it tests.
namespace volumewnd
{
// Inside this namespace the fixture's name hides the pane class, so the pane is always spelled
// ::VolumeWnd.
class VolumeWnd : public PanesTestBase
{
protected:
    void SetUp() override
    {
        PanesTestBase::SetUp();
        MakeDockingFrame();
        // The pane is docked in a fresh docking frame at 200 by 500 before each test, so every
        // test starts from a docked pane.
        pane = Dock(new ::VolumeWnd(), wxS("Image sets"), wxSize(200, 500));
    }

    /// A folder of `sets` series of two slices each: one image set each.
    std::filesystem::path WriteImageSets(const std::string& name, int sets)
    {
        // For sets = 3, three series of two slices each are written in order under m_folder /
        // name.
        std::vector<LxTestSeries> series(static_cast<size_t>(sets));
        for (LxTestSeries& one : series)
            one.slices = 2;
        LxWriteTestSeriesInOrder(m_folder / name, series);
        return m_folder / name;
    }

    /// Pumps until the list shows `items` thumbnails.
    bool WaitForItems(int items)
    {
        // The list fills in asynchronously; the result tells whether the count was reached while
        // pumping.
        return LxPumpUntil([this, items] { return pane->GetList()->GetItemCount() == items; });
    }

    ::VolumeWnd* pane = nullptr;
};

TEST_F(VolumeWnd, FillsTheListFillingThePaneWithTheMainProjectsImageSets)
{
    const LxVolumeListCtrl* list = pane->GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetId(), ::VolumeWnd::ID_LIST);
    // The list must cover the pane's whole client area.
    EXPECT_EQ(list->GetSize(), pane->GetClientSize());

    document->OpenDirectory(LxPathText(WriteImageSets("three", 3)));
    ASSERT_TRUE(WaitForItems(3));
    EXPECT_EQ(list->GetProject(), document->GetProject());
    EXPECT_EQ(list->GetActiveItem(), 0);

    // Opening a second folder must replace the three thumbnails with two and follow the document's
    // new project.
    document->OpenDirectory(LxPathText(WriteImageSets("two", 2)));
    ASSERT_TRUE(WaitForItems(2));
    EXPECT_EQ(list->GetProject(), document->GetProject());
}

TEST_F(VolumeWnd, ClosingTheProjectEmptiesTheList)
{
    document->OpenDirectory(LxPathText(WriteImageSets("three", 3)));
    ASSERT_TRUE(WaitForItems(3));

    // Closing goes through the frame's command, the way the user closes a project.
    LxPostCommand(frame, LX_ID_CLOSE_PROJECT);

    EXPECT_EQ(pane->GetList()->GetItemCount(), 0);
    EXPECT_FALSE(pane->GetList()->GetProject());
}

TEST_F(VolumeWnd, PickingTheThirdImageSetShowsItsFirstSliceAtTimeFrameZero)
{
    document->OpenDirectory(LxPathText(WriteImageSets("three", 3)));
    ASSERT_TRUE(WaitForItems(3));
    Settle();
    LxSliceView* view = SliceViews().front();
    // Before the pick, the first slice view shows image set 0.
    ASSERT_EQ(view->GetSlice().GetVolumeIndex(), 0);

    LxVolumeListCtrl* list = pane->GetList();
    LxImageListCtrl::ITEM item;
    ASSERT_TRUE(list->GetItem(2, &item));
    // The item's data is its image set's index, so item 2 stands for the third set.
    ASSERT_EQ(item.data, 2u);
    // The press lands 5 pixels inside the third thumbnail's corner, shifted by the horizontal
    // offset; the next line subtracts the scroll offset to reach window coordinates.
    const LxPoint picture = LxImageListCtrlTestAccess::Pos(*list, 2) + LxPoint(list->GetHorzOffset() + 5, 5);
    LxPress(list, picture.x, picture.y - list->GetScrollOffset());
    Settle();

    const LxSliceLoc shown = view->GetSlice();
    EXPECT_EQ(shown.GetVolumeIndex(), 2);
    EXPECT_EQ(shown.GetVolumeSliceIndex(), 0);
    EXPECT_EQ(shown.GetTimeFrameIndex(), 0);
    EXPECT_EQ(list->GetActiveItem(), 2);
}

TEST_F(VolumeWnd, ASecondaryDocumentsProjectLeavesTheListAlone)
{
    document->OpenDirectory(LxPathText(WriteImageSets("three", 3)));
    ASSERT_TRUE(WaitForItems(3));
    const boost::intrusive_ptr<LxProject> shown = pane->GetList()->GetProject();

    // A document of its own, not the frame's main document, whose project the list follows.
    CLynmarDoc secondary; // a secondary image window's document
    secondary.OpenDirectory(LxPathText(WriteImageSets("two", 2)));
    ASSERT_TRUE(secondary.GetProject());
    // Pumps for a while with a condition that never holds, giving any notification from the
    // secondary opening a chance to reach the pane.
    LxPumpUntil([] { return false; }, 100);

    EXPECT_EQ(pane->GetList()->GetProject(), shown);
    EXPECT_EQ(pane->GetList()->GetItemCount(), 3);
}
TEST_F(VolumeWnd, APaneDestroyedWhileItsThumbnailsRenderGoesQuietly)
{
    document->OpenDirectory(LxPathText(WriteImageSets("three", 3)));
    // The pane leaves the manager before it is destroyed, so later layout never reaches it.
    manager->DetachPane(pane);
    // The weak reference turns null once the window is really deleted; idle processing in the loop
    // lets the deferred deletion happen.
    const wxWeakRef<wxWindow> gone(pane);
    pane->Destroy(); // the worker may still be rendering
    pane = nullptr;
    ASSERT_TRUE(LxPumpUntil([&gone] {
        wxTheApp->ProcessIdle();
        return !gone;
    }));

    // Later openings and closings reach no pane.
    document->OpenDirectory(LxPathText(WriteImageSets("two", 2)));
    LxPostCommand(frame, LX_ID_CLOSE_PROJECT);
    // The close still completes with no pane listening.
    EXPECT_FALSE(document->GetProject());
}
} // namespace volumewnd
