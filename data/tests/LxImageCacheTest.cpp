/*
 * Tests of LxImageCache covering allocation, voxel addressing, zero filling, format conversion,
 * copying between geometries, cropping and writing slices to bitmap files. Most tests build caches
 * through MakeCache and read or write elements through Fill and Voxel, then compare element
 * offsets, pixel values or file bytes against numbers worked out by hand. Helpers in the anonymous
 * namespace turn pointers into element offsets, record calls made to a convertor, and read files
 * back in little-endian form. Tests that write files use their own LxTestFolder, and the logging
 * tests capture log lines with LxCapturedLog.
 */
#include "LxImageCache.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "LxDataTestSupport.h"
#include "LxFormatConvertor.h"
#include "LxImageTestSupport.h"

// Forwards to the cache's FlagForReallocate so that tests can call it through this class.
class LxImageCacheTestAccess
{
public:
    static void FlagForReallocate(LxImageCache& cache) { cache.FlagForReallocate(); }
};

namespace
{
using Extent = LxTuple4D<int>;

// Converts a pointer into the cache into an element offset by dividing the byte distance from
// GetRawDataPtr by the voxel size. For a 16-bit cache, 6 bytes from the start gives 3. The voxel
// size is per channel element, so an interleaved RGB byte cache advances by 3 per pixel.
std::ptrdiff_t ElementsFromStart(const LxImageCache& cache, const void* address)
{
    return (static_cast<const unsigned char*>(address) - static_cast<const unsigned char*>(cache.GetRawDataPtr())) /
           static_cast<std::ptrdiff_t>(cache.GetFormat().GetVoxelSize());
}

/// Accepts what `accept` says and records the calls to Apply.
class RecordingConvertor : public LxFormatConvertor
{
public:
    // Convertor whose acceptance and result are set per test, so ConvertData can be checked
    // without changing any pixels.
    static boost::intrusive_ptr<RecordingConvertor> New() { return new RecordingConvertor; }
    bool IsSrcFormatSupported(const LxImageFormat* format) const override
    {
        // Only the data type is compared; a null format is never accepted.
        return format && format->GetDataType() == accept;
    }
    LxImageFormat GetTrgFormat(const LxImageFormat*) const override { return LxImageFormat(); }
    bool Apply(LxImageCache& cache) const override
    {
        // Apply is const, so the counters are mutable. This lets a test see whether ConvertData
        // reached Apply, how often, and on which cache.
        ++applied;
        applied_to = &cache;
        return answer;
    }

    LxTypesEnum accept = Lxuint16Type;
    bool answer = true;
    mutable int applied = 0;
    mutable const LxImageCache* applied_to = nullptr;
};

std::vector<unsigned char> ReadFile(const std::filesystem::path& path)
{
    // Reads the whole file as bytes. A file that cannot be opened yields an empty vector, which
    // the callers' size assertions then reject.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    // Little-endian 32-bit read. The top byte is widened to uint32 before shifting by 24, so a
    // byte of 0x80 or more is not shifted into the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
} // namespace

TEST(LxImageCache, NewCacheIsEmpty)
{
    boost::intrusive_ptr<LxImageCache> cache = LxImageCache::New();
    // The caller's intrusive_ptr is the only reference, and CreateAnother must give a second,
    // distinct cache of the same class.
    EXPECT_EQ(cache->GetReferenceCount(), 1);
    EXPECT_STREQ(cache->GetNameOfClass(), L"LxImageCache");
    boost::intrusive_ptr<LxObject> other = cache->CreateAnother();
    ASSERT_TRUE(other);
    EXPECT_STREQ(static_cast<LxImageCache*>(other.get())->GetNameOfClass(), L"LxImageCache");
    EXPECT_NE(other.get(), cache.get());

    const LxImageFormat& format = cache->GetFormat();
    EXPECT_EQ(format.GetDataType(), LxundefType);
    EXPECT_EQ(format.GetChannelFormat(), LxPlanarChannels);
    EXPECT_EQ(format.GetChannelCount(), 0);
    EXPECT_EQ(format.GetSlope(), 1.0);
    EXPECT_EQ(format.GetIntercept(), 0.0);
    EXPECT_EQ(cache->GetDimensionPX(), Extent(0, 0, 0, 0));
    EXPECT_FALSE(cache->IsValid());
    EXPECT_EQ(cache->GetRawDataPtr(), nullptr);
    EXPECT_EQ(cache->GetBufferSize(), 0u);
}

TEST(LxImageCache, AllocateRefusesEmptyAndOversizedExtents)
{
    struct Case
    {
        const char* name;
        Extent extent;
        int channels;
    };
    // The last three cases check the element count rather than the sign of any axis. 32768² and
    // 16384² × 4 channels both come to 2^30, and 65536 × 65536 × 2 reaches 2^33, which a 32-bit
    // product would wrap.
    const std::vector<Case> cases = {
        {"zero x", Extent(0, 4, 1, 1), 1},
        {"zero t", Extent(4, 4, 1, 0), 1},
        {"negative y", Extent(4, -4, 1, 1), 1},
        {"no channels", Extent(4, 4, 1, 1), 0},
        {"2^30 elements", Extent(32768, 32768, 1, 1), 1},
        {"2^30 elements over channels", Extent(16384, 16384, 1, 1), 4},
        {"product past 32 bits", Extent(65536, 65536, 2, 1), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> fresh = LxImageCache::New();
        fresh->GetFormat().SetDataType(Lxuint8Type);
        fresh->GetFormat().SetChannelCount(c.channels);
        fresh->SetDimensionPX(c.extent);
        // A fresh cache given a bad extent must refuse and stay invalid.
        EXPECT_FALSE(fresh->Allocate());
        EXPECT_FALSE(fresh->IsValid());

        // After a success the flag stays and the memory is kept.
        boost::intrusive_ptr<LxImageCache> used = MakeCache(Lxuint8Type, Extent(3, 2, 1, 1));
        void* memory = used->GetRawDataPtr();
        // Spoils the geometry of a cache that is already allocated. Allocate is still expected to
        // answer true and to keep the old 3 × 2 buffer of 6 bytes.
        used->GetFormat().SetChannelCount(c.channels);
        used->SetDimensionPX(c.extent);
        EXPECT_TRUE(used->Allocate());
        EXPECT_EQ(used->GetRawDataPtr(), memory);
        EXPECT_EQ(used->GetBufferSize(), 6u);
    }
}

TEST(LxImageCache, AllocateKeepsMemoryForSmallerAndReplacesForLarger)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint16Type, Extent(8, 4, 1, 1));
    // 8 × 4 elements of 2 bytes make 64 bytes; at first the size and the capacity agree.
    EXPECT_EQ(cache->GetBufferSize(), 64u);
    EXPECT_EQ(cache->GetBufferCapacity(), 64u);
    void* memory = cache->GetRawDataPtr();
    static_cast<std::uint16_t*>(memory)[0] = 4711;

