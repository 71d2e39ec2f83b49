#include "LxSlice3DView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <wx/app.h>

#include "LxImageProperties.h"
#include "LxStructTestSupport.h"
#include "LxTestDocument.h"
#include "LxTestFrame.h"
#include "LxTestPump.h"
#include "LxTestSeries.h"
#include "LxTestWindowInput.h"
#include "LxViewCursors.h"
#include "ViewParams.h"

namespace
{
/// The volume: 12 columns, 10 rows, 8 slices; voxel (x, y, z) holds 100 · (x + y + z).
constexpr int kColumns = 12;
constexpr int kRows = 10;
constexpr int kSlices = 8;
constexpr int kStep = 100;
/// Window 0 … 3000: one step of a coordinate is 8.5 grey levels.
constexpr double kWindowCentre = 1500;
constexpr double kWindowWidth = 3000;
/// The crossing point the views start from.
constexpr std::array<int, 3> kStart{5, 4, 3};
constexpr int kViewSide = 256;

const LxColor kOlive(127, 127, 0);

/// Whole pixels as the view takes them: toward zero, a rounding error short of a whole number counting as it.
int Trunc(double v)
{
    return static_cast<int>(std::trunc(v + std::copysign(1e-7, v)));
}

OP_MODE Mode(LxSlice3DView* view)
{
    return view->GetViewSettings()->GetMode();
}

int OliveInColumn(const LxMemDC& dc, int x)
{
    int count = 0;
    for (int y = 0; y < dc.GetHeight(); ++y)
        count += dc.GetPixel(x, y) == kOlive ? 1 : 0;
    return count;
}

int OliveInRow(const LxMemDC& dc, int y)
{
    int count = 0;
    for (int x = 0; x < dc.GetWidth(); ++x)
        count += dc.GetPixel(x, y) == kOlive ? 1 : 0;
    return count;
}

int OliveCount(const LxMemDC& dc)
{
    int count = 0;
    for (int y = 0; y < dc.GetHeight(); ++y)
        count += OliveInRow(dc, y);
    return count;
}

class LxSlice3DViewTest : public LxProjectTestBase
{
protected:
    void SetUp() override
    {
        LxProjectTestBase::SetUp();
        m_document.EnableThreePlaneSync<LxSlice3DView>();
        m_project = Open(LxWriteTestSeries(m_folder / "volume", Volume(2.0)));
        ASSERT_TRUE(m_project);
    }

    /// The volume's files with slices `sliceSpacing` millimetres thick.
    static LxTestSeries Volume(double sliceSpacing)
    {
        LxTestSeries series;
        series.slices = kSlices;
        series.format.columns = kColumns;
        series.format.rows = kRows;
        series.pixelSpacing = {1.0, 1.0};
        series.sliceSpacing = sliceSpacing;
        series.pixels = [](int z, int x, int y, int) -> long { return kStep * (x + y + z); };
        return series;
    }

    void TearDown() override
    {
        LxTestFrame::DestroyAll();
        m_document.SetProject(nullptr);
        m_project.reset();
        LxProjectTestBase::TearDown();
    }

    /// The world point of the voxel, or of a point inside it at slice-pixel offsets.
    LxTuple4D<double> World(double x, double y, double z) const
    {
        return m_project->GetImage(0)->GetImageProperties()->PXtoMM(LxTuple4D<double>(x, y, z, 0));
    }

    /// A three-plane view of `orientation` in a frame of its own, showing
    /// the slice through the start voxel, rendered, its crosshair on that voxel.
    LxSlice3DView* MakeView(EOrientation orientation)
    {
        auto* frame = new LxTestFrame(wxSize(kViewSide, kViewSide));
        auto* view = dynamic_cast<LxSlice3DView*>(wxCLASSINFO(LxSlice3DView)->CreateObject());
        EXPECT_NE(view, nullptr);
        view->Create(frame);
        frame->SendSizeEvent();
        m_document.SetProject(m_project);
        m_document.AddView(view);
        view->SetProject(m_project);
        frame->InitialUpdateFrame(&m_document, true);
        frame->SendSizeEvent();
        EXPECT_TRUE(LxPumpUntil([view] { return !view->GetRenderer()->IsUpdating(); }));
        view->GetViewParams()->SetWL(kWindowCentre);
        view->GetViewParams()->SetWW(kWindowWidth);
        const int across = orientation == XY ? kStart[2] : orientation == XZ ? kStart[1] : kStart[0];
        LxSliceLoc location;
        EXPECT_TRUE(m_project->GetSliceLoc(m_project->GetImage(0), orientation, across, 0, location));
        view->SetSlice(location, false, true);
        view->SetSlice(World(kStart[0], kStart[1], kStart[2]), true, false);
        EXPECT_TRUE(view->IsSceneValid());
        m_frames.push_back(frame);
        return view;
    }

