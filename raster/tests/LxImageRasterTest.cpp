/*
 * Tests for LxImageRaster, a view over pixel memory that the caller owns. Its shape is five
 * dimensions with channels last, plus strides in elements and an element type. GetChannel yields
 * an LxChannelRaster with the channel's first-pixel address and the first four strides.
 * Interleaved() reads true only when the channel stride equals the x stride. CopyRaster copies
 * between layouts and refuses any mismatch in shape or type without writing anything.
 */
#include "LxImageRaster.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Channel starts are byte addresses, so typed pointers are cast to bytes before comparing; for
// example, one int16 plane of 16 elements is 32 bytes.
std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }
} // namespace

TEST(LxImageRaster, InterleavedRgbWithChannelStrideOneIsAddressedByStrides)
{
    // 4 × 2 pixels of three bytes each, with rows 12 bytes long.
    std::vector<std::uint8_t> rgb(4 * 2 * 3);
    const LxImageRaster image(rgb.data(), LxTuple5D<int>(4, 2, 1, 1, 3), LxTuple5D<int>(3, 12, 24, 24, 1),
                              Lxuint8Type);
    EXPECT_FALSE(image.Interleaved());
    EXPECT_EQ(image.GetChannelCount(), 3);
    const LxChannelRaster blue = image.GetChannel(2);
    // Blue starts 2 bytes in and steps 3 bytes per x, so pixel (1, 0) is at byte 5.
    EXPECT_EQ(blue.GetFirstPixel(), rgb.data() + 2);
    EXPECT_EQ(blue.GetPixel(LxTuple4D<int>(1, 0, 0, 0)), rgb.data() + 5);
    EXPECT_EQ(blue.Strides(), LxTuple4D<int>(3, 12, 24, 24));
    EXPECT_EQ(blue.DataType(), Lxuint8Type);
}

TEST(LxImageRaster, MarkedInterleavedRgbStartsChannelsOneElementApart)
{
    std::vector<std::uint8_t> rgb(4 * 2 * 3);
    const LxImageRaster image(rgb.data(), LxTuple5D<int>(4, 2, 1, 1, 3), LxTuple5D<int>(3, 12, 24, 24, 3),
                              Lxuint8Type);
    EXPECT_TRUE(image.Interleaved());
    EXPECT_EQ(image.GetChannel(2).GetFirstPixel(), rgb.data() + 2);
    // 2 bytes for channel 2, plus one x step of 3, plus one row of 12.
    EXPECT_EQ(image.GetChannel(2).GetPixel(LxTuple4D<int>(1, 1, 0, 0)), rgb.data() + 2 + 3 + 12);
}

TEST(LxImageRaster, PlanarChannelsStartOneBlockApart)
{
    std::vector<std::int16_t> planes(4 * 4 * 3);
    const LxImageRaster image(planes.data(), LxTuple5D<int>(4, 4, 1, 1, 3), LxTuple5D<int>(1, 4, 16, 16, 16),
                              Lxint16Type);
    EXPECT_FALSE(image.Interleaved());
    // Channel 1 begins one plane of 16 int16 elements in, which is 32 bytes.
    EXPECT_EQ(image.GetChannel(1).GetFirstPixel(), Bytes(planes.data()) + 32);
    EXPECT_EQ(image.GetChannel(1).Strides(), LxTuple4D<int>(1, 4, 16, 16));
}

TEST(LxImageRaster, CopiesInterleavedIntoPlanarAndBack)
{
    // 2 x 2 pixels, 3 channels; value = 100*c + 10*y + x.
    std::vector<std::uint16_t> interleaved(12), planar(12, 0), back(12, 0);
    // Each value encodes channel, row and column, so any misplaced element shows up.
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                interleaved[(y * 2 + x) * 3 + c] = std::uint16_t(100 * c + 10 * y + x);
    const LxTuple5D<int> dims(2, 2, 1, 1, 3);
    const LxImageRaster source(interleaved.data(), dims, LxTuple5D<int>(3, 6, 12, 12, 1), Lxuint16Type);
    // Planar strides: x 1, row 2, and channel 4, one whole 2 × 2 plane.
    LxImageRaster planes(planar.data(), dims, LxTuple5D<int>(1, 2, 4, 4, 4), Lxuint16Type);
    LxImageRaster again(back.data(), dims, LxTuple5D<int>(3, 6, 12, 12, 1), Lxuint16Type);

    ASSERT_TRUE(LxImageRaster::CopyRaster(source, planes));
    // Each channel's four pixels come out together, in row order.
    EXPECT_EQ(planar, (std::vector<std::uint16_t>{0, 1, 10, 11, 100, 101, 110, 111, 200, 201, 210, 211}));
    ASSERT_TRUE(LxImageRaster::CopyRaster(planes, again));
    // Copying back to the interleaved layout must give the original values.
    EXPECT_EQ(back, interleaved);
}

TEST(LxImageRaster, CopyRefusesDifferentShapesOrTypesAndWritesNothing)
{
    struct Case
    {
        const char* name;
        LxTuple5D<int> sourceDims;
        LxTypesEnum sourceType;
        LxTuple5D<int> destinationDims;
        LxTypesEnum destinationType;
    };
    const LxTuple5D<int> rgb(2, 2, 1, 1, 3);
    const std::vector<Case> cases = {
        {"channel count differs", rgb, Lxuint8Type, LxTuple5D<int>(2, 2, 1, 1, 2), Lxuint8Type},
        {"x extent differs", rgb, Lxuint8Type, LxTuple5D<int>(1, 2, 1, 1, 3), Lxuint8Type},
        {"element type differs", rgb, Lxuint8Type, rgb, Lxint8Type},
        {"no channels", LxTuple5D<int>(2, 2, 1, 1, 0), Lxuint8Type, LxTuple5D<int>(2, 2, 1, 1, 0), Lxuint8Type},
        {"unknown element type", rgb, LxundefType, rgb, LxundefType},
    };
    // The source is filled with 7, so any byte written to the target would show.
    std::vector<std::uint8_t> pixels(12, 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> target(12, 0);
        // Both rasters share these strides, so only dimensions and type differ between cases.
        const LxTuple5D<int> planar(1, 2, 4, 4, 4);
        const LxImageRaster source(pixels.data(), c.sourceDims, planar, c.sourceType);
        LxImageRaster destination(target.data(), c.destinationDims, planar, c.destinationType);
        EXPECT_FALSE(LxImageRaster::CopyRaster(source, destination));
        // A refused copy leaves the target all zero, with no partial write.
        EXPECT_EQ(target, std::vector<std::uint8_t>(12, 0));
    }
}
