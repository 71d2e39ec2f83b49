/*
 * Checks the LxImaging functions through GoogleTest: plain and centre resizing, copying,
 * perspective transforms and warps, minimum and maximum scans, piecewise-linear look-ups,
 * conversions, a channel copy, YCbCr to RGB, matrix inversion and aligned row allocation. Each
 * test builds small Plane images whose rows end in padding elements, hands the function a pointer,
 * a byte step and a size, and compares the pixels with values derived by hand. Pattern fills a
 * plane so that each pixel's value encodes its row and column. PaddingIs then shows whether
 * anything landed past a row. Tests of bad arguments check that the call answers false and, in
 * most cases, that the target keeps its earlier values.
 */
#include "LxImaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
/// A plane with padded rows, so a function that ignores the step or writes past a
/// row shows up in the padding.
template <class T, int Channels = 1> struct Plane
{
    // Each row carries pad × Channels extra elements after its pixels. A Plane<uint8_t>(4, 3)
    // therefore holds 3 rows of 7 bytes, and the last 3 bytes of each row are padding.
    static constexpr int pad = 3;
    // Width and height in pixels, not counting padding.
    int width, height;
    // Row-major elements with channels interleaved, (width + pad) × Channels elements per row. The
    // functions under test see it only through Ptr and Step.
    std::vector<T> data;

    // fill goes into every pixel element and padding into every other element. The vector starts
    // out wholly as padding, and the loop below overwrites the pixel part. Plane<uint8_t, 3>(6, 4)
    // allocates (6 + 3) × 3 × 4 = 108 elements.
    Plane(int w, int h, T fill = T(), T padding = T())
        : width(w), height(h), data(static_cast<size_t>((w + pad) * Channels) * h, padding)
    {
        // Only the first w × Channels elements of each row are pixels, so the trailing pad ×
        // Channels elements keep the padding value.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * Channels; ++x)
                Raw(x, y) = fill;
    }
    // Row pitch in bytes, the form the LxImaging calls take: Plane<uint16_t>(8, 6) gives (8 + 3) ×
    // 1 × 2 = 22.
    int Step() const { return (width + pad) * Channels * static_cast<int>(sizeof(T)); }
    LxSize Size() const { return {width, height}; }
    // Element i of row y, counting interleaved elements. i may reach into the padding, which
    // PaddingIs and ExpectMinMax rely on.
    T& Raw(int i, int y) { return data[static_cast<size_t>(y) * (width + pad) * Channels + i]; }
    // Channel c of pixel x is element x × Channels + c of its row.
    T& At(int x, int y, int c = 0) { return Raw(x * Channels + c, y); }
    T* Ptr() { return data.data(); }
    // Visits only the padding elements of each row and stops at the first one that differs from
    // value. If the padding still holds its construction value, no write ran past a row.
    bool PaddingIs(T value)
    {
        for (int y = 0; y < height; ++y)
            for (int i = width * Channels; i < (width + pad) * Channels; ++i)
                if (Raw(i, y) != value)
                    return false;
        return true;
    }
};

/// pixel = base + 10·y + x: a wrong row, column or shift shows in one value.
template <class T> Plane<T> Pattern(int w, int h, int base)
{
    // Fill and padding are both T(), so everything outside the written pattern is zero.
    Plane<T> p(w, h);
    // With base 40000 and an 8 × 6 plane the largest value is 40000 + 57, still inside uint16_t.
    // For float, the base −5 brings negative values into play.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = static_cast<T>(base + 10 * y + x);
    return p;
}
} // namespace

// --- Resize ---------------------------------------------------------------------

TEST(LxImaging, ResizeOfEqualSizeCopiesTheRectangleExactly)
{
    // At factor 1, with a rectangle the size of the target, both sampling modes must reproduce the
    // source exactly for all three element types.
    for (LxInterpolation interpolation : {LxInterpolation::Nearest, LxInterpolation::Cubic})
    {
        // Labels any failure below with the numeric value of the interpolation in use.
        SCOPED_TRACE(static_cast<int>(interpolation));
        auto src8 = Pattern<uint8_t>(8, 6, 0);
        // LxRect(2, 1, 6, 4) spans columns 2 … 5 and rows 1 … 3, which is 4 × 3 pixels and hence
        // the target size. The padding value 77 catches writes past a row.
        Plane<uint8_t> dst8(4, 3, 0, 77);
        ASSERT_TRUE(LxResize8u(src8.Ptr(), src8.Size(), src8.Step(), LxRect(2, 1, 6, 4), dst8.Ptr(), dst8.Step(),
                               dst8.Size(), 1.0, 1.0, interpolation));
        auto src16 = Pattern<uint16_t>(8, 6, 40000);
        Plane<uint16_t> dst16(4, 3, 0, 77);
        ASSERT_TRUE(LxResize16u(src16.Ptr(), src16.Size(), src16.Step(), LxRect(2, 1, 6, 4), dst16.Ptr(),
                                dst16.Step(), dst16.Size(), 1.0, 1.0, interpolation));
        auto src32 = Pattern<float>(8, 6, -5);
        // Places a fraction inside the rectangle, where it lands at target (1, 1). The exact float
        // comparison therefore also covers a value that is not a whole number.
        src32.At(3, 2) = 0.1f;
        Plane<float> dst32(4, 3, 0, 77);
        ASSERT_TRUE(LxResize32f(src32.Ptr(), src32.Size(), src32.Step(), LxRect(2, 1, 6, 4), dst32.Ptr(),
                                dst32.Step(), dst32.Size(), 1.0, 1.0, interpolation));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Target (x, y) holds source (x + 2, y + 1), offset by the rectangle's top-left
                // corner.
                EXPECT_EQ(dst8.At(x, y), src8.At(x + 2, y + 1));
                EXPECT_EQ(dst16.At(x, y), src16.At(x + 2, y + 1));
                EXPECT_EQ(dst32.At(x, y), src32.At(x + 2, y + 1));
            }
        EXPECT_TRUE(dst8.PaddingIs(77));
        EXPECT_TRUE(dst16.PaddingIs(77));
        EXPECT_TRUE(dst32.PaddingIs(77));
    }
}

TEST(LxImaging, ResizeGivesTheRequestedSizeFromTheRoundedRectangle)
{
    // The image tools' case: roi (10.4, 20.6, 100, 50), factors 2 → rectangle from
    // (10, 21), target 200 × 100. Nearest sampling doubles every source pixel.
    auto src = Pattern<uint16_t>(128, 80, 1000);
    // 200 × 100 is the rectangle's 100 × 50 times the factors 2. Padding 9 catches overruns.
    Plane<uint16_t> dst(200, 100, 0, 9);
    ASSERT_TRUE(LxResize16u(src.Ptr(), src.Size(), src.Step(), LxRect(10, 21, 110, 71), dst.Ptr(), dst.Step(),
                            dst.Size(), 2.0, 2.0, LxInterpolation::Nearest));
    // Nearest sampling reads column 10 + floor((i + 0.5) / 2). Targets 0 and 1 read column 10,
    // target 2 reads column 11, and target 199 reads 10 + floor(99.75) = 109. Row 99 likewise
    // reads 21 + 49 = 70.
    EXPECT_EQ(dst.At(0, 0), src.At(10, 21));
    EXPECT_EQ(dst.At(1, 1), src.At(10, 21));
    EXPECT_EQ(dst.At(2, 0), src.At(11, 21));
    EXPECT_EQ(dst.At(199, 99), src.At(109, 70));
    EXPECT_TRUE(dst.PaddingIs(9));
}