    /// The XY, XZ and YZ views, in that order.
    std::array<LxSlice3DView*, 3> MakeViews()
    {
        std::array<LxSlice3DView*, 3> views{MakeView(XY), MakeView(XZ), MakeView(YZ)};
        m_document.ClearCalls();
        return views;
    }

    /// Where the view draws its crosshair lines: the window column of the
    /// upright line and the row of the level one.
    static LxPoint Lines(const LxSlice3DView* view)
    {
        LxTuple2D<double> wnd;
        view->SliceToWnd(view->GetTracker().GetPosition(), wnd);
        return LxPoint(Trunc(wnd.x), Trunc(wnd.y));
    }

    /// A window point far from both lines of a view whose lines lie at `lines`.
    static LxPoint Away(const LxPoint& lines)
    {
        return LxPoint(lines.x > kViewSide / 2 ? 20 : kViewSide - 20, lines.y > kViewSide / 2 ? 20 : kViewSide - 20);
    }

    /// The window point of a slice point of the view, in whole pixels.
    static LxPoint Wnd(const LxSlice3DView* view, double sx, double sy)
    {
        LxTuple2D<double> wnd;
        view->SliceToWnd(LxTuple2D<double>(sx, sy), wnd);
        return LxPoint(Trunc(wnd.x), Trunc(wnd.y));
    }

    static void Mouse(LxSlice3DView* view, wxEventType type, const LxPoint& point, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetEventObject(view);
        event.SetPosition(wxPoint(point.x, point.y));
        event.m_leftDown = leftDown;
        view->GetEventHandler()->ProcessEvent(event);
    }

    static void Drag(LxSlice3DView* view, const LxPoint& from, const LxPoint& to)
    {
        Mouse(view, wxEVT_LEFT_DOWN, from, true);
        Mouse(view, wxEVT_MOTION, LxPoint((from.x + to.x) / 2, (from.y + to.y) / 2), true);
        Mouse(view, wxEVT_MOTION, to, true);
        Mouse(view, wxEVT_LEFT_UP, to, false);
    }

    static LxMemDC Printed(LxSlice3DView* view)
    {
        LxMemDC dc;
        EXPECT_TRUE(LxPrintWindow(view, dc));
        return dc;
    }

    static bool Idle(const std::array<LxSlice3DView*, 3>& views)
    {
        for (const LxSlice3DView* view : views)
            if (view->GetRenderer()->IsUpdating())
                return false;
        return true;
    }

    /// The grey a voxel value shows in the window.
    static double Grey(int value) { return 255.0 * (value - (kWindowCentre - kWindowWidth / 2)) / kWindowWidth; }

    /// Which slice across its plane the view's picture shows: the one whose
    /// voxel values match the greys at the centres of a few voxels best. A
    /// voxel (u, w) of the plane is (x, y) on XY, (x, z) on XZ and (y, z) on YZ.
    static int ShownAcross(LxSlice3DView* view)
    {
        const LxMemDC shown = Printed(view);
        const EOrientation orientation = view->GetSlice().GetSliceType();
        const int columns = orientation == YZ ? kRows : kColumns;
        const int rows = orientation == XY ? kRows : kSlices;
        const int candidates = orientation == XY ? kSlices : orientation == XZ ? kRows : kColumns;
        int best = -1;
        double bestError = 0.0;
        for (int across = 0; across < candidates; ++across)
        {
            double error = 0.0;
            for (const auto& [u, w] : std::vector<std::pair<int, int>>{{1, 1}, {columns - 2, 2}, {2, rows - 2}})
            {
                const LxTuple2D<double> centre =
                    orientation == XY ? LxTuple2D<double>(u + 0.5, w + 0.5) : SidePlane(u + 0.5, w + 0.5);
                const LxPoint p = Wnd(view, centre.x, centre.y);
                error += std::abs(shown.GetPixel(p.x, p.y).r - Grey(kStep * (u + w + across)));
            }
            if (best < 0 || error < bestError)
            {
                best = across;
                bestError = error;
            }
        }
        return best;
    }

