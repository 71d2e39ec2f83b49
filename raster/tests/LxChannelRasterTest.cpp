/*
 * Tests channel rasters for statistics, histograms, sign shifts, copies and look-up conversion.
 * The tests cover every element type and planar, interleaved, padded and sub-image layouts.
 * Channel allocates a byte buffer with padded rows plus a view on it. Put and Get write and read
 * elements of a runtime type as doubles, so each test can build its input and compare exact
 * results. Padding filled with a marker shows whether code reads or writes outside the view.
 */
#include "LxChannelRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "LxImageRaster.h"
#include "LxLookUp.h"
#include "LxRasterStats.h"

namespace
{
// Element buffers of any type, written and read as doubles through memcpy.
template <class T>
void PutAs(std::uint8_t* p, double v)
{
    // The cast follows the language's double-to-T conversion; memcpy lets the element sit at any
    // byte offset without alignment or aliasing concerns.
    const T e = static_cast<T>(v);
    std::memcpy(p, &e, sizeof e);
}

template <class T>
double GetAs(const std::uint8_t* p)
{
    T e;
    std::memcpy(&e, p, sizeof e);
    return double(e);
}

void Put(LxTypesEnum type, std::uint8_t* p, double v)
{
    switch (type)
    {
    case Lxint8Type: PutAs<std::int8_t>(p, v); break;
    case Lxuint8Type: PutAs<std::uint8_t>(p, v); break;
    case Lxint16Type: PutAs<std::int16_t>(p, v); break;
    case Lxuint16Type: PutAs<std::uint16_t>(p, v); break;
    case Lxint32Type: PutAs<std::int32_t>(p, v); break;
    case Lxuint32Type: PutAs<std::uint32_t>(p, v); break;
    case LxfloatType: PutAs<float>(p, v); break;
    case LxdoubleType: PutAs<double>(p, v); break;
    case Lxint64Type: PutAs<std::int64_t>(p, v); break;
    // FAIL() records the failure and returns from this void function.
    default: FAIL() << "no element type";
    }
}

double Get(LxTypesEnum type, const std::uint8_t* p)
{
    switch (type)
    {
    case Lxint8Type: return GetAs<std::int8_t>(p);
    case Lxuint8Type: return GetAs<std::uint8_t>(p);
    case Lxint16Type: return GetAs<std::int16_t>(p);
    case Lxuint16Type: return GetAs<std::uint16_t>(p);
    case Lxint32Type: return GetAs<std::int32_t>(p);
    case Lxuint32Type: return GetAs<std::uint32_t>(p);
    case LxfloatType: return GetAs<float>(p);
    case LxdoubleType: return GetAs<double>(p);
    case Lxint64Type: return GetAs<std::int64_t>(p);
    // Unknown types read as NaN, which never compares equal, so a read through a wrong type fails
    // its test.
    default: return std::nan("");
    }
}

/// Memory for a channel of w × h elements in rows padded by `pad` elements, with a view.
struct Channel
{
    // Element strides are 1 and w + pad, then one whole plane for both z and t. The buffer holds
    // stride × h elements, with every byte set to fill.
    Channel(LxTypesEnum type, int w, int h, int pad = 0, std::uint8_t fill = 0)
        : type(type), size(int(LxGetTypeSizeFromType(type))), stride(w + pad),
          bytes(std::size_t(stride * h * size), fill),
          raster(bytes.data(), LxTuple4D<int>(w, h, 1, 1), LxTuple4D<int>(1, stride, stride * h, stride * h), type)
    {
    }
    // Padding gets the marker 0xCD before the w × h values are written row by row, so a stray read
    // changes the results.
    Channel(LxTypesEnum type, int w, int h, const std::vector<double>& values, int pad = 0)
        : Channel(type, w, h, pad, 0xCD)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(type, At(x, y), values[std::size_t(y * w + x)]);
    }
    // Byte address of element (x, y), with padding counted in the row stride.
    std::uint8_t* At(int x, int y) { return bytes.data() + std::size_t((y * stride + x) * size); }
    double Value(int x, int y) { return Get(type, At(x, y)); }
    // Reads back only the view's elements, row by row, skipping padding.
    std::vector<double> Values()
    {
        std::vector<double> out;
        for (int y = 0; y < raster.Dims().y; ++y)
            for (int x = 0; x < raster.Dims().x; ++x)
                out.push_back(Value(x, y));
        return out;
    }

    LxTypesEnum type;
    int size;
    int stride;
    std::vector<std::uint8_t> bytes;
    LxChannelRaster raster;
};

// Every element type that the copy and histogram tests loop over.
const LxTypesEnum kAllTypes[] = {Lxint8Type,   Lxuint8Type, Lxint16Type,  Lxuint16Type, Lxint32Type,
                                 Lxuint32Type, LxfloatType, LxdoubleType, Lxint64Type};
} // namespace

// ---- statistics ---------------------------------------------------------------------------------

