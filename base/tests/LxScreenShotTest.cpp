/*
 * Tests LxScreenShot. MakeScreenShot reads a rectangle of an LxMemDC into a bitmap header and a
 * 24-bit, bottom-up, blue-first pixel buffer whose rows are padded to four bytes. MakeBitmap
 * copies a rectangle into a new LxMemDC, and SaveBitmap writes the header and pixels as a BMP
 * file. The capture tests use a small surface in which each pixel's channels encode its position,
 * so a wrong order shows up as a wrong byte. The save tests check the file byte by byte against
 * the BMP layout. They also check that a bad path, a header claiming more pixels than the buffer
 * holds, or a write cut short returns false with an error code, leaves no new file and keeps an
 * older file as it was.
 */
#include "LxScreenShot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LxFileTools.h"
#include "LxMemDC.h"
#include "LxTestFileFailure.h"
#include "LxTestFileSizeLimit.h"
#include "LxTestFiles.h"

namespace
{
// Gives each test its own emptied folder under the gtest temp folder, named after suite and test,
// so a run never sees an earlier run's files.
std::filesystem::path ScratchDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "velmora-screenshot" /
                                      (std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Get32(const std::vector<unsigned char>& b, size_t at)
{
    // BMP headers store integers little-endian, so the first byte is the lowest.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t Get16(const std::vector<unsigned char>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

wxString Wx(const std::filesystem::path& path)
{
    return wxString::FromUTF8(path.string());
}

// A 5 × 3 surface whose pixel (x, y) is RGB(10·x, 100 + y, 200): a row
// shift, a flip or a swapped channel changes a value.
LxMemDC MakeSurface()
{
    LxMemDC dc;
    EXPECT_TRUE(dc.Create(5, 3));
    // Each pixel is filled as a 1 x 1 rectangle whose right and bottom edges are exclusive.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            dc.FillSolidRect({x, y, x + 1, y + 1}, LxColor(10 * x, 100 + y, 200));
    return dc;
}

/// The capture of the whole MakeSurface: 5 × 3 pixels, 48 bytes.
void CaptureSurface(LxBitmapInfo& info, LxBuffer<unsigned char>& pixels)
{
    const LxMemDC dc = MakeSurface();
    // An ASSERT in a void helper only returns from the helper, so each caller checks
    // HasFatalFailure after it.
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(&dc, 0, 0, 5, 3, info, pixels));
}
} // namespace

TEST(LxScreenShot, CaptureIsBottomUpBgrWithPaddedRows)
{
    const LxMemDC dc = MakeSurface();
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(&dc, 1, 0, 4, 3, info, pixels));
    const LxBitmapInfoHeader& h = info.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 4);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, LX_BI_RGB);
    EXPECT_EQ(h.biSizeImage, 3u * 12u); // 4 pixels · 3 bytes = 12, already a multiple of 4
    ASSERT_EQ(pixels.GetSize(), 36u);
    // First stored row is the bottom one (y = 2); first pixel is x = 1.
    const unsigned char* p = pixels.GetData();
    EXPECT_EQ(p[0], 200);     // blue
    EXPECT_EQ(p[1], 102);     // green = 100 + y
    EXPECT_EQ(p[2], 10);      // red = 10 · x
    // Rows are 12 bytes, so the third stored row (y = 0) starts at 24. Its fourth pixel, x = 4,
    // has red at 24 + 9 + 2, which is 10 · 4 = 40.
    EXPECT_EQ(p[24 + 1], 100); // last stored row is y = 0
    EXPECT_EQ(p[24 + 9 + 2], 40);

    // 5 pixels are 15 bytes, padded with one zero byte to 16.
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(&dc, 0, 0, 5, 3, info, pixels));
    EXPECT_EQ(info.bmiHeader.biSizeImage, 48u);
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        // In each 16-byte row the pixel x = 4 starts at 12 with red at 14, and byte 15 is the zero
        // pad.
        EXPECT_EQ(pixels.GetData()[row * 16 + 12 + 2], 40);
        EXPECT_EQ(pixels.GetData()[row * 16 + 15], 0);
    }

    // Beyond the surface the capture is black.
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(&dc, 4, 2, 2, 2, info, pixels));
    EXPECT_EQ(pixels.GetData()[0], 0);            // (4, 3): below the surface
    // A 2-pixel row is 6 bytes padded to 8, so the second stored row (y = 2) starts at 8.
    EXPECT_EQ(pixels.GetData()[8 + 2], 40);       // (4, 2)
    EXPECT_EQ(pixels.GetData()[8 + 3 + 0], 0);    // (5, 2): right of it
}

