// The information pane: its three tabs, the lists emptied when the main
// document's project closes, and refills that fail.
#include "InfoWnd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <vector>

#include <wx/aui/auibook.h>

#include "ImageInfo.h"
#include "InfoList.h"
#include "LxCommandIds.h"
#include "LxImageProperties.h"
#include "LxSliceView.h"
#include "LxTestDicom.h"
#include "LxTestMessenger.h"
#include "LxTestWindowInput.h"
#include "PanesTestBase.h"
#include "SerieInfoCtrl.h"

namespace
{
/// Lists whose refill fails as a refill can: with a standard exception.
class ThrowingSerieInfoCtrl : public SerieInfoCtrl
{
protected:
    // Public Refill calls DoRefill. These overrides throw so that the reporting test can check
    // what Refill does with a standard exception.
    void DoRefill(LxView*) override { throw std::runtime_error("no summary"); }
};

class ThrowingInfoList : public InfoList
{
protected:
    void DoRefill(LxView*) override { throw std::runtime_error("no attributes"); }
};

class ThrowingImageInfo : public ImageInfo
{
protected:
    void DoRefill(LxView*) override { throw std::runtime_error("no geometry"); }
};
} // namespace

// The suite is named after the class it tests.
namespace infownd
{
using InfoWnd = InfoWndTestBase;

TEST_F(InfoWnd, ShowsTheTabsInfoAllAndImageAtTheBottom)
{
    wxAuiNotebook* tabs = pane->GetTabs();
    ASSERT_NE(tabs, nullptr);
    // The tab strip has a fixed id and sits at the bottom of the pane.
    EXPECT_EQ(tabs->GetId(), ::InfoWnd::ID_TABS);
    EXPECT_TRUE(tabs->HasFlag(wxAUI_NB_BOTTOM));
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    const std::vector<std::pair<wxString, wxWindow*>> pages = {
        {wxS("Info"), pane->GetInfo()}, {wxS("All"), pane->GetAll()}, {wxS("Image"), pane->GetImageInfo()}};
    for (size_t i = 0; i < pages.size(); ++i)
    {
        EXPECT_EQ(tabs->GetPageText(i), pages[i].first);
        EXPECT_EQ(tabs->GetPage(i), pages[i].second);
    }
    // The list ids are fixed values and do not follow tab order: All, the second tab, takes 1000.
    EXPECT_EQ(pane->GetInfo()->GetId(), 1001);
    EXPECT_EQ(pane->GetAll()->GetId(), 1000);
    EXPECT_EQ(pane->GetImageInfo()->GetId(), 1002);
}

TEST_F(InfoWnd, AfterTheProjectClosesTheListsAreEmptyAndTheImageIsReleased)
{
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 2, "042Y")));
    Settle();
    ASSERT_EQ(Values(*pane->GetInfo())[0], wxS("Doe^Jane"));
    ASSERT_GT(pane->GetAll()->GetItemCount(), 0);
    ASSERT_EQ(Values(*pane->GetImageInfo())[0], wxS("64 x 64 x 2 x 1"));
    // The test keeps its own reference to the image, so it can later watch the other holders let
    // go.
    boost::intrusive_ptr<const LxImageHandler> image(pane->GetInfo()->GetShownImage());
    ASSERT_TRUE(image);
    // All three tabs show the same image object, not copies.
    EXPECT_EQ(pane->GetAll()->GetShownImage(), image.get());
    EXPECT_EQ(pane->GetImageInfo()->GetShownImage(), image.get());

    LxPostCommand(frame, LX_ID_CLOSE_PROJECT);

    // Checked with no Settle: the close must take effect while the command is handled.
    ASSERT_FALSE(document->GetProject());
    // Info and Image keep their kRows rows with empty values, whereas All drops every row.
    EXPECT_EQ(Values(*pane->GetInfo()), std::vector<wxString>(SerieInfoCtrl::kRows));
    EXPECT_EQ(pane->GetAll()->GetItemCount(), 0);
    EXPECT_EQ(Values(*pane->GetImageInfo()), std::vector<wxString>(ImageInfo::kRows));
    // Soon only this test holds the image: its slide and cache file went with
    // the project (a caching or drawing worker may still be letting go of it).
    EXPECT_TRUE(LxPumpUntil([&image] { return image->GetReferenceCount() == 1; })) << image->GetReferenceCount();
}