    cache->SetDimensionPX(Extent(4, 2, 1, 1));
    // Shrinking to 4 × 2 needs 16 bytes. The 64-byte block is kept, and so is the value already in
    // its first element.
    EXPECT_TRUE(cache->Allocate());
    EXPECT_EQ(cache->GetRawDataPtr(), memory);
    EXPECT_EQ(cache->GetBufferSize(), 16u);
    EXPECT_EQ(cache->GetBufferCapacity(), 64u);
    EXPECT_EQ(static_cast<std::uint16_t*>(memory)[0], 4711);

    cache->SetDimensionPX(Extent(16, 8, 1, 1));
    // Growing to 16 × 8 needs 256 bytes, more than the capacity, so the capacity grows to match.
    EXPECT_TRUE(cache->Allocate());
    EXPECT_EQ(cache->GetBufferSize(), 256u);
    EXPECT_EQ(cache->GetBufferCapacity(), 256u);
}

TEST(LxImageCache, VoxelAddressIsNullUntilAllocatedAndAfterFlagForReallocate)
{
    boost::intrusive_ptr<LxImageCache> cache = LxImageCache::New();
    cache->GetFormat().SetDataType(Lxuint8Type);
    cache->GetFormat().SetChannelCount(1);
    cache->SetDimensionPX(Extent(4, 4, 1, 1));
    // Before Allocate there is no memory, so even voxel (0, 0, 0, 0) has no address.
    EXPECT_EQ(cache->GetVoxelAddrPX(Extent(0, 0, 0, 0), 0), nullptr);
    ASSERT_TRUE(cache->Allocate());
    EXPECT_EQ(cache->GetVoxelAddrPX(Extent(0, 0, 0, 0), 0), cache->GetRawDataPtr());

    // After the flag, GetVoxelAddrPX answers null although the old block is still there. Only a
    // new Allocate makes the addresses usable again.
    LxImageCacheTestAccess::FlagForReallocate(*cache);
    EXPECT_EQ(cache->GetVoxelAddrPX(Extent(1, 1, 0, 0), 0), nullptr);
    EXPECT_NE(cache->GetRawDataPtr(), nullptr);
    ASSERT_TRUE(cache->Allocate());
    EXPECT_NE(cache->GetVoxelAddrPX(Extent(1, 1, 0, 0), 0), nullptr);
}

TEST(LxImageCache, PlanarChannelsFollowEachOther)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxint16Type, Extent(5, 4, 1, 1), 3);
    // 5 × 4 pixels, 3 channels, 2 bytes each make 120 bytes.
    EXPECT_EQ(cache->GetBufferSize(), 5u * 4 * 3 * 2);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(ElementsFromStart(*cache, cache->GetVoxelAddrPX(Extent(x, y, 0, 0), c)), c * 20 + y * 5 + x);

    // Slices of a single-channel planar cache follow each other too.
    boost::intrusive_ptr<LxImageCache> volume = MakeCache(Lxuint8Type, Extent(3, 2, 4, 2));
    // With strides 1, 3, 6 and 24, voxel (2, 1, 3, 1) is at 2 + 3 + 18 + 24 = 47.
    EXPECT_EQ(ElementsFromStart(*volume, volume->GetVoxelAddrPX(Extent(2, 1, 3, 1), 0)), 2 + 1 * 3 + 3 * 6 + 1 * 24);
}

