/*
 * Checks how LxImageDimension maps pixel positions to millimetres through its strides, forward
 * matrix and inverse matrix, and what it derives from them: centre, region, bounding box, validity
 * and text. Axial() builds one fixed 512 × 512 geometry that most tests start from and then change
 * through setters, so each test can predict exact numbers. Other tests check that setters, Reset
 * and assignment rebuild both matrices, and that eight threads asking a new object for them at
 * once all get the same results as a single thread. The last two tests check that
 * LxImageProperties strides follow the channel layout and that copying takes the format before the
 * dimension.
 */
#include "LxImageDimension.h"

#include <array>
#include <atomic>
#include <clocale>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LxImageProperties.h"

namespace
{
using V = LxTuple4D<double>;

// 512 × 512 pixels of 0.5 mm, axial, origin (−128, −128, 0).
LxImageDimension Axial()
{
    LxImageDimension d;
    d.SetDimensionPX(LxTuple4D<int>(512, 512, 1, 1));
    d.SetResolutionMM(V(0.5, 0.5, 1, 1));
    d.SetOrientation(LxImageOrientation(V(1, 0, 0, 0), V(0, 1, 0, 0)));
    d.SetOriginMM(V(-128, -128, 0, 0));
    return d;
}
} // namespace

TEST(LxImageDimension, PixelsToMillimetres)
{
    const LxImageDimension d = Axial();
    EXPECT_TRUE(d.IsValid());
    // The x stride is one voxel and the y stride is one row of 512. The z stride is one slice of
    // 512 × 512. With a z extent of 1, the t stride equals the z stride, because 512 × 512 × 1 is
    // the same number.
    EXPECT_EQ(d.GetStridePX(), LxTuple4D<int>(1, 512, 512 * 512, 512 * 512));
    // 256 pixels × 0.5 mm = 128 mm, and the origin of −128 brings that back to 0.
    EXPECT_EQ(d.PXtoMM(V(256, 256, 0, 0)), V(0, 0, 0, 0));
    // The t component passes through the mapping unchanged: frame 3 stays 3.
    EXPECT_EQ(d.PXtoMM(V(0, 0, 0, 3)), V(-128, -128, 0, 3));
    // The size is extent × spacing on each axis: 512 × 0.5 = 256, and 1 × 1 = 1 for z and t.
    EXPECT_EQ(d.GetVolumeSize(), V(256, 256, 1, 1));
    EXPECT_EQ(d.GetCenterMM(), V(0, 0, 0, 0));
    // The region runs from the origin to the origin plus the size: −128 + 256 = 128.
    const LxRegionTemplate<V> region = d.GetLocationRegionMM();
    EXPECT_EQ(region.first, V(-128, -128, 0, 0));
    EXPECT_EQ(region.second, V(128, 128, 1, 1));
}

TEST(LxImageDimension, InverseMapsBack)
{
    LxImageDimension d = Axial();
    d.SetOrientation(LxImageOrientation(V(0, 1, 0, 0), V(0, 0, -1, 0))); // sagittal
    // A homogeneous column (x, y, z, 1) times the forward matrix gives millimetres. The sagittal
    // orientation makes the rotation part more than an identity, so the round trip through the
    // inverse tests more than dividing by the spacing.
    const std::array<double, 4> mm = d.GetTransformationMatrix().Multiply({10, 20, 0, 1});
    const std::array<double, 4> px = d.GetInversedTransformationMatrix().Multiply(mm);
    EXPECT_NEAR(px[0], 10, 1e-9);
    EXPECT_NEAR(px[1], 20, 1e-9);
    EXPECT_NEAR(px[2], 0, 1e-9);
}