TEST(LxImaging, CubicResizeKeepsFlatAreasAndStaysNearTheSource)
{
    // A flat 4 × 4 corner: every cubic tap of the target's corner lies in it.
    Plane<uint16_t> src(16, 16);
    // Outside the corner a ramp rises 50 per column and 20 per row, so 70 per diagonal step. Pixel
    // (9, 9) holds 1630 and (10, 10) holds 1700, so 1682.5 is 1630 + 0.75 × 70.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            src.At(x, y) = (x < 4 && y < 4) ? 1000 : static_cast<uint16_t>(1000 + 50 * x + 20 * y);
    Plane<uint16_t> dst(32, 32);
    ASSERT_TRUE(LxResize16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 16, 16), dst.Ptr(), dst.Step(),
                            dst.Size(), 2.0, 2.0, LxInterpolation::Cubic));
    EXPECT_EQ(dst.At(0, 0), 1000);
    // Target 3's centre 3.5 comes from source position 1.75, between the centres of pixels 1 and
    // 2. Its four cubic taps are pixels 0 … 3, all inside the flat corner.
    EXPECT_EQ(dst.At(3, 3), 1000);
    // Target pixel 20's centre comes from source position 10.25, three quarters of the
    // way from pixel 9's centre to pixel 10's on a ramp of 70 a pixel: 1682.5 on the
    // straight line. OpenCV's cubic kernel (a = −0.75) lags a ramp by 0.047 pixel there.
    const int v = dst.At(20, 20);
    EXPECT_GT(v, src.At(9, 9));
    EXPECT_LT(v, src.At(10, 10));
    // The tolerance is the lag of 0.047 × 70 ≈ 3.3, plus one for rounding to an integer.
    EXPECT_NEAR(v, 1682.5, 0.047 * 70 + 1);
}

TEST(LxImaging, ResizeReadsOnlyTheRectangle)
{
    // Around the rectangle sits a value far from its own; no target pixel may feel it.
    for (LxInterpolation interpolation : {LxInterpolation::Nearest, LxInterpolation::Cubic})
    {
        SCOPED_TRACE(static_cast<int>(interpolation));
        // The source is 255 everywhere except the 6 × 6 block at columns and rows 3 … 8. That
        // block holds 40 and is exactly the rectangle LxRect(3, 3, 9, 9).
        Plane<uint8_t> src(12, 12, 255);
        for (int y = 3; y < 9; ++y)
            for (int x = 3; x < 9; ++x)
                src.At(x, y) = 40;
        for (double factor : {2.0, 0.5, 1.5, 1.4}) // 6 → 9 pixels at 1.5, 8 at 1.4
        {
            SCOPED_TRACE(factor);
            // The target side is the truncated product: 12, 3, 9 and 8 for the four factors.
            const int n = static_cast<int>(6 * factor);
            // The target starts at 0, so a pixel left unwritten also fails the check.
            Plane<uint8_t> dst(n, n, 0);
            ASSERT_TRUE(LxResize8u(src.Ptr(), src.Size(), src.Step(), LxRect(3, 3, 9, 9), dst.Ptr(), dst.Step(),
                                   dst.Size(), factor, factor, interpolation));
            // ASSERT stops at the first wrong pixel, so a failing factor gives one message instead
            // of dozens.
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    ASSERT_EQ(dst.At(x, y), 40) << x << "," << y;
        }
    }
}

TEST(LxImaging, NearestResizeSamplesAtPixelCentres)
{
    // Target pixel i samples source floor((i + 0.5) / factor); the factors keep that
    // position off pixel borders, where either neighbour is right. The last two cases
    // are the square-pixel ones, whose target size is floor(factor × width): the factor
    // given, not the ratio of the sizes, decides.
    struct Case
    {
        int srcWidth;
        double factor;
        int dstWidth;
    };
    // Each case gives source width, factor and target width. In {7, 0.4, 2} the ratio of the sizes
    // is 2 / 7: target 1 must read floor(1.5 / 0.4) = 3, not the floor(1.5 × 3.5) = 5 that the
    // ratio would pick.
    const Case cases[] = {{5, 3.0, 15}, {10, 0.6, 6}, {6, 4.0 / 3, 8}, {7, 0.4, 2}, {9, 0.6, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.srcWidth << " x " << c.factor);
        auto src = Pattern<uint16_t>(c.srcWidth, 1, 100);
        Plane<uint16_t> dst(c.dstWidth, 1);
        ASSERT_TRUE(LxResize16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, c.srcWidth, 1), dst.Ptr(),
                                dst.Step(), dst.Size(), c.factor, 1.0, LxInterpolation::Nearest));
        // Row 0 of Pattern holds 100 + x, so the expected value is 100 plus the sampled source
        // column.
        for (int i = 0; i < c.dstWidth; ++i)
            EXPECT_EQ(dst.At(i, 0), 100 + static_cast<int>(std::floor((i + 0.5) / c.factor))) << i;
    }
}

TEST(LxImaging, NearestResizeCopiesThirtyTwoBitPatterns)
{
    // 32-bit integers pass through the float form, NaN patterns included.
    const uint32_t bits[4] = {0xFFFFFFFFu, 0x7FC00001u, 0x80000000u, 12345u};
    Plane<float> src(2, 2);
    // The four patterns go into the 2 × 2 source in row-major order.
    for (int i = 0; i < 4; ++i)
        src.At(i % 2, i / 2) = std::bit_cast<float>(bits[i]);
    for (double factor : {2.0, 1.7}) // 1.7: not the ratio of the sizes
    {
        SCOPED_TRACE(factor);
        // n is 4 for factor 2 and 3 for factor 1.7 (3.4 truncated).
        const int n = static_cast<int>(2 * factor);
        Plane<float> dst(n, n);
        ASSERT_TRUE(LxResize32f(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 2, 2), dst.Ptr(), dst.Step(),
                                dst.Size(), factor, factor, LxInterpolation::Nearest));
        // Values are compared as integers because a NaN never equals itself as a float. With n = 3
        // at factor 1.7, target 2's centre 2.5 maps to 2.5 / 1.7 ≈ 1.47, which is source pixel 1,
        // so each target corner must carry its source corner's bits.
        EXPECT_EQ(std::bit_cast<uint32_t>(dst.At(0, 0)), bits[0]);
        EXPECT_EQ(std::bit_cast<uint32_t>(dst.At(n - 1, 0)), bits[1]);
        EXPECT_EQ(std::bit_cast<uint32_t>(dst.At(0, n - 1)), bits[2]);
        EXPECT_EQ(std::bit_cast<uint32_t>(dst.At(n - 1, n - 1)), bits[3]);
    }
}