    /// Waits until the view shows the slice: its render has completed and been painted.
    static bool WaitShown(LxSlice3DView* view, int across)
    {
        return LxPumpUntil([&] { return ShownAcross(view) == across; });
    }

    /// The slice point of voxel coordinates (u, z) on a side plane: its rows
    /// run from the far edge of the last slice towards the first, in square
    /// pixels of the 1 mm pixel spacing, so that one slice (2 mm) spans two rows.
    static LxTuple2D<double> SidePlane(double u, double z) { return LxTuple2D<double>(u, 2.0 * (kSlices - z)); }

    ProjectPtr m_project;
    LxTestDocument m_document;
    std::vector<LxTestFrame*> m_frames;
};
} // namespace

TEST_F(LxSlice3DViewTest, EachViewDrawsADottedOliveCrosshairThroughTheStartVoxelOverItsPictureOnly)
{
    const auto views = MakeViews();
    for (LxSlice3DView* view : views)
    {
        SCOPED_TRACE(int(view->GetSlice().GetSliceType()));
        const LxPoint lines = Lines(view);
        const LxMemDC shown = Printed(view);
        // Dotted: about half the pixels of each line, across the whole client area.
        EXPECT_GT(OliveInColumn(shown, lines.x), kViewSide / 3);
        EXPECT_LT(OliveInColumn(shown, lines.x), kViewSide * 2 / 3);
        EXPECT_GT(OliveInRow(shown, lines.y), kViewSide / 3);
        EXPECT_LT(OliveInRow(shown, lines.y), kViewSide * 2 / 3);
        EXPECT_EQ(OliveCount(shown), OliveInColumn(shown, lines.x) + OliveInRow(shown, lines.y) -
                                         (shown.GetPixel(lines.x, lines.y) == kOlive ? 1 : 0));
    }
    // The XY view crosses at the start voxel's corner, the XZ view at its x
    // and z, the YZ view at its y and z.
    EXPECT_EQ(Lines(views[0]), Wnd(views[0], kStart[0], kStart[1]));
    const LxTuple2D<double> xz = SidePlane(kStart[0], kStart[2]);
    const LxTuple2D<double> yz = SidePlane(kStart[1], kStart[2]);
    EXPECT_EQ(Lines(views[1]), Wnd(views[1], xz.x, xz.y));
    EXPECT_EQ(Lines(views[2]), Wnd(views[2], yz.x, yz.y));

    // The memory surface holds the picture alone: with the crosshair hidden,
    // a paint that only copies it shows no olive pixel.
    m_document.GetViewSettings().SetShowCrosshair(false);
    EXPECT_EQ(OliveCount(Printed(views[0])), 0);
    m_document.GetViewSettings().SetShowCrosshair(true);
    EXPECT_GT(OliveCount(Printed(views[0])), 0);
}