TEST(LxImageDimension, EverySetterRebuildsTheMatrices)
{
    LxImageDimension d = Axial();
    const LxMatrix<4> before = d.GetTransformationMatrix();
    (void)d.GetInversedTransformationMatrix();
    d.SetOriginMM(V(1, 2, 3, 0));
    EXPECT_EQ(d.GetTransformationMatrix()(0, 3), 1.0);
    // The inverse translation is −origin / spacing: −1 / 0.5 = −2.
    EXPECT_EQ(d.GetInversedTransformationMatrix()(0, 3), -1.0 / 0.5);
    d.SetResolutionMM(V(2, 2, 2, 1));
    // With the axial orientation, the diagonal entry is the new x spacing of 2.
    EXPECT_EQ(d.GetTransformationMatrix()(0, 0), 2.0);
    d.SetOrientation(LxImageOrientation(V(0, 1, 0, 0), V(1, 0, 0, 0)));
    // After the swap, X points along (0, 1, 0), so the x spacing of 2 lands in row 1, column 0.
    EXPECT_EQ(d.GetTransformationMatrix()(1, 0), 2.0);
    d.SetDimensionPX(LxTuple4D<int>(4, 4, 4, 1));
    // A 4 × 4 × 4 extent gives strides 1, 4, 4 × 4 = 16 and 16 × 4 = 64.
    EXPECT_EQ(d.GetStridePX(), LxTuple4D<int>(1, 4, 16, 64));
    EXPECT_FALSE(d.GetTransformationMatrix() == before);
}

TEST(LxImageDimension, ResetClearsTheGeometryAndItsMatrices)
{
    LxImageDimension d = Axial();
    (void)d.GetTransformationMatrix();
    d.Reset();
    EXPECT_FALSE(d.IsValid());
    // After Reset the forward matrix is all zero except the homogeneous corner (3, 3) = 1.
    EXPECT_EQ(d.GetTransformationMatrix(), [] {
        LxMatrix<4> m;
        m(3, 3) = 1;
        return m;
    }());
    EXPECT_EQ(d.GetInversedTransformationMatrix(), LxMatrix<4>()); // singular: zeros
}

