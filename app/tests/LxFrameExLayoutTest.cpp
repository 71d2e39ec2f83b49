// The layout table and the placement of the panes, as pure functions.
#include "LxFrameEx.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "LxSlice3DView.h"
#include "LxSliceView.h"
#include "LxThumbView.h"

// Google Test finds this printer for PanePlace, so a failing comparison of place lists shows each
// pane as its id and its left, top, right and bottom edges.
void PrintTo(const LxFrameEx::PanePlace& place, std::ostream* out)
{
    *out << place.id << " (" << place.rect.left << ", " << place.rect.top << ", " << place.rect.right << ", "
         << place.rect.bottom << ")";
}

namespace
{
// The pixel numbers below are worked at this resolution: 1440 twips make one inch, so 3000 twips
// are 200 pixels and 2000 twips are 133.3, placed as 133.
constexpr int kDpi = 96;
// Grid pane ids run G + 100 · row + column, as the expected places show: G + 101 is row 1, column
// 1.
constexpr int G = LxFrameEx::kGridPaneId;
constexpr int X = LxFrameEx::kExtraPaneId;

using Places = std::vector<LxFrameEx::PanePlace>;
} // namespace

// Unknown ids must answer false, and their shape is not compared. Layout 9 is the only case with
// no rows or columns and muted panes; its grid is sized by MeasureGrid.
TEST(LxFrameEx, TheLayoutTableNamesThePanesOfEachIdAndNoneForOtherIds)
{
    const wxClassInfo* S = wxCLASSINFO(LxSliceView);
    const wxClassInfo* T = wxCLASSINFO(LxThumbView);
    const wxClassInfo* M = wxCLASSINFO(LxSlice3DView);
    struct Case
    {
        int layout;
        bool known;
        // Compared field by field in the order extraClass, gridClass, rows, columns, mute.
        LxFrameEx::LayoutShape shape;
    };
    const std::vector<Case> cases{
        {1, true, {nullptr, S, 1, 1, false}},  {2, true, {nullptr, S, 2, 1, false}},
        {3, true, {nullptr, S, 1, 2, false}},  {4, true, {nullptr, S, 2, 2, false}},
        {5, true, {T, S, 1, 1, false}},        {6, true, {T, S, 2, 1, false}},
        {7, true, {T, S, 1, 2, false}},        {8, true, {T, S, 2, 2, false}},
        {9, true, {nullptr, S, 0, 0, true}},   {12, true, {nullptr, S, 1, 1, false}},
        {13, true, {nullptr, S, 1, 1, false}}, {14, true, {nullptr, M, 1, 2, false}},
        {15, true, {nullptr, M, 1, 2, false}}, {16, true, {nullptr, M, 1, 2, false}},
        {17, true, {M, M, 2, 1, false}},       {18, true, {M, M, 1, 2, false}},
        {0, false, {}},                        {10, false, {}},
        {11, false, {}},                       {19, false, {}},
        {99, false, {}},                       {-1, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        LxFrameEx::LayoutShape shape;
        // ASSERT rather than EXPECT: a wrong known flag ends the test there, since that case's
        // shape fields would mean nothing.
        ASSERT_EQ(LxFrameEx::GetLayoutShape(c.layout, shape), c.known);
        if (!c.known)
            continue;
        EXPECT_EQ(shape.extraClass, c.shape.extraClass);
        EXPECT_EQ(shape.gridClass, c.shape.gridClass);
        EXPECT_EQ(shape.rows, c.shape.rows);
        EXPECT_EQ(shape.columns, c.shape.columns);
        EXPECT_EQ(shape.mute, c.shape.mute);
    }
}

// Only whole cells count. At 96 dpi, 900 × 440 is 4.5 × 2.2 cells, giving 4 columns and 2 rows. At
// 144 dpi a cell is 300 pixels, so 900 / 300 = 3 and 440 / 300 = 1.47 give 3 × 1. Either count is
// raised to 1 when it would be zero, as with no resolution.
TEST(LxFrameEx, TheAutomaticGridTakesTheWholeCellsAndAtLeastOne)
{
    // One cell is 3000 twips: 200 pixels at 96 dpi, 300 at 144.
    struct Case
    {
        LxRect area;
        int ppi;
        LxSize grid; // columns, rows
    };
    const std::vector<Case> cases{
        {LxRect(0, 0, 900, 440), kDpi, LxSize(4, 2)}, // 4.5 × 2.2 cells
        {LxRect(0, 0, 150, 100), kDpi, LxSize(1, 1)}, // smaller than one cell
        {LxRect(0, 0, 0, 0), kDpi, LxSize(1, 1)},
        {LxRect(0, 0, 200, 399), kDpi, LxSize(1, 1)},
        {LxRect(0, 0, 400, 200), kDpi, LxSize(2, 1)},
        {LxRect(50, 40, 950, 480), kDpi, LxSize(4, 2)}, // the size counts, not the place
        {LxRect(0, 0, 900, 440), 144, LxSize(3, 1)},
        {LxRect(0, 0, 900, 440), 0, LxSize(1, 1)}, // no resolution
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.area.Width() << " x " << c.area.Height() << " at " << c.ppi);
        // LxSize holds columns first, then rows, so LxSize(4, 2) means four columns in two rows.
        EXPECT_EQ(LxFrameEx::MeasureGrid(c.area, c.ppi), c.grid);
    }
}

