#include "LxImageListCtrl.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>

#include <memory>
#include <string>
#include <vector>

#include "LxImageListTestSupport.h"
#include "LxTestShownFrame.h"
#include "LxTestWindowInput.h"
#include "LxTools.h"

namespace
{
using Code = LxImageListCtrl::ScrollCode;

constexpr LxColor kBlue{0, 0, 200};
constexpr LxColor kGreen{0, 160, 0};

/// The spacing at 96 dots per inch: 150 twips of margin, 50 of text gap.
constexpr LxImageListCtrl::Spacing kSpacing{10, 10, 3};
constexpr LxSize kCell{128, 128};

/// A caption as wide as six pixels a character and one 15-pixel line high,
/// whatever the width offered; the widths offered are kept.
struct FakeMeasurer
{
    std::shared_ptr<std::vector<int>> widths = std::make_shared<std::vector<int>>();

    LxSize operator()(const wxString& text, int width) const
    {
        widths->push_back(width);
        return LxSize(6 * static_cast<int>(text.length()), 15);
    }
};

/// A list that records its clicks and the updates that got past the lock.
class RecordingList : public LxImageListCtrl
{
public:
    std::vector<std::uint32_t> clicked;
    int redraws = 0;

    void Update() override
    {
        if (!IsUpdateLocked())
            ++redraws;
        LxImageListCtrl::Update();
    }

protected:
    void OnItemClick(const ITEM& item) override { clicked.push_back(item.data); }
};

/// An item with a solid picture of `size`.
LxImageListCtrl::ITEM Item(const wxString& text, std::uint32_t data, LxSize size = LxSize(40, 30),
                           LxColor color = kBlue)
{
    LxImageListCtrl::ITEM item;
    item.bitmap = LxSolidPicture(size, color);
    item.text = text;
    item.data = data;
    return item;
}

/// The window's vertical scroll bar takes room from its client area.
bool ScrollBarShown(wxWindow* window)
{
    return window->GetClientSize().x < window->GetSize().x;
}

class LxImageListCtrlWindow : public ::testing::Test
{
protected:
    /// A created list of `client` size in a shown frame.
    RecordingList* MakeList(const wxSize& client)
    {
        m_frame = std::make_unique<LxTestShownFrame>("LxImageListCtrl", client + wxSize(40, 80));
        auto* list = new RecordingList;
        EXPECT_TRUE(list->Create(0, LxRect(0, 0, client.x, client.y), m_frame->Get(), wxID_ANY));
        list->SetClientSize(client);
        LxPumpUntil([list, client] { return list->GetClientSize() == client; });
        return list;
    }

    /// `count` pictures of `size`, blue and green in turn.
    static void FillStrip(RecordingList* list, std::uint32_t count, LxSize size)
    {
        list->LockUpdate();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const LxImageListCtrl::ITEM item = Item(L"", i, size, i % 2 == 0 ? kBlue : kGreen);
            list->InsertItem(-1, &item);
        }
        list->UnlockUpdate(true);
    }

    /// Scrolled to its end, the list shows its last picture (green) `down` pixels into it.
    static void ExpectEndReached(RecordingList* list, int last, int down)
    {
        LxScrollWin(list, wxEVT_SCROLLWIN_BOTTOM);
        EXPECT_EQ(list->GetScrollOffset(), list->GetStripSize().cy - list->GetClientSize().y);
        const LxMemDC shown = LxPrinted(list);
        const LxPoint at = LxImageListCtrlTestAccess::Pos(*list, last);
        EXPECT_EQ(shown.GetPixel(list->GetHorzOffset() + at.x + 20, at.y - list->GetScrollOffset() + down), kGreen);
    }