TEST(LxImageCache, InterleavedVoxelAddressesAgreeWhicheverWayTheLayoutWasSet)
{
    constexpr int X = 4, Y = 3, Z = 2, T = 2, C = 3;

    // Layout first, then the extent: the extent hook builds interleaved strides.
    boost::intrusive_ptr<LxImageCache> direct = MakeCache(Lxuint8Type, Extent(X, Y, Z, T), C, LxInterleavedChannels);
    // With C = 3 and X = 4, Y = 3, Z = 2, the strides are 3, 12, 36 and 72.
    EXPECT_EQ(direct->GetStridePX(), Extent(C, C * X, C * X * Y, C * X * Y * Z));

    // Extent first on a planar grey cache, then made interleaved RGB in place, as a format convertor does.
    boost::intrusive_ptr<LxImageCache> converted = MakeCache(Lxuint16Type, Extent(X, Y, Z, T));
    // Channel count, layout and type are changed through the format after the extent is already
    // set. Allocate must then rebuild the strides, or the addresses would keep the planar grey
    // steps.
    converted->GetFormat().SetChannelCount(C);
    converted->GetFormat().SetChannelFormat(LxInterleavedChannels);
    converted->GetFormat().SetDataType(Lxuint8Type);
    ASSERT_TRUE(converted->Allocate());

    for (const auto& cache : {direct, converted})
    {
        // 4 × 3 × 2 × 2 voxels of 3 one-byte channels make 144 bytes.
        ASSERT_EQ(cache->GetBufferSize(), std::uint64_t(X) * Y * Z * T * C);
        for (int t = 0; t < T; ++t)
            for (int z = 0; z < Z; ++z)
                for (int y = 0; y < Y; ++y)
                    for (int x = 0; x < X; ++x)
                    {
                        const std::ptrdiff_t expected = C * (x + X * y + X * Y * z + X * Y * Z * t);
                        // Every channel of an interleaved voxel starts at its first channel.
                        for (int c = 0; c < C; ++c)
                            EXPECT_EQ(ElementsFromStart(*cache, cache->GetVoxelAddrPX(Extent(x, y, z, t), c)), expected);
                    }
        // The last voxel starts at 3 × (3 + 8 + 12 + 24) = 141. Adding its 3 channels reaches 144,
        // so the buffer ends exactly there.
        EXPECT_EQ(ElementsFromStart(*cache, cache->GetVoxelAddrPX(Extent(X - 1, Y - 1, Z - 1, T - 1), 0)) + C,
                  std::ptrdiff_t(cache->GetBufferSize()));
    }
}

TEST(LxImageCache, DoubleVoxelAddressTruncatesTowardZero)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint8Type, Extent(4, 4, 2, 1));
    // Truncation maps (1.9, 2.7, 1.2, 0) to (1, 2, 1, 0).
    EXPECT_EQ(cache->GetVoxelAddrPX(LxTuple4D<double>(1.9, 2.7, 1.2, 0.0), 0),
              cache->GetVoxelAddrPX(Extent(1, 2, 1, 0), 0));
    // −0.9 truncates toward zero to 0 rather than flooring to −1, so the address is the start of
    // the buffer.
    EXPECT_EQ(cache->GetVoxelAddrPX(LxTuple4D<double>(-0.9, 0.5, 0, 0), 0), cache->GetRawDataPtr());
    // A coordinate far outside the extent gives no address.
    EXPECT_EQ(cache->GetVoxelAddrPX(LxTuple4D<double>(1e12, 0, 0, 0), 0), nullptr);
}

TEST(LxImageCache, FillWithZeroClearsTheUsedBytes)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint16Type, Extent(3, 3, 1, 1));
    Fill<std::uint16_t>(*cache, [](int x, int y, int, int, int) { return 100 + x + 10 * y; });
    cache->FillWithZero();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Voxel<std::uint16_t>(*cache, x, y), 0);

    boost::intrusive_ptr<LxImageCache> empty = LxImageCache::New();
    // Zero filling a cache without memory must be harmless and leave it invalid.
    empty->FillWithZero();
    EXPECT_FALSE(empty->IsValid());
}

TEST(LxImageCache, FreeLeavesCacheAndPixels)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint8Type, Extent(2, 2, 1, 1));
    Voxel<std::uint8_t>(*cache, 1, 1) = 42;
    void* memory = cache->GetRawDataPtr();
    // Free is expected to keep the memory, its pixels and the valid state.
    cache->Free();
    EXPECT_EQ(cache->GetRawDataPtr(), memory);
    EXPECT_EQ(Voxel<std::uint8_t>(*cache, 1, 1), 42);
    EXPECT_TRUE(cache->IsValid());
}

TEST(LxImageCache, ConvertDataAsksTheConvertorFirst)
{
    boost::intrusive_ptr<RecordingConvertor> convertor = RecordingConvertor::New();
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint16Type, Extent(2, 2, 1, 1));

    // A null convertor is refused.
    EXPECT_FALSE(cache->ConvertData(nullptr));
    // A fresh cache, whose data type is undefined, is refused as well.
    EXPECT_FALSE(LxImageCache::New()->ConvertData(convertor.get()));
    convertor->accept = Lxint16Type;
    // A convertor that does not accept the source type is never asked to Apply, so the count stays
    // 0.
    EXPECT_FALSE(cache->ConvertData(convertor.get()));
    EXPECT_EQ(convertor->applied, 0);

    convertor->accept = Lxuint16Type;
    // Once the type is accepted, ConvertData applies the convertor to this very cache and passes
    // on its answer, true here and false in the next step.
    EXPECT_TRUE(cache->ConvertData(convertor.get()));
    EXPECT_EQ(convertor->applied, 1);
    EXPECT_EQ(convertor->applied_to, cache.get());
    convertor->answer = false;
    EXPECT_FALSE(cache->ConvertData(convertor.get()));
    EXPECT_EQ(convertor->applied, 2);
}