TEST(LxChannelRaster, StatisticsReadEveryElementTypeAsItsOwnType)
{
    // Each case holds the extremes of its type, so a read with the wrong width or signedness shows
    // in min or max.
    struct Case
    {
        LxTypesEnum type;
        std::vector<double> values; // 2 × 2, the first one at the data pointer
        double min, max;
    };
    const std::vector<Case> cases = {
        {Lxint8Type, {-128, 127, -1, 2}, -128, 127},
        {Lxuint8Type, {255, 0, 1, 128}, 0, 255},
        {Lxint16Type, {-32768, 32767, -1, 2}, -32768, 32767},
        {Lxuint16Type, {65535, 0, 1, 40000}, 0, 65535},
        {Lxint32Type, {-2147483648.0, 2147483647.0, -1, 2}, -2147483648.0, 2147483647.0},
        {Lxuint32Type, {4294967295.0, 0, 1, 3000000000.0}, 0, 4294967295.0},
        {LxfloatType, {1.5, -2.25, 1048576.5, 0}, -2.25, 1048576.5},
        {LxdoubleType, {1.5, -2.25, 1e300, 0}, -2.25, 1e300},
        {Lxint64Type, {-1099511627776.0, 3, 1099511627776.0, 0}, -1099511627776.0, 1099511627776.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(LxGetTypeNameFromType(c.type));
        // Three elements of 0xCD padding follow each of the two rows.
        Channel channel(c.type, 2, 2, c.values, 3);
        LxRasterStats stats;
        ASSERT_TRUE(channel.raster.ComputeStatistics(stats));
        double sum = 0, sumQ = 0;
        for (double v : c.values)
        {
            sum += v;
            sumQ += v * v;
        }
        EXPECT_EQ(stats.Pixels(), 4);
        EXPECT_EQ(stats.Min(), c.min);
        EXPECT_EQ(stats.Max(), c.max);
        EXPECT_DOUBLE_EQ(stats.Sum(), sum);
        EXPECT_DOUBLE_EQ(stats.SumQ(), sumQ);
    }
}

TEST(LxChannelRaster, StatisticsMergeIntoTheRecord)
{
    Channel channel(Lxint16Type, 2, 2, {1, 2, 3, 4});
    LxRasterStats stats;
    ASSERT_TRUE(channel.raster.ComputeStatistics(stats));
    EXPECT_EQ(stats.Pixels(), 4);
    EXPECT_EQ(stats.Min(), 1);
    EXPECT_EQ(stats.Max(), 4);
    EXPECT_EQ(stats.Sum(), 10);
    EXPECT_EQ(stats.SumQ(), 30);
    // A second call adds into the filled record instead of replacing it: the count and sums double
    // and the extremes stay.
    ASSERT_TRUE(channel.raster.ComputeStatistics(stats));
    EXPECT_EQ(stats.Pixels(), 8);
    EXPECT_EQ(stats.Min(), 1);
    EXPECT_EQ(stats.Max(), 4);
    EXPECT_EQ(stats.Sum(), 20);
    EXPECT_EQ(stats.SumQ(), 60);
}

TEST(LxChannelRaster, StatisticsOfAnEmptyOrUntypedRasterFailAndChangeNothing)
{
    Channel channel(Lxuint8Type, 2, 2, {1, 2, 3, 4});
    // A filled record holding one value of 7, which each failing call must leave as it is.
    LxRasterStats stats(1, 7, 7, 7, 49);
    // Zero columns, zero frames and an undefined type each make the raster empty or unreadable.
    const LxChannelRaster noColumns(channel.bytes.data(), LxTuple4D<int>(0, 2, 1, 1), channel.raster.Strides(),
                                    Lxuint8Type);
    const LxChannelRaster noFrames(channel.bytes.data(), LxTuple4D<int>(2, 2, 1, 0), channel.raster.Strides(),
                                   Lxuint8Type);
    const LxChannelRaster untyped(channel.bytes.data(), channel.raster.Dims(), channel.raster.Strides(),
                                  LxundefType);
    for (const LxChannelRaster* raster : {&noColumns, &noFrames, &untyped})
        EXPECT_FALSE(raster->ComputeStatistics(stats));
    EXPECT_EQ(stats.Pixels(), 1);
    EXPECT_EQ(stats.Min(), 7);
}

TEST(LxChannelRaster, StatisticsOfASubImageWalkOnlyItsBox)
{
    // 4 × 3 with value 10·y + x, rows padded to 6; the box (1, 1)–(2, 2) holds 11, 12, 21, 22.
    std::vector<double> values;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            values.push_back(10 * y + x);
    Channel channel(Lxuint16Type, 4, 3, values, 2);
    // Origin (1, 1), extent 2 × 2 × 1 × 1.
    const LxChannelRaster box = channel.raster.GetSubImage(LxTuple4D<int>(1, 1, 0, 0), LxTuple4D<int>(2, 2, 1, 1));
    LxRasterStats stats;
    ASSERT_TRUE(box.ComputeStatistics(stats));
    EXPECT_EQ(stats.Pixels(), 4);
    EXPECT_EQ(stats.Min(), 11);
    EXPECT_EQ(stats.Max(), 22);
    EXPECT_EQ(stats.Sum(), 66);
}

TEST(LxChannelRaster, StatisticsOfVolumesWalkEverySliceAndFrame)
{
    // 2 × 1 × 2 × 2 doubles spread with gaps: x stride 2, z stride 5, t stride 11.
    std::vector<double> memory(22, 1000.0);
    // Gap elements hold 1000, so reading one would raise the max above 8. The values 1 to 8 are
    // written at t·11 + z·5 + x·2, the last at index 18 of 22.
    const LxChannelRaster volume(memory.data(), LxTuple4D<int>(2, 1, 2, 2), LxTuple4D<int>(2, 4, 5, 11), LxdoubleType);
    double v = 1;
    for (int t = 0; t < 2; ++t)
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x)
                memory[std::size_t(t * 11 + z * 5 + x * 2)] = v++;
    LxRasterStats stats;
    ASSERT_TRUE(volume.ComputeStatistics(stats));
    EXPECT_EQ(stats.Pixels(), 8);
    EXPECT_EQ(stats.Min(), 1);
    EXPECT_EQ(stats.Max(), 8);
    EXPECT_EQ(stats.Sum(), 36);
}

