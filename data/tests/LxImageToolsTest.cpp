/*
 * Tests LxImageTools on small caches with known contents. It covers warping a 2D image by a 3×3
 * affine matrix, resampling a rounded region of interest, per-channel minimum and maximum, raster
 * views of a cache's memory, sign shifts that keep rescaled values, interleaved-to-planar
 * conversion and YCbCr to RGB. Pattern and PatternCache give each pixel and channel a value that
 * fits all four 8- and 16-bit integer types, and Value reads one back as an int, so one loop over
 * kTypes checks every type. Failure cases check that a null target stays null and an existing
 * target is left untouched.
 */
#include "LxImageTools.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "LxImageTestSupport.h"
#include "LxImaging.h"

namespace
{
using Extent = LxTuple4D<int>;
using Vector = LxTuple4D<double>;

// The bottom row stays (0, 0, 1) from the identity, so the matrix maps x' = m00·x + m01·y + m02
// and y' = m10·x + m11·y + m12.
LxMatrix<3> Matrix(double m00, double m01, double m02, double m10, double m11, double m12)
{
    LxMatrix<3> m = LxMatrix<3>::Identity();
    m(0, 0) = m00;
    m(0, 1) = m01;
    m(0, 2) = m02;
    m(1, 0) = m10;
    m(1, 1) = m11;
    m(1, 2) = m12;
    return m;
}

/// Element of channel c at (x, y) of the first plane as an int, for any 8- or 16-bit type.
int Value(const LxImageCache& cache, int x, int y, int c = 0)
{
    // Any type not listed, including uint16, is read as uint16.
    switch (cache.GetFormat().GetDataType())
    {
    case Lxint8Type: return Voxel<std::int8_t>(cache, x, y, c);
    case Lxuint8Type: return Voxel<std::uint8_t>(cache, x, y, c);
    case Lxint16Type: return Voxel<std::int16_t>(cache, x, y, c);
    default: return Voxel<std::uint16_t>(cache, x, y, c);
    }
}

/// A distinct value per pixel and channel that fits every 8- and 16-bit type.
int Pattern(LxTypesEnum type, int x, int y, int c)
{
    // v lies in 0 … 99, and signed types shift it to −50 … 49 so it fits int8. Example: x = 2, y =
    // 1, c = 1 gives (14 + 19 + 31) % 100 = 64, or 14 for a signed type.
    const int v = (x * 7 + y * 19 + c * 31) % 100;
    return type == Lxint8Type || type == Lxint16Type ? v - 50 : v;
}

boost::intrusive_ptr<LxImageCache> PatternCache(LxTypesEnum type, Extent extent, int channels = 1)
{
    // The spacing and origin differ from MakeCache's defaults, so tests can see whether a result
    // copies them from the source.
    boost::intrusive_ptr<LxImageCache> cache =
        MakeCache(type, extent, channels, LxPlanarChannels, Vector(0.5, 0.75, 2, 1), Vector(-10, 20, 5, 0));
    auto f = [type](int x, int y, int, int, int c) { return Pattern(type, x, y, c); };
    // Signed types are written through unsigned elements of the same size. A value such as −50 is
    // stored as 206 in 8 bits and reads back as −50 through Value's int8 case.
    if (cache->GetFormat().GetVoxelSize() == 1)
        Fill<std::uint8_t>(*cache, f);
    else
        Fill<std::uint16_t>(*cache, f);
    return cache;
}

// Only the 8- and 16-bit integer types, the ones Pattern and Value support.
const LxTypesEnum kTypes[] = {Lxuint8Type, Lxint8Type, Lxuint16Type, Lxint16Type};
} // namespace

TEST(LxImageTools, ApplyTransformationsWithIdentityKeepsTheImage)
{
    for (LxTypesEnum type : kTypes)
        for (int channels : {1, 3})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", channels " << channels);
            boost::intrusive_ptr<const LxImageCache> source = PatternCache(type, Extent(5, 4, 1, 1), channels);
            boost::intrusive_ptr<LxImageCache> target;
            // The target starts null, so ApplyTransformations must allocate it.
            ASSERT_TRUE(LxImageTools::ApplyTransformations(source, LxMatrix<3>::Identity(), target));
            ASSERT_TRUE(target);
            EXPECT_EQ(target->GetDimensionPX(), Extent(5, 4, 1, 1));
            EXPECT_EQ(target->GetFormat().GetDataType(), type);
            EXPECT_EQ(target->GetFormat().GetChannelCount(), channels);
            EXPECT_EQ(target->GetOrientation().GetOrientationVectorX(), Vector(1, 0, 0, 0));
            EXPECT_EQ(target->GetOrientation().GetOrientationVectorY(), Vector(0, 1, 0, 0));
            EXPECT_EQ(target->GetResolutionMM(), source->GetResolutionMM());
            EXPECT_EQ(target->GetOriginMM(), source->GetOriginMM());
            // Each element must match exactly, so the identity warp may not blend neighbouring
            // pixels.
            for (int c = 0; c < channels; ++c)
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 5; ++x)
                        EXPECT_EQ(Value(*target, x, y, c), Pattern(type, x, y, c)) << x << "," << y << "," << c;
        }
}