TEST(LxImageCache, CopyToRefusesOtherTypesLayoutsAndTargetsWithoutMemory)
{
    boost::intrusive_ptr<LxImageCache> source = MakeCache(Lxuint16Type, Extent(4, 4, 1, 1));
    Fill<std::uint16_t>(*source, [](int x, int y, int, int, int) { return 1 + x + 4 * y; });

    boost::intrusive_ptr<LxImageCache> unallocated = LxImageCache::New();
    unallocated->CopyPropertiesFrom(*source);
    // A target with the right properties but no memory is refused.
    EXPECT_FALSE(source->CopyTo(unallocated));
    EXPECT_FALSE(source->CopyTo(nullptr));

    boost::intrusive_ptr<LxImageCache> signedTarget = MakeCache(Lxint16Type, Extent(4, 4, 1, 1));
    signedTarget->FillWithZero();
    // Data types must match; uint16 into int16 is refused, and the target's zeros are left in
    // place.
    EXPECT_FALSE(source->CopyTo(signedTarget));
    EXPECT_EQ(Voxel<std::int16_t>(*signedTarget, 1, 1), 0);

    // A target with fewer channels would be written past its memory.
    boost::intrusive_ptr<LxImageCache> rgb = MakeCache(Lxuint8Type, Extent(4, 4, 1, 1), 3);
    boost::intrusive_ptr<LxImageCache> grey = MakeCache(Lxuint8Type, Extent(4, 4, 1, 1), 1);
    // Three channels into one are refused.
    EXPECT_FALSE(rgb->CopyTo(grey));
    boost::intrusive_ptr<LxImageCache> interleaved = MakeCache(Lxuint8Type, Extent(4, 4, 1, 1), 3, LxInterleavedChannels);
    // The same channel count with a different layout is refused too.
    EXPECT_FALSE(rgb->CopyTo(interleaved));

    // Nothing to read from.
    boost::intrusive_ptr<LxImageCache> empty = LxImageCache::New();
    empty->CopyPropertiesFrom(*source);
    // A source that has properties but no memory cannot be copied from.
    EXPECT_FALSE(empty->CopyTo(MakeCache(Lxuint16Type, Extent(4, 4, 1, 1))));
}

TEST(LxImageCache, CopyToCacheOfTheSameGeometryCopiesEveryVoxel)
{
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        Extent extent;
        int channels;
        LxChannelFormatEnum layout;
    };
    const std::vector<Case> cases = {
        {"uint8", Lxuint8Type, Extent(7, 5, 1, 1), 1, LxPlanarChannels},
        {"int8", Lxint8Type, Extent(7, 5, 1, 1), 1, LxPlanarChannels},
        {"uint16", Lxuint16Type, Extent(7, 5, 1, 1), 1, LxPlanarChannels},
        {"int16", Lxint16Type, Extent(7, 5, 1, 1), 1, LxPlanarChannels},
        {"uint16 volume", Lxuint16Type, Extent(4, 3, 3, 1), 1, LxPlanarChannels},
        {"planar rgb", Lxuint8Type, Extent(6, 4, 1, 1), 3, LxPlanarChannels},
        {"interleaved rgb", Lxuint8Type, Extent(6, 4, 1, 1), 3, LxInterleavedChannels},
        {"interleaved 16-bit pairs", Lxuint16Type, Extent(6, 4, 1, 1), 2, LxInterleavedChannels},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LxTuple4D<double> spacing(0.7, 0.7, 2.5, 1);
        const LxTuple4D<double> origin(-12.5, 30.25, 7, 0);
        boost::intrusive_ptr<LxImageCache> source = MakeCache(c.type, c.extent, c.channels, c.layout, spacing, origin);
        boost::intrusive_ptr<LxImageCache> target = LxImageCache::New();
        // The target takes every property of the source, including spacing and origin, so the copy
        // should keep each byte unchanged.
        target->CopyPropertiesFrom(*source);
        ASSERT_TRUE(target->Allocate());
        target->FillWithZero();
        const unsigned size = source->GetFormat().GetVoxelSize();
        // Values of every magnitude and sign, so that any resampling would show.
        auto pattern = [](int x, int y, int z, int, int ch) { return (x * 37 + y * 101 + z * 53 + ch * 71) % 251 * 13 - 1600; };
        if (size == 1)
            Fill<std::uint8_t>(*source, pattern);
        else
            Fill<std::uint16_t>(*source, pattern);

        EXPECT_TRUE(source->CopyTo(target));
        ASSERT_EQ(target->GetBufferSize(), source->GetBufferSize());
        // Comparing raw bytes over the whole buffer also covers the channel layout and every
        // slice.
        EXPECT_EQ(std::memcmp(target->GetRawDataPtr(), source->GetRawDataPtr(), source->GetBufferSize()), 0);
    }
}