TEST_F(InfoWnd, EveryTabShowsTheImageSetChosenAfterTheFirst)
{
    LxWriteTestSeriesInOrder(m_folder / "sets", {SummarySeries(1, "042Y"), SummarySeries(2, "", "Roe^Richard")});
    document->OpenDirectory(LxPathText(m_folder / "sets"));
    Settle();
    ASSERT_EQ(document->GetProject()->GetVolumeCount(), 2);
    ASSERT_EQ(Values(*pane->GetInfo())[0], wxS("Doe^Jane"));
    ASSERT_EQ(Values(*pane->GetImageInfo())[0], wxS("64 x 64 x 1 x 1"));

    // As the image-sets pane does when the second set is chosen.
    document->NavigateToVolumeSlice(1, 0, 0, true);
    Settle();
    const boost::intrusive_ptr<const LxImageHandler> second = document->GetProject()->GetImage(1);
    EXPECT_EQ(Values(*pane->GetInfo())[0], wxS("Roe^Richard"));
    // Row 1 must not keep the first set's value, which shows that the Info tab was refilled rather
    // than partly overwritten.
    EXPECT_EQ(Values(*pane->GetInfo())[1], wxS(""));
    EXPECT_EQ(Values(*pane->GetImageInfo())[0], wxS("64 x 64 x 2 x 1"));
    EXPECT_EQ(pane->GetInfo()->GetShownImage(), second.get());
    EXPECT_EQ(pane->GetAll()->GetShownImage(), second.get());
    EXPECT_EQ(pane->GetImageInfo()->GetShownImage(), second.get());
}

// Single images merged into one set: the wheel onto the second, as the user
// scrolls, refills every tab with that image.
TEST_F(InfoWnd, EveryTabShowsTheImageTheWheelReachesInAMergedSet)
{
    // Two single-frame files that differ in size (64 and 32) and in patient name; the assert below
    // requires them to merge into one volume of two images.
    std::vector<wxString> files;
    for (const auto& [name, side, patient] :
         {std::tuple{"a.dcm", 64, "Doe^Jane"}, std::tuple{"b.dcm", 32, "Roe^Richard"}})
    {
        LxTestPixelFormat format;
        format.columns = side;
        format.rows = side;
        LxTestDicom file;
        file.SetPixels(format).Set(DCM_PatientName, patient);
        file.Save(m_folder / name);
        files.push_back(LxPathText(m_folder / name));
    }
    document->OpenFiles(files);
    Settle();
    const boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetVolumeImageCount(0), 2);
    auto* view = dynamic_cast<LxSliceView*>(frame->GetActivePane());
    ASSERT_NE(view, nullptr);
    // The test does not fix which file is shown first, so `small` records whether it is the
    // 32-pixel one, and every later expectation picks the other file.
    const int first = view->GetSlice().GetImageIndex();
    const bool small = project->GetImage(first)->GetImageProperties()->GetDimensionPX().x == 32;
    ASSERT_EQ(Values(*pane->GetImageInfo())[0], small ? wxS("32 x 32 x 1 x 1") : wxS("64 x 64 x 1 x 1"));

    LxWheel(view);
    Settle();
    // The wheel must have reached the other image of the set.
    ASSERT_NE(view->GetSlice().GetImageIndex(), first);
    const boost::intrusive_ptr<const LxImageHandler> second = view->GetSlice().GetImage();
    EXPECT_EQ(Values(*pane->GetImageInfo())[0], small ? wxS("64 x 64 x 1 x 1") : wxS("32 x 32 x 1 x 1"));
    EXPECT_EQ(Values(*pane->GetInfo())[0], small ? wxS("Doe^Jane") : wxS("Roe^Richard"));
    EXPECT_EQ(pane->GetInfo()->GetShownImage(), second.get());
    EXPECT_EQ(pane->GetAll()->GetShownImage(), second.get());
    EXPECT_EQ(pane->GetImageInfo()->GetShownImage(), second.get());
}

TEST_F(InfoWnd, ARefillThatFailsIsReportedWithItsSourceAndNoLine)
{
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 1, "042Y")));
    Settle();
    LxRecordingMessenger messenger;
    struct Case
    {
        wxListCtrl* list;
        std::function<void()> refill;
        const char* what;
        const wchar_t* source;
    };
    // Created with new and given the pane as parent through Create; as wx child windows, they are
    // destroyed with the pane.
    auto* info = new ThrowingSerieInfoCtrl();
    auto* all = new ThrowingInfoList();
    auto* image = new ThrowingImageInfo();
    ASSERT_TRUE(info->Create(pane, wxID_ANY));
    ASSERT_TRUE(all->Create(pane, wxID_ANY));
    ASSERT_TRUE(image->Create(pane, wxID_ANY));
    // Each case runs the public Refill, whose DoRefill throws. The report must contain the
    // exception text and end with "\nSource:" and the class name, with nothing after it.
    for (const Case& c : std::vector<Case>{{info, [info] { info->Refill(); }, "no summary", L"SerieInfoCtrl"},
                                           {all, [all] { all->Refill(); }, "no attributes", L"InfoList"},
                                           {image, [image] { image->Refill(); }, "no geometry", L"ImageInfo"}})
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that each failure must produce exactly one error of its own.
        messenger.Clear();
        c.refill();
        ASSERT_EQ(messenger.Errors().size(), 1u);
        EXPECT_TRUE(messenger.Errors()[0].Contains(c.what));
        EXPECT_TRUE(messenger.Errors()[0].EndsWith(wxString(L"\nSource:") + c.source + L".")) << messenger.Errors()[0];
    }
    // The "Image" list empties its values; the others keep what they had.
    EXPECT_EQ(Values(*image), std::vector<wxString>(ImageInfo::kRows));
}
} // namespace infownd