    std::unique_ptr<LxTestShownFrame> m_frame;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Layout and scroll arithmetic, without a window

TEST(LxImageListCtrl, LayOutFillsRowsLeftToRight)
{
    struct Case
    {
        const char* name;
        int width;
        std::vector<wxString> texts;
        std::vector<LxPoint> positions;
        std::vector<LxRect> textRects;
        LxSize strip;
    };
    // Caption "a" is 6 × 15: centred under a cell at x, (x + 61, y + 131).
    // Row text height: the tallest caption so far plus twice the gap, for
    // each captioned cell of the row.
    const std::vector<Case> cases{
        {"one cell per row in a narrow window",
         150,
         {L"a", L"bb", L""},
         {{10, 10}, {10, 169}, {10, 328}},
         {{71, 141, 77, 156}, {68, 300, 80, 315}, {}},
         {148, 456}},
        {"a new row when x + 10 + 128 reaches the width",
         286,
         {L"a", L"a"},
         {{10, 10}, {10, 169}},
         {{71, 141, 77, 156}, {71, 300, 77, 315}},
         {148, 318}},
        {"two cells a row one pixel wider",
         287,
         {L"a", L"a", L"a"},
         {{10, 10}, {148, 10}, {10, 175}},
         {{71, 141, 77, 156}, {209, 141, 215, 156}, {71, 306, 77, 321}},
         {286, 324}},
        {"cells without captions",
         600,
         {L"", L"", L"", L"", L""},
         {{10, 10}, {148, 10}, {286, 10}, {424, 10}, {10, 148}},
         {{}, {}, {}, {}, {}},
         {562, 276}},
        {"a caption wider than its cell",
         150,
         {L"abcdefghijklmnopqrstuvwx"},
         {{10, 10}},
         {{2, 141, 146, 156}},
         {148, 159}},
        {"no items", 150, {}, {}, {}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeMeasurer measure;
        const LxImageListCtrl::Layout layout = LxImageListCtrl::LayOut(kCell, c.texts, c.width, kSpacing, measure);
        ASSERT_EQ(layout.items.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
        {
            EXPECT_EQ(layout.items[i].pos, c.positions[i]) << "item " << i;
            EXPECT_EQ(layout.items[i].textRect, c.textRects[i]) << "item " << i;
        }
        EXPECT_EQ(layout.strip, c.strip);
        // Captions are broken within the cell and its two margins.
        for (const int width : *measure.widths)
            EXPECT_EQ(width, 148);
    }
}

TEST(LxImageListCtrl, ScrollArithmetic)
{
    // Page: trunc(client height × 100 / strip height).
    EXPECT_EQ(LxImageListCtrl::ScrollPage(300, 1000), 30);
    EXPECT_EQ(LxImageListCtrl::ScrollPage(300, 301), 99);
    EXPECT_EQ(LxImageListCtrl::ScrollPage(1, 1000), 0);

    struct Case
    {
        const char* name;
        Code code;
        int position;
        int page;
        int track;
        int expected;
    };
    // Page 50: page step 40, line step 2. Page 30: page step 24, line step 1.
    // Page 0: both steps 1. The last position is 100 − page.
    const std::vector<Case> cases{
        {"line down", Code::LineDown, 10, 50, 0, 12},
        {"line up", Code::LineUp, 10, 50, 0, 8},
        {"line down, page 30", Code::LineDown, 10, 30, 0, 11},
        {"line down, page 0", Code::LineDown, 10, 0, 0, 11},
        {"page down", Code::PageDown, 5, 50, 0, 45},
        {"page down past the end", Code::PageDown, 20, 50, 0, 50},
        {"page up past the top", Code::PageUp, 10, 30, 0, 0},
        {"page down, page 0", Code::PageDown, 10, 0, 0, 11},
        {"line up at the top", Code::LineUp, 0, 30, 0, 0},
        {"top", Code::Top, 33, 30, 0, 0},
        {"bottom", Code::Bottom, 0, 30, 0, 70},
        {"thumb track", Code::ThumbTrack, 0, 30, 65, 65},
        {"thumb position past the end", Code::ThumbPosition, 0, 30, 90, 70},
        {"other codes keep the position", Code::EndScroll, 17, 30, 90, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxImageListCtrl::ScrollPosition(c.code, c.position, c.page, c.track), c.expected) << c.name;

    // Offset: trunc((strip − client) × position / (100 − page)).
    EXPECT_EQ(LxImageListCtrl::ScrollOffset(35, 30, 1000, 300, 7), 350);
    EXPECT_EQ(LxImageListCtrl::ScrollOffset(70, 30, 1000, 300, 7), 700);
    EXPECT_EQ(LxImageListCtrl::ScrollOffset(1, 30, 1000, 300, 7), 10);
    // The bar cannot move, or the strip is lower than the window: unchanged.
    EXPECT_EQ(LxImageListCtrl::ScrollOffset(0, 100, 1000, 300, 7), 7);
    EXPECT_EQ(LxImageListCtrl::ScrollOffset(10, 30, 200, 300, 7), 7);
}

// ---------------------------------------------------------------------------------------------
// The window

TEST_F(LxImageListCtrlWindow, ItemRules)
{
    RecordingList* list = MakeList(wxSize(200, 300));
    EXPECT_EQ(list->InsertItem(0, nullptr), -1);
    EXPECT_EQ(list->GetItemCount(), 0);

    const LxImageListCtrl::ITEM b = Item(L"b", 2);
    EXPECT_EQ(list->InsertItem(5, &b), 0); // outside the range: appended
    const LxImageListCtrl::ITEM a = Item(L"a", 1);
    EXPECT_EQ(list->InsertItem(0, &a), 0);
    const LxImageListCtrl::ITEM c = Item(L"c", 3);
    EXPECT_EQ(list->InsertItem(-1, &c), 2);
    ASSERT_EQ(list->GetItemCount(), 3);

    LxImageListCtrl::ITEM got;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(list->GetItem(i, &got));
        EXPECT_EQ(got.data, std::uint32_t(i + 1));
        EXPECT_EQ(got.text, wxString(wxUniChar('a' + i)));
    }
    EXPECT_EQ(got.bitmap, c.bitmap); // the same picture, shared
    EXPECT_FALSE(list->GetItem(-1, &got));
    EXPECT_FALSE(list->GetItem(3, &got));
    EXPECT_FALSE(list->GetItem(0, nullptr));

    list->RemoveAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(list->GetItem(0, &got));

    // A list not created yet keeps its items and draws nothing.
    RecordingList loose;
    EXPECT_EQ(loose.InsertItem(0, &a), 0);
    EXPECT_EQ(loose.GetItemCount(), 1);
    EXPECT_EQ(loose.GetStripSize(), LxSize());
}

TEST_F(LxImageListCtrlWindow, UnlockUpdateRedrawsOnce)
{
    RecordingList* list = MakeList(wxSize(200, 300));
    list->LockUpdate();
    list->LockUpdate();
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        const LxImageListCtrl::ITEM item = Item(L"item", i, LxSize(128, 60));
        list->InsertItem(-1, &item);
    }
    list->UnlockUpdate(true); // still locked once
    EXPECT_EQ(list->redraws, 0);
    EXPECT_EQ(list->GetStripSize(), LxSize());
    EXPECT_TRUE(list->IsUpdateLocked());

    list->UnlockUpdate(true);
    EXPECT_FALSE(list->IsUpdateLocked());
    EXPECT_EQ(list->redraws, 1);
    // All three were laid out, one under the other, and drawn.
    EXPECT_LT(LxImageListCtrlTestAccess::Pos(*list, 1).y, LxImageListCtrlTestAccess::Pos(*list, 2).y);
    EXPECT_GT(list->GetStripSize().cy, LxImageListCtrlTestAccess::Pos(*list, 2).y);
    EXPECT_EQ(list->GetScrollOffset(), 0);

    list->LockUpdate();
    list->UnlockUpdate(false);
    EXPECT_EQ(list->redraws, 1);
}

TEST_F(LxImageListCtrlWindow, SpacingIsMeasuredInTwipsWhenCreated)
{
    RecordingList* list = MakeList(wxSize(200, 300));
    wxClientDC dc(list);
    const wxSize ppi = dc.GetPPI();
    const LxImageListCtrl::Spacing& spacing = list->GetSpacing();
    EXPECT_EQ(spacing.marginX, LxTools::MulDiv(150, ppi.x, 1440));
    EXPECT_EQ(spacing.marginY, LxTools::MulDiv(150, ppi.y, 1440));
    EXPECT_EQ(spacing.textGap, LxTools::MulDiv(50, ppi.y, 1440));
}

TEST_F(LxImageListCtrlWindow, PaintsFramesCaptionsAndTheActiveItem)
{
    RecordingList* list = MakeList(wxSize(300, 400));
    const LxImageListCtrl::ITEM first = Item(L"first", 0, LxSize(40, 30), kBlue);
    const LxImageListCtrl::ITEM second = Item(L"second", 1, LxSize(40, 30), kGreen);
    list->LockUpdate();
    list->InsertItem(-1, &first);
    list->InsertItem(-1, &second);
    list->SetActiveItem(1);
    list->UnlockUpdate(true);

    const LxMemDC shown = LxPrinted(list);
    const int x0 = list->GetHorzOffset();
    EXPECT_EQ(shown.GetPixel(0, 0), LxImageListCtrl::kBackground);
    EXPECT_EQ(shown.GetPixel(299, 399), LxImageListCtrl::kBackground);
    struct Expected
    {
        LxColor picture;
        LxColor frame;
        LxColor caption;
        LxColor other;
    };
    const Expected expected[] = {{kBlue, LxImageListCtrl::kFrame, LxImageListCtrl::kCaption, LxImageListCtrl::kActive},
                                 {kGreen, LxImageListCtrl::kActive, LxImageListCtrl::kActive, LxImageListCtrl::kCaption}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("item " + std::to_string(i));
        const LxPoint pos = LxImageListCtrlTestAccess::Pos(*list, i) + LxPoint(x0, 0);
        for (const LxPoint corner : {pos, pos + LxPoint(39, 0), pos + LxPoint(0, 29), pos + LxPoint(39, 29)})
            EXPECT_EQ(shown.GetPixel(corner.x, corner.y), expected[i].frame);
        EXPECT_EQ(shown.GetPixel(pos.x + 20, pos.y + 15), expected[i].picture);
        EXPECT_EQ(shown.GetPixel(pos.x - 1, pos.y - 1), LxImageListCtrl::kBackground);
        LxRect caption = LxImageListCtrlTestAccess::TextRect(*list, i);
        caption.OffsetRect(x0, 0);
        EXPECT_GT(LxCountColour(shown, caption, expected[i].caption), 0);
        EXPECT_EQ(LxCountColour(shown, caption, expected[i].other), 0);
    }
}

TEST_F(LxImageListCtrlWindow, ClickOnPictureOrCaptionReportsTheItem)
{
    RecordingList* list = MakeList(wxSize(200, 400));
    list->LockUpdate();
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        const LxImageListCtrl::ITEM item = Item(L"caption", 10 + i);
        list->InsertItem(-1, &item);
    }
    list->UnlockUpdate(true);
    const int x0 = list->GetHorzOffset();
    const LxPoint picture = LxImageListCtrlTestAccess::Pos(*list, 1) + LxPoint(x0 + 5, 5);
    const LxRect caption = LxImageListCtrlTestAccess::TextRect(*list, 0);
    const LxPoint below = LxPoint(x0 + caption.left + 1, caption.bottom + 1);

    LxPress(list, picture.x, picture.y);
    LxPress(list, x0 + caption.left + 1, caption.top + 1);
    LxPress(list, below.x, below.y); // between the caption and the next picture
    LxPress(list, 1, 1);
    EXPECT_EQ(list->clicked, (std::vector<std::uint32_t>{11, 10}));
}

TEST_F(LxImageListCtrlWindow, ScrollBarShowsWhileTheStripIsHigherThanTheWindow)
{
    RecordingList* list = MakeList(wxSize(200, 150));
    FillStrip(list, 6, LxSize(128, 40));
    const int client = list->GetClientSize().y;
    const int strip = list->GetStripSize().cy;
    ASSERT_GT(strip, client);
    const int page = LxImageListCtrl::ScrollPage(client, strip);
    EXPECT_TRUE(ScrollBarShown(list));
    EXPECT_EQ(list->GetScrollRange(wxVERTICAL), LxImageListCtrl::kScrollMaximum);
    EXPECT_EQ(list->GetScrollThumb(wxVERTICAL), page);
    EXPECT_EQ(list->GetScrollOffset(), 0);

    ExpectEndReached(list, 5, 20);
    EXPECT_EQ(list->GetScrollPos(wxVERTICAL), LxImageListCtrl::kScrollMaximum - page);

    LxScrollWin(list, wxEVT_SCROLLWIN_PAGEUP);
    EXPECT_EQ(list->GetScrollPos(wxVERTICAL),
              LxImageListCtrl::ScrollPosition(Code::PageUp, LxImageListCtrl::kScrollMaximum - page, page, 0));

    // A strip lower than the window hides the bar and shows the strip's top.
    list->RemoveAllItems();
    const LxImageListCtrl::ITEM one = Item(L"", 0);
    list->InsertItem(-1, &one);
    EXPECT_FALSE(ScrollBarShown(list));
    EXPECT_EQ(list->GetScrollOffset(), 0);
}

TEST_F(LxImageListCtrlWindow, ASizeChangeLaysTheItemsOutAgain)
{
    RecordingList* list = MakeList(wxSize(100, 400));
    FillStrip(list, 4, LxSize(40, 30));
    const auto row = [list](int i) { return LxImageListCtrlTestAccess::Pos(*list, i).y; };
    ASSERT_LT(row(0), row(1)); // one cell a row

    // Wider: the cells spread into one row.
    list->SetClientSize(wxSize(400, 400));
    EXPECT_TRUE(LxPumpUntil([&] { return row(3) == row(0); }));
    EXPECT_FALSE(ScrollBarShown(list));

    // Narrow and lower than the strip: one a row again, and the bar reaches the strip's end.
    list->SetClientSize(wxSize(100, 60));
    EXPECT_TRUE(LxPumpUntil([&] { return row(0) < row(1) && ScrollBarShown(list); }));
    ExpectEndReached(list, 3, 15);
}