// For layout 7 the grid spans 610 − 144 = 466 pixels, giving two columns of 233 that split at 377.
// Layout 17 gives the large pane 600 · 2 / 3 = 400 pixels, so its right edge is 410 and the grid
// starts at 411. Layout 18's 266.7 is cut to 266.
TEST(LxFrameEx, EachLayoutPlacesItsPanesInTheArea)
{
    // The area starts at (10, 20) and is 600 × 400. The strip is 2000 twips,
    // 133 pixels at 96 dpi, and the grid starts one pixel right of it; the
    // large three-plane pane takes two thirds of the area's width or height.
    const LxRect area(10, 20, 610, 420);
    struct Case
    {
        int layout;
        int rows;
        int columns;
        int ppi;
        Places places;
    };
    // These lists are shared by the layouts whose grids have the same shape and no strip.
    const Places one{{G, LxRect(10, 20, 610, 420)}};
    const Places twoRows{{G, LxRect(10, 20, 610, 220)}, {G + 100, LxRect(10, 220, 610, 420)}};
    const Places twoColumns{{G, LxRect(10, 20, 310, 420)}, {G + 1, LxRect(310, 20, 610, 420)}};
    // The strip spans 10 to 10 + 133. Each layout with a strip starts its grid at 144, one pixel
    // past the strip's right edge.
    const LxFrameEx::PanePlace strip{X, LxRect(10, 20, 143, 420)};
    const std::vector<Case> cases{
        {1, 1, 1, kDpi, one},
        {2, 2, 1, kDpi, twoRows},
        {3, 1, 2, kDpi, twoColumns},
        {4, 2, 2, kDpi,
         {{G, LxRect(10, 20, 310, 220)},
          {G + 1, LxRect(310, 20, 610, 220)},
          {G + 100, LxRect(10, 220, 310, 420)},
          {G + 101, LxRect(310, 220, 610, 420)}}},
        {5, 1, 1, kDpi, {strip, {G, LxRect(144, 20, 610, 420)}}},
        {6, 2, 1, kDpi, {strip, {G, LxRect(144, 20, 610, 220)}, {G + 100, LxRect(144, 220, 610, 420)}}},
        {7, 1, 2, kDpi, {strip, {G, LxRect(144, 20, 377, 420)}, {G + 1, LxRect(377, 20, 610, 420)}}},
        {8, 2, 2, kDpi,
         {strip,
          {G, LxRect(144, 20, 377, 220)},
          {G + 1, LxRect(377, 20, 610, 220)},
          {G + 100, LxRect(144, 220, 377, 420)},
          {G + 101, LxRect(377, 220, 610, 420)}}},
        // 2000 twips at 120 dpi: 166.7 pixels, rounded as the device context's conversion does.
        {5, 1, 1, 120, {{X, LxRect(10, 20, 177, 420)}, {G, LxRect(178, 20, 610, 420)}}},
        {9, 2, 3, kDpi,
         {{G, LxRect(10, 20, 210, 220)},
          {G + 1, LxRect(210, 20, 410, 220)},
          {G + 2, LxRect(410, 20, 610, 220)},
          {G + 100, LxRect(10, 220, 210, 420)},
          {G + 101, LxRect(210, 220, 410, 420)},
          {G + 102, LxRect(410, 220, 610, 420)}}},
        // Cells of 600 / 7 = 85 pixels: the last column takes the rest.
        {9, 1, 7, kDpi,
         {{G, LxRect(10, 20, 95, 420)},
          {G + 1, LxRect(95, 20, 180, 420)},
          {G + 2, LxRect(180, 20, 265, 420)},
          {G + 3, LxRect(265, 20, 350, 420)},
          {G + 4, LxRect(350, 20, 435, 420)},
          {G + 5, LxRect(435, 20, 520, 420)},
          {G + 6, LxRect(520, 20, 610, 420)}}},
        {12, 1, 1, kDpi, one},
        {13, 1, 1, kDpi, one},
        {14, 1, 2, kDpi, twoColumns},
        {15, 1, 2, kDpi, twoColumns},
        {16, 1, 2, kDpi, twoColumns},
        // Two thirds of the width from the area's left: 10 + 400.
        {17, 2, 1, kDpi,
         {{X, LxRect(10, 20, 410, 420)}, {G, LxRect(411, 20, 610, 220)}, {G + 100, LxRect(411, 220, 610, 420)}}},
        // Two thirds of the height from the area's top: 20 + 266.
        {18, 1, 2, kDpi,
         {{X, LxRect(10, 20, 610, 286)}, {G, LxRect(10, 287, 310, 420)}, {G + 1, LxRect(310, 287, 610, 420)}}},
        {10, 1, 1, kDpi, {}},
        {11, 1, 1, kDpi, {}},
        {99, 1, 1, kDpi, {}},
        {0, 1, 1, kDpi, {}},
    };
    // At 120 dpi the strip is 2000 · 120 / 1440 = 166.7 pixels, placed as 167, so it ends at 177
    // and the grid starts at 178.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", " << c.rows << " x " << c.columns << " at "
                                        << c.ppi);
        // Layouts 0, 10, 11 and 99 are outside the table and must yield no places at all, whatever
        // rows and columns are passed.
        EXPECT_EQ(LxFrameEx::PlacePanes(c.layout, c.rows, c.columns, area, c.ppi), c.places);
    }
}

// The 133-pixel strip keeps its full width even past the 100-pixel area. The grid starts at 134
// and its right edge is held at its left, giving zero width. The two rows still split the height
// of 50 into 25 each.
TEST(LxFrameEx, AnAreaNarrowerThanTheStripGivesTheGridNoWidthButNeverANegativeOne)
{
    EXPECT_EQ(LxFrameEx::PlacePanes(8, 2, 2, LxRect(0, 0, 100, 50), kDpi),
              (Places{{X, LxRect(0, 0, 133, 50)},
                      {G, LxRect(134, 0, 134, 25)},
                      {G + 1, LxRect(134, 0, 134, 25)},
                      {G + 100, LxRect(134, 25, 134, 50)},
                      {G + 101, LxRect(134, 25, 134, 50)}}));
    // An area whose right and bottom lie before its left and top yields one pane of zero size at
    // the area's corner.
    EXPECT_EQ(LxFrameEx::PlacePanes(1, 1, 1, LxRect(0, 0, -5, -5), kDpi), (Places{{G, LxRect(0, 0, 0, 0)}}));
}