TEST(LxImageTools, ApplyTransformationsTurnsAQuarter)
{
    // x' = Y − y, y' = x: the image turned clockwise and moved back to (0, 0).
    constexpr int X = 5, Y = 3;
    // Pixels are unit squares, so source pixel column y spans [y, y + 1] and lands on x' in [2 −
    // y, 3 − y], which is target column 2 − y. Example: source (4, 0) ends up at target (2, 4).
    // The expected orientation vectors are the matrix's linear part applied to (1, 0) and (0, 1).
    const LxMatrix<3> turn = Matrix(0, -1, Y, 1, 0, 0);
    for (LxTypesEnum type : kTypes)
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        boost::intrusive_ptr<const LxImageCache> source = PatternCache(type, Extent(X, Y, 1, 1));
        boost::intrusive_ptr<LxImageCache> target;
        ASSERT_TRUE(LxImageTools::ApplyTransformations(source, turn, target));
        EXPECT_EQ(target->GetDimensionPX(), Extent(Y, X, 1, 1));
        EXPECT_EQ(target->GetOrientation().GetOrientationVectorX(), Vector(0, 1, 0, 0));
        EXPECT_EQ(target->GetOrientation().GetOrientationVectorY(), Vector(-1, 0, 0, 0));
        for (int y = 0; y < X; ++y)
            for (int x = 0; x < Y; ++x)
                EXPECT_EQ(Value(*target, x, y), Pattern(type, y, Y - 1 - x, 0)) << x << "," << y;
    }
}

