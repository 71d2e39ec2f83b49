#include "LxSliceGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LxRenderMath.h"

namespace
{
using Roi = LxROIT<double>;
using Size = LxTuple2D<int>;

void ExpectRoi(const Roi& actual, const Roi& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

void ExpectPoint(const LxTuple2D<double>& actual, double x, double y, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}
} // namespace

TEST(LxSliceGeometry, FitsTheRegionOfInterestToTheWindow)
{
    struct Case
    {
        const char* name;
        Roi requested;
        Size plane;
        Size window;
        bool margins;
        Roi roi;
        Roi region;
        Roi clamped;
        double zoom;
        Size image;
        LxRect placement;
    };
    const double third = 1.0 / 3.0;
    const std::vector<Case> cases = {
        // 537 = (int)(1.05 · 512); the ROI takes the window's 4:3 about its centre.
        {"whole plane with margins", Roi(), {512, 512}, {400, 300}, true, Roi(-102, -12.5, 716, 537),
         Roi(-818, -550, 2149, 1612), Roi(0, 0, 512, 512), 300.0 / 537, {1201, 901}, LxRect(LxPoint(457, 307), LxSize(286, 286))},
        {"whole plane without margins", Roi(), {512, 512}, {400, 300}, false,
         Roi(-85 - third, 0, 682 + 2 * third, 512), Roi(-86, 0, 684, 513), Roi(0, 0, 512, 512), 300.0 / 512,
         {401, 301}, LxRect(LxPoint(50, 0), LxSize(300, 300))},
        {"panned ROI of the window's shape", Roi(100, 100, 200, 150), {512, 512}, {400, 300}, false,
         Roi(100, 100, 200, 150), Roi(100, 100, 201, 151), Roi(100, 100, 201, 151), 2.0, {402, 302},
         LxRect(LxPoint(0, 0), LxSize(402, 302))},
        // Only the part of the region inside the plane is scaled: 151 columns, not 201.
        {"ROI over the plane's corner", Roi(-50, 400, 200, 150), {512, 512}, {400, 300}, false,
         Roi(-50, 400, 200, 150), Roi(-50, 400, 201, 151), Roi(0, 400, 151, 112), 2.0, {402, 302},
         LxRect(LxPoint(100, 0), LxSize(302, 224))},
        {"tall window", Roi(), {200, 100}, {100, 400}, false, Roi(0, -350, 200, 800), Roi(0, -350, 201, 801),
         Roi(0, 0, 200, 100), 0.5, {101, 401}, LxRect(LxPoint(0, 175), LxSize(100, 50))},
        // The deepest zoom shows two scene pixels across the window's shorter side.
        {"zoom bounded", Roi(10, 10, 0.01, 0.01), {512, 512}, {400, 300}, false,
         Roi(10.005 - 4 * third, 10.005 - 1, 8 * third, 2), Roi(8, 9, 4, 3), Roi(8, 9, 4, 3), 150.0, {600, 450},
         LxRect(LxPoint(0, 0), LxSize(600, 450))},
        // A plane one pixel wide is far thinner than a window pixel at fit, and still gets one.
        {"plane thinner than a pixel", Roi(), {1, 200}, {16, 16}, false, Roi(-99.5, 0, 200, 200),
         Roi(-100, 0, 201, 201), Roi(0, 0, 1, 200), 16.0 / 200, {16, 16}, LxRect(LxPoint(8, 0), LxSize(1, 16))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxSliceGeometry g;
        ASSERT_EQ(LxFitSliceGeometry(c.requested, c.plane, c.window, c.margins, g), LxSliceFit::Fitted);
        ExpectRoi(g.roi, c.roi);
        ExpectRoi(g.region, c.region);
        ExpectRoi(g.clamped, c.clamped);
        EXPECT_NEAR(g.zoom, c.zoom, 1e-12);
        EXPECT_EQ(g.imageSize, c.image);
        EXPECT_EQ(g.placement, c.placement);
        EXPECT_NEAR(g.scaleX, c.image.x / c.region.width, 1e-12);
        EXPECT_NEAR(g.scaleY, c.image.y / c.region.height, 1e-12);

        using LxDisplayMatrix::Apply;
        // The ROI fills the window, the region the picture.
        ExpectPoint(Apply(g.sceneToWnd, {g.roi.x, g.roi.y}), 0, 0);
        ExpectPoint(Apply(g.sceneToWnd, {g.roi.x + g.roi.width, g.roi.y + g.roi.height}),
                    g.roi.width * g.scaleX, g.roi.height * g.scaleY);
        ExpectPoint(Apply(g.sceneToDC, {g.region.x, g.region.y}), 0, 0);
        ExpectPoint(Apply(g.sceneToDC, {g.region.x + g.region.width, g.region.y + g.region.height}), c.image.x,
                    c.image.y);
        const LxTuple2D<double> p(17.25, -3.5);
        ExpectPoint(Apply(g.wndToScene, Apply(g.sceneToWnd, p)), p.x, p.y);
        ExpectPoint(Apply(g.dcToScene, Apply(g.sceneToDC, p)), p.x, p.y);
    }
}

// Every window a screen holds gets a picture at every zoom, whose pixels stay
// within a few windows: margins shrink (to none) as windows grow, and the
// deepest zoom keeps the whole scene pixels of a picture within four windows.
// Small windows keep a whole region of interest on each side.
TEST(LxSliceGeometry, EveryWindowOfAScreenGetsAPictureOfAFewWindows)
{
    const Size plane{4096, 4096};
    const Size windows[] = {{400, 300},   {1920, 1080}, {3840, 2160}, {5120, 2880},
                            {6016, 3384}, {7680, 4320}, {2160, 3840}};
    // The region of interest's shorter side, in scene pixels; 0 fits the whole plane.
    const double sides[] = {0, 0.5, 2.0, 2.01, 2.5, 3.3, 10, 100, 1000};
    for (const Size& window : windows)
        for (const double side : sides)
        {
            SCOPED_TRACE(std::to_string(window.x) + " x " + std::to_string(window.y) + ", " + std::to_string(side));
            // In the window's proportions about the plane's centre.
            const double w = side * window.x / std::min(window.x, window.y);
            const double h = side * window.y / std::min(window.x, window.y);
            const Roi requested = side == 0 ? Roi() : Roi(2048 - w / 2, 2048 - h / 2, w, h);
            LxSliceGeometry g;
            ASSERT_EQ(LxFitSliceGeometry(requested, plane, window, true, g), LxSliceFit::Fitted);
            const double windowPixels = double(window.x) * window.y;
            const double pixels = double(g.imageSize.x) * g.imageSize.y;
            EXPECT_LE(pixels, std::max(kLxMarginBudgetPixels, 4 * windowPixels));
            EXPECT_GE(std::min(g.roi.width, g.roi.height), kLxMinRoiSide - 1e-9);
            // The picture holds the whole window.
            EXPECT_LE(g.region.x, g.roi.x);
            EXPECT_LE(g.region.y, g.roi.y);
            EXPECT_GE(g.region.x + g.region.width, g.roi.x + g.roi.width);
            EXPECT_GE(g.region.y + g.region.height, g.roi.y + g.roi.height);
        }
    // A small view keeps one region of interest on each side.
    LxSliceGeometry small;
    ASSERT_EQ(LxFitSliceGeometry(Roi(1000, 1000, 400, 300), plane, {400, 300}, true, small), LxSliceFit::Fitted);
    ExpectRoi(small.region, Roi(600, 700, 1201, 901));
}

TEST(LxSliceGeometry, RefusesWhatCannotBePictured)
{
    struct Case
    {
        const char* name;
        Roi requested;
        Size plane;
        Size window;
        LxSliceFit fit;
    };
    const Case cases[] = {
        {"region beside the plane", Roi(1000, 1000, 100, 100), {512, 512}, {100, 100}, LxSliceFit::Outside},
        {"minimised window", Roi(), {512, 512}, {0, 0}, LxSliceFit::Empty},
        {"empty plane", Roi(), {0, 512}, {100, 100}, LxSliceFit::Empty},
        // A window of 20000 × 20000 pixels: past the surface's limits even without margins.
        {"picture past the limit", Roi(), {512, 512}, {20000, 20000}, LxSliceFit::TooLarge},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxSliceGeometry g;
        EXPECT_EQ(LxFitSliceGeometry(c.requested, c.plane, c.window, true, g), c.fit);
    }
    // A ROI that is not a region is fitted like an empty one.
    LxSliceGeometry broken;
    LxSliceGeometry empty;
    ASSERT_EQ(LxFitSliceGeometry(Roi(5, 5, 0, 10), {64, 64}, {64, 64}, true, broken), LxSliceFit::Fitted);
    ASSERT_EQ(LxFitSliceGeometry(Roi(), {64, 64}, {64, 64}, true, empty), LxSliceFit::Fitted);
    ExpectRoi(broken.roi, empty.roi);
}

TEST(LxSliceGeometry, DisplayMatricesActOnColumnVectors)
{
    using namespace LxDisplayMatrix;
    const double quarter = std::acos(0.0);
    ExpectPoint(Apply(Rotation(quarter), {1, 0}), 0, 1, 1e-12);
    ExpectPoint(Apply(Translation(3, -2), {1, 1}), 4, -1);
    ExpectPoint(Apply(Scale(2, 3), {1, 1}), 2, 3);
    ExpectPoint(Apply(Mirror(true), {4, 5}), -4, 5);
    ExpectPoint(Apply(Mirror(false), {4, 5}), 4, -5);

    const LxMatrix<3> m = Translation(7, 1) * Rotation(0.3) * Scale(2, 0.5);
    EXPECT_TRUE(IsIdentity(Inverse(m) * m, 1e-12));
    EXPECT_TRUE(IsIdentity(Rotation(quarter) * Rotation(-quarter), 1e-12));
    EXPECT_FALSE(IsIdentity(Translation(2e-6, 0), 1e-6));
    EXPECT_TRUE(IsIdentity(Translation(5e-7, 0), 1e-6));
}
