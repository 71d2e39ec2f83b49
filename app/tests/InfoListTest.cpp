// The "All" tab: every attribute of the image and of its shown slice.
#include "InfoList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "ImageInfo.h"
#include "LxDicomTag.h"
#include "LxEvent.h"
#include "LxMetadataDoc.h"
#include "LxSlice3DView.h"
#include "PanesTestBase.h"
#include "SerieInfoCtrl.h"

namespace
{
/// The column's texts in the order the list shows its rows.
std::vector<wxString> Column(const wxListCtrl& list, int column)
{
    // Reads rows 0 to GetItemCount()-1, so the texts come in display order, including after a
    // sort. An empty list gives an empty vector.
    std::vector<wxString> texts;
    for (long row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

/// The value shown for the tag; empty when no row has it.
wxString ValueOf(const wxListCtrl& list, const wxString& tag)
{
    // Column 1 holds the tag text and column 2 the value. Only the first matching row in display
    // order counts, so a duplicated tag yields the value of its upper row.
    for (long row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 1) == tag)
            return list.GetItemText(row, 2);
    // A missing tag and a tag whose value is empty both give the empty string; the XZ-plane test
    // relies on this to show that a slice attribute is absent.
    return {};
}

/// Announces a change of the active view, as the views do after a move.
void ViewChanged()
{
    const LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr, 0, false);
}
} // namespace

// The suite is named after the class it tests.
namespace infolist
{
using InfoList = InfoWndTestBase;

TEST_F(InfoList, TagsAreWrittenInLowerCaseHexadecimalAndTheRootTagAsQuestionMarks)
{
    struct Case
    {
        DcmTagKey tag;
        const wchar_t* text;
    };
    for (const Case& c : std::vector<Case>{{DcmTagKey(0x0010, 0x0010), L"(0010,0010)"},
                                           {DcmTagKey(0x7FE0, 0x0010), L"(7fe0,0010)"},
                                           {DcmTagKey(0x0029, 0x10AB), L"(0029,10ab)"},
                                           {DcmTagKey(0xFFFF, 0xFFFF), L"(\?\?\?\?,\?\?\?\?)"}})
        EXPECT_EQ(::InfoList::TagText(c.tag), c.text);
}

TEST_F(InfoList, ListsTheImagesAttributesThenThoseOfTheShownSlice)
{
    LxCapturedLog traces;
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 3, "042Y")));
    Settle();
    const ::InfoList& all = *pane->GetAll();
    const boost::intrusive_ptr<const LxImageHandler> image(all.GetShownImage());
    ASSERT_TRUE(image);
    // The row count is compared with the direct children of the two metadata roots only, so nested
    // children are not expected as extra rows.
    const int imageNodes = image->GetImageMetadata()->GetRoot()->GetChildCount();
    const int sliceNodes = image->GetSliceMetadata(0, 0)->GetRoot()->GetChildCount();
    // Both counts must be positive, or the order check below would pass whatever the list held.
    ASSERT_GT(imageNodes, 0);
    ASSERT_GT(sliceNodes, 0);
    EXPECT_EQ(all.GetItemCount(), imageNodes + sliceNodes);

    const std::vector<wxString> tags = Column(all, 1);
    const auto name = std::find(tags.begin(), tags.end(), wxS("(0010,0010)"));
    const auto modality = std::find(tags.begin(), tags.end(), wxS("(0008,0060)"));
    ASSERT_NE(name, tags.end());
    ASSERT_NE(modality, tags.end());
    // Patient's name is an image attribute, the modality one of the slice: the image's come first.
    EXPECT_LT(name - tags.begin(), imageNodes);
    EXPECT_GE(modality - tags.begin(), imageNodes);
    const long nameRow = long(name - tags.begin());
    // Column 0 holds the attribute's keyword, column 2 its value.
    EXPECT_EQ(all.GetItemText(nameRow, 0), wxS("PatientName"));
    EXPECT_EQ(all.GetItemText(nameRow, 2), wxS("Doe^Jane"));
    EXPECT_EQ(ValueOf(all, wxS("(0020,0013)")), wxS("1")); // the first slice's instance number

    // The trace carries the calling thread's id from gettid, so it matches only if the refill ran
    // on the test's own thread.
    EXPECT_TRUE(traces.Contains(LxLogger::LOG_TRACE,
                                wxString::Format(wxS("Information window update started. Thread %d"), int(gettid()))));
}