TEST_F(LxSlice3DViewTest, DraggingTheCrossingToAVoxelMovesTheOtherPlanesThroughIt)
{
    const auto views = MakeViews();
    ASSERT_EQ(ShownAcross(views[0]), kStart[2]);
    ASSERT_EQ(ShownAcross(views[1]), kStart[1]);
    ASSERT_EQ(ShownAcross(views[2]), kStart[0]);
    const LxPoint oldLines = Lines(views[0]);

    // Into voxel (9, 2) of the XY slice, a quarter of a voxel from its corner.
    const LxPoint target = Wnd(views[0], 9.25, 2.25);
    Mouse(views[0], wxEVT_LEFT_DOWN, oldLines, true);
    EXPECT_TRUE(views[0]->GetCursor().IsSameAs(LxCursor(LX_CURSOR_CROSSHAIR_CENTER)));
    Mouse(views[0], wxEVT_MOTION, target, true);
    // While dragging, the lines follow the pointer and the other views stay.
    const LxMemDC dragging = Printed(views[0]);
    EXPECT_GT(OliveInColumn(dragging, target.x), kViewSide / 3);
    EXPECT_GT(OliveInRow(dragging, target.y), kViewSide / 3);
    EXPECT_EQ(OliveInColumn(dragging, oldLines.x), 0);
    EXPECT_EQ(OliveInRow(dragging, oldLines.y), 0);
    EXPECT_TRUE(m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS).empty());
    Mouse(views[0], wxEVT_LEFT_UP, target, false);
    const LxTuple2D<double> dropped = views[0]->GetTracker().GetPosition();

    const auto syncs = m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].source, views[0]);
    // On the middle of the XY view's slice.
    const LxTuple4D<double> expected = World(9.25, 2.25, kStart[2] + 0.5);
    EXPECT_NEAR(syncs[0].position.x, expected.x, 0.2);
    EXPECT_NEAR(syncs[0].position.y, expected.y, 0.2);
    EXPECT_NEAR(syncs[0].position.z, expected.z, 1e-9);
    EXPECT_EQ(Mode(views[0]), OP_NONE);

    // The XZ view moves to row 2 and the YZ view to column 9, in the background.
    EXPECT_TRUE(WaitShown(views[1], 2));
    EXPECT_TRUE(WaitShown(views[2], 9));
    EXPECT_EQ(views[1]->GetSlice().GetImageSliceIndex(), 2);
    EXPECT_EQ(views[2]->GetSlice().GetImageSliceIndex(), 9);
    // The point lies on the slices the other views moved to, so it stays where
    // it was dropped, inside voxel (9, 2, 3): all three cross there, at (x, z)
    // on XZ and (y, z) on YZ.
    EXPECT_NEAR(views[0]->GetTracker().GetPosition().x, dropped.x, 1e-6);
    EXPECT_NEAR(views[0]->GetTracker().GetPosition().y, dropped.y, 1e-6);
    EXPECT_EQ(Lines(views[0]), target);
    const std::array<LxTuple2D<double>, 2> crossings{SidePlane(dropped.x, kStart[2] + 0.5),
                                                     SidePlane(dropped.y, kStart[2] + 0.5)};
    for (int i = 0; i < 2; ++i)
    {
        LxSlice3DView* other = views[std::size_t(i) + 1];
        const LxTuple2D<double>& crossing = crossings[std::size_t(i)];
        EXPECT_NEAR(other->GetTracker().GetPosition().x, crossing.x, 1e-6);
        EXPECT_NEAR(other->GetTracker().GetPosition().y, crossing.y, 1e-6);
        const LxMemDC shown = Printed(other);
        EXPECT_GT(OliveInColumn(shown, Lines(other).x), kViewSide / 3);
        EXPECT_GT(OliveInRow(shown, Lines(other).y), kViewSide / 3);
    }
    // The XY view itself keeps its slice.
    EXPECT_EQ(views[0]->GetSlice().GetImageSliceIndex(), kStart[2]);
}