TEST(LxImageCache, CopyToCopiesTheOverlapBetweenGeometries)
{
    // Source 8 × 6 at origin 0; targets of 1 mm pixels placed inside and around it.
    boost::intrusive_ptr<LxImageCache> source = MakeCache(Lxuint16Type, Extent(8, 6, 1, 1));
    Fill<std::uint16_t>(*source, [](int x, int y, int, int, int) { return 1000 + 10 * y + x; });

    struct Case
    {
        const char* name;
        LxTypesEnum type;
        Extent extent;
        LxTuple4D<double> origin;
    };
    // The targets have 1 mm pixels, so target (x, y) sits over source (x + origin.x, y +
    // origin.y). For "across the corner", target (0, 0) reads source (5, 3) = 1035, and only a 3 ×
    // 3 block overlaps.
    const std::vector<Case> cases = {
        {"target inside", Lxuint16Type, Extent(4, 3, 1, 1), LxTuple4D<double>(2, 1, 0, 0)},
        {"target around", Lxuint16Type, Extent(12, 10, 1, 1), LxTuple4D<double>(-3, -2, 0, 0)},
        {"target across the corner", Lxuint16Type, Extent(5, 5, 1, 1), LxTuple4D<double>(5, 3, 0, 0)},
        {"8-bit target across the corner", Lxuint8Type, Extent(5, 5, 1, 1), LxTuple4D<double>(5, 3, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> from = source;
        // CopyTo refuses mixed data types, so the 8-bit case uses its own 8-bit source with values
        // 10 × y + x, which all fit a byte.
        if (c.type == Lxuint8Type)
        {
            from = MakeCache(Lxuint8Type, Extent(8, 6, 1, 1));
            Fill<std::uint8_t>(*from, [](int x, int y, int, int, int) { return 10 * y + x; });
        }
        boost::intrusive_ptr<LxImageCache> target =
            MakeCache(c.type, c.extent, 1, LxPlanarChannels, LxTuple4D<double>(1, 1, 1, 1), c.origin);
        // Pixels outside the overlap must keep this value.
        constexpr int untouched = 7;
        for (int y = 0; y < c.extent.y; ++y)
            for (int x = 0; x < c.extent.x; ++x)
                if (c.type == Lxuint8Type)
                    Voxel<std::uint8_t>(*target, x, y) = untouched;
                else
                    Voxel<std::uint16_t>(*target, x, y) = untouched;
        EXPECT_TRUE(from->CopyTo(target));
        for (int y = 0; y < c.extent.y; ++y)
            for (int x = 0; x < c.extent.x; ++x)
            {
                // The truncating int() is exact here because every origin in the cases is a whole
                // number.
                const int sx = x + int(c.origin.x), sy = y + int(c.origin.y);
                const bool inside = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
                const int expected = !inside ? untouched : c.type == Lxuint8Type ? 10 * sy + sx : 1000 + 10 * sy + sx;
                const int actual = c.type == Lxuint8Type ? Voxel<std::uint8_t>(*target, x, y)
                                                         : Voxel<std::uint16_t>(*target, x, y);
                EXPECT_EQ(actual, expected) << "at " << x << "," << y;
            }
    }
}

TEST(LxImageCache, CopyToResamplesToAnotherSpacing)
{
    // A ramp of 10 per source pixel, into pixels twice as large: target pixel i covers
    // source pixels 2i and 2i + 1, whose centre carries 20i + 5 (cubic reproduces ramps;
    // the last pixels lean on the replicated border).
    struct Case
    {
        const char* name;
        LxTypesEnum type;
        int offset;
    };
    const std::vector<Case> cases = {
        {"uint16", Lxuint16Type, 0},
        {"uint8", Lxuint8Type, 0},
        // Signed values crossing zero are interpolated by value, not by their bit patterns.
        {"int16 across zero", Lxint16Type, -40},
        {"int8 across zero", Lxint8Type, -40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> source = MakeCache(c.type, Extent(8, 8, 1, 1));
        boost::intrusive_ptr<LxImageCache> target =
            MakeCache(c.type, Extent(4, 4, 1, 1), 1, LxPlanarChannels, LxTuple4D<double>(2, 2, 1, 1));
        // The largest source value is offset + 70: 70 for the unsigned cases and 30 for the signed
        // ones, so each fits its type.
        auto ramp = [&c](int x, int, int, int, int) { return c.offset + 10 * x; };
        const bool bytes = source->GetFormat().GetVoxelSize() == 1;
        if (bytes)
            Fill<std::uint8_t>(*source, ramp);
        else
            Fill<std::uint16_t>(*source, ramp);
        EXPECT_TRUE(source->CopyTo(target));
        // Only target columns 0 to 2 are checked, because column 3 leans on the border. For
        // example, column 1 of the int16 case should be −40 + 25 = −15, within 1.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
            {
                int actual = 0;
                switch (c.type)
                {
                case Lxuint8Type: actual = Voxel<std::uint8_t>(*target, x, y); break;
                case Lxint8Type: actual = Voxel<std::int8_t>(*target, x, y); break;
                case Lxuint16Type: actual = Voxel<std::uint16_t>(*target, x, y); break;
                default: actual = Voxel<std::int16_t>(*target, x, y); break;
                }
                EXPECT_NEAR(actual, c.offset + 20 * x + 5, 1) << "at " << x << "," << y;
            }
    }
}

TEST(LxImageCache, CopyToStaysInsideTheTarget)
{
    // One slice into the first of two target slices, the target turned by 20° in its
    // plane: the overlap's corners reach row 3 of a 2-row target, which must not spill
    // into the second slice.
    boost::intrusive_ptr<LxImageCache> source = MakeCache(Lxuint16Type, Extent(3, 5, 1, 1));
    Fill<std::uint16_t>(*source, [](int x, int y, int, int, int) { return 100 + x + 10 * y; });
    boost::intrusive_ptr<LxImageCache> target =
        MakeCache(Lxuint16Type, Extent(4, 2, 2, 1), 1, LxPlanarChannels, LxTuple4D<double>(1, 1, 1, 1),
                  LxTuple4D<double>(2, 0, 0, 0));
    const double angle = 20 * 3.14159265358979323846 / 180;
    // The target turns by 20° about its origin (2, 0, 0). Its pixels spread across source rows
    // that the 2-row target, left unrotated, would not reach.
    target->SetOrientation(LxImageOrientation(LxTuple4D<double>(std::cos(angle), std::sin(angle), 0, 0),
                                              LxTuple4D<double>(-std::sin(angle), std::cos(angle), 0, 0)));
    Fill<std::uint16_t>(*target, [](int, int, int, int, int) { return 7; });

    EXPECT_TRUE(source->CopyTo(target));
    // Slice 1 of the target lies past the source's single slice, so every one of its pixels must
    // keep 7.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Voxel<std::uint16_t>(*target, x, y, 0, 1), 7) << "at " << x << "," << y;
}

TEST(LxImageCache, CopyToCopiesOnlySlicesBothHave)
{
    // A 3-slice source into a 2-slice target, and a single slice into a 3-slice target.
    boost::intrusive_ptr<LxImageCache> volume = MakeCache(Lxuint16Type, Extent(3, 2, 3, 1));
    Fill<std::uint16_t>(*volume, [](int x, int y, int z, int, int) { return 1000 * (z + 1) + 10 * y + x; });
    boost::intrusive_ptr<LxImageCache> pair = MakeCache(Lxuint16Type, Extent(3, 2, 2, 1));
    EXPECT_TRUE(volume->CopyTo(pair));
    for (int z = 0; z < 2; ++z)
        EXPECT_EQ(Voxel<std::uint16_t>(*pair, 2, 1, 0, z), 1000 * (z + 1) + 12);

    boost::intrusive_ptr<LxImageCache> slice = MakeCache(Lxuint16Type, Extent(3, 2, 1, 1));
    Fill<std::uint16_t>(*slice, [](int x, int y, int, int, int) { return 500 + 10 * y + x; });
    boost::intrusive_ptr<LxImageCache> three = MakeCache(Lxuint16Type, Extent(3, 2, 3, 1));
    Fill<std::uint16_t>(*three, [](int, int, int, int, int) { return 7; });
    EXPECT_TRUE(slice->CopyTo(three));
    // Only slice 0 receives the single source slice (500 + 12). Slices 1 and 2 keep 7.
    EXPECT_EQ(Voxel<std::uint16_t>(*three, 2, 1, 0, 0), 512);
    EXPECT_EQ(Voxel<std::uint16_t>(*three, 2, 1, 0, 1), 7);
    EXPECT_EQ(Voxel<std::uint16_t>(*three, 2, 1, 0, 2), 7);
}

TEST(LxImageCache, CopyToDisjointCacheLogsEmptyRegions)
{
    boost::intrusive_ptr<LxImageCache> source = MakeCache(Lxuint16Type, Extent(4, 4, 1, 1));
    // An origin 100 mm along x places the 4 × 4 target far from the 4 × 4 source, so the two share
    // no pixel.
    boost::intrusive_ptr<LxImageCache> target =
        MakeCache(Lxuint16Type, Extent(4, 4, 1, 1), 1, LxPlanarChannels, LxTuple4D<double>(1, 1, 1, 1),
                  LxTuple4D<double>(100, 0, 0, 0));
    Fill<std::uint16_t>(*source, [](int, int, int, int, int) { return 1; });
    Fill<std::uint16_t>(*target, [](int, int, int, int, int) { return 7; });
    LxCapturedLog log;
    // No overlap is still a success, but it writes exactly one error line and leaves the target's
    // values as they were.
    EXPECT_TRUE(source->CopyTo(target));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, LxLogger::LOG_ERROR);
    EXPECT_EQ(log.Lines()[0].text, L"Empty cache regions");
    EXPECT_EQ(Voxel<std::uint16_t>(*target, 0, 0), 7);
}

TEST(LxImageCache, CropCutsEachChannelPlane)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint16Type, Extent(5, 4, 1, 1), 3);
    Fill<std::uint16_t>(*cache, [](int x, int y, int, int, int c) { return 1000 * c + 10 * y + x; });
    // Cuts 3 × 2 pixels starting at (1, 2) from each of the 3 channel planes.
    ASSERT_TRUE(cache->Crop(1, 2, 3, 2));
    EXPECT_EQ(cache->GetDimensionPX(), Extent(3, 2, 1, 1));
    // The cut planes are packed: 3 per row, 6 per plane, and the same 6 for t because there is one
    // slice.
    EXPECT_EQ(cache->GetStridePX(), Extent(1, 3, 6, 6));
    const auto* data = static_cast<const std::uint16_t*>(cache->GetRawDataPtr());
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(data[c * 6 + y * 3 + x], 1000 * c + 10 * (y + 2) + (x + 1));
}