TEST(LxImaging, ResizeRefusesBadArguments)
{
    auto src = Pattern<uint8_t>(8, 8, 0);
    Plane<uint8_t> dst(4, 4, 5);
    // One call per case, where what names the argument that makes the call invalid. The
    // interpolation is held as an int so that values outside the enumeration can be cast from it.
    struct Case
    {
        const char* what;
        LxRect roi;
        double fx;
        int interpolation;
        int srcStep;
    };
    const int step = src.Step();
    // An 8-pixel row of 8-bit elements needs 8 bytes, so the case with srcStep 7 gives a step
    // shorter than one row.
    const Case cases[] = {
        {"factor 0", LxRect(0, 0, 8, 8), 0.0, 4, step},
        {"negative factor", LxRect(0, 0, 8, 8), -0.5, 4, step},
        {"infinite factor", LxRect(0, 0, 8, 8), std::numeric_limits<double>::infinity(), 4, step},
        {"rectangle past the image", LxRect(4, 4, 12, 8), 0.5, 4, step},
        {"empty rectangle", LxRect(2, 2, 2, 6), 0.5, 4, step},
        {"linear is not offered", LxRect(0, 0, 8, 8), 0.5, 2, step},
        {"step shorter than a row", LxRect(0, 0, 8, 8), 0.5, 4, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(LxResize8u(src.Ptr(), src.Size(), c.srcStep, c.roi, dst.Ptr(), dst.Step(), dst.Size(), c.fx,
                                0.5, static_cast<LxInterpolation>(c.interpolation)));
        // The target's first pixel still holds its fill 5, so the refused call wrote nothing
        // there.
        EXPECT_EQ(dst.At(0, 0), 5);
    }
    // A null source with otherwise usable arguments.
    EXPECT_FALSE(LxResize8u(nullptr, src.Size(), step, LxRect(0, 0, 8, 8), dst.Ptr(), dst.Step(), dst.Size(), 0.5,
                            0.5, LxInterpolation::Cubic));
    // A 16-bit step must hold whole elements.
    Plane<uint16_t> src16(4, 4);
    Plane<uint16_t> dst16(4, 4);
    // Step() − 1 is (4 + 3) × 2 − 1 = 13 bytes, which is not a whole number of 2-byte elements.
    EXPECT_FALSE(LxResize16u(src16.Ptr(), src16.Size(), src16.Step() - 1, LxRect(0, 0, 4, 4), dst16.Ptr(),
                             dst16.Step(), dst16.Size(), 1.0, 1.0, LxInterpolation::Cubic));
}

// --- Resize about a centre -------------------------------------------------------

TEST(LxImaging, CentreResizeWithFactorOneCopiesInPlace)
{
    // Equal geometry: the rectangle lands where it was, exactly; the rest of the
    // target keeps its values.
    auto src = Pattern<uint16_t>(10, 8, 30000);
    // The target is the source's size, filled with 7, with padding 9.
    Plane<uint16_t> dst(10, 8, 7, 9);
    // With factor 1 an edge at x goes to 1 · x + 0 · c = x, so the centre (4.5, 3.5) moves
    // nothing.
    ASSERT_TRUE(LxResizeCenterCubic16u(src.Ptr(), src.Size(), src.Step(), LxRect(2, 1, 7, 6), dst.Ptr(), dst.Step(),
                                       dst.Size(), 1.0, 1.0, 4.5, 3.5));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 6;
            // Pixels in columns 2 … 6 and rows 1 … 5 must equal the source at the same place. All
            // others keep 7.
            EXPECT_EQ(dst.At(x, y), inside ? src.At(x, y) : 7) << x << "," << y;
        }
    EXPECT_TRUE(dst.PaddingIs(9));
}

TEST(LxImaging, CentreResizeWritesOnlyWhatTheRectangleCovers)
{
    struct Case
    {
        const char* what;
        double factor, centre;
        // first and end form a half-open range of written target pixel indices. The range is the
        // same on both axes because factor and centre are.
        int first, end; // written target pixels per axis
    };
    // Rectangle [2, 6): edges go to f·2 + (1 − f)·c and f·6 + (1 − f)·c.
    const Case cases[] = {
        {"twice about 4: [0, 8)", 2.0, 4.0, 0, 8},
        {"half about 0: [1, 3)", 0.5, 0.0, 1, 3},
        {"twice about 2: [2, 10), clipped to 9", 2.0, 2.0, 2, 9},
        {"1.25 about 4: [1.5, 6.5)", 1.25, 4.0, 1, 6},
    };
    // The cases agree with writing pixel k when its centre k + 0.5 lies in the mapped range. At
    // factor 1.25 about 4 the edges go to 2.5 − 1 = 1.5 and 7.5 − 1 = 6.5, so pixels 1 … 5 are
    // written, and pixel 6, whose centre is 6.5, is not.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rectangle is flat, so cubic gives its value exactly; outside it lies a
        // value that must never be read.
        Plane<uint8_t> src(8, 8, 250);
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                src.At(x, y) = 100;
        // A 9 × 9 target filled with 7; the case 'twice about 2' maps to [2, 10), which is cut at
        // 9.
        Plane<uint8_t> dst(9, 9, 7);
        ASSERT_TRUE(LxResizeCenterCubic8u(src.Ptr(), src.Size(), src.Step(), LxRect(2, 2, 6, 6), dst.Ptr(),
                                          dst.Step(), dst.Size(), c.factor, c.factor, c.centre, c.centre));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
            {
                const bool written = x >= c.first && x < c.end && y >= c.first && y < c.end;
                // ASSERT ends the case at the first mismatch.
                ASSERT_EQ(dst.At(x, y), written ? 100 : 7) << x << "," << y;
            }
    }
}

TEST(LxImaging, CentreResizeOfInterleavedPixelsKeepsTheChannels)
{
    // Channel 0 varies with position while channels 1 and 2 stay constant, so any mixing of
    // channels shows up in 1 or 2.
    Plane<uint8_t, 3> src(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            src.At(x, y, 0) = static_cast<uint8_t>(10 * y + x);
            src.At(x, y, 1) = 200;
            src.At(x, y, 2) = 17;
        }
    // Same size and factor 1, so all three channels must be copied exactly, with padding 9
    // untouched.
    Plane<uint8_t, 3> same(6, 4, 0, 9);
    ASSERT_TRUE(LxResizeCenterCubic8uC3(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 6, 4), same.Ptr(),
                                        same.Step(), same.Size(), 1.0, 1.0, 3.0, 2.0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(same.At(x, y, c), src.At(x, y, c));
    EXPECT_TRUE(same.PaddingIs(9));

    Plane<uint8_t, 3> twice(12, 8);
    // Factor 2 about (0, 0) maps the 6 × 4 rectangle onto [0, 12) × [0, 8), the whole 12 × 8
    // target. The constant channels must come out as exactly 200 and 17 everywhere.
    ASSERT_TRUE(LxResizeCenterCubic8uC3(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 6, 4), twice.Ptr(),
                                        twice.Step(), twice.Size(), 2.0, 2.0, 0.0, 0.0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
        {
            EXPECT_EQ(twice.At(x, y, 1), 200);
            EXPECT_EQ(twice.At(x, y, 2), 17);
        }
}

TEST(LxImaging, CentreResizeRefusesBadArguments)
{
    auto src = Pattern<uint16_t>(4, 4, 0);
    Plane<uint16_t> dst(4, 4, 5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Factor 0 on the x axis.
    EXPECT_FALSE(LxResizeCenterCubic16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 4, 4), dst.Ptr(), dst.Step(),
                                        dst.Size(), 0.0, 1.0, 2, 2));
    // NaN for the centre's x.
    EXPECT_FALSE(LxResizeCenterCubic16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 4, 4), dst.Ptr(), dst.Step(),
                                        dst.Size(), 1.0, 1.0, nan, 2));
    // LxRect(0, 0, 5, 4) reaches column 4 of a 4-wide image.
    EXPECT_FALSE(LxResizeCenterCubic16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 5, 4), dst.Ptr(), dst.Step(),
                                        dst.Size(), 1.0, 1.0, 2, 2));
    // After all three refusals, the target's first pixel still holds its fill 5.
    EXPECT_EQ(dst.At(0, 0), 5);
}

// --- Copy --------------------------------------------------------------------------

TEST(LxImaging, CopyOfSixteenBitRectangleIsExactAndKeepsPadding)
{
    // Base 65000 gives values 65000 … 65024. Every element has a non-zero high byte, so a copy
    // that lost it would show.
    auto src = Pattern<uint16_t>(5, 3, 65000);
    Plane<uint16_t> dst(5, 3, 0, 9);
    // Both sides share the size src.Size(), and each is addressed through its own byte step.
    ASSERT_TRUE(LxCopy16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dst.At(x, y), src.At(x, y));
    EXPECT_TRUE(dst.PaddingIs(9));
    // A zero-width size is refused.
    EXPECT_FALSE(LxCopy16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), LxSize(0, 3)));
}

// --- Perspective -------------------------------------------------------------------