// 16-bit rows are summed in blocks of vector lanes: every row length (tails of 0
// to 7 after whole vectors), the extremes of both types and rows of more than
// 65536 elements must give the exact sums.
TEST(LxChannelRaster, SixteenBitStatisticsAreExactForEveryRowLengthAndValue)
{
    struct Case
    {
        LxTypesEnum type;
        int width;
        int height;
        double low;
        double high;
    };
    // Rows of all 65535 or all −32768 give the largest squares of each type. Even 300007 × 65535²
    // stays below 2^53, so a double reference remains exact.
    const Case cases[] = {
        {Lxuint16Type, 1, 3, 0, 65535},      {Lxuint16Type, 7, 5, 0, 65535},   {Lxuint16Type, 8, 2, 65535, 65535},
        {Lxuint16Type, 23, 4, 0, 4095},      {Lxuint16Type, 70001, 2, 0, 65535}, {Lxuint16Type, 300007, 1, 65535, 65535},
        {Lxint16Type, 9, 3, -32768, 32767},
        {Lxint16Type, 16, 2, -32768, -32768}, {Lxint16Type, 31, 3, -5, 5},      {Lxint16Type, 66000, 2, -32768, 32767},
    };
    // A fixed seed makes every run draw the same values.
    std::uint32_t seed = 12345;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.width << " x " << c.height);
        // Each row is padded by three elements. The buffer is int16 for both types, since Put
        // writes the bytes of whichever type is tested.
        std::vector<std::int16_t> memory(std::size_t(c.width + 3) * std::size_t(c.height));
        long double sum = 0, sumQ = 0;
        // Start inverted so that the first value sets both extremes.
        double min = c.high, max = c.low;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // A 32-bit linear congruential step, wrapping modulo 2^32 in unsigned arithmetic.
                seed = seed * 1664525u + 1013904223u;
                const double span = c.high - c.low + 1;
                // The top 24 bits become a fraction in [0, 1), so v is an integer from low to high
                // inclusive. With low = high = 65535, span is 1 and v is always 65535.
                double v = c.low + std::floor(double(seed >> 8) / double(1u << 24) * span);
                // The ends of the range appear in every row.
                if (x == 0)
                    v = c.low;
                else if (x == c.width - 1)
                    v = c.high;
                Put(c.type, reinterpret_cast<std::uint8_t*>(&memory[std::size_t(y) * (c.width + 3) + x]), v);
                sum += v;
                sumQ += (long double)v * v;
                min = std::min(min, v);
                max = std::max(max, v);
            }
        const LxChannelRaster raster(memory.data(), LxTuple4D<int>(c.width, c.height, 1, 1),
                                     LxTuple4D<int>(1, c.width + 3, (c.width + 3) * c.height, 0), c.type);
        LxRasterStats stats;
        ASSERT_TRUE(raster.ComputeStatistics(stats));
        EXPECT_EQ(stats.Pixels(), std::int64_t(c.width) * c.height);
        EXPECT_EQ(stats.Min(), min);
        EXPECT_EQ(stats.Max(), max);
        // Exact equality: the sums must not lose a single unit.
        EXPECT_EQ(stats.Sum(), double(sum));
        EXPECT_EQ(stats.SumQ(), double(sumQ));
    }
}