TEST(LxImageCache, CropMovesInterleavedPixelsWhole)
{
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint8Type, Extent(4, 3, 1, 1), 3, LxInterleavedChannels);
    Fill<std::uint8_t>(*cache, [](int x, int y, int, int, int c) { return 100 * c + 10 * y + x; });
    // Strides 3, 6 and 12 show that the 3 channels of each pixel stay together across the 2 × 2
    // cut.
    ASSERT_TRUE(cache->Crop(2, 1, 2, 2));
    EXPECT_EQ(cache->GetStridePX(), Extent(3, 6, 12, 12));
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(Voxel<std::uint8_t>(*cache, x, y, c), 100 * c + 10 * (y + 1) + (x + 2));
}

TEST(LxImageCache, CropRefusesWhatItCannotCut)
{
    struct Case
    {
        const char* name;
        Extent extent;
        int x, y, width, height;
        bool expected;
    };
    // Only a crop of the whole image succeeds, even for a volume. Any real cut of a volume or a
    // time series is refused, and so is any rectangle that starts before 0, is empty, or reaches
    // past the edge.
    const std::vector<Case> cases = {
        {"whole image", Extent(5, 4, 1, 1), 0, 0, 5, 4, true},
        {"whole image of a volume", Extent(5, 4, 2, 1), 0, 0, 5, 4, true},
        {"volume", Extent(5, 4, 2, 1), 1, 1, 2, 2, false},
        {"time series", Extent(5, 4, 1, 2), 1, 1, 2, 2, false},
        {"negative x", Extent(5, 4, 1, 1), -1, 0, 2, 2, false},
        {"negative y", Extent(5, 4, 1, 1), 0, -1, 2, 2, false},
        {"zero width", Extent(5, 4, 1, 1), 1, 1, 0, 2, false},
        {"negative height", Extent(5, 4, 1, 1), 1, 1, 2, -2, false},
        {"past the right", Extent(5, 4, 1, 1), 3, 0, 3, 2, false},
        {"past the bottom", Extent(5, 4, 1, 1), 0, 3, 2, 2, false},
        {"int overflow", Extent(5, 4, 1, 1), 2, 0, 2147483647, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint8Type, c.extent);
        Fill<std::uint8_t>(*cache, [](int x, int y, int z, int t, int) { return x + 10 * y + 50 * z + 100 * t; });
        EXPECT_EQ(cache->Crop(c.x, c.y, c.width, c.height), c.expected);
        // Whatever the answer, the extent stays the same, and pixel (4, 3) still holds 4 + 30 =
        // 34, so a refused crop moves no data.
        EXPECT_EQ(cache->GetDimensionPX(), c.extent);
        EXPECT_EQ(Voxel<std::uint8_t>(*cache, 4, 3), 34);
    }
    boost::intrusive_ptr<LxImageCache> empty = LxImageCache::New();
    empty->GetFormat().SetChannelCount(1);
    empty->SetDimensionPX(Extent(5, 4, 1, 1));
    // An extent alone, with no memory, cannot be cropped.
    EXPECT_FALSE(empty->Crop(1, 1, 2, 2));
}