namespace
{
// Four corner points as (x, y), in the order MapCorners produces: top-left, top-right,
// bottom-right, bottom-left.
struct Quad
{
    double c[4][2];
};

/// The image tools' way: corners (0, 0), (X, 0), (X, Y), (0, Y) through an affine map.
Quad MapCorners(int X, int Y, double m00, double m01, double m02, double m10, double m11, double m12)
{
    // The rectangle's corners, in the same order the quadrilateral's corners are listed.
    const double corners[4][2] = {{0, 0}, {double(X), 0}, {double(X), double(Y)}, {0, double(Y)}};
    Quad q{};
    for (int i = 0; i < 4; ++i)
    {
        // x' = m00 x + m01 y + m02 and y' = m10 x + m11 y + m12. For the quarter turn (0, −1, Y,
        // 1, 0, 0), the corner (X, 0) goes to (Y, X).
        q.c[i][0] = m00 * corners[i][0] + m01 * corners[i][1] + m02;
        q.c[i][1] = m10 * corners[i][0] + m11 * corners[i][1] + m12;
    }
    return q;
}

// Counts whole pixels between two bounds as floor(hi − lo) + 1, so Pixels(0, 7) is 8 and
// Pixels(2.3, 9.3) is also 8.
int Pixels(double lo, double hi) { return static_cast<int>(std::floor(hi - lo)) + 1; }
} // namespace

TEST(LxImaging, PerspectiveBoundGivesTheWarpedSize)
{
    // Expected target width and height, and the expected low corner (x0, y0) of the bound.
    struct Case
    {
        const char* what;
        Quad quad;
        int width, height;
        double x0, y0;
    };
    const int X = 8, Y = 6;
    // In the quarter turn, corners (0, 0), (8, 0), (8, 6), (0, 6) go to (6, 0), (6, 8), (0, 8),
    // (0, 0). Adding Y keeps x in 0 … 6 and y in 0 … 8, giving 6 × 8 anchored at (0, 0).
    const Case cases[] = {
        {"identity", MapCorners(X, Y, 1, 0, 0, 0, 1, 0), 8, 6, 0, 0},
        {"twice", MapCorners(X, Y, 2, 0, 0, 0, 2, 0), 16, 12, 0, 0},
        {"quarter turn, re-anchored", MapCorners(X, Y, 0, -1, Y, 1, 0, 0), 6, 8, 0, 0},
        {"shifted by 2.3", MapCorners(X, Y, 1, 0, 2.3, 0, 1, 0), 8, 6, 2.3, 0},
        {"stretched to 10.7", MapCorners(X, Y, 10.7 / 8, 0, 0, 0, 1, 0), 11, 6, 0, 0},
        {"stretched to 10.3", MapCorners(X, Y, 10.3 / 8, 0, 0, 0, 1, 0), 10, 6, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        double coeffs[3][3];
        // The coefficients take the rectangle's corners onto the quadrilateral's corners, in
        // order.
        ASSERT_TRUE(LxGetPerspectiveTransform(LxRect(0, 0, X, Y), c.quad.c, coeffs));
        double bound[2][2];
        // As the checks below read it, bound[0] holds the low x and y, and bound[1] the high ones.
        ASSERT_TRUE(LxGetPerspectiveBound(LxRect(0, 0, X, Y), coeffs, bound));
        EXPECT_NEAR(bound[0][0], c.x0, 1e-9);
        EXPECT_NEAR(bound[0][1], c.y0, 1e-9);
        // The 1e-9 stops a difference that should be whole from falling just short through
        // rounding and losing a pixel.
        EXPECT_EQ(Pixels(bound[0][0], bound[1][0] + 1e-9), c.width);
        EXPECT_EQ(Pixels(bound[0][1], bound[1][1] + 1e-9), c.height);
    }
}

TEST(LxImaging, PerspectiveTransformTakesTheCornersOntoTheQuadrilateral)
{
    // A true perspective quadrilateral: each rectangle corner must land on its corner.
    const Quad quad{{{1, 2}, {30, 0}, {25, 20}, {3, 15}}};
    // The rectangle runs from (2, 3) to (12, 10). Its corners below follow the quadrilateral's
    // order.
    const LxRect roi(2, 3, 12, 10);
    double m[3][3];
    ASSERT_TRUE(LxGetPerspectiveTransform(roi, quad.c, m));
    const double corners[4][2] = {{2, 3}, {12, 3}, {12, 10}, {2, 10}};
    for (int i = 0; i < 4; ++i)
    {
        const double x = corners[i][0], y = corners[i][1];
        // The homogeneous divisor is the third row applied to (x, y, 1). The first two rows
        // divided by it give the mapped point.
        const double w = m[2][0] * x + m[2][1] * y + m[2][2];
        EXPECT_NEAR((m[0][0] * x + m[0][1] * y + m[0][2]) / w, quad.c[i][0], 1e-9) << i;
        EXPECT_NEAR((m[1][0] * x + m[1][1] * y + m[1][2]) / w, quad.c[i][1], 1e-9) << i;
    }
}

TEST(LxImaging, PerspectiveRefusesDegenerateCases)
{
    double coeffs[3][3];
    // The image squeezed onto a line.
    EXPECT_FALSE(LxGetPerspectiveTransform(LxRect(0, 0, 8, 6), MapCorners(8, 6, 1, 0, 0, 0, 0, 0).c, coeffs));
    // A zero-width rectangle.
    EXPECT_FALSE(LxGetPerspectiveTransform(LxRect(0, 0, 0, 6), MapCorners(8, 6, 1, 0, 0, 0, 1, 0).c, coeffs));
    // A divisor 1 − x/4 that passes zero inside the rectangle sends part of it to infinity.
    const double horizon[3][3] = {{1, 0, 0}, {0, 1, 0}, {-0.25, 0, 1}};
    double bound[2][2];
    // Over columns 0 … 8 the divisor 1 − x/4 falls to −1, crossing zero at x = 4. Over 0 … 3 it
    // stays at or above 0.25, so a bound exists there.
    EXPECT_FALSE(LxGetPerspectiveBound(LxRect(0, 0, 8, 6), horizon, bound));
    EXPECT_TRUE(LxGetPerspectiveBound(LxRect(0, 0, 3, 6), horizon, bound));
}

TEST(LxImaging, IdentityWarpCopiesExactly)
{
    const int X = 9, Y = 7;
    double coeffs[3][3];
    ASSERT_TRUE(LxGetPerspectiveTransform(LxRect(0, 0, X, Y), MapCorners(X, Y, 1, 0, 0, 0, 1, 0).c, coeffs));
    for (LxInterpolation interpolation : {LxInterpolation::Nearest, LxInterpolation::Cubic})
    {
        SCOPED_TRACE(static_cast<int>(interpolation));
        auto src16 = Pattern<uint16_t>(X, Y, 60000);
        // One column and row larger: what no source pixel reaches keeps its zero.
        Plane<uint16_t> dst16(X + 1, Y + 1, 0, 9);
        // The target rectangle covers the whole larger target, so only the source's reach limits
        // what is written.
        ASSERT_TRUE(LxWarpPerspective16u(src16.Ptr(), src16.Size(), src16.Step(), LxRect(0, 0, X, Y), dst16.Ptr(),
                                         dst16.Step(), LxRect(0, 0, X + 1, Y + 1), coeffs, interpolation));
        auto src8 = Pattern<uint8_t>(X, Y, 100);
        Plane<uint8_t> dst8(X + 1, Y + 1, 0, 9);
        ASSERT_TRUE(LxWarpPerspective8u(src8.Ptr(), src8.Size(), src8.Step(), LxRect(0, 0, X, Y), dst8.Ptr(),
                                        dst8.Step(), LxRect(0, 0, X + 1, Y + 1), coeffs, interpolation));
        for (int y = 0; y <= Y; ++y)
            for (int x = 0; x <= X; ++x)
            {
                const bool inside = x < X && y < Y;
                ASSERT_EQ(dst16.At(x, y), inside ? src16.At(x, y) : 0) << x << "," << y;
                ASSERT_EQ(dst8.At(x, y), inside ? src8.At(x, y) : 0) << x << "," << y;
            }
        EXPECT_TRUE(dst16.PaddingIs(9));
        EXPECT_TRUE(dst8.PaddingIs(9));
    }
}

TEST(LxImaging, QuarterTurnWarpMovesEveryPixel)
{
    // x' = Y − y, y' = x: target pixel (i, j) comes from source (j, Y − 1 − i).
    const int X = 5, Y = 3;
    auto src = Pattern<uint16_t>(X, Y, 1000);
    double coeffs[3][3];
    // With (0, −1, Y, 1, 0, 0) the corners go to (Y, 0), (Y, X), (0, X), (0, 0), so the target is
    // Y × X.
    ASSERT_TRUE(LxGetPerspectiveTransform(LxRect(0, 0, X, Y), MapCorners(X, Y, 0, -1, Y, 1, 0, 0).c, coeffs));
    for (LxInterpolation interpolation : {LxInterpolation::Nearest, LxInterpolation::Cubic})
    {
        SCOPED_TRACE(static_cast<int>(interpolation));
        // The target is 3 wide and 5 tall.
        Plane<uint16_t> dst(Y, X);
        ASSERT_TRUE(LxWarpPerspective16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, X, Y), dst.Ptr(), dst.Step(),
                                         LxRect(0, 0, Y, X), coeffs, interpolation));
        // Target centre (i + 0.5, j + 0.5) maps back to (j + 0.5, Y − i − 0.5), the centre of
        // source pixel (j, Y − 1 − i). Cubic sampling therefore also lands on pixel centres and
        // must reproduce the values exactly.
        for (int j = 0; j < X; ++j)
            for (int i = 0; i < Y; ++i)
                EXPECT_EQ(dst.At(i, j), src.At(j, Y - 1 - i)) << i << "," << j;
    }
}

