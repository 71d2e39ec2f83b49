/*
 * Builds uncompressed, bottom-up 24-bit bitmaps from a surface with 4 bytes per pixel and writes
 * them as BMP files. Init24BitInfo fixes the header and the image size. MakeScreenShot copies a
 * rectangle of the surface into rows padded to four bytes. SaveBitmap puts the 14-byte file header
 * and the 40-byte info header, stored little-endian, before the pixels and writes the file in one
 * replacement. Pixels of the rectangle that fall outside the surface stay zero.
 */
#include "LxScreenShot.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "LxFileTools.h"
#include "LxMemDC.h"

namespace
{
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
// Pixel data starts right after both headers, at byte 54.
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

// Stores the low byte first, the byte order of every BMP field.
void Put16(unsigned char*& p, uint32_t v)
{
    *p++ = (unsigned char)(v & 0xFF);
    *p++ = (unsigned char)((v >> 8) & 0xFF);
}

void Put32(unsigned char*& p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p, v >> 16);
}
} // namespace

bool LxScreenShot::Init24BitInfo(int width, int height, LxBitmapInfo& info)
{
    if (width < 1 || height < 1)
        return false;
    // Rows are padded to a multiple of four bytes; for example, width 5 needs 15 bytes, rounded up
    // to 16.
    const uint64_t rowBytes = (uint64_t(width) * 3 + 3) / 4 * 4;
    const uint64_t imageSize = rowBytes * uint64_t(height);
    // Keeps the whole file size, image plus 54, within the 32-bit size field.
    if (imageSize > std::numeric_limits<uint32_t>::max() - kPixelOffset)
        return false;
    // Reset first, so the resolution and colour-count fields stay zero.
    info = LxBitmapInfo();
    LxBitmapInfoHeader& h = info.bmiHeader;
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = LX_BI_RGB;
    h.biSizeImage = uint32_t(imageSize);
    return true;
}

bool LxScreenShot::MakeScreenShot(const LxMemDC* dc, int x, int y, int width, int height, LxBitmapInfo& info,
                                  LxBuffer<unsigned char>& pixels)
{
    if (dc == nullptr || !dc->IsOk() || !Init24BitInfo(width, height, info))
        return false;
    const uint64_t imageSize = info.bmiHeader.biSizeImage;
    // Exact, because the image size was computed as rowBytes × height.
    const uint64_t rowBytes = imageSize / uint64_t(height);

    unsigned char* out = pixels.Resize(uint32_t(imageSize));
    if (out == nullptr)
        return false;
    // Zeroed so the row padding and any part of the rectangle outside the surface come out as zero
    // bytes.
    std::memset(out, 0, imageSize);
    const unsigned char* bits = dc->GetBits();
    const int stride = dc->GetStride();
    for (int row = 0; row < height; ++row)
    {
        // The file's first row is the picture's bottom row.
        const int sy = y + height - 1 - row;
        // Rows beyond the surface's top or bottom are skipped and stay zero.
        if (sy < 0 || sy >= dc->GetHeight())
            continue;
        unsigned char* q = out + uint64_t(row) * rowBytes;
        for (int col = 0; col < width; ++col, q += 3)
        {
            const int sx = x + col;
            if (sx < 0 || sx >= dc->GetWidth())
                continue;
            // The source pixel has 4 bytes; the first three are copied in their own order and the
            // fourth is dropped.
            const unsigned char* p = bits + size_t(sy) * size_t(stride) + size_t(sx) * 4;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    }
    return true;
}

std::unique_ptr<LxMemDC> LxScreenShot::MakeBitmap(const LxMemDC* dc, int x, int y, int width, int height)
{
    if (dc == nullptr)
        return nullptr;
    auto bitmap = std::make_unique<LxMemDC>();
    if (!bitmap->Create(width, height))
        return nullptr;
    // Null comes back only for a null dc or a failed Create; otherwise the copy is left to BitBlt.
    bitmap->BitBlt(0, 0, width, height, *dc, x, y);
    return bitmap;
}

bool LxScreenShot::SaveBitmap(const LxBitmapInfo& info, LxBuffer<unsigned char>& pixels, const wxString& path,
                              int* error)
{
    const LxBitmapInfoHeader& h = info.bmiHeader;
    // Never read past the buffer, whatever the header claims.
    if (pixels.GetData() == nullptr || pixels.GetSize() == 0 || h.biSizeImage == 0 ||
        h.biSizeImage > pixels.GetSize() || h.biSizeImage > std::numeric_limits<uint32_t>::max() - kPixelOffset)
    {
        if (error != nullptr)
            *error = EINVAL;
        return false;
    }

    unsigned char header[kPixelOffset];
    unsigned char* p = header;
    *p++ = 'B';
    *p++ = 'M';
    // The file size field: image bytes plus the 54 header bytes.
    Put32(p, h.biSizeImage + kPixelOffset);
    // The two reserved fields are written as zero.
    Put16(p, 0);
    Put16(p, 0);
    Put32(p, kPixelOffset);
    Put32(p, h.biSize);
    // The signed width and height are stored as their 32-bit two's-complement bits.
    Put32(p, uint32_t(h.biWidth));
    Put32(p, uint32_t(h.biHeight));
    Put16(p, h.biPlanes);
    Put16(p, h.biBitCount);
    Put32(p, h.biCompression);
    Put32(p, h.biSizeImage);
    Put32(p, uint32_t(h.biXPelsPerMeter));
    Put32(p, uint32_t(h.biYPelsPerMeter));
    Put32(p, h.biClrUsed);
    Put32(p, h.biClrImportant);

    // Whole or not at all: a full disk leaves neither a cut bitmap nor an empty file.
    const int failed = LxFileTools::ReplaceFile(
        path,
        {std::string_view(reinterpret_cast<const char*>(header), sizeof header),
         std::string_view(reinterpret_cast<const char*>(pixels.GetData()), h.biSizeImage)},
        LxFileTools::NewFile::Shared);
    if (error != nullptr)
        *error = failed;
    return failed == 0;
}