TEST_F(InfoList, AnotherSliceOfTheSameImageRefillsOnlyTheAttributeList)
{
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 3, "042Y")));
    Settle();
    ASSERT_EQ(ValueOf(*pane->GetAll(), wxS("(0020,0013)")), wxS("1"));
    // What a refill of the other two lists would overwrite.
    pane->GetInfo()->SetItem(0, 1, wxS("not refilled"));
    pane->GetImageInfo()->SetItem(0, 1, wxS("not refilled"));

    LxSliceView* view = SliceViews().front();
    LxSliceLoc next = view->GetSlice();
    // Index 2 is the third slice, whose instance number is expected to be "3". The assert stops
    // the test if the move is refused.
    ASSERT_TRUE(next.MoveTo(next.GetImageIndex(), 2, 0));
    document->SetViewSlice(next, view, true);
    ViewChanged();

    // Checked with no Settle: the All tab must already be refilled when ViewChanged returns.
    EXPECT_EQ(ValueOf(*pane->GetAll(), wxS("(0020,0013)")), wxS("3"));
    // Both markers survive because a slice change within the same image refills only the All tab.
    EXPECT_EQ(pane->GetInfo()->GetItemText(0, 1), wxS("not refilled"));
    EXPECT_EQ(pane->GetImageInfo()->GetItemText(0, 1), wxS("not refilled"));
}

TEST_F(InfoList, APaneShowingAnotherPlaneListsTheImagesAttributesOnly)
{
    // The layout chosen here must contain a view of the XZ plane, as the assert below requires.
    frame->SetLayout(14);
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 3, "042Y")));
    Settle();
    // If several views show XZ, the last one found is used.
    LxSliceView* across = nullptr;
    for (LxSliceView* view : SliceViews())
        if (view->GetSlice().GetSliceType() == XZ)
            across = view;
    ASSERT_NE(across, nullptr);

    frame->SetActivePane(across); // announces the change of the active pane

    const boost::intrusive_ptr<const LxImageHandler> image(pane->GetAll()->GetShownImage());
    ASSERT_TRUE(image);
    // A pane across the slices has no slice of its own, so the row count equals the image's root
    // children alone.
    EXPECT_EQ(pane->GetAll()->GetItemCount(), image->GetImageMetadata()->GetRoot()->GetChildCount());
    EXPECT_EQ(ValueOf(*pane->GetAll(), wxS("(0020,0013)")), wxS(""));
}

TEST_F(InfoList, AListSortedByAColumnStaysSortedAfterARefill)
{
    document->OpenDirectory(LxPathText(WriteSummarySeries("mr", 3, "042Y")));
    Settle();
    ::InfoList& all = *pane->GetAll();
    // Compares case-insensitively through CmpNoCase, so "a" and "B" count as ascending.
    const auto sortedByName = [&all] {
        const std::vector<wxString> names = Column(all, 0);
        return std::is_sorted(names.begin(), names.end(),
                              [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; });
    };
    // The list must start unsorted by name, or the click below would prove nothing.
    ASSERT_FALSE(sortedByName());
    // Simulates a header click on column 0 by sending a column-click event through the control's
    // own handler, as a real click would.
    wxListEvent click(wxEVT_LIST_COL_CLICK, all.GetId());
    click.SetEventObject(&all);
    click.m_col = 0;
    all.GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(sortedByName());

    LxSliceView* view = SliceViews().front();
    LxSliceLoc next = view->GetSlice();
    ASSERT_TRUE(next.MoveTo(next.GetImageIndex(), 1, 0));
    document->SetViewSlice(next, view, true);
    ViewChanged();

    // Index 1 shows instance number "2", which proves the list was really refilled.
    EXPECT_EQ(ValueOf(all, wxS("(0020,0013)")), wxS("2"));
    // The sort column and the row order must survive the refill.
    EXPECT_EQ(all.GetSortIndicator(), 0);
    EXPECT_TRUE(sortedByName());
}
} // namespace infolist