TEST(LxImageCache, WriteToFileWritesPaddedBottomUpBitmaps)
{
    LxTestFolder folder(LxTestName());
    // 5 pixels of 3 bytes make rows of 15 bytes, padded to 16.
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxuint8Type, Extent(5, 2, 1, 1));
    Fill<std::uint8_t>(*cache, [](int x, int y, int, int, int) { return 10 * y + x + 1; });
    cache->WriteToFile(LxPathText(folder / "grey"));

    // The file name is the base followed by the slice, the layout and the channel.
    const std::vector<unsigned char> file = ReadFile(folder / "grey_z000_planar_chnl0.bmp");
    // A 54-byte header followed by 2 padded rows of 16 bytes.
    ASSERT_EQ(file.size(), 54u + 2 * 16);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The header fields are file size 86, reserved 0 and pixel offset 54. Then come info header
    // size 40, width 5, height 2, 1 plane, 24 bits per pixel, no compression and image size 32.
    EXPECT_EQ(U32(file, 2), 86u);
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), 54u);
    EXPECT_EQ(U32(file, 14), 40u);
    EXPECT_EQ(U32(file, 18), 5u);
    EXPECT_EQ(U32(file, 22), 2u);
    EXPECT_EQ(file[26] | (file[27] << 8), 1);
    EXPECT_EQ(file[28] | (file[29] << 8), 24);
    EXPECT_EQ(U32(file, 30), 0u);
    EXPECT_EQ(U32(file, 34), 32u);
    // The remaining info header fields, from resolution through the colour counts, are all zero.
    for (size_t at = 38; at < 54; ++at)
        EXPECT_EQ(file[at], 0) << at;
    for (int row = 0; row < 2; ++row)
    {
        // Rows are stored bottom-up, so the first row in the file is y = 1. Each grey value is
        // repeated in all 3 colour bytes, and byte 15 of each row is padding.
        const int y = 1 - row;
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(file[54 + row * 16 + x * 3 + k], 10 * y + x + 1);
        EXPECT_EQ(file[54 + row * 16 + 15], 0);
    }
}