// Slices 7 mm thick, whose origin is a voxel corner: slice k spans the pixel
// coordinates k to k + 1. A level line dropped 0.6 of the way through slice 5
// of the XZ view moves the XY view to slice 5, not to the next one, and every
// level line stays where it was dropped instead of jumping to a slice's edge.
TEST_F(LxSlice3DViewTest, ALineDroppedInTheUpperHalfOfAThickSliceShowsThatSliceAndStays)
{
    m_project = Open(LxWriteTestSeries(m_folder / "thick", Volume(7.0)));
    ASSERT_TRUE(m_project);
    const auto views = MakeViews();
    LxSlice3DView* xz = views[1];
    auto wndOf = [this](LxSlice3DView* view, double z) {
        LxTuple2D<double> wnd;
        EXPECT_TRUE(view->GetRenderer()->WorldToWnd(World(kStart[0], kStart[1], z), wnd));
        return LxPoint(Trunc(wnd.x), Trunc(wnd.y));
    };
    const LxPoint lines = Lines(xz);
    const LxPoint target = wndOf(xz, 5.6);
    ASSERT_GT(std::abs(target.y - lines.y), 20);
    const int awayX = Away(lines).x;
    Drag(xz, LxPoint(awayX, lines.y), LxPoint(awayX, target.y));
    ASSERT_EQ(m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS).size(), 1u);
    const LxTuple2D<double> droppedOnXZ = xz->GetTracker().GetPosition();

    // The XY view renders slice 5 in the background and tells the document.
    ASSERT_TRUE(LxPumpUntil([&] {
        for (const LxTestDocumentCall& call : m_document.Calls(LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION))
            if (call.source == views[0])
                return Idle(views);
        return false;
    }));
    EXPECT_EQ(views[0]->GetSlice().GetImageSliceIndex(), 5);
    EXPECT_EQ(views[2]->GetSlice().GetImageSliceIndex(), kStart[0]);
    EXPECT_NEAR(xz->GetTracker().GetPosition().y, droppedOnXZ.y, 1e-6);
    EXPECT_EQ(Lines(xz).y, target.y);
    EXPECT_EQ(Lines(views[2]).y, wndOf(views[2], 5.6).y);
    EXPECT_GT(OliveInRow(Printed(xz), target.y), kViewSide / 3);
}

TEST_F(LxSlice3DViewTest, APressTwoPixelsBesideALineGrabsItAndThreePixelsDoNot)
{
    const auto views = MakeViews();
    LxSlice3DView* view = views[0];
    const LxPoint lines = Lines(view);
    const auto [awayX, awayY] = Away(lines);
    struct Case
    {
        LxPoint press;
        OP_MODE mode;
    };
    const std::vector<Case> cases{
        {{lines.x + 3, awayY}, OP_NONE},
        {{lines.x - 3, awayY}, OP_NONE},
        {{awayX, lines.y + 3}, OP_NONE},
        {{awayX, lines.y - 3}, OP_NONE},
        {{lines.x + 2, awayY}, OP_CROSSHAIR_VERTICAL},
        {{lines.x - 2, awayY}, OP_CROSSHAIR_VERTICAL},
        {{awayX, lines.y + 2}, OP_CROSSHAIR_HORIZONTAL},
        {{awayX, lines.y - 2}, OP_CROSSHAIR_HORIZONTAL},
        {{lines.x + 2, lines.y - 2}, OP_CROSSHAIR_CENTER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y);
        Mouse(view, wxEVT_LEFT_DOWN, c.press, true);
        EXPECT_EQ(Mode(view), c.mode);
        Mouse(view, wxEVT_LEFT_UP, c.press, false);
        EXPECT_EQ(Mode(view), OP_NONE);
        EXPECT_EQ(m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS).size(), c.mode == OP_NONE ? 0u : 1u);
        EXPECT_EQ(Lines(view), lines); // a release where it was pressed moves nothing
        ASSERT_TRUE(LxPumpUntil([&] { return Idle(views); }));
        m_document.ClearCalls();
    }

    // Dragging the upright line sideways moves only it: the crossing keeps its row.
    Drag(view, LxPoint(lines.x + 2, awayY), LxPoint(lines.x + 40, awayY + 30));
    EXPECT_EQ(Lines(view).y, lines.y);
    EXPECT_NEAR(Lines(view).x, lines.x + 40, 1); // onto the pointer
    const LxMemDC shown = Printed(view);
    EXPECT_GT(OliveInColumn(shown, Lines(view).x), kViewSide / 3);
    EXPECT_EQ(OliveInColumn(shown, lines.x), 0);
    EXPECT_GT(OliveInRow(shown, lines.y), kViewSide / 3);
}

