/*
 * Tests raster views over memory the test owns. Strides are counted in elements and scaled by the
 * data type's size to reach a pixel's address. Copy takes the pointer, dimensions, strides and
 * type, so both views share the memory. A sub-image moves the first pixel and shrinks the
 * dimensions but keeps the parent's strides. CopyRaster walks each raster by its own strides.
 */
#include "LxChannelRaster.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

TEST(LxRaster, PixelAddressCountsStridesInElements)
{
    std::vector<std::int16_t> px(64);
    const LxRaster4D view(px.data(), LxTuple4D<int>(4, 4, 1, 1), LxTuple4D<int>(3, 12, 48, 48), Lxint16Type);
    auto* base = reinterpret_cast<std::uint8_t*>(px.data());
    EXPECT_EQ(view.GetPixel(LxTuple4D<int>(0)), base);
    // The x stride of 3 int16 elements is 6 bytes.
    EXPECT_EQ(view.GetPixel(LxTuple4D<int>(1, 0, 0, 0)), base + 6);
    // (1, 2) is 1·3 + 2·12 = 27 elements, which is 54 bytes.
    EXPECT_EQ(view.GetPixel(LxTuple4D<int>(1, 2, 0, 0)), base + 2 * (3 + 24));
    EXPECT_EQ(view.GetDataSize(), 2);
    EXPECT_EQ(view.GetDimCount(), 4);
    EXPECT_EQ(LxRaster5D().GetDimCount(), 5);
}

TEST(LxRaster, CopySharesTheMemory)
{
    std::vector<std::uint8_t> px(8);
    LxRaster4D a(px.data(), LxTuple4D<int>(8, 1, 1, 1), LxTuple4D<int>(1, 8, 8, 8), Lxuint8Type);
    LxRaster4D b;
    b.Copy(a);
    EXPECT_EQ(b.GetFirstPixel(), px.data());
    EXPECT_EQ(b.Dims(), a.Dims());
    EXPECT_EQ(b.Strides(), a.Strides());
    EXPECT_EQ(b.DataType(), Lxuint8Type);
}

TEST(LxRaster, SubImageKeepsTheParentsStrides)
{
    // 5 x 3 pixels in rows padded to 8; pixel = 10*y + x.
    std::vector<std::uint8_t> px(24, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            px[y * 8 + x] = std::uint8_t(10 * y + x);
    // Strides 1, 8, 24: rows are padded to 8 bytes, and the 0xEE padding must never reach the
    // copy.
    const LxChannelRaster parent(px.data(), LxTuple4D<int>(5, 3, 1, 1), LxTuple4D<int>(1, 8, 24, 24), Lxuint8Type);
    const LxChannelRaster sub = parent.GetSubImage(LxTuple4D<int>(1, 1, 0, 0), LxTuple4D<int>(3, 2, 1, 1));
    EXPECT_EQ(sub.Strides(), parent.Strides());
    EXPECT_EQ(sub.Dims(), LxTuple4D<int>(3, 2, 1, 1));
    // The origin (1, 1) is the parent's 10·1 + 1 = 11. Sub pixel (2, 1) is parent (3, 2), which
    // holds 23.
    EXPECT_EQ(*sub.GetFirstPixel(), 11);
    EXPECT_EQ(*sub.GetPixel(LxTuple4D<int>(2, 1, 0, 0)), 23);

    std::vector<std::uint8_t> dense(6);
    LxChannelRaster target(dense.data(), LxTuple4D<int>(3, 2, 1, 1), LxTuple4D<int>(1, 3, 6, 6), Lxuint8Type);
    ASSERT_TRUE(LxChannelRaster::CopyRaster(sub, target));
    // The dense target has row stride 3, so the copy drops the source's padding.
    EXPECT_EQ(dense, (std::vector<std::uint8_t>{11, 12, 13, 21, 22, 23}));
}