TEST(LxScreenShot, CaptureRefusesWhatItCannotRead)
{
    const LxMemDC dc = MakeSurface();
    const LxMemDC empty;
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    struct Case
    {
        const char* name;
        const LxMemDC* dc;
        int width, height;
    };
    // Refused: no surface, a surface with no pixels, no width, a negative height, and 40000 x
    // 40000, whose 120,000-byte rows come to 4.8 billion bytes, more than 32 bits can count.
    static const std::vector<Case> cases = {
        {"null", nullptr, 2, 2}, {"no pixels", &empty, 2, 2}, {"no width", &dc, 0, 2},
        {"negative height", &dc, 2, -1}, {"over 4 GB", &dc, 40000, 40000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LxScreenShot::MakeScreenShot(c.dc, 0, 0, c.width, c.height, info, pixels));
    }
}

TEST(LxScreenShot, MakeBitmapCopiesARectangle)
{
    const LxMemDC dc = MakeSurface();
    // MakeBitmap gives null for no surface or no width and otherwise an owned copy; copy pixel (0,
    // 0) is source (2, 1), so red 20 and green 101.
    EXPECT_EQ(LxScreenShot::MakeBitmap(nullptr, 0, 0, 2, 2), nullptr);
    EXPECT_EQ(LxScreenShot::MakeBitmap(&dc, 0, 0, 0, 2), nullptr);
    const std::unique_ptr<LxMemDC> copy = LxScreenShot::MakeBitmap(&dc, 2, 1, 3, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 3);
    EXPECT_EQ(copy->GetHeight(), 2);
    EXPECT_EQ(copy->GetPixel(0, 0), LxColor(20, 101, 200));
    EXPECT_EQ(copy->GetPixel(2, 1), LxColor(40, 102, 200));
}