TEST(LxImaging, WarpWritesOnlyPixelsTheSourceReaches)
{
    // Shift by 2.3: target centre i + 0.5 comes from source i − 1.8, inside [0, 6) for
    // i = 2 … 7. A flat source shows the written pixels by value.
    const int X = 6, Y = 4;
    double coeffs[3][3];
    ASSERT_TRUE(LxGetPerspectiveTransform(LxRect(0, 0, X, Y), MapCorners(X, Y, 1, 0, 2.3, 0, 1, 0).c, coeffs));
    for (LxInterpolation interpolation : {LxInterpolation::Nearest, LxInterpolation::Cubic})
    {
        SCOPED_TRACE(static_cast<int>(interpolation));
        // A flat source of 120 and a target of 0, so written pixels show as 120.
        Plane<uint8_t> src(X, Y, 120);
        Plane<uint8_t> dst(10, Y, 0);
        ASSERT_TRUE(LxWarpPerspective8u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, X, Y), dst.Ptr(), dst.Step(),
                                        LxRect(0, 0, 10, Y), coeffs, interpolation));
        // Only row 1 is checked. Target 1 would read −0.8 and target 8 would read 6.2, both
        // outside the source.
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(dst.At(x, 1), (x >= 2 && x <= 7) ? 120 : 0) << x;
    }
}

TEST(LxImaging, WarpIntoATargetRectangleKeepsTheTargetFrame)
{
    // The target rectangle only limits what is written: pixel (x, y) still holds what
    // the identity puts at (x, y).
    auto src = Pattern<uint16_t>(6, 6, 500);
    double coeffs[3][3];
    ASSERT_TRUE(LxGetPerspectiveTransform(LxRect(0, 0, 6, 6), MapCorners(6, 6, 1, 0, 0, 0, 1, 0).c, coeffs));
    // The target is filled with 1, so untouched pixels stay 1.
    Plane<uint16_t> dst(6, 6, 1);
    // LxRect(2, 3, 5, 6) covers columns 2 … 4 and rows 3 … 5.
    ASSERT_TRUE(LxWarpPerspective16u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 6, 6), dst.Ptr(), dst.Step(),
                                     LxRect(2, 3, 5, 6), coeffs, LxInterpolation::Cubic));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst.At(x, y), (x >= 2 && x < 5 && y >= 3) ? src.At(x, y) : 1) << x << "," << y;
}

TEST(LxImaging, WarpAnswersFalseInsteadOfThrowing)
{
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The second row is twice the first, so the matrix has no inverse.
    const double singular[3][3] = {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
    Plane<uint8_t> src(4, 4, 1);
    Plane<uint8_t> dst(4, 4, 2);
    EXPECT_FALSE(LxWarpPerspective8u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 4, 4), dst.Ptr(), dst.Step(),
                                     LxRect(0, 0, 4, 4), singular, LxInterpolation::Cubic));
    // Interpolation value 2, the one the resize tests call linear.
    EXPECT_FALSE(LxWarpPerspective8u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 4, 4), dst.Ptr(), dst.Step(),
                                     LxRect(0, 0, 4, 4), identity, static_cast<LxInterpolation>(2)));
    // Left edge 3 with right edge 2 makes a rectangle of negative width.
    EXPECT_FALSE(LxWarpPerspective8u(src.Ptr(), src.Size(), src.Step(), LxRect(0, 0, 4, 4), dst.Ptr(), dst.Step(),
                                     LxRect(3, 0, 2, 4), identity, LxInterpolation::Cubic));
    // After the three refusals, the target's first pixel still holds 2.
    EXPECT_EQ(dst.At(0, 0), 2);
    // OpenCV's remapping refuses images of 32767 pixels or more across; it throws, we answer false.
    Plane<uint8_t> wide(40000, 1, 3);
    Plane<uint8_t> out(4, 1, 0);
    // Identity coefficients and a 4-pixel target leave the source width as the only unusual
    // argument.
    EXPECT_FALSE(LxWarpPerspective8u(wide.Ptr(), wide.Size(), wide.Step(), LxRect(0, 0, 40000, 1), out.Ptr(),
                                     out.Step(), LxRect(0, 0, 4, 1), identity, LxInterpolation::Cubic));
}

// --- Minimum and maximum -----------------------------------------------------------

namespace
{
// Lays values out as two rows of values.size() / 2 pixels, so four values make a 2 × 2 plane. lo
// and hi are the expected minimum and maximum.
template <class T, class F> void ExpectMinMax(F function, std::vector<T> values, T lo, T hi)
{
    // Padding holds the type's extremes: a scan past the row would find them.
    Plane<T> p(static_cast<int>(values.size()) / 2, 2, T(), std::numeric_limits<T>::lowest());
    // Values fill row 0 first, then row 1.
    for (size_t i = 0; i < values.size(); ++i)
        p.At(static_cast<int>(i % (values.size() / 2)), static_cast<int>(i / (values.size() / 2))) = values[i];
    // The lowest value in the padding catches a minimum scan past a row, unless lo is itself the
    // lowest. A maximum planted in row 1's first padding element catches a maximum scan, but is
    // skipped when hi already is the maximum and could not be told apart.
    if (hi != std::numeric_limits<T>::max())
        p.Raw(p.width, 1) = std::numeric_limits<T>::max();
    // Both outputs start at T() before the call fills them.
    T minimum{}, maximum{};
    ASSERT_TRUE(function(p.Ptr(), p.Step(), p.Size(), minimum, maximum));
    EXPECT_EQ(minimum, lo);
    EXPECT_EQ(maximum, hi);
}
} // namespace