TEST(LxChannelRaster, StatisticsOfPlanarAndInterleavedChannelsAgree)
{
    // 3 × 2 RGB pixels: value = 100·c + 10·y + x.
    const int w = 3, h = 2, channels = 3;
    std::vector<std::uint16_t> planar(w * h * channels), interleaved(w * h * channels);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto v = std::uint16_t(100 * c + 10 * y + x);
                planar[std::size_t(c * w * h + y * w + x)] = v;
                interleaved[std::size_t((y * w + x) * channels + c)] = v;
            }
    const LxTuple5D<int> dims(w, h, 1, 1, channels);
    // Planar layout: each channel is a whole w × h plane, so the channel stride is w·h elements.
    const LxImageRaster planes(planar.data(), dims, LxTuple5D<int>(1, w, w * h, w * h, w * h), Lxuint16Type);
    // Interleaved layout: three elements per pixel with channel stride 1, so x steps by 3.
    const LxImageRaster pixels(interleaved.data(), dims, LxTuple5D<int>(3, 3 * w, 3 * w * h, 3 * w * h, 3),
                               Lxuint16Type);
    ASSERT_TRUE(pixels.Interleaved());
    for (int c = 0; c < channels; ++c)
    {
        SCOPED_TRACE(c);
        LxRasterStats a, b;
        ASSERT_TRUE(planes.GetChannel(c).ComputeStatistics(a));
        ASSERT_TRUE(pixels.GetChannel(c).ComputeStatistics(b));
        // Channel c holds 100c + 10y + x. Its minimum is at (0, 0), its maximum 100c + 12 is at
        // (2, 1), and its six values add to 600c + 36.
        EXPECT_EQ(a.Min(), 100 * c);
        EXPECT_EQ(a.Max(), 100 * c + 12);
        EXPECT_EQ(a.Sum(), 6 * 100 * c + 36);
        EXPECT_EQ(b.Min(), a.Min());
        EXPECT_EQ(b.Max(), a.Max());
        EXPECT_EQ(b.Sum(), a.Sum());
        EXPECT_EQ(b.SumQ(), a.SumQ());
    }
}

TEST(LxChannelRaster, StatisticsOfRepeatedTenthsGiveZeroDeviation)
{
    Channel channel(LxdoubleType, 3, 1, {0.1, 0.1, 0.1});
    LxRasterStats stats;
    ASSERT_TRUE(channel.raster.ComputeStatistics(stats));
    // Three equal values must give exactly zero deviation, not a rounding residue.
    EXPECT_EQ(stats.StdDev(), 0.0);
}

// ---- histogram ----------------------------------------------------------------------------------

TEST(LxChannelRaster, HistogramBinsEveryElementType)
{
    // 0, 5, 9.99 (9 for integers), 10, 11 over [0, 10) in 2 bins: 1 and 4.
    for (LxTypesEnum type : kAllTypes)
    {
        SCOPED_TRACE(LxGetTypeNameFromType(type));
        const bool integral = type != LxfloatType && type != LxdoubleType;
        // Integer types get 9 because they cannot store 9.99. The values 10 and 11 lie at or past
        // max and land in the last bin.
        Channel channel(type, 5, 1, {0, 5, integral ? 9 : 9.99, 10, 11}, 1);
        std::uint64_t counts[2] = {0, 0};
        ASSERT_TRUE(channel.raster.ComputeHistogram(0, 10, 2, counts));
        EXPECT_EQ(counts[0], 1u);
        EXPECT_EQ(counts[1], 4u);
    }
}

TEST(LxChannelRaster, HistogramAccumulatesAndClampsToTheEndBins)
{
    Channel channel(Lxint16Type, 4, 1, {-500, 99, 100, 30000});
    // The first bin starts at 10 to show that counts are added. With four bins of width 100, −500
    // clamps into bin 0 alongside 99, giving 12; 100 opens bin 1; 30000 clamps into bin 3.
    std::uint64_t counts[4] = {10, 0, 0, 0};
    ASSERT_TRUE(channel.raster.ComputeHistogram(0, 400, 4, counts));
    EXPECT_EQ(counts[0], 12u);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 0u);
    EXPECT_EQ(counts[3], 1u);
}

TEST(LxChannelRaster, HistogramOfNaNAndHugeValuesStaysInTheBins)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Channel channel(LxdoubleType, 5, 1, {nan, 1e300, -1e300, inf, -inf});
    std::uint64_t counts[3] = {0, 0, 0};
    // NaN lands in the first bin with the negative extremes, and the infinities clamp like finite
    // values.
    ASSERT_TRUE(channel.raster.ComputeHistogram(0, 3, 3, counts));
    EXPECT_EQ(counts[0], 3u); // NaN, −1e300, −inf
    EXPECT_EQ(counts[1], 0u);
    EXPECT_EQ(counts[2], 2u); // 1e300, inf
}

TEST(LxChannelRaster, HistogramRefusesAnEmptyRangeOrNoBins)
{
    Channel channel(Lxuint8Type, 2, 1, {1, 2});
    std::uint64_t counts[2] = {0, 0};
    // Refused in turn: an empty range, an inverted range, zero or negative bins, no output array,
    // a NaN bound and an undefined type. The counts checked at the end stay zero throughout.
    EXPECT_FALSE(channel.raster.ComputeHistogram(5, 5, 2, counts));
    EXPECT_FALSE(channel.raster.ComputeHistogram(6, 5, 2, counts));
    EXPECT_FALSE(channel.raster.ComputeHistogram(0, 5, 0, counts));
    EXPECT_FALSE(channel.raster.ComputeHistogram(0, 5, -2, counts));
    EXPECT_FALSE(channel.raster.ComputeHistogram(0, 5, 2, nullptr));
    EXPECT_FALSE(channel.raster.ComputeHistogram(0, std::nan(""), 2, counts));
    const LxChannelRaster untyped(channel.bytes.data(), channel.raster.Dims(), channel.raster.Strides(), LxundefType);
    EXPECT_FALSE(untyped.ComputeHistogram(0, 5, 2, counts));
    EXPECT_EQ(counts[0] + counts[1], 0u);
}