// Renderers read one image's properties from several threads at once; none of
// them may see the matrices half built.
TEST(LxImageDimension, ThreadsAskingAtOnceOnAFreshImageAllGetTheMatrices)
{
    const LxImageDimension reference = Axial();
    // The expected values come from a separate object on one thread, before any concurrency.
    const LxMatrix<4> matrix = reference.GetTransformationMatrix();
    const LxMatrix<4> inverse = reference.GetInversedTransformationMatrix();
    // If the inverse were the all-zero result of a singular geometry, a broken inverse could still
    // compare equal, so this guards the test itself.
    ASSERT_NE(inverse, LxMatrix<4>());
    constexpr int kThreads = 8;
    constexpr int kTrials = 200;
    std::atomic<int> wrong{0};
    for (int trial = 0; trial < kTrials; ++trial)
    {
        // A new object each trial ensures nobody has asked for its matrices yet when the threads
        // start.
        const LxImageDimension fresh = Axial();
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int k = 0; k < kThreads; ++k)
            threads.emplace_back([&, k] {
                // This is a spin barrier: each thread checks in, then waits until all eight have
                // arrived, so their first calls overlap as closely as possible.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                {
                }
                // Half the threads ask for the inverse first, half for the matrix.
                const bool inverseFirst = k % 2 == 0;
                const LxMatrix<4> a = inverseFirst ? fresh.GetInversedTransformationMatrix()
                                                   : fresh.GetTransformationMatrix();
                const LxMatrix<4> b = inverseFirst ? fresh.GetTransformationMatrix()
                                                   : fresh.GetInversedTransformationMatrix();
                const bool right = inverseFirst ? a == inverse && b == matrix : a == matrix && b == inverse;
                // PXtoMM depends on the same geometry, so it is checked in the same race.
                if (!right || fresh.PXtoMM(V(256, 256, 0, 0)) != V(0, 0, 0, 0))
                    wrong.fetch_add(1);
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    // The count covers every thread of every trial: 200 × 8 runs, and not one may be wrong.
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LxImageDimension, OriginByCentre)
{
    LxImageDimension d = Axial();
    // Centre minus half the size: 0 − 256 / 2 = −128 on x and y.
    d.SetOriginByCenterMM(V(0, 0, 0, 0));
    EXPECT_EQ(d.GetOriginMM(), V(-128, -128, 0, 0));
    d.SetOriginByCenterMM(V(10, 20, 30, 0));
    // A centre of (10, 20, 30) gives an x origin of 10 − 128 = −118. Middle pixel 256 × 0.5 = 128
    // then lands back on 10.
    EXPECT_EQ(d.PXtoMM(V(256, 256, 0, 0)), V(10, 20, 30, 0));
}

TEST(LxImageDimension, BoundingRegionOfAnObliqueImage)
{
    LxImageDimension d;
    d.SetDimensionPX(LxTuple4D<int>(10, 20, 2, 1));
    d.SetResolutionMM(V(1, 1, 3, 1));
    // X = (0, −1, 0) and Y = (1, 0, 0), so their cross product is (0, 0, 1).
    d.SetOrientation(LxImageOrientation(V(0, -1, 0, 0), V(1, 0, 0, 0))); // Z = (0, 0, 1)
    d.SetOriginMM(V(5, 5, 5, 0));
    const LxRegionTemplate<V> box = d.GetLocationBoundingRegionMM();
    // Along the image x axis, 10 px × 1 mm runs toward −y: y spans 5 − 10 = −5 to 5. Along the
    // image y axis, 20 px runs toward +x: x spans 5 to 25. Along z, 2 × 3 mm runs from 5 to 11.
    EXPECT_EQ(box.first, V(5, -5, 5, 0));
    EXPECT_EQ(box.second, V(25, 5, 11, 1));
}

TEST(LxImageDimension, AssignmentCopiesGeometryThroughTheHooks)
{
    const LxImageDimension a = Axial();
    LxImageDimension b;
    // Assigning into a default-built object must give it a's strides and matrix as well as its raw
    // fields.
    b = a;
    EXPECT_EQ(b.GetStridePX(), a.GetStridePX());
    EXPECT_EQ(b.GetTransformationMatrix(), a.GetTransformationMatrix());
    EXPECT_TRUE(b.GetOrientation() == a.GetOrientation());
}

TEST(LxImageDimension, ValidityNeedsExtentSpacingAndOrientation)
{
    struct Case
    {
        const char* name;
        LxTuple4D<int> extent;
        V spacing;
        bool valid;
    };
    // "no frames" fails on a t extent of 0, and "zero spacing" fails on a y spacing of 0. 65536 ×
    // 65536 = 2^32 exceeds a 32-bit int, yet that image is still expected to be valid.
    const Case cases[] = {
        {"complete", LxTuple4D<int>(2, 2, 1, 1), V(1, 1, 1, 1), true},
        {"no frames", LxTuple4D<int>(2, 2, 1, 0), V(1, 1, 1, 1), false},
        {"zero spacing", LxTuple4D<int>(2, 2, 1, 1), V(1, 0, 1, 1), false},
        {"huge extent product", LxTuple4D<int>(65536, 65536, 1, 1), V(1, 1, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting from Axial() keeps the orientation set, so only extent and spacing vary between
        // cases.
        LxImageDimension d = Axial();
        d.SetDimensionPX(c.extent);
        d.SetResolutionMM(c.spacing);
        EXPECT_EQ(d.IsValid(), c.valid);
    }
}

TEST(LxImageDimension, Texts)
{
    const LxRegionTemplate<V> region(V(-128, -128, 0, 0), V(128, 128.25, 1, 1));
    // Whole numbers print without decimals and fractions print with three, as in 128.250. The size
    // is second − first: 128.25 + 128 = 256.25.
    EXPECT_EQ(region.ToString(), wxS("[4D [-128,-128,0,0]..4D [128,128.250,1,1]), size[4D [256,256.250,1,1]]"));
    const LxRegionTemplate<V> flat(V(1, 2, 3, 0), V(2, 2, 4, 1));
    // One axis has zero width (y from 2 to 2), so the whole size comes back as the all-zero tuple,
    // not (1, 0, 1, 1).
    EXPECT_EQ(flat.Size(), V());
    EXPECT_EQ(LxTupleText(V(0.5, 0.5, 1, 1)), wxS("4D [0.500,0.500,1,1]"));
    EXPECT_EQ(LxTupleText(LxTuple2D<int>(3, -4)), wxS("2D [3,-4]"));
    // 1e20 is printed in full without an exponent, and −0.0 prints as 0.
    EXPECT_EQ(LxTupleText(V(1e20, -0.0, 0, 0)), wxS("4D [100000000000000000000,0,0,0]"));
    const wxString text = Axial().ToString();
    // Only the start and end of the text are pinned; the orientation text after "x:L#" is left
    // free.
    EXPECT_TRUE(text.StartsWith(wxS("dim 4D [512,512,1,1]px, localres 4D [0.500,0.500,1,1]mm, org 4D "
                                    "[-128,-128,0,0]mm, orient x:L#")))
        << text;
    EXPECT_TRUE(text.EndsWith(wxS("(region: [4D [-128,-128,0,0]..4D [128,128,1,1]), size[4D [256,256,1,1]])"))) << text;
}

TEST(LxImageDimension, TextsIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale may overwrite the string it returned on a later call, so the name is copied before
    // the locale changes.
    const std::string saved = previous ? previous : "C";
    // That locale uses a comma as its decimal separator, while the expected text keeps a point.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const wxString text = LxTupleText(V(0.5, 0.5, 1, 1));
    // The locale is restored before the expectation, so a failure leaves the process locale as it
    // was found.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, wxS("4D [0.500,0.500,1,1]"));
}

TEST(LxImageProperties, StridesFollowTheChannelLayout)
{
    struct Case
    {
        LxChannelFormatEnum layout;
        LxTuple4D<int> strides;
    };
    // For 3 channels of uint8 in a 4 × 2 image, interleaved strides are 3, 4 × 3 = 12 and 12 × 2 =
    // 24. Planar strides count within one channel's plane: 1, 4 and 8.
    for (const Case& c : {Case{LxInterleavedChannels, LxTuple4D<int>(3, 12, 24, 24)},
                          Case{LxPlanarChannels, LxTuple4D<int>(1, 4, 8, 8)}})
    {
        SCOPED_TRACE(c.layout);
        LxImageProperties p;
        p.GetFormat() = LxImageFormat(Lxuint8Type, c.layout, 3);
        p.SetDimensionPX(LxTuple4D<int>(4, 2, 1, 1));
        EXPECT_EQ(p.GetStridePX(), c.strides);
    }
}

TEST(LxImageProperties, CopyTakesFormatThenDimension)
{
    LxImageProperties a;
    a.GetFormat() = LxImageFormat(Lxuint8Type, LxInterleavedChannels, 3);
    a.GetFormat().SetChannelCount(3);
    a.GetFormat().SetChannelName(2, wxS("Blue"));
    a.SetDimensionPX(LxTuple4D<int>(4, 2, 1, 1));
    LxImageProperties b;
    b = a;
    // The strides (3, 12, 24, 24) need the copied three-channel interleaved format, so that format
    // has to be in place when the dimension's strides are computed.
    EXPECT_EQ(b.GetStridePX(), LxTuple4D<int>(3, 12, 24, 24)); // strides computed with the copied format
    EXPECT_EQ(b.GetFormat().GetChannelName(2), wxS("Blue"));
    const LxImageProperties c(a);
    EXPECT_EQ(c.GetStridePX(), a.GetStridePX());
    EXPECT_TRUE(b.ToString().StartsWith(wxS("dimension dim 4D [4,2,1,1]px"))) << b.ToString();
    // uint8 gives 1 byte per voxel, reported alongside the channel count.
    EXPECT_TRUE(b.ToString().EndsWith(wxS(", format type Lxuint8Type, 1 bytes/voxel, 3 chnl"))) << b.ToString();
}