TEST(LxImageCache, WriteToFileMapsSixteenBitValuesAndMixesChannels)
{
    LxTestFolder folder(LxTestName());
    // Values 0, 500, 1500, 2500, 3000 per channel: (v − 500) × 255 / 2000 after clamping.
    const int values[4] = {0, 1500, 2500, 3000};
    boost::intrusive_ptr<LxImageCache> cache = MakeCache(Lxint16Type, Extent(4, 1, 1, 1), 2);
    Fill<std::int16_t>(*cache, [&values](int x, int, int, int, int c) { return c == 0 ? values[x] : -values[x]; });
    cache->WriteToFile(LxPathText(folder / "pair"));

    const std::vector<unsigned char> channel0 = ReadFile(folder / "pair_z000_planar_chnl0.bmp");
    // 4 pixels × 3 bytes make 12-byte rows, already a multiple of 4, so there is no padding.
    ASSERT_EQ(channel0.size(), 54u + 12);
    // Worked through the mapping: 0 clamps up to 500 and maps to 0, and 1500 gives 1000 × 255 /
    // 2000 = 127.5, stored as 127. 2500 gives 255, and 3000 clamps to 2500, so it gives 255 too.
    const int mapped[4] = {0, 127, 255, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(channel0[54 + 3 * x], mapped[x]);
    // Two channels: red from 0, green and blue from 1 (negative values clamp to 0).
    const std::vector<unsigned char> mixed = ReadFile(folder / "pair_z000_planar_mixed.bmp");
    ASSERT_EQ(mixed.size(), 54u + 12);
    for (int x = 0; x < 4; ++x)
    {
        // Bitmap pixels are stored blue, green, red, so byte 2 of each pixel is red.
        EXPECT_EQ(mixed[54 + 3 * x + 2], mapped[x]);
        EXPECT_EQ(mixed[54 + 3 * x + 1], 0);
        EXPECT_EQ(mixed[54 + 3 * x + 0], 0);
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "pair_z000_planar_chnl1.bmp"));
}

TEST(LxImageCache, WriteToFileNamesEverySliceAndChannel)
{
    LxTestFolder folder(LxTestName());
    // Three interleaved channels produce one mixed file plus one file per channel, named "interl"
    // rather than "planar".
    boost::intrusive_ptr<LxImageCache> rgb = MakeCache(Lxuint8Type, Extent(2, 2, 1, 1), 3, LxInterleavedChannels);
    Fill<std::uint8_t>(*rgb, [](int, int, int, int, int c) { return 10 * (c + 1); });
    rgb->WriteToFile(LxPathText(folder / "rgb"));
    for (const char* name : {"rgb_z000_interl_mixed.bmp", "rgb_z000_interl_chnl0.bmp", "rgb_z000_interl_chnl1.bmp",
                             "rgb_z000_interl_chnl2.bmp"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    const std::vector<unsigned char> mixed = ReadFile(folder / "rgb_z000_interl_mixed.bmp");
    // 2 pixels × 3 bytes make 6 bytes, padded to 8 per row.
    ASSERT_EQ(mixed.size(), 54u + 2 * 8);
    // The first stored pixel is the bottom-left one. Channels 0, 1 and 2 hold 10, 20 and 30,
    // stored in blue, green, red order.
    EXPECT_EQ(mixed[54], 30); // blue
    EXPECT_EQ(mixed[55], 20); // green
    EXPECT_EQ(mixed[56], 10); // red

    boost::intrusive_ptr<LxImageCache> volume = MakeCache(Lxuint16Type, Extent(2, 2, 3, 2));
    volume->WriteToFile(LxPathText(folder / "volume"));
    for (const char* name : {"volume_z000_planar_chnl0.bmp", "volume_z001_planar_chnl0.bmp", "volume_z002_planar_chnl0.bmp"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    // A single-channel cache gets no mixed file.
    EXPECT_FALSE(std::filesystem::exists(folder / "volume_z000_planar_mixed.bmp"));

    // Without memory, or with elements other than 8 and 16 bits, nothing is written.
    LxImageCache::New()->WriteToFile(LxPathText(folder / "empty"));
    MakeCache(LxfloatType, Extent(2, 2, 1, 1))->WriteToFile(LxPathText(folder / "float"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    // 4 files for the RGB cache and 3 for the volume. The volume's second time point adds no file,
    // and the empty and float caches add none either.
    EXPECT_EQ(files, 7u);
}

TEST(LxImageCache, WriteToFileTracesItsWork)
{
    const int level = LxLog::Instance()->GetTraceLevel();
    LxLog::Instance()->SetTraceLevel(2);
    LxCapturedLog log;
    // A file that cannot be created is skipped.
    MakeCache(Lxuint8Type, Extent(2, 2, 1, 1))->WriteToFile(L"/nonexistent-folder/x");
    // The trace level is restored before the assertions, so a failing ASSERT cannot leave it
    // raised for later tests.
    LxLog::Instance()->SetTraceLevel(level);
    // The failed file creation must not stop the call. The trace is expected to give exactly 2
    // lines, the first naming the call and its path.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].text.Find(L"cache WriteToFile(\"/nonexistent-folder/x\")"), wxNOT_FOUND);
}