TEST(LxImaging, MinimumAndMaximumOfEveryType)
{
    // Each call lists four values: the first two form row 0, the last two row 1.
    ExpectMinMax<uint8_t>(LxMinMax8u, {7, 3, 200, 9}, 3, 200);
    // −128 is int8_t's lowest, equal to the padding, so here only the planted maximum guards the
    // scan.
    ExpectMinMax<int8_t>(LxMinMax8s, {-7, 3, 100, -128}, -128, 100);
    ExpectMinMax<uint16_t>(LxMinMax16u, {1000, 65535, 2, 4000}, 2, 65535);
    ExpectMinMax<int16_t>(LxMinMax16s, {-1024, 3071, 0, -2000}, -2000, 3071);
    ExpectMinMax<int32_t>(LxMinMax32s, {-70000, 5, 2147483647, 0}, -70000, 2147483647);
    // Above 2^31: a signed comparison would take these for negative numbers.
    ExpectMinMax<uint32_t>(LxMinMax32u, {0x80000001u, 0xFFFFFFFEu, 5u, 0x7FFFFFFFu}, 5u, 0xFFFFFFFEu);
    // All four values are at or above 2^31, so only an unsigned comparison ranks them correctly.
    ExpectMinMax<uint32_t>(LxMinMax32u, {0x80000001u, 0xFFFFFFFEu, 0x90000000u, 0x80000000u}, 0x80000000u,
                           0xFFFFFFFEu);
    // −3e30 is well above the float lowest held in the padding, so a scan past the row would
    // report the padding instead.
    ExpectMinMax<float>(LxMinMax32f, {-1.5f, 2.25f, 1e-30f, -3e30f}, -3e30f, 2.25f);
}

TEST(LxImaging, MinimumAndMaximumOfAnEmptyPlaneAnswerFalse)
{
    // One row of two 4-byte elements, hence step 8. The 16-bit array below uses step 4 likewise.
    uint32_t data[2] = {1, 2};
    uint32_t lo = 77, hi = 88;
    // Zero width is refused.
    EXPECT_FALSE(LxMinMax32u(data, 8, LxSize(0, 1), lo, hi));
    uint16_t data16[2] = {1, 2};
    uint16_t lo16 = 77, hi16 = 88;
    // Zero height is refused.
    EXPECT_FALSE(LxMinMax16u(data16, 4, LxSize(2, 0), lo16, hi16));
    // On refusal the outputs keep their starting values 77 and 88.
    EXPECT_EQ(lo, 77u);
    EXPECT_EQ(hi16, 88);
}

// --- Look-up with linear interpolation ---------------------------------------------

TEST(LxImaging, LookUpOnASixSampleRamp)
{
    // A window from 1000 to 3000 onto 0 … 255, with the end keys ±65536:
    // s → (s − 1000) × 255 / 2000 between the window's levels, rounded half up.
    const int32_t levels[] = {-65536, 1000, 3000, 65536};
    // values[k] is the output at levels[k]. The end keys ±65536 enclose every 16-bit input, so
    // each input falls inside some piece.
    const int32_t values[] = {0, 0, 255, 255};
    struct Case
    {
        const char* what;
        std::vector<int> in, out;
    };
    const Case unsignedCases[] = {
        // 1500 → 63.75 → 64; 2000 → 127.5 → 128; 3000 is the top level: 255.
        {"window", {0, 1000, 1500, 2000, 3000, 65535}, {0, 0, 64, 128, 255, 255}},
        // 1002 → 0.255 → 0; 1004 → 0.51 → 1; 2996 → 254.49 → 254; 2999 → 254.87 → 255.
        {"rounding", {999, 1002, 1004, 2996, 2999, 3001}, {0, 0, 1, 254, 255, 255}},
    };
    for (const Case& c : unsignedCases)
    {
        SCOPED_TRACE(c.what);
        // Target padding 9 shows that no write goes past a row.
        Plane<uint16_t> src(6, 1), dst(6, 1, 0, 9);
        for (int i = 0; i < 6; ++i)
            src.At(i, 0) = static_cast<uint16_t>(c.in[i]);
        // The last argument, 4, is the number of levels and of values.
        ASSERT_TRUE(LxLookUpLinear16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), values, levels, 4));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dst.At(i, 0), c.out[i]) << c.in[i];
        EXPECT_TRUE(dst.PaddingIs(9));
    }
    // Signed inputs −32768 and −1 fall in the first piece, where both ends are 0. Input 32767
    // falls in the last piece, where both ends are 255.
    Plane<int16_t> src(6, 1), dst(6, 1);
    const int16_t in[6] = {-32768, -1, 1000, 1004, 2996, 32767};
    const int16_t out[6] = {0, 0, 0, 1, 254, 255};
    for (int i = 0; i < 6; ++i)
        src.At(i, 0) = in[i];
    // The same tables serve the signed call.
    ASSERT_TRUE(LxLookUpLinear16s(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), values, levels, 4));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst.At(i, 0), out[i]) << in[i];
}

TEST(LxImaging, LookUpLeavesValuesOutsideTheLevels)
{
    // Levels 100 … 200 onto 0 … 1000: below 100 and from 200 on, values stay.
    const int32_t levels[] = {100, 200};
    // Two levels give a single piece, [100, 200).
    const int32_t values[] = {0, 1000};
    const uint16_t in[6] = {50, 100, 150, 199, 200, 300};
    // 150 → 50 × 1000 / 100 = 500, and 199 → 990. Input 50 lies below the first level and 200 is
    // not before the last, so both pass through unchanged, as does 300.
    const uint16_t out[6] = {50, 0, 500, 990, 200, 300};
    Plane<uint16_t> src(6, 1), dst(6, 1);
    for (int i = 0; i < 6; ++i)
        src.At(i, 0) = in[i];
    ASSERT_TRUE(LxLookUpLinear16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), values, levels, 2));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst.At(i, 0), out[i]) << in[i];

    Plane<uint8_t> src8(6, 1), dst8(6, 1);
    for (int i = 0; i < 6; ++i)
        src8.At(i, 0) = static_cast<uint8_t>(in[i]);
    const int32_t values8[] = {0, 250};
    // 150 → 50 × 250 / 100 = 125. Stored as a byte, 300 becomes 44, which lies below 100 and
    // passes through unchanged.
    ASSERT_TRUE(LxLookUpLinear8u(src8.Ptr(), src8.Step(), dst8.Ptr(), dst8.Step(), src8.Size(), values8, levels, 2));
    const uint8_t out8[6] = {50, 0, 125, 248, 200, 44}; // 199 → 247.5 → 248; 300 is 44 as a byte
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst8.At(i, 0), out8[i]) << int(src8.At(i, 0));
}

TEST(LxImaging, LookUpSaturatesToTheTargetType)
{
    // Values −100 … 100 over 0 … 10 (steps of 20), and a second piece up to 100000.
    const int32_t levels[] = {0, 10, 20};
    // Two pieces: [0, 10) from −100 to 100, and [10, 20) from 100 to 100000, which is 9990 per
    // input step.
    const int32_t values[] = {-100, 100, 100000};
    // 11 gives 100 + 1 × 99900 / 10 = 10090, saturated to 255. Negative results saturate to 0.
    const uint8_t in8[6] = {0, 4, 5, 9, 10, 11};
    const uint8_t out8[6] = {0, 0, 0, 80, 100, 255}; // −100, −20, 0, 80, 100, 10090
    Plane<uint8_t> src8(6, 1), dst8(6, 1);
    for (int i = 0; i < 6; ++i)
        src8.At(i, 0) = in8[i];
    ASSERT_TRUE(LxLookUpLinear8u(src8.Ptr(), src8.Step(), dst8.Ptr(), dst8.Step(), src8.Size(), values, levels, 3));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst8.At(i, 0), out8[i]) << int(in8[i]);

    // The signed target keeps −100, and 19's result 100 + 9 × 9990 = 90010 saturates to 32767.
    const int16_t in16[4] = {0, 9, 10, 19};
    const int16_t out16[4] = {-100, 80, 100, 32767}; // 19 → 90010
    Plane<int16_t> src16(4, 1), dst16(4, 1);
    for (int i = 0; i < 4; ++i)
        src16.At(i, 0) = in16[i];
    ASSERT_TRUE(
        LxLookUpLinear16s(src16.Ptr(), src16.Step(), dst16.Ptr(), dst16.Step(), src16.Size(), values, levels, 3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dst16.At(i, 0), out16[i]) << in16[i];
}

