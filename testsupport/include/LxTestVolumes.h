#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "LxTestDicom.h"
#include "LxTestSeries.h"

/// Where the slices of a test series lie in patient space.
struct LxTestGeometry
{
    /// Image Orientation (Patient): the row direction, then the column direction.
    std::array<double, 3> row{1, 0, 0};
    std::array<double, 3> column{0, 1, 0};
    /// Image Position (Patient) of slice 0.
    std::array<double, 3> first{0, 0, 0};
};

/// Axial: rows run to the patient's left, columns to the back.
LxTestGeometry LxTestAxial();
/// Sagittal: rows run to the back, columns to the feet; slices follow each other to the right.
LxTestGeometry LxTestSagittal();
/// Coronal: rows run to the left, columns to the feet; slices follow each other to the back.
LxTestGeometry LxTestCoronal();
/// Tilted against all three patient axes: row (0.36, 0.48, 0.8), column (0.8, -0.6, 0), so
/// that the slices follow each other towards the feet along (0.48, 0.64, -0.6).
LxTestGeometry LxTestOblique();

/// row × column: the direction in which slice s + 1 follows slice s for a positive spacing.
std::array<double, 3> LxTestNormal(const LxTestGeometry& geometry);
/// Image Position (Patient) of slice s: first + s · sliceSpacing · normal.
std::array<double, 3> LxTestSlicePosition(const LxTestGeometry& geometry, double sliceSpacing, int slice);

/// Writes a series laid out by `geometry` (series.sliceSpacing may be negative: the
/// slices then run against the normal): series.slices positions, each written once
/// per trigger time, none written when `triggerTimes` is empty. File i holds
/// position i % slices at trigger time i / slices; its pixels are series.pixels
/// with frame i · frames + frame. The paths in file order.
std::vector<std::filesystem::path> LxWriteTestVolume(const std::filesystem::path& folder, const LxTestSeries& series,
                                                     const LxTestGeometry& geometry,
                                                     const std::vector<double>& triggerTimes = {});

/// The paths in an order that only the seed decides.
std::vector<std::filesystem::path> LxTestShuffled(std::vector<std::filesystem::path> paths, unsigned seed);

/// A palette colour look-up table set as stored.
struct LxTestPalette
{
    /// The descriptor: entry count as written (0 means 65536), first mapped value
    /// (written as its 16-bit pattern) and bits per entry.
    int entries = 0;
    int firstMapped = 0;
    int bitsPerEntry = 16;
    /// Red, green and blue entries; with 8 bits per entry they are packed two to a
    /// word, entry 2k in the low byte; any other size writes one entry a word.
    std::array<std::vector<uint16_t>, 3> tables;
};

/// Makes an image whose pixels (the indices) are set into palette colour:
/// "PALETTE COLOR" with the three descriptors and the three tables (OW).
void LxTestSetPalette(LxTestDicom& file, const LxTestPalette& palette);

/// Pixels as YBR_FULL_422 stores them without compression, 8 bits: for each pair
/// of pixels of a row Y0 Y1 Cb Cr. `columns` must be even; `luma(x, y)`,
/// `blue(pair, y)` and `red(pair, y)` give the stored values.
void LxTestSetYbr422Pixels(LxTestDicom& file, int columns, int rows, const std::function<int(int, int)>& luma,
                           const std::function<int(int, int)>& blue, const std::function<int(int, int)>& red);

/// Keeps the first `bytes` bytes of Pixel Data and its VR (an even count for OW).
void LxTestTruncatePixelData(LxTestDicom& file, std::size_t bytes);

/// A monochrome 1-bit image: Bits Allocated and Bits Stored 1, High Bit 0, eight
/// pixels to a byte, the first pixel in the lowest bit.
void LxTestSetOneBitPixels(LxTestDicom& file, int columns, int rows, const std::function<bool(int, int)>& pixel);

/// The series with the pixel data of slice `slice` replaced by a JPEG Lossless
/// fragment that no decoder reads: it opens with the others and fails when decoded.
LxTestSeries LxTestWithUndecodableSlice(LxTestSeries series, int slice);

/// Encapsulated Pixel Data of `syntax` holding one opaque fragment (padded to an even
/// length) that nothing decodes: for what is told from the transfer syntax alone.
/// Save the file with the same syntax.
void LxTestSetEncapsulatedPixels(LxTestDicom& file, E_TransferSyntax syntax, std::vector<uint8_t> fragment);