TEST_F(LxSlice3DViewTest, TheCursorFollowsTheLinesUnderThePointerWhileNoToolIsChosen)
{
    const auto views = MakeViews();
    LxSlice3DView* view = views[0];
    const LxPoint lines = Lines(view);
    const auto [awayX, awayY] = Away(lines);
    struct Case
    {
        LxPoint point;
        LxCursorId cursor;
    };
    const std::vector<Case> cases{
        {{lines.x + 1, awayY}, LX_CURSOR_CROSSHAIR_VERTICAL},
        {{awayX, lines.y - 2}, LX_CURSOR_CROSSHAIR_HORIZONTAL},
        {lines, LX_CURSOR_CROSSHAIR_CENTER},
        {{awayX, awayY}, LX_CURSOR_STANDARD},
        {{lines.x + 3, awayY}, LX_CURSOR_STANDARD},
    };
    for (const Case& c : cases)
    {
        Mouse(view, wxEVT_MOTION, c.point, false);
        EXPECT_TRUE(view->GetCursor().IsSameAs(LxCursor(c.cursor))) << c.point.x << "," << c.point.y;
    }

    // With a tool chosen the lines are not grabbed and the tool's cursor shows.
    m_document.GetViewSettings().SetMode(OP_DISTANCE);
    Mouse(view, wxEVT_MOTION, lines, false);
    EXPECT_TRUE(view->GetCursor().IsSameAs(LxCursor(LX_CURSOR_DISTANCE)));
    Mouse(view, wxEVT_LEFT_DOWN, lines, true);
    EXPECT_EQ(Mode(view), OP_DISTANCE);
    Mouse(view, wxEVT_MOTION, LxPoint(lines.x + 30, lines.y + 30), true);
    Mouse(view, wxEVT_LEFT_UP, LxPoint(lines.x + 30, lines.y + 30), false);
    EXPECT_EQ(Lines(view), lines);
    m_document.GetViewSettings().SetMode(OP_NONE);

    // A hidden crosshair draws nothing, changes no cursor and takes no press.
    m_document.GetViewSettings().SetShowCrosshair(false);
    view->Redraw();
    EXPECT_EQ(OliveCount(Printed(view)), 0);
    Mouse(view, wxEVT_MOTION, lines, false);
    EXPECT_TRUE(view->GetCursor().IsSameAs(LxCursor(LX_CURSOR_STANDARD)));
    Drag(view, lines, LxPoint(lines.x + 30, lines.y + 30));
    EXPECT_EQ(Mode(view), OP_NONE);
    EXPECT_EQ(Lines(view), lines);
    EXPECT_TRUE(m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS).empty());
}

TEST_F(LxSlice3DViewTest, ASynchronousSliceChangeTellsTheDocumentBeforeItReturnsAnAsynchronousOneAfterTheRender)
{
    const auto views = MakeViews();
    LxSliceLoc location = views[0]->GetSlice();
    ASSERT_TRUE(location.MoveTo(location.GetImageIndex(), 6, 0));
    views[0]->SetSlice(location, true, false);
    auto crosshairs = m_document.Calls(LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION);
    ASSERT_FALSE(crosshairs.empty());
    EXPECT_EQ(crosshairs.back().source, views[0]);
    // The crossing point, put onto the middle of slice 6.
    const LxTuple4D<double> onSix = World(kStart[0], kStart[1], 6.5);
    EXPECT_NEAR(crosshairs.back().position.x, onSix.x, 1e-6);
    EXPECT_NEAR(crosshairs.back().position.y, onSix.y, 1e-6);
    EXPECT_NEAR(crosshairs.back().position.z, onSix.z, 1e-6);
    // The other views' level lines move to the middle of slice 6; their slices stay.
    for (LxSlice3DView* other : {views[1], views[2]})
    {
        const LxTuple2D<double> crossing = SidePlane(other == views[1] ? kStart[0] : kStart[1], 6.5);
        EXPECT_EQ(Lines(other), Wnd(other, crossing.x, crossing.y));
        EXPECT_GT(OliveInRow(Printed(other), Lines(other).y), kViewSide / 3);
    }
    EXPECT_EQ(views[1]->GetSlice().GetImageSliceIndex(), kStart[1]);
    EXPECT_EQ(views[2]->GetSlice().GetImageSliceIndex(), kStart[0]);

    m_document.ClearCalls();
    ASSERT_TRUE(location.MoveTo(location.GetImageIndex(), 1, 0));
    views[0]->SetSlice(location, true, true);
    EXPECT_TRUE(m_document.Calls(LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION).empty());
    ASSERT_TRUE(LxPumpUntil([&] { return !m_document.Calls(LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION).empty(); }));
    crosshairs = m_document.Calls(LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION);
    EXPECT_NEAR(crosshairs.back().position.z, World(0, 0, 1.5).z, 1e-6);
    EXPECT_EQ(Lines(views[1]).y, Wnd(views[1], 0, SidePlane(0, 1.5).y).y);
}