TEST(LxImaging, LookUpMatchesItsFormulaOverEverySixteenBitValue)
{
    // Rising, falling, steep and empty pieces; the expected values come from the
    // formula in doubles, the quotient of two whole numbers being correctly rounded.
    const int32_t levels[] = {-65536, -7, 0, 1000, 1003, 1003, 40000, 65536};
    // The pieces are [−65536, −7) falling from 5 to −90, [−7, 0) rising to 7, [0, 1000) rising to
    // 300, and [1000, 1003) falling steeply to −20. [1003, 1003) is empty, [1003, 40000) rises
    // from 9 to 66035, and [40000, 65536) falls to 12.
    const int32_t values[] = {5, -90, 7, 300, -20, 9, 66035, 12};
    // Finds the piece [levels[k], levels[k + 1]) that holds s, rounds the interpolated step half
    // up by adding 0.5 and taking the floor, then clamps to the target type's range. An input in
    // no piece comes back unchanged. The empty piece's test never holds, so its zero width is
    // never divided by.
    const auto expected = [&](long long s, long long lowest, long long highest) {
        for (int k = 0; k + 1 < 8; ++k)
            if (levels[k] <= s && s < levels[k + 1])
            {
                const double t = static_cast<double>(s - levels[k]);
                const double v = values[k] + std::floor(t * (values[k + 1] - values[k]) /
                                                        static_cast<double>(levels[k + 1] - levels[k]) + 0.5);
                // Near 40000 the rising piece passes 66035 > 65535, so the clamp decides those
                // unsigned results.
                return static_cast<long long>(std::clamp<double>(v, lowest, highest));
            }
        return s;
    };
    // 256 × 256 = 65536 pixels, one for each 16-bit value in order.
    Plane<uint16_t> u(256, 256), uOut(256, 256);
    Plane<int16_t> i(256, 256), iOut(256, 256);
    for (int k = 0; k < 65536; ++k)
    {
        u.At(k % 256, k / 256) = static_cast<uint16_t>(k);
        // The signed plane holds −32768 … 32767 in the same order.
        i.At(k % 256, k / 256) = static_cast<int16_t>(k - 32768);
    }
    ASSERT_TRUE(LxLookUpLinear16u(u.Ptr(), u.Step(), uOut.Ptr(), uOut.Step(), u.Size(), values, levels, 8));
    ASSERT_TRUE(LxLookUpLinear16s(i.Ptr(), i.Step(), iOut.Ptr(), iOut.Step(), i.Size(), values, levels, 8));
    int wrong = 0;
    // Stops after ten mismatches to keep the report short.
    for (int k = 0; k < 65536 && wrong < 10; ++k)
    {
        const int x = k % 256, y = k / 256;
        // The comma operator counts each mismatch after its message is recorded.
        if (uOut.At(x, y) != expected(k, 0, 65535))
            ADD_FAILURE() << "unsigned " << k << " gives " << uOut.At(x, y) << ", not " << expected(k, 0, 65535), ++wrong;
        if (iOut.At(x, y) != expected(k - 32768, -32768, 32767))
            ADD_FAILURE() << "signed " << k - 32768 << " gives " << iOut.At(x, y), ++wrong;
    }
}

TEST(LxImaging, LookUpRefusesTablesThatCannotBeUsed)
{
    // Source filled with 5, target with 9.
    Plane<uint16_t> src(2, 2, 5), dst(2, 2, 9);
    const int32_t levels[] = {0, 10, 5};
    const int32_t values[] = {0, 1, 2};
    // A single level leaves no piece.
    EXPECT_FALSE(LxLookUpLinear16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), values, levels, 1));
    // Levels 0, 10, 5 do not ascend.
    EXPECT_FALSE(LxLookUpLinear16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), values, levels, 3));
    // A null values table.
    EXPECT_FALSE(LxLookUpLinear16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), nullptr, levels, 2));
    // None of the three refusals touched the target.
    EXPECT_EQ(dst.At(0, 0), 9);
    // Equal neighbouring levels make an empty piece, not a division by zero.
    const int32_t repeated[] = {0, 4, 4, 8};
    const int32_t lifted[] = {0, 40, 80, 120};
    // Every source pixel holds 5, so the whole target becomes 90.
    ASSERT_TRUE(LxLookUpLinear16u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size(), lifted, repeated, 4));
    EXPECT_EQ(dst.At(0, 0), 90); // 5 lies in [4, 8): 80 + 1 × 40 / 4
}

// --- Conversions -------------------------------------------------------------------

TEST(LxImaging, SixteenToEightBitsSaturates)
{
    // Values above 255 saturate to 255.
    const uint16_t u[6] = {0, 1, 254, 255, 256, 65535};
    const uint8_t uOut[6] = {0, 1, 254, 255, 255, 255};
    Plane<uint16_t> src(6, 1);
    Plane<uint8_t> dst(6, 1, 0, 9);
    for (int i = 0; i < 6; ++i)
        src.At(i, 0) = u[i];
    ASSERT_TRUE(LxConvert16uTo8u(src.Ptr(), src.Step(), dst.Ptr(), dst.Step(), src.Size()));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst.At(i, 0), uOut[i]) << u[i];
    EXPECT_TRUE(dst.PaddingIs(9));

    // Negative values saturate to 0 in the signed conversion.
    const int16_t s[6] = {-32768, -1, 0, 128, 255, 300};
    const uint8_t sOut[6] = {0, 0, 0, 128, 255, 255};
    Plane<int16_t> srcS(6, 1);
    for (int i = 0; i < 6; ++i)
        srcS.At(i, 0) = s[i];
    // The 8-bit target is reused; the second call overwrites all of its pixels.
    ASSERT_TRUE(LxConvert16sTo8u(srcS.Ptr(), srcS.Step(), dst.Ptr(), dst.Step(), srcS.Size()));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dst.At(i, 0), sOut[i]) << s[i];
}