// ---- sign shifts --------------------------------------------------------------------------------

TEST(LxChannelRaster, SignShiftsFlipTheRangeInPlace)
{
    struct Case
    {
        LxTypesEnum type;
        bool toUnsigned;
        std::vector<double> before;
        LxTypesEnum readAs;
        std::vector<double> after;
        double offset;
    };
    // Converting to unsigned adds 2^(bits−1) and converting to signed subtracts it, which flips
    // the top bit. The returned offset is what was added, or 0 when the type has no counterpart.
    // Example: uint32 value 1 becomes 1 − 2147483648 = −2147483647.
    const std::vector<Case> cases = {
        {Lxint8Type, true, {-128, 0, 127}, Lxuint8Type, {0, 128, 255}, 128},
        {Lxint16Type, true, {-32768, 0, 32767}, Lxuint16Type, {0, 32768, 65535}, 32768},
        {Lxint32Type, true, {-2147483648.0, 0, 2147483647.0}, Lxuint32Type, {0, 2147483648.0, 4294967295.0},
         2147483648.0},
        {Lxuint8Type, false, {0, 128, 255}, Lxint8Type, {-128, 0, 127}, -128},
        {Lxuint16Type, false, {0, 32768, 65535}, Lxint16Type, {-32768, 0, 32767}, -32768},
        {Lxuint32Type, false, {0, 4294967295.0, 1}, Lxint32Type, {-2147483648.0, 2147483647.0, -2147483647.0},
         -2147483648.0},
        // Types without a counterpart: nothing changes.
        {Lxuint16Type, true, {1, 2, 3}, Lxuint16Type, {1, 2, 3}, 0},
        {Lxint16Type, false, {-1, 2, 3}, Lxint16Type, {-1, 2, 3}, 0},
        {LxfloatType, true, {-1.5, 2, 3}, LxfloatType, {-1.5, 2, 3}, 0},
        {Lxint64Type, true, {-1, 2, 3}, Lxint64Type, {-1, 2, 3}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << LxGetTypeNameFromType(c.type) << (c.toUnsigned ? " to unsigned" : " to signed"));
        Channel channel(c.type, 3, 1, c.before, 2);
        // With one row of 3 elements padded by 2, the last two elements of the buffer are padding;
        // they are saved to check afterwards.
        const std::vector<std::uint8_t> padding(channel.bytes.end() - 2 * channel.size, channel.bytes.end());
        const double offset = c.toUnsigned ? channel.raster.ConvertToUnsigned() : channel.raster.ConvertToSigned();
        EXPECT_EQ(offset, c.offset);
        // The data type stays as it was; the flipped values are read below as the counterpart
        // type.
        EXPECT_EQ(channel.raster.DataType(), c.type);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Get(c.readAs, channel.At(x, 0)), c.after[std::size_t(x)]) << "x " << x;
        EXPECT_EQ(std::vector<std::uint8_t>(channel.bytes.end() - 2 * channel.size, channel.bytes.end()), padding);
    }
}

// ---- copy ---------------------------------------------------------------------------------------

TEST(LxChannelRaster, CopyTakesEveryThirdByteOfAnInterleavedChannel)
{
    // Two by two RGB bytes with pixel strides 3 and 6 and channel stride 1, so green sits at bytes
    // 1, 4, 7 and 10.
    std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const LxImageRaster image(rgb.data(), LxTuple5D<int>(2, 2, 1, 1, 3), LxTuple5D<int>(3, 6, 12, 12, 1),
                              Lxuint8Type);
    std::vector<std::uint8_t> dense(4, 0);
    LxChannelRaster green(dense.data(), LxTuple4D<int>(2, 2, 1, 1), LxTuple4D<int>(1, 2, 4, 4), Lxuint8Type);
    ASSERT_TRUE(LxChannelRaster::CopyRaster(image.GetChannel(1), green));
    EXPECT_EQ(dense, (std::vector<std::uint8_t>{2, 5, 8, 11}));
}

TEST(LxChannelRaster, CopyKeepsEveryElementTypeBitExact)
{
    for (LxTypesEnum type : kAllTypes)
    {
        SCOPED_TRACE(LxGetTypeNameFromType(type));
        Channel source(type, 3, 2, {1, 2, 3, 4, 5, 100}, 2);
        Channel target(type, 3, 2, 1);
        // Source rows carry two elements of 0xCD padding and target rows one element of zero.
        // Because the target row stride is 4 elements, target.bytes[3 × size] is the first padding
        // element of row 0.
        ASSERT_TRUE(LxChannelRaster::CopyRaster(source.raster, target.raster));
        EXPECT_EQ(target.Values(), source.Values());
        // Padding of the target stays untouched.
        EXPECT_EQ(target.bytes[std::size_t(3 * target.size)], 0);
    }
}