TEST_F(LxSlice3DViewTest, AfterADragTheDraggedViewsNextSliceKeepsTheDraggedCrossing)
{
    const auto views = MakeViews();
    const LxPoint target = Wnd(views[0], 9.25, 2.25);
    Drag(views[0], Lines(views[0]), target);
    ASSERT_TRUE(WaitShown(views[1], 2));
    ASSERT_TRUE(WaitShown(views[2], 9));
    const LxPoint dragged = Lines(views[0]);
    ASSERT_EQ(dragged, target);

    // The wheel in the dragged view: a slice further, the crossing stays
    // where it was dragged, and the other views' level lines follow.
    m_document.ClearCalls();
    LxWheel(views[0]);
    ASSERT_TRUE(WaitShown(views[0], kStart[2] + 1));
    EXPECT_FALSE(m_document.Calls(LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION).empty());
    EXPECT_EQ(Lines(views[0]), dragged);
    const LxMemDC shown = Printed(views[0]);
    EXPECT_GT(OliveInColumn(shown, dragged.x), kViewSide / 3);
    EXPECT_GT(OliveInRow(shown, dragged.y), kViewSide / 3);
    EXPECT_EQ(views[1]->GetSlice().GetImageSliceIndex(), 2);
    EXPECT_EQ(views[2]->GetSlice().GetImageSliceIndex(), 9);
    EXPECT_EQ(Lines(views[1]).y, Wnd(views[1], 0, SidePlane(0, kStart[2] + 1.5).y).y);
    EXPECT_EQ(Lines(views[2]).y, Wnd(views[2], 0, SidePlane(0, kStart[2] + 1.5).y).y);
}

TEST_F(LxSlice3DViewTest, InAViewTurnedByAQuarterTheUprightLineFollowsTheSliceAxisAcrossTheScreen)
{
    const auto views = MakeViews();
    ASSERT_TRUE(views[0]->RotateView(std::numbers::pi / 2, true, false));
    const LxPoint lines = Lines(views[0]);
    const int awayY = Away(lines).y;
    // Slice y runs across the turned screen: row 7 lies sideways of the crossing.
    const LxPoint to = Wnd(views[0], kStart[0], 7.25);
    ASSERT_GT(std::abs(to.x - lines.x), 20);
    Drag(views[0], LxPoint(lines.x + 2, awayY), LxPoint(to.x, awayY));

    const auto syncs = m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_NEAR(syncs[0].position.x, World(kStart[0], 0, 0).x, 1e-6);
    EXPECT_NEAR(syncs[0].position.y, World(0, 7.25, 0).y, 0.2);
    EXPECT_TRUE(WaitShown(views[1], 7));
    EXPECT_EQ(ShownAcross(views[2]), kStart[0]);
}

TEST_F(LxSlice3DViewTest, ALostCaptureEndsTheDragWhereTheLinesWere)
{
    const auto views = MakeViews();
    LxSlice3DView* view = views[0];
    const LxPoint lines = Lines(view);
    const LxPoint to(lines.x + 30, lines.y + 20);
    Mouse(view, wxEVT_LEFT_DOWN, lines, true);
    EXPECT_TRUE(view->HasCapture());
    Mouse(view, wxEVT_MOTION, to, true);

    wxMouseCaptureLostEvent lost(view->GetId());
    lost.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(Mode(view), OP_NONE);
    EXPECT_FALSE(view->HasCapture());
    ASSERT_EQ(m_document.Calls(LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS).size(), 1u);
    // Later moves with the button up move nothing.
    Mouse(view, wxEVT_MOTION, LxPoint(lines.x - 30, lines.y - 20), false);
    EXPECT_NEAR(Lines(view).x, to.x, 1);
    EXPECT_NEAR(Lines(view).y, to.y, 1);
}