TEST(LxScreenShot, SavedFileHoldsHeadersAndPixels)
{
    // 201 × 101: rows of 603 bytes padded to 604; 61,004 bytes of pixels.
    LxMemDC dc;
    ASSERT_TRUE(dc.Create(201, 101));
    dc.FillSolidRect({0, 100, 1, 101}, LxColor(1, 2, 3)); // bottom-left pixel
    dc.FillSolidRect({200, 0, 201, 1}, LxColor(4, 5, 6)); // top-right pixel
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    ASSERT_TRUE(LxScreenShot::MakeScreenShot(&dc, 0, 0, 201, 101, info, pixels));
    EXPECT_EQ(info.bmiHeader.biSizeImage, 61004u);

    const std::filesystem::path path = ScratchDir() / "Screen.bmp";
    ASSERT_TRUE(LxScreenShot::SaveBitmap(info, pixels, Wx(path)));
    const std::vector<unsigned char> b = ReadBytes(path);
    // The file is a 14-byte file header, a 40-byte info header and the pixels: 14 + 40 + 61,004 =
    // 61,058.
    ASSERT_EQ(b.size(), 61058u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Get32(b, 2), 61058u);
    EXPECT_EQ(Get32(b, 6), 0u); // both reserved words
    // Offset 10 holds where the pixels start, right after both headers.
    EXPECT_EQ(Get32(b, 10), 54u);
    EXPECT_EQ(Get32(b, 14), 40u);
    EXPECT_EQ(Get32(b, 18), 201u);
    EXPECT_EQ(Get32(b, 22), 101u);
    EXPECT_EQ(Get16(b, 26), 1);
    EXPECT_EQ(Get16(b, 28), 24);
    EXPECT_EQ(Get32(b, 30), 0u);
    EXPECT_EQ(Get32(b, 34), 61004u);
    // Bytes 38 to 53 are the four 32-bit fields after the image size (two resolutions and two
    // colour counts), all zero.
    for (size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(Get32(b, at), 0u) << at;
    // Bottom-up, blue first: the bottom-left pixel opens the pixels, the
    // top-right one closes the last row before its padding byte.
    EXPECT_EQ(b[54], 3);
    EXPECT_EQ(b[55], 2);
    EXPECT_EQ(b[56], 1);
    // Stored row 100 is the top row, y = 0; the top-right pixel, x = 200, starts at 200 · 3 = 600
    // within it.
    const size_t lastRow = 54 + 100 * 604;
    EXPECT_EQ(b[lastRow + 600], 6);
    EXPECT_EQ(b[lastRow + 601], 5);
    EXPECT_EQ(b[lastRow + 602], 4);
    EXPECT_EQ(b[lastRow + 603], 0);
}

TEST(LxScreenShot, SavingOverALongerFileTruncatesIt)
{
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    CaptureSurface(info, pixels);
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path path = ScratchDir() / "old.bmp";
    {
        std::ofstream old(path, std::ios::binary);
        // A 10,000-byte file already at the name; the save must cut it down to exactly the headers
        // and pixels.
        old << std::string(10000, 'x');
    }
    ASSERT_TRUE(LxScreenShot::SaveBitmap(info, pixels, Wx(path)));
    const std::vector<unsigned char> b = ReadBytes(path);
    EXPECT_EQ(b.size(), 54u + 48u);
    EXPECT_EQ(Get32(b, 2), uint32_t(b.size()));
}

TEST(LxScreenShot, SaveReportsEveryFailure)
{
    const std::filesystem::path dir = ScratchDir();
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    CaptureSurface(info, pixels);
    ASSERT_FALSE(HasFatalFailure());

    struct Case
    {
        const char* name;
        std::filesystem::path path;
        int error;
    };
    // A missing folder fails with the system's ENOENT, and a folder or a device with
    // kNotRegularFile; /dev/full is tried only where it exists.
    std::vector<Case> cases = {{"missing folder", dir / "missing" / "x.bmp", ENOENT},
                               {"a folder", dir, LxFileTools::kNotRegularFile}};
    if (std::filesystem::exists("/dev/full"))
        cases.push_back({"a device", "/dev/full", LxFileTools::kNotRegularFile});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_FALSE(LxScreenShot::SaveBitmap(info, pixels, Wx(c.path), &error));
        EXPECT_EQ(error, c.error);
    }

    // The header may not claim more pixels than the buffer holds.
    const std::filesystem::path path = dir / "x.bmp";
    LxBitmapInfo greedy = info;
    // A header claiming one byte more than the buffer holds is refused with EINVAL, and an empty
    // buffer is refused too; neither creates the file.
    greedy.bmiHeader.biSizeImage = pixels.GetSize() + 1;
    int error = 0;
    EXPECT_FALSE(LxScreenShot::SaveBitmap(greedy, pixels, Wx(path), &error));
    EXPECT_EQ(error, EINVAL);
    LxBuffer<unsigned char> none;
    EXPECT_FALSE(LxScreenShot::SaveBitmap(info, none, Wx(path)));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A full disk left the bitmap cut short after its header, or an empty file.
TEST(LxScreenShot, ABitmapThatCannotBeWrittenWholeLeavesNoFile)
{
    const std::filesystem::path dir = ScratchDir();
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    CaptureSurface(info, pixels);
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path older = dir / "older.bmp";
    {
        std::ofstream out(older, std::ios::binary);
        out << "an older bitmap";
    }
    struct Case
    {
        std::string name;
        std::function<void()> fail; // from now on writes fail
        int error;
    };
    std::optional<LxSimulatedFileFailure> simulated;
    std::optional<LxTestFileSizeLimit> limited;
    std::vector<Case> cases;
    // Disk full after 0, 20, 54 and 60 bytes: nothing written, part of the headers, exactly the
    // headers, and part of the pixels.
    for (const std::int64_t written : {0, 20, 54, 60})
        cases.push_back({"disk full after " + std::to_string(written) + " bytes",
                         [&simulated, written] { simulated.emplace(ENOSPC, written); }, ENOSPC});
    // The system's own refusal, as a full disk gives it: a write cut short, then an error.
    cases.push_back({"file size limit of 60 bytes", [&limited] { limited.emplace(60); }, EFBIG});
    // Each failure is tried on a new name and over the older file. Afterwards the folder holds
    // only older.bmp at its first size, so neither a partial new file nor a changed older one is
    // left.
    for (const Case& c : cases)
        for (const std::filesystem::path& path : {dir / "new.bmp", older})
        {
            SCOPED_TRACE(c.name + ", " + path.filename().string());
            int error = 0;
            // The failure starts just before the save and is reset right after it, so the checks
            // below read files normally.
            c.fail();
            EXPECT_FALSE(LxScreenShot::SaveBitmap(info, pixels, Wx(path), &error));
            simulated.reset();
            limited.reset();
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(LxFileNames(dir), std::set<std::string>{"older.bmp"});
            EXPECT_EQ(ReadBytes(older).size(), std::string("an older bitmap").size());
        }
}