TEST(LxChannelRaster, CopyRefusesOtherTypesOrShapes)
{
    Channel source(Lxuint16Type, 2, 2, {1, 2, 3, 4});
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        int w;
    };
    // Each target differs from the 2 × 2 uint16 source in exactly one respect: signedness, width
    // or type.
    for (const Case& c : {Case{"signedness differs", Lxint16Type, 2}, Case{"width differs", Lxuint16Type, 3},
                          Case{"no type", LxundefType, 2}})
    {
        SCOPED_TRACE(c.name);
        // The undefined case still allocates uint16 memory behind the view, and its source is made
        // untyped too.
        Channel target(c.type == LxundefType ? Lxuint16Type : c.type, c.w, 2);
        LxChannelRaster view(target.bytes.data(), target.raster.Dims(), target.raster.Strides(), c.type);
        LxChannelRaster from = source.raster;
        if (c.type == LxundefType)
            from = LxChannelRaster(source.bytes.data(), source.raster.Dims(), source.raster.Strides(), LxundefType);
        EXPECT_FALSE(LxChannelRaster::CopyRaster(from, view));
        // A refused copy writes nothing, so the target stays zero.
        EXPECT_EQ(target.bytes, std::vector<std::uint8_t>(target.bytes.size(), 0));
    }
}

// ---- conversion through a look-up ---------------------------------------------------------------

