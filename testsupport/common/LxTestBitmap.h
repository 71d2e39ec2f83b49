#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "LxMemDC.h"
#include "LxScreenShot.h"
#include "LxTestFiles.h"

/// A Windows bitmap file as written: the header fields and 24-bit pixels.
struct LxTestBitmap
{
    std::string bytes;

    explicit LxTestBitmap(const std::filesystem::path& path) : bytes(LxReadFile(path)) {}
    std::uint32_t U32(std::size_t at) const
    {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes.at(at + std::size_t(i)));
        return v;
    }
    std::uint16_t U16(std::size_t at) const
    {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                          static_cast<unsigned char>(bytes.at(at + 1)) << 8);
    }
    int Width() const { return static_cast<int>(U32(18)); }
    int Height() const { return static_cast<int>(U32(22)); }
    /// Blue, green, red of image pixel (x, y), y from the top (rows are stored bottom-up).
    LxColor Pixel(int x, int y) const
    {
        const std::size_t row = std::size_t((3 * Width() + 3) & ~3);
        const std::size_t at = 54 + row * std::size_t(Height() - 1 - y) + std::size_t(3 * x);
        return LxColor(static_cast<unsigned char>(bytes.at(at + 2)), static_cast<unsigned char>(bytes.at(at + 1)),
                       static_cast<unsigned char>(bytes.at(at)));
    }
};

/// The header of a 24-bit bottom-up bitmap of columns × rows, field by field.
inline void LxExpectBitmapHeader(const LxTestBitmap& bmp, int columns, int rows)
{
    const std::uint32_t size = 54u + std::uint32_t(rows) * std::uint32_t((3 * columns + 3) & ~3);
    ASSERT_GE(bmp.bytes.size(), 54u);
    EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
    EXPECT_EQ(bmp.U32(2), size);
    EXPECT_EQ(bmp.U32(10), 54u);
    EXPECT_EQ(bmp.U32(14), 40u);
    EXPECT_EQ(bmp.Width(), columns);
    EXPECT_EQ(bmp.Height(), rows);
    EXPECT_EQ(bmp.U16(26), 1);
    EXPECT_EQ(bmp.U16(28), 24);
    EXPECT_EQ(bmp.U32(30), LX_BI_RGB);
    EXPECT_EQ(bmp.bytes.size(), size);
}