TEST(LxImageTools, ApplyTransformationsSizesTheTargetByTheWarpedImage)
{
    struct Case
    {
        const char* name;
        LxMatrix<3> transform;
        Extent extent;
    };
    const double r = std::sqrt(0.5);
    // The extent is that of the warped 8 × 8 square. Scale 2 and 3 gives 16 × 24. The mirror's
    // offset 8 moves x from [−8, 0] back to [0, 8]. In the 45° case, the offset 8r puts the left
    // corner at x = 0 and both spans reach 16r ≈ 11.31, which gives 11.
    const std::vector<Case> cases = {
        {"scale 2 and 3", Matrix(2, 0, 0, 0, 3, 0), Extent(16, 24, 1, 1)},
        {"half size", Matrix(0.5, 0, 0, 0, 0.5, 0), Extent(4, 4, 1, 1)},
        {"mirror in x", Matrix(-1, 0, 8, 0, 1, 0), Extent(8, 8, 1, 1)},
        // The 8 × 8 square on its corner: a diamond of 8·√2 = 11.3 across.
        {"45 degrees", Matrix(r, -r, 8 * r, r, r, 0), Extent(11, 11, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> target;
        ASSERT_TRUE(LxImageTools::ApplyTransformations(PatternCache(Lxuint16Type, Extent(8, 8, 1, 1)), c.transform, target));
        EXPECT_EQ(target->GetDimensionPX(), c.extent);
    }
}

TEST(LxImageTools, ApplyTransformationsCutsOffWhatLiesBeforeTheOrigin)
{
    // Moved 2 pixels left: columns 0 … 5 show source columns 2 … 7, columns 6 and 7 stay 0.
    boost::intrusive_ptr<const LxImageCache> source = PatternCache(Lxuint16Type, Extent(8, 4, 1, 1));
    boost::intrusive_ptr<LxImageCache> target = MakeCache(Lxuint16Type, Extent(8, 4, 1, 1));
    // Filling with 999 shows that uncovered columns are written as 0. It also shows that this
    // existing target of the right size is filled in place, since the pointer is unchanged.
    Fill<std::uint16_t>(*target, [](int, int, int, int, int) { return 999; });
    boost::intrusive_ptr<LxImageCache> same = target;
    ASSERT_TRUE(LxImageTools::ApplyTransformations(source, Matrix(1, 0, -2, 0, 1, 0), target));
    EXPECT_EQ(target.get(), same.get());
    ASSERT_EQ(target->GetDimensionPX(), Extent(8, 4, 1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Value(*target, x, y), x < 6 ? Pattern(Lxuint16Type, x + 2, y, 0) : 0) << x << "," << y;
}

TEST(LxImageTools, ApplyTransformationsRefusesWithoutTouchingTheTarget)
{
    boost::intrusive_ptr<LxImageCache> existing = PatternCache(Lxuint8Type, Extent(3, 3, 1, 1));
    struct Case
    {
        const char* name;
        boost::intrusive_ptr<const LxImageCache> source;
        LxMatrix<3> transform;
    };
    // Its properties are set but Allocate is never called, so it has no memory.
    boost::intrusive_ptr<LxImageCache> unallocated = LxImageCache::New();
    unallocated->GetFormat().SetDataType(Lxuint8Type);
    unallocated->GetFormat().SetChannelCount(1);
    unallocated->SetDimensionPX(Extent(4, 4, 1, 1));
    // The first two matrices are singular, with determinant 0. The rest give an unsupported
    // element type or layout, no memory, or no source.
    const std::vector<Case> cases = {
        {"onto a line", PatternCache(Lxuint16Type, Extent(8, 8, 1, 1)), Matrix(1, 0, 0, 0, 0, 0)},
        {"onto a point", PatternCache(Lxuint16Type, Extent(8, 8, 1, 1)), Matrix(0, 0, 4, 0, 0, 4)},
        {"float data", MakeCache(LxfloatType, Extent(4, 4, 1, 1)), LxMatrix<3>::Identity()},
        {"interleaved rgb", MakeCache(Lxuint8Type, Extent(4, 4, 1, 1), 3, LxInterleavedChannels), LxMatrix<3>::Identity()},
        {"no memory", unallocated, LxMatrix<3>::Identity()},
        {"no source", nullptr, LxMatrix<3>::Identity()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> none;
        EXPECT_FALSE(LxImageTools::ApplyTransformations(c.source, c.transform, none));
        EXPECT_FALSE(none);
        boost::intrusive_ptr<LxImageCache> target = existing;
        // The second call shows that a refusal leaves an existing target's pointer, extent, type
        // and contents unchanged.
        EXPECT_FALSE(LxImageTools::ApplyTransformations(c.source, c.transform, target));
        EXPECT_EQ(target.get(), existing.get());
        EXPECT_EQ(existing->GetDimensionPX(), Extent(3, 3, 1, 1));
        EXPECT_EQ(existing->GetFormat().GetDataType(), Lxuint8Type);
        EXPECT_EQ(Value(*existing, 2, 2), Pattern(Lxuint8Type, 2, 2, 0));
    }
}

TEST(LxImageTools, ApplyTransformationsIntoItsSourceMakesANewTarget)
{
    boost::intrusive_ptr<LxImageCache> cache = PatternCache(Lxuint8Type, Extent(4, 3, 1, 1));
    boost::intrusive_ptr<LxImageCache> target = cache;
    // The target aliases the source, so a new cache is made and the source keeps its extent and
    // contents.
    ASSERT_TRUE(LxImageTools::ApplyTransformations(cache, Matrix(2, 0, 0, 0, 2, 0), target));
    EXPECT_NE(target.get(), cache.get());
    EXPECT_EQ(target->GetDimensionPX(), Extent(8, 6, 1, 1));
    EXPECT_EQ(cache->GetDimensionPX(), Extent(4, 3, 1, 1));
    EXPECT_EQ(Value(*cache, 3, 2), Pattern(Lxuint8Type, 3, 2, 0));
}

TEST(LxImageTools, ScaleRoiResamplesTheRoundedRegion)
{
    // roi (10.4, 20.6, 100, 50) × 2: 200 × 100 pixels from the rectangle at (10, 21).
    boost::intrusive_ptr<LxImageCache> source = MakeCache(Lxuint16Type, Extent(160, 90, 1, 1));
    Fill<std::uint16_t>(*source, [](int x, int y, int, int, int) { return 3 * x + 100 * y + (x * y) % 7; });
    LxROIT<double> roi(10.4, 20.6, 100, 50);
    boost::intrusive_ptr<LxImageCache> target;
    ASSERT_TRUE(LxImageTools::ScaleRoi(source, roi, 2, 2, target, 4));
    // ScaleRoi must not round the caller's region in place.
    EXPECT_EQ(roi, LxROIT<double>(10.4, 20.6, 100, 50));
    ASSERT_EQ(target->GetDimensionPX(), Extent(200, 100, 1, 1));
    EXPECT_EQ(target->GetResolutionMM(), source->GetResolutionMM());
    EXPECT_EQ(target->GetOriginMM(), source->GetOriginMM());
    std::vector<std::uint16_t> expected(200 * 100);
    // The rounded region 10, 21, 100 × 50 is passed as the rectangle with corners (10, 21) and
    // (110, 71). The row strides are in bytes: 160·2 = 320 and 200·2 = 400. Interpolation 4 has to
    // match this Cubic resize byte for byte.
    ASSERT_TRUE(LxResize16u(static_cast<const uint16_t*>(source->GetRawDataPtr()), LxSize(160, 90), 320,
                            LxRect(10, 21, 110, 71), expected.data(), 400, LxSize(200, 100), 2, 2,
                            LxInterpolation::Cubic));
    // 200·100 elements of 2 bytes each.
    EXPECT_EQ(std::memcmp(target->GetRawDataPtr(), expected.data(), expected.size() * 2), 0);

    // Nearest sampling shows the corner: target (2i, 2j) is source (10 + i, 21 + j).
    ASSERT_TRUE(LxImageTools::ScaleRoi(source, roi, 2, 2, target, 1));
    for (int j = 0; j < 50; j += 7)
        for (int i = 0; i < 100; i += 9)
            EXPECT_EQ(Voxel<std::uint16_t>(*target, 2 * i, 2 * j), Voxel<std::uint16_t>(*source, 10 + i, 21 + j));
}

TEST(LxImageTools, ScaleRoiSamplesSignedDataNearest)
{
    for (LxTypesEnum type : kTypes)
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        boost::intrusive_ptr<const LxImageCache> source = PatternCache(type, Extent(6, 4, 1, 1), 2);
        LxROIT<double> roi(1, 1, 4, 2);
        boost::intrusive_ptr<LxImageCache> target;
        const int interpolation = 4;
        // Even with interpolation 4, signed types are checked against nearest sampling. Target (x,
        // y) shows source (1 + x/3, 1 + y/3), so target (7, 4) shows source (3, 2). Unsigned types
        // are checked only for size and channel count.
        ASSERT_TRUE(LxImageTools::ScaleRoi(source, roi, 3, 3, target, interpolation));
        ASSERT_EQ(target->GetDimensionPX(), Extent(12, 6, 1, 1));
        EXPECT_EQ(target->GetFormat().GetChannelCount(), 2);
        if (type != Lxint8Type && type != Lxint16Type)
            continue;
        for (int c = 0; c < 2; ++c)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 12; ++x)
                    EXPECT_EQ(Value(*target, x, y, c), Pattern(type, 1 + x / 3, 1 + y / 3, c)) << x << "," << y;
    }
}

TEST(LxImageTools, ScaleRoiWithFactorOneCopiesExactly)
{
    for (LxTypesEnum type : kTypes)
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        boost::intrusive_ptr<const LxImageCache> source = PatternCache(type, Extent(9, 7, 1, 1));
        LxROIT<double> roi(2, 1, 5, 4);
        boost::intrusive_ptr<LxImageCache> target;
        // With factor 1 the target is the region itself, offset by (2, 1), with no resampling
        // error for any type.
        ASSERT_TRUE(LxImageTools::ScaleRoi(source, roi, 1, 1, target, 4));
        ASSERT_EQ(target->GetDimensionPX(), Extent(5, 4, 1, 1));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(Value(*target, x, y), Pattern(type, x + 2, y + 1, 0));
    }
}

TEST(LxImageTools, ScaleRoiClampsTheRegionToTheImage)
{
    // Two columns of the region lie left of the image and one row below it: they stay 0.
    boost::intrusive_ptr<const LxImageCache> source = PatternCache(Lxuint16Type, Extent(4, 3, 1, 1));
    LxROIT<double> roi(-2, 1, 5, 3);
    boost::intrusive_ptr<LxImageCache> target = MakeCache(Lxuint16Type, Extent(5, 3, 1, 1));
    // Filling with 999 shows that the clamped parts are written as 0. Example: target (1, 0) maps
    // to sx = −1 and stays 0, while target (2, 0) shows source (0, 1).
    Fill<std::uint16_t>(*target, [](int, int, int, int, int) { return 999; });
    ASSERT_TRUE(LxImageTools::ScaleRoi(source, roi, 1, 1, target, 1));
    ASSERT_EQ(target->GetDimensionPX(), Extent(5, 3, 1, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const int sx = x - 2, sy = y + 1;
            const int expected = sx >= 0 && sy < 3 ? Pattern(Lxuint16Type, sx, sy, 0) : 0;
            EXPECT_EQ(Value(*target, x, y), expected) << x << "," << y;
        }
}

TEST(LxImageTools, ScaleRoiRefusesEmptyRegionsAndTargets)
{
    struct Case
    {
        const char* name;
        LxROIT<double> roi;
        double fx, fy;
    };
    // Sizes are rounded before they are checked. A 4-pixel width at factor 0.1 gives 0.4, which
    // rounds to 0. A 0.4-pixel region also rounds to 0, even though scaled by 10 it would span 4.
    // At 1e5 the target would be 800 000 pixels square.
    const std::vector<Case> cases = {
        {"factor 0", LxROIT<double>(0, 0, 4, 4), 0, 1},
        {"negative factor", LxROIT<double>(0, 0, 4, 4), 1, -2},
        {"NaN factor", LxROIT<double>(0, 0, 4, 4), std::nan(""), 1},
        {"target below half a pixel", LxROIT<double>(0, 0, 4, 4), 0.1, 1},
        {"region below half a pixel", LxROIT<double>(0, 0, 0.4, 4), 10, 1},
        {"region outside the image", LxROIT<double>(20, 0, 4, 4), 1, 1},
        {"region left of the image", LxROIT<double>(-10, 0, 4, 4), 1, 1},
        {"empty region", LxROIT<double>(), 1, 1},
        {"target too large", LxROIT<double>(0, 0, 8, 8), 1e5, 1e5},
    };
    boost::intrusive_ptr<const LxImageCache> source = PatternCache(Lxuint8Type, Extent(8, 8, 1, 1));
    boost::intrusive_ptr<LxImageCache> existing = PatternCache(Lxuint8Type, Extent(3, 3, 1, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxROIT<double> roi = c.roi;
        boost::intrusive_ptr<LxImageCache> none;
        EXPECT_FALSE(LxImageTools::ScaleRoi(source, roi, c.fx, c.fy, none, 4));
        EXPECT_FALSE(none);
        boost::intrusive_ptr<LxImageCache> target = existing;
        // The same refusals must leave an existing target's pointer and extent unchanged.
        EXPECT_FALSE(LxImageTools::ScaleRoi(source, roi, c.fx, c.fy, target, 4));
        EXPECT_EQ(target.get(), existing.get());
        EXPECT_EQ(existing->GetDimensionPX(), Extent(3, 3, 1, 1));
    }
    LxROIT<double> roi(0, 0, 4, 4);
    boost::intrusive_ptr<LxImageCache> target;
    // Float data, interleaved channels and a null source are refused as well, and the null target
    // stays null.
    EXPECT_FALSE(LxImageTools::ScaleRoi(MakeCache(LxfloatType, Extent(8, 8, 1, 1)), roi, 1, 1, target, 4));
    EXPECT_FALSE(LxImageTools::ScaleRoi(MakeCache(Lxuint8Type, Extent(8, 8, 1, 1), 3, LxInterleavedChannels), roi, 1,
                                        1, target, 4));
    EXPECT_FALSE(LxImageTools::ScaleRoi(nullptr, roi, 1, 1, target, 4));
    EXPECT_FALSE(target);
}

TEST(LxImageTools, ScaleRoiRejectsAnUnknownInterpolation)
{
    boost::intrusive_ptr<const LxImageCache> source = PatternCache(Lxuint16Type, Extent(8, 8, 1, 1));
    LxROIT<double> roi(0, 0, 8, 8);
    boost::intrusive_ptr<LxImageCache> target;
    // Interpolation 3 is rejected, while 1 and 4 are accepted elsewhere in these tests.
    EXPECT_FALSE(LxImageTools::ScaleRoi(source, roi, 2, 2, target, 3));
}

TEST(LxImageTools, ComputeStatisticsMeasuresEachChannelsFirstPlane)
{
    struct Case
    {
        LxTypesEnum type;
        double low, high;
    };
    // Each type reaches its own range limits. For float, 1e30 cannot be stored exactly, so the
    // expected values are passed through float first.
    const std::vector<Case> cases = {
        {Lxint8Type, -128, 127},          {Lxuint8Type, 3, 255},
        {Lxint16Type, -32768, 32767},     {Lxuint16Type, 7, 65535},
        {Lxint32Type, -2147483648.0, 5},  {Lxuint32Type, 1, 4294967295.0},
        {LxfloatType, -0.5, 1e30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // Channel 0 holds low and high, channel 1 only high.
        boost::intrusive_ptr<LxImageCache> cache = MakeCache(c.type, Extent(3, 2, 1, 1), 2);
        // Writes v converted to the element type at channel ch. The cache is planar, so the
        // returned address is already that channel's element.
        auto put = [&](int x, int y, int ch, double v) {
            void* p = cache->GetVoxelAddrPX(Extent(x, y, 0, 0), ch);
            switch (c.type)
            {
            case Lxint8Type: *static_cast<std::int8_t*>(p) = std::int8_t(v); break;
            case Lxuint8Type: *static_cast<std::uint8_t*>(p) = std::uint8_t(v); break;
            case Lxint16Type: *static_cast<std::int16_t*>(p) = std::int16_t(v); break;
            case Lxuint16Type: *static_cast<std::uint16_t*>(p) = std::uint16_t(v); break;
            case Lxint32Type: *static_cast<std::int32_t*>(p) = std::int32_t(v); break;
            case Lxuint32Type: *static_cast<std::uint32_t*>(p) = std::uint32_t(v); break;
            default: *static_cast<float*>(p) = float(v); break;
            }
        };
        for (int ch = 0; ch < 2; ++ch)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    put(x, y, ch, c.high);
        // Only pixel (1, 1) of channel 0 holds low, so channel 0's minimum differs from its
        // maximum, while channel 1 reports high for both.
        put(1, 1, 0, c.low);
        LxBuffer<double> minimums, maximums;
        ASSERT_TRUE(LxImageTools::ComputeStatistics(cache, minimums, maximums));
        ASSERT_EQ(minimums.GetSize(), 2u);
        ASSERT_EQ(maximums.GetSize(), 2u);
        const double low = c.type == LxfloatType ? double(float(c.low)) : c.low;
        const double high = c.type == LxfloatType ? double(float(c.high)) : c.high;
        EXPECT_EQ(minimums.GetData()[0], low);
        EXPECT_EQ(maximums.GetData()[0], high);
        EXPECT_EQ(minimums.GetData()[1], high);
        EXPECT_EQ(maximums.GetData()[1], high);
    }
}

TEST(LxImageTools, ComputeStatisticsAnswersFalseWhenNothingIsMeasured)
{
    LxBuffer<double> minimums, maximums;
    // A null cache, a cache without memory, double or int64 data, and interleaved channels all
    // give false.
    EXPECT_FALSE(LxImageTools::ComputeStatistics(nullptr, minimums, maximums));
    EXPECT_FALSE(LxImageTools::ComputeStatistics(LxImageCache::New(), minimums, maximums));
    EXPECT_FALSE(LxImageTools::ComputeStatistics(MakeCache(LxdoubleType, Extent(2, 2, 1, 1)), minimums, maximums));
    EXPECT_FALSE(LxImageTools::ComputeStatistics(MakeCache(Lxint64Type, Extent(2, 2, 1, 1)), minimums, maximums));
    EXPECT_FALSE(LxImageTools::ComputeStatistics(MakeCache(Lxuint8Type, Extent(2, 2, 1, 1), 3, LxInterleavedChannels),
                                                 minimums, maximums));
}

TEST(LxImageTools, CreateRasterObjViewsTheCacheLayout)
{
    boost::intrusive_ptr<LxImageCache> planar = MakeCache(Lxint16Type, Extent(4, 2, 1, 1), 3);
    const LxImageRaster p = LxImageTools::CreateRasterObj(planar);
    EXPECT_EQ(p.GetFirstPixel(), planar->GetRawDataPtr());
    EXPECT_EQ(p.Dims(), LxTuple5D<int>(4, 2, 1, 1, 3));
    // Strides count elements. In the planar case x steps 1, y steps the row of 4, and z, t and
    // channel each step the 4·2 = 8 element plane. In the interleaved case every stride triples,
    // except that channels are adjacent.
    EXPECT_EQ(p.Strides(), LxTuple5D<int>(1, 4, 8, 8, 8));
    EXPECT_EQ(p.DataType(), Lxint16Type);
    EXPECT_EQ(p.GetChannel(1).GetPixel(Extent(3, 1, 0, 0)), planar->GetVoxelAddrPX(Extent(3, 1, 0, 0), 1));

    boost::intrusive_ptr<LxImageCache> interleaved = MakeCache(Lxuint8Type, Extent(4, 2, 1, 1), 3, LxInterleavedChannels);
    const LxImageRaster i = LxImageTools::CreateRasterObj(interleaved);
    EXPECT_EQ(i.Strides(), LxTuple5D<int>(3, 12, 24, 24, 1));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(i.GetChannel(c).GetPixel(Extent(3, 1, 0, 0)),
                  static_cast<std::uint8_t*>(interleaved->GetVoxelAddrPX(Extent(3, 1, 0, 0), 0)) + c);

    // From properties and any memory; from a cache without memory, a view of null.
    std::vector<std::int16_t> memory(24);
    // Views caller memory with the planar cache's properties: 24 elements = 4·2·3.
    const LxImageRaster v = LxImageTools::CreateRasterObj(*planar, memory.data());
    EXPECT_EQ(v.GetFirstPixel(), reinterpret_cast<std::uint8_t*>(memory.data()));
    EXPECT_EQ(v.Dims(), p.Dims());
    boost::intrusive_ptr<LxImageCache> empty = LxImageCache::New();
    // Properties are copied without memory, so the view's first pixel is null, as it is for a null
    // cache.
    empty->CopyPropertiesFrom(*planar);
    EXPECT_EQ(LxImageTools::CreateRasterObj(empty).GetFirstPixel(), nullptr);
    EXPECT_EQ(LxImageTools::CreateRasterObj(nullptr).GetFirstPixel(), nullptr);
}

TEST(LxImageTools, SignShiftsMoveTheInterceptWithTheValues)
{
    struct Case
    {
        const char* name;
        bool toUnsigned;
        LxTypesEnum from, to;
        double slope, intercept;
        bool keepValues;
        int stored, shifted;
        double expectedIntercept;
    };
    const std::vector<Case> cases = {
        {"to unsigned, kept", true, Lxint16Type, Lxuint16Type, 1, -1024, true, -1024, 31744, -33792},
        {"to unsigned, not kept", true, Lxint16Type, Lxuint16Type, 1, -1024, false, -1024, 31744, -1024},
        {"to unsigned, slope 2", true, Lxint16Type, Lxuint16Type, 2, -1024, true, 5, 32773, -1024 - 65536},
        {"to signed, kept", false, Lxuint16Type, Lxint16Type, 1, 0, true, 40000, 7232, 32768},
        {"to signed, slope 0.5", false, Lxuint16Type, Lxint16Type, 0.5, -10, true, 0, -32768, -10 + 16384},
        {"to signed, not kept", false, Lxuint16Type, Lxint16Type, 1, 7, false, 65535, 32767, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> cache = MakeCache(c.from, Extent(2, 2, 1, 1), 2);
        cache->GetFormat().SetSlope(c.slope);
        cache->GetFormat().SetIntercept(c.intercept);
        // The value is written through uint16, so a negative int16 value is stored as its
        // two's-complement bit pattern.
        Fill<std::uint16_t>(*cache, [&c](int, int, int, int, int) { return c.stored; });
        if (c.toUnsigned)
            LxImageTools::ConvertToUnsigned(cache, c.keepValues);
        else
            LxImageTools::ConvertToSigned(cache, c.keepValues);
        EXPECT_EQ(cache->GetFormat().GetDataType(), c.to);
        EXPECT_EQ(cache->GetFormat().GetIntercept(), c.expectedIntercept);
        EXPECT_EQ(cache->GetFormat().GetSlope(), c.slope);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(Value(*cache, 1, 1, ch), c.shifted);
        if (c.keepValues)
        {
            // When values are kept, slope·value + intercept is unchanged. Example with slope 2:
            // 2·32773 − 66560 = −1014 = 2·5 − 1024.
            EXPECT_DOUBLE_EQ(c.slope * c.shifted + c.expectedIntercept, c.slope * c.stored + c.intercept);
        }
    }
}

TEST(LxImageTools, SignShiftsLeaveOtherCachesAlone)
{
    struct Case
    {
        const char* name;
        bool toUnsigned;
        LxTypesEnum type;
    };
    // Only the 16-bit type of the opposite sign is converted. Other sizes and the same sign keep
    // their type, intercept and data, checked here by the 0x11 fill byte.
    const std::vector<Case> cases = {
        {"unsigned to unsigned", true, Lxuint16Type},
        {"8-bit to unsigned", true, Lxint8Type},
        {"32-bit to unsigned", true, Lxint32Type},
        {"signed to signed", false, Lxint16Type},
        {"8-bit to signed", false, Lxuint8Type},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> cache = MakeCache(c.type, Extent(2, 1, 1, 1));
        cache->GetFormat().SetIntercept(-1024);
        std::memset(cache->GetRawDataPtr(), 0x11, cache->GetBufferSize());
        if (c.toUnsigned)
            LxImageTools::ConvertToUnsigned(cache, true);
        else
            LxImageTools::ConvertToSigned(cache, true);
        EXPECT_EQ(cache->GetFormat().GetDataType(), c.type);
        EXPECT_EQ(cache->GetFormat().GetIntercept(), -1024);
        EXPECT_EQ(static_cast<const unsigned char*>(cache->GetRawDataPtr())[0], 0x11);
    }
    boost::intrusive_ptr<LxImageCache> none;
    // A null cache is accepted and stays null.
    LxImageTools::ConvertToUnsigned(none, true);
    LxImageTools::ConvertToSigned(none, true);
    EXPECT_FALSE(none);
}

TEST(LxImageTools, ConvertCacheToPlanarSplitsInterleavedChannels)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint8Type, Extent(2, 1, 1, 1), 3, LxInterleavedChannels);
    const std::uint8_t rgb[6] = {11, 12, 13, 21, 22, 23}; // r0 g0 b0 r1 g1 b1
    std::memcpy(cache->GetRawDataPtr(), rgb, 6);
    boost::intrusive_ptr<LxImageCache> old = cache;
    // Conversion replaces the cache with a new one. For a 2 × 1 image of 3 channels, each plane
    // holds 2 elements, so the y, z and t strides are 2.
    ASSERT_TRUE(LxImageTools::ConvertCacheToPlanar(cache));
    EXPECT_NE(cache.get(), old.get());
    EXPECT_EQ(cache->GetFormat().GetChannelFormat(), LxPlanarChannels);
    EXPECT_EQ(cache->GetStridePX(), Extent(1, 2, 2, 2));
    const std::uint8_t planes[6] = {11, 21, 12, 22, 13, 23};
    EXPECT_EQ(std::memcmp(cache->GetRawDataPtr(), planes, 6), 0);

    // A planar cache comes back as an equal copy.
    boost::intrusive_ptr<LxImageCache> planar = PatternCache(Lxint16Type, Extent(3, 2, 1, 1), 2);
    boost::intrusive_ptr<LxImageCache> copy = planar;
    // For a planar source, only the contents are compared, not the pointer.
    ASSERT_TRUE(LxImageTools::ConvertCacheToPlanar(copy));
    EXPECT_EQ(std::memcmp(copy->GetRawDataPtr(), planar->GetRawDataPtr(), planar->GetBufferSize()), 0);
}

TEST(LxImageTools, ConvertCacheToPlanarKeepsTheCacheOnFailure)
{
    boost::intrusive_ptr<LxImageCache> none;
    // On failure the pointer passed in is left as it was: null, a cache without memory, or a cache
    // of undefined elements.
    EXPECT_FALSE(LxImageTools::ConvertCacheToPlanar(none));
    EXPECT_FALSE(none);
    boost::intrusive_ptr<LxImageCache> empty = LxImageCache::New();
    boost::intrusive_ptr<LxImageCache> kept = empty;
    EXPECT_FALSE(LxImageTools::ConvertCacheToPlanar(kept));
    EXPECT_EQ(kept.get(), empty.get());
    // Undefined elements cannot be copied.
    boost::intrusive_ptr<LxImageCache> undefined = MakeCache(LxundefType, Extent(2, 2, 1, 1), 3, LxInterleavedChannels);
    kept = undefined;
    EXPECT_FALSE(LxImageTools::ConvertCacheToPlanar(kept));
    EXPECT_EQ(kept.get(), undefined.get());
}

TEST(LxImageTools, YCbCrToRGBTruncatesAndSaturates)
{
    struct Case
    {
        unsigned char y, cb, cr;
        unsigned char r, g, b;
    };
    // Luma 235 gives 254 rather than 255, so the result is truncated rather than rounded. 236
    // reaches 255 and 0 clamps to 0.
    const std::vector<Case> cases = {
        {16, 128, 128, 0, 0, 0},
        {235, 128, 128, 254, 254, 254},
        {236, 128, 128, 255, 255, 255},
        {0, 128, 128, 0, 0, 0},
        {255, 255, 255, 255, 125, 255},
        // Studio-range red and green: 254.44 truncates, -0.48 and -0.97 give 0, 255.61 saturates.
        {81, 90, 240, 254, 0, 0},
        {145, 54, 34, 0, 255, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.cb) << "," << int(c.cr));
        // The outputs start at 1, so an expected 0 shows that the function wrote them.
        unsigned char r = 1, g = 1, b = 1;
        LxImageTools::YCbCrToRGB(c.y, c.cb, c.cr, r, g, b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}