TEST(LxChannelRaster, ConvertSixteenBitThroughAWindowIntoEightBit)
{
    struct Case
    {
        LxTypesEnum type;
        std::vector<double> source;
        double levels[2];
        std::vector<double> expected;
    };
    // The results show the fraction dropped on the way to uint8: 1000 maps to 1000 · 255 / 65535 ≈
    // 3.89 and gives 3, and 0 maps to 127.5 and gives 127. Values below the window take 0 and
    // values above it take 255.
    const std::vector<Case> cases = {
        {Lxuint16Type, {0, 1000, 65535}, {0, 65535}, {0, 3, 255}},
        {Lxint16Type, {-1024, 0, 1024}, {-1024, 1024}, {0, 127, 255}},
        {Lxint16Type, {-32768, -1025, 32767}, {-1024, 1024}, {0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(LxGetTypeNameFromType(c.type));
        const double values[] = {0, 255};
        const LxLookUp window(2, c.levels, values);
        Channel source(c.type, 3, 1, c.source);
        Channel target(Lxuint8Type, 3, 1);
        ASSERT_TRUE(LxChannelRaster::ConvertRaster(source.raster, target.raster, window));
        EXPECT_EQ(target.Values(), c.expected);
    }
}

TEST(LxChannelRaster, ConvertReadsEverySourceType)
{
    // Identity look-up over [-1000, 70000]; each source holds -100, 0, 200 (0, 0, 200 unsigned).
    const double levels[] = {-1000, 70000};
    // The levels also serve as the values, so each value maps to itself.
    const LxLookUp identity(2, levels, levels);
    // Every readable type except int64, which conversion refuses.
    for (LxTypesEnum type : {Lxint8Type, Lxuint8Type, Lxint16Type, Lxuint16Type, Lxint32Type, Lxuint32Type,
                             LxfloatType, LxdoubleType})
    {
        SCOPED_TRACE(LxGetTypeNameFromType(type));
        const bool isUnsigned = type == Lxuint8Type || type == Lxuint16Type || type == Lxuint32Type;
        // int8 cannot hold 200, and unsigned types take 0 in place of −100.
        const double small = type == Lxint8Type ? 100 : 200;
        Channel source(type, 3, 1, {isUnsigned ? 0.0 : -100.0, 0, small}, 1);
        Channel target(Lxint32Type, 3, 1);
        ASSERT_TRUE(LxChannelRaster::ConvertRaster(source.raster, target.raster, identity));
        EXPECT_EQ(target.Values(), (std::vector<double>{isUnsigned ? 0.0 : -100.0, 0, small}));
    }
}

TEST(LxChannelRaster, ConvertSaturatesIntoEveryDestinationType)
{
    // Look-up results -1e12, -0.5, 255.9, 300, 1e12 from an int16 source 0 … 4.
    const double levels[] = {0, 1, 2, 3, 4};
    const double results[] = {-1e12, -0.5, 255.9, 300, 1e12};
    const LxLookUp lookUp(5, levels, results);
    struct Case
    {
        LxTypesEnum type;
        std::vector<double> expected;
    };
    // Integers truncate toward zero (−0.5 gives 0, 255.9 gives 255 in int16) and saturate at their
    // type's limits. float keeps 255.9 rounded to float, and EXPECT_FLOAT_EQ allows for that
    // rounding.
    const std::vector<Case> cases = {
        {Lxint8Type, {-128, 0, 127, 127, 127}},
        {Lxuint8Type, {0, 0, 255, 255, 255}},
        {Lxint16Type, {-32768, 0, 255, 300, 32767}},
        {Lxuint16Type, {0, 0, 255, 300, 65535}},
        {Lxint32Type, {-2147483648.0, 0, 255, 300, 2147483647.0}},
        {Lxuint32Type, {0, 0, 255, 300, 4294967295.0}},
        {LxfloatType, {-1e12, -0.5, 255.9f, 300, 1e12}},
        {LxdoubleType, {-1e12, -0.5, 255.9, 300, 1e12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(LxGetTypeNameFromType(c.type));
        for (LxTypesEnum sourceType : {Lxint16Type, LxdoubleType}) // through the table and directly
        {
            SCOPED_TRACE(LxGetTypeNameFromType(sourceType));
            Channel source(sourceType, 5, 1, {0, 1, 2, 3, 4});
            Channel target(c.type, 5, 1);
            ASSERT_TRUE(LxChannelRaster::ConvertRaster(source.raster, target.raster, lookUp));
            const std::vector<double> got = target.Values();
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "element " << i;
        }
    }
}

TEST(LxChannelRaster, ConvertStoresNaNResultsAsZeroInIntegers)
{
    const double levels[] = {0, 10};
    // Source −1 lies below the first level and takes its NaN result; 20 lies above the last level
    // and takes 10. The target starts as 0x77, so the zero has to be written.
    const double values[] = {std::nan(""), 10};
    const LxLookUp lookUp(2, levels, values);
    Channel source(LxfloatType, 2, 1, {-1, 20});
    Channel target(Lxuint8Type, 2, 1, 0, 0x77);
    ASSERT_TRUE(LxChannelRaster::ConvertRaster(source.raster, target.raster, lookUp));
    EXPECT_EQ(target.Values(), (std::vector<double>{0, 10}));
}

TEST(LxChannelRaster, ConvertInterpolatesFloatSourcesDirectly)
{
    const double levels[] = {0, 1, 2};
    const double values[] = {0, 100, 0};
    const LxLookUp tent(3, levels, values);
    // 0.25 and 0.5 lie on the rising segment and 1.75 on the falling one (100 − 75 = 25). 3 lies
    // past the last level and keeps its value 0.
    Channel source(LxfloatType, 4, 1, {0.25f, 0.5f, 1.75f, 3});
    Channel target(LxdoubleType, 4, 1);
    ASSERT_TRUE(LxChannelRaster::ConvertRaster(source.raster, target.raster, tent));
    EXPECT_EQ(target.Values(), (std::vector<double>{25, 50, 25, 0}));
}

TEST(LxChannelRaster, ConvertBetweenInterleavedAndPlanarLayouts)
{
    // An interleaved RGB uint16 source; its blue channel goes into a plane of a planar uint8 image.
    std::vector<std::uint16_t> rgb = {0, 0, 100, 0, 0, 200, 0, 0, 300, 0, 0, 400};
    // Interleaved strides (3, 6, …, 1) put blue at elements 2, 5, 8 and 11, which hold 100 to 400.
    const LxImageRaster source(rgb.data(), LxTuple5D<int>(2, 2, 1, 1, 3), LxTuple5D<int>(3, 6, 12, 12, 1),
                               Lxuint16Type);
    std::vector<std::uint8_t> planes(12, 9);
    // Planar strides with channel stride 4: plane 2 covers elements 8 to 11, and planes 0 and 1
    // keep their fill of 9.
    const LxImageRaster target(planes.data(), LxTuple5D<int>(2, 2, 1, 1, 3), LxTuple5D<int>(1, 2, 4, 4, 4),
                               Lxuint8Type);
    const double levels[] = {0, 400};
    const double values[] = {0, 40};
    // 0 to 400 maps to 0 to 40, so 100 to 400 become 10 to 40.
    const LxLookUp lookUp(2, levels, values);
    LxChannelRaster plane = target.GetChannel(2);
    ASSERT_TRUE(LxChannelRaster::ConvertRaster(source.GetChannel(2), plane, lookUp));
    EXPECT_EQ(planes, (std::vector<std::uint8_t>{9, 9, 9, 9, 9, 9, 9, 9, 10, 20, 30, 40}));
}

TEST(LxChannelRaster, ConvertRefusesAndWritesNothing)
{
    const double levels[] = {0, 10};
    const double values[] = {0, 10};
    const LxLookUp lookUp(2, levels, values);
    const LxLookUp onePoint(1, levels, values);
    struct Case
    {
        const char* name;
        LxTypesEnum sourceType, targetType;
        int targetWidth;
        const LxLookUp* lookUp;
    };
    const Case cases[] = {
        {"x extents differ", Lxuint16Type, Lxuint8Type, 3, &lookUp},
        {"look-up with one point", Lxuint16Type, Lxuint8Type, 2, &onePoint},
        {"64-bit source", Lxint64Type, Lxuint8Type, 2, &lookUp},
        {"64-bit destination", Lxuint16Type, Lxint64Type, 2, &lookUp},
        {"untyped source", LxundefType, Lxuint8Type, 2, &lookUp},
        {"untyped destination", Lxuint16Type, LxundefType, 2, &lookUp},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 64 bytes are enough for every view below, and the output must stay all zero after each
        // refusal.
        std::vector<std::uint8_t> in(64, 1), out(64, 0);
        // Target rows use stride 3, so a width of 3 fits the same buffer.
        const LxChannelRaster source(in.data(), LxTuple4D<int>(2, 2, 1, 1), LxTuple4D<int>(1, 2, 4, 4), c.sourceType);
        LxChannelRaster target(out.data(), LxTuple4D<int>(c.targetWidth, 2, 1, 1), LxTuple4D<int>(1, 3, 6, 6),
                               c.targetType);
        EXPECT_FALSE(LxChannelRaster::ConvertRaster(source, target, *c.lookUp));
        EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0));
    }
}

TEST(LxChannelRaster, ConvertThroughTheTableEqualsTheLookUpForEverySixteenBitValue)
{
    // Every int16 value in one raster, converted into doubles (no rounding on the way).
    std::vector<std::int16_t> every(65536);
    // Element k holds k − 32768, so the raster covers every int16 value exactly once.
    for (int k = 0; k < 65536; ++k)
        every[std::size_t(k)] = std::int16_t(k - 32768);
    const LxChannelRaster source(every.data(), LxTuple4D<int>(256, 256, 1, 1), LxTuple4D<int>(1, 256, 65536, 65536),
                                 Lxint16Type);
    struct Case
    {
        const char* name;
        std::vector<double> levels, values;
    };
    // The expected value of each element comes from the look-up itself, so no results are computed
    // by hand. The cases mix edges between integers, repeated levels, descending levels and levels
    // beyond the int16 range.
    const std::vector<Case> cases = {
        {"window", {-160.5, 239.5}, {0, 255}},
        {"points between integers and a zero-width step", {-1000.25, 10, 10, 3000.75}, {0, 10, 50, 60}},
        {"descending x", {100, -100, 300}, {0, 255, 128}},
        {"beyond the value range", {-1e300, 1e300}, {-5, 5}},
        {"a single place", {7, 7}, {1, 2}},
        {"points outside the range", {40000, 50000}, {1, 2}},
        {"flat ends framed by the type's extremes", {-32768, -101, 200, 32767}, {3, 3, 250.1, 250.1}},
        {"several flat segments at each end and one between",
         {-40000, -5000, -101, 0, 200, 301, 40000},
         {1, 1, 1, 100.7, 100.7, 250.1, 250.1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LxLookUp lookUp(int(c.levels.size()), c.levels.data(), c.values.data());
        std::vector<double> out(65536, -1.0);
        LxChannelRaster target(out.data(), source.Dims(), source.Strides(), LxdoubleType);
        ASSERT_TRUE(LxChannelRaster::ConvertRaster(source, target, lookUp));
        int wrong = 0;
        for (int k = 0; k < 65536; ++k)
        {
            const double expected = lookUp.Convert(double(k - 32768));
            // NaN results match when both sides are NaN, because NaN never equals itself.
            if (!(out[std::size_t(k)] == expected || (std::isnan(expected) && std::isnan(out[std::size_t(k)]))))
                if (++wrong < 5)
                    ADD_FAILURE() << "value " << k - 32768 << ": " << out[std::size_t(k)] << " instead of " << expected;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(LxChannelRaster, HistogramOfALargeRasterEqualsTheSumOfItsRows)
{
    // Large 8- and 16-bit rasters are counted value by value; pieces of 50 elements element by element.
    // Both must bin alike, including values outside [min, max).
    for (LxTypesEnum type : {Lxint8Type, Lxuint8Type, Lxint16Type, Lxuint16Type})
    {
        SCOPED_TRACE(LxGetTypeNameFromType(type));
        const bool isSigned = type == Lxint8Type || type == Lxint16Type;
        const double span = type == Lxint8Type || type == Lxuint8Type ? 256 : 65536;
        const int w = 181, h = 181; // 32761 elements, in rows padded by 3
        std::vector<double> values;
        std::uint32_t seed = 7;
        for (int i = 0; i < w * h; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // Integers spread evenly over the type's whole range: 0 to span − 1, shifted down by
            // span/2 for signed types.
            values.push_back(std::floor(double(seed >> 8) / double(1u << 24) * span) - (isSigned ? span / 2 : 0));
        }
        Channel channel(type, w, h, values, 3);
        // For int8 the bounds are −64 and 256/3 ≈ 85.3; for uint8 they are 32 and 85.3. Values
        // outside the bounds clamp into the end bins, which is why both ends are non-zero.
        const double min = isSigned ? -span / 4 : span / 8, max = span / 3;
        const int bins = 37;
        std::vector<std::uint64_t> whole(bins, 0), rows(bins, 0);
        ASSERT_TRUE(channel.raster.ComputeHistogram(min, max, bins, whole.data()));
        // Each piece is at most 50 elements of one row. ComputeHistogram adds into rows, so all
        // the pieces accumulate into one result.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 50)
            {
                const LxChannelRaster piece = channel.raster.GetSubImage(LxTuple4D<int>(x, y, 0, 0),
                                                                         LxTuple4D<int>(std::min(50, w - x), 1, 1, 1));
                ASSERT_TRUE(piece.ComputeHistogram(min, max, bins, rows.data()));
            }
        EXPECT_EQ(whole, rows);
        EXPECT_NE(whole.front(), 0u);
        EXPECT_NE(whole.back(), 0u);
        std::uint64_t total = 0;
        for (std::uint64_t c : whole)
            total += c;
        // Clamping keeps every element in some bin, so the total is w × h.
        EXPECT_EQ(total, std::uint64_t(w * h));
    }
}