TEST(LxImaging, CopyIntoOneChannelLeavesTheOthers)
{
    Plane<uint8_t> plane(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            plane.At(x, y) = static_cast<uint8_t>(10 * y + x);
    for (int channel = 0; channel < 3; ++channel)
    {
        SCOPED_TRACE(channel);
        Plane<uint8_t, 3> rgb(3, 2, 200, 9);
        ASSERT_TRUE(LxCopyToChannel8uC3(plane.Ptr(), plane.Step(), rgb.Ptr(), rgb.Step(), plane.Size(), channel));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(rgb.At(x, y, c), c == channel ? plane.At(x, y) : 200);
        EXPECT_TRUE(rgb.PaddingIs(9));
    }
    Plane<uint8_t, 3> rgb(3, 2);
    EXPECT_FALSE(LxCopyToChannel8uC3(plane.Ptr(), plane.Step(), rgb.Ptr(), rgb.Step(), plane.Size(), 3));
    EXPECT_FALSE(LxCopyToChannel8uC3(plane.Ptr(), plane.Step(), rgb.Ptr(), rgb.Step(), plane.Size(), -1));
}

// --- YCbCr to RGB --------------------------------------------------------------------

TEST(LxImaging, YCbCrToRgbOnKnownColours)
{
    // R = 1.164384 (Y − 16) + 1.596027 (Cr − 128)
    // G = 1.164384 (Y − 16) − 0.391762 (Cb − 128) − 0.812968 (Cr − 128)
    // B = 1.164384 (Y − 16) + 2.017232 (Cb − 128), rounded and saturated.
    struct Case
    {
        const char* what;
        // Input Y, Cb, Cr and the expected R, G, B.
        uint8_t y, cb, cr, r, g, b;
    };
    // The what strings give the unrounded R, G, B. For example, mid grey is 1.164384 × 110 ≈
    // 128.08 → 128, and below black is 1.164384 × −16 ≈ −18.6, saturated to 0.
    const Case cases[] = {
        {"black", 16, 128, 128, 0, 0, 0},
        {"white: 254.9998", 235, 128, 128, 255, 255, 255},
        {"mid grey: 128.08", 126, 128, 128, 128, 128, 128},
        {"red: 254.44, -0.48, -0.97", 81, 90, 240, 254, 0, 0},
        {"green: 0.18, 255.61, 0.93", 145, 54, 34, 0, 255, 1},
        {"blue: 0.38, -0.13, 255.04", 41, 240, 110, 0, 0, 255},
        {"below black", 0, 128, 128, 0, 0, 0},
        {"above white", 255, 128, 128, 255, 255, 255},
    };
    const int n = static_cast<int>(std::size(cases));
    // One interleaved Y, Cb, Cr plane and its RGB target, one case per pixel.
    Plane<uint8_t, 3> yuv(n, 1), rgb(n, 1, 0, 9);
    // The planar input: one plane per component, holding the same values.
    Plane<uint8_t> planes[3] = {Plane<uint8_t>(n, 1), Plane<uint8_t>(n, 1), Plane<uint8_t>(n, 1)};
    Plane<uint8_t> out[3] = {Plane<uint8_t>(n, 1, 0, 9), Plane<uint8_t>(n, 1, 0, 9), Plane<uint8_t>(n, 1, 0, 9)};
    for (int i = 0; i < n; ++i)
    {
        const uint8_t in[3] = {cases[i].y, cases[i].cb, cases[i].cr};
        for (int c = 0; c < 3; ++c)
        {
            yuv.At(i, 0, c) = in[c];
            planes[c].At(i, 0) = in[c];
        }
    }
    ASSERT_TRUE(LxYCbCrToRgb8uInterleaved(yuv.Ptr(), yuv.Step(), rgb.Ptr(), rgb.Step(), yuv.Size()));
    // Three plane pointers with one shared step, which suits planes of the same width and type.
    const uint8_t* src[3] = {planes[0].Ptr(), planes[1].Ptr(), planes[2].Ptr()};
    uint8_t* dst[3] = {out[0].Ptr(), out[1].Ptr(), out[2].Ptr()};
    // The planar form must give the same rounded results as the interleaved one.
    ASSERT_TRUE(LxYCbCrToRgb8uPlanar(src, planes[0].Step(), dst, out[0].Step(), planes[0].Size()));
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const uint8_t expected[3] = {cases[i].r, cases[i].g, cases[i].b};
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(rgb.At(i, 0, c), expected[c]) << c;
            EXPECT_EQ(out[c].At(i, 0), expected[c]) << c;
        }
    }
    EXPECT_TRUE(rgb.PaddingIs(9));
    for (auto& p : out)
        EXPECT_TRUE(p.PaddingIs(9));
}

// --- Matrices --------------------------------------------------------------------------

TEST(LxImaging, MatrixInversionRoundTrips)
{
    // A display transform: rotation by 30°, zoom 2.5, shift (−40, 12).
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // A row-major 3 × 3 affine matrix: rotation-and-zoom block, translation in the last column,
    // bottom row 0 0 1.
    const double m3[9] = {2.5 * c, -2.5 * s, -40, 2.5 * s, 2.5 * c, 12, 0, 0, 1};
    double i3[9];
    ASSERT_TRUE(LxInvertMatrix3(m3, i3));
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
        {
            double sum = 0;
            for (int j = 0; j < 3; ++j)
                sum += m3[r * 3 + j] * i3[j * 3 + k];
            EXPECT_NEAR(sum, r == k ? 1.0 : 0.0, 1e-12) << r << "," << k;
        }
    // A pixel-to-patient matrix: spacing 0.7 × 0.7 × 2.5 mm, oblique rows, an origin.
    const double m4[16] = {0.7 * c, 0, 2.5 * -s, -120.5, 0.7 * s, 0, 2.5 * c, 33, 0, 0.7, 0, -250, 0, 0, 0, 1};
    double i4[16];
    // Columns 0, 1 and 2 of m4 step along (cos, sin, 0), (0, 0, 1) and (−sin, cos, 0), scaled by
    // 0.7, 0.7 and 2.5. These are independent, so an inverse exists.
    ASSERT_TRUE(LxInvertMatrix4(m4, i4));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
        {
            double sum = 0;
            for (int j = 0; j < 4; ++j)
                sum += m4[r * 4 + j] * i4[j * 4 + k];
            EXPECT_NEAR(sum, r == k ? 1.0 : 0.0, 1e-12) << r << "," << k;
        }
    // In place.
    double again[9];
    // Copies the inverse, then inverts the copy with the same array as input and output. The
    // result must be m3 again.
    std::copy(std::begin(i3), std::end(i3), again);
    ASSERT_TRUE(LxInvertMatrix3(again, again));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(again[i], m3[i], 1e-12) << i;
}

TEST(LxImaging, SingularMatricesAreReported)
{
    // Row 2 is twice row 1.
    const double rank2[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    double out3[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(LxInvertMatrix3(rank2, out3));
    EXPECT_EQ(out3[0], 7);
    // Zero spacing in z.
    const double flat[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 0, 7, 0, 0, 0, 1};
    // Only the first element is set to 7 and the rest start at 0; only out4[0] is checked.
    double out4[16] = {7};
    EXPECT_FALSE(LxInvertMatrix4(flat, out4));
    EXPECT_EQ(out4[0], 7);
}

// --- Aligned rows ----------------------------------------------------------------------

TEST(LxImaging, AlignedRowsStartOn32ByteBoundaries)
{
    // A width of 33 needs step 64, and 1001 needs 1024; 1, 31 and 32 all fit in 32.
    for (int width : {1, 31, 32, 33, 1001})
        for (int height : {1, 3})
        {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            // step starts at −1, so a call that left it unset would fail the checks.
            int step = -1;
            uint8_t* rows = LxAllocRows(width, height, step);
            ASSERT_NE(rows, nullptr);
            // Together with the next two checks, step must be the smallest multiple of 32 that is
            // at least the width.
            EXPECT_GE(step, width);
            EXPECT_LT(step, width + 32);
            EXPECT_EQ(step % 32, 0);
            for (int y = 0; y < height; ++y)
            {
                // Every row start, not only the first, must lie on a 32-byte boundary.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(rows + static_cast<size_t>(y) * step) % 32, 0u);
                std::fill_n(rows + static_cast<size_t>(y) * step, step, uint8_t(y)); // whole rows are usable
            }
            // Rows from LxAllocRows are released with LxFreeRows.
            LxFreeRows(rows);
        }
    int step = 123;
    // Zero width gives null.
    EXPECT_EQ(LxAllocRows(0, 1, step), nullptr);
    // Negative height gives null.
    EXPECT_EQ(LxAllocRows(16, -1, step), nullptr);
    // Refused allocations leave step as it was.
    EXPECT_EQ(step, 123);
    // A null pointer is accepted.
    LxFreeRows(nullptr);
}
