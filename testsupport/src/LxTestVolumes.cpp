/*
 * Builds DICOM test files on top of LxWriteTestSeries: fixed plane geometries, slice positions
 * along a plane's normal, multi-phase volumes, and edits that put palette tables, YBR 4:2:2,
 * one-bit, truncated or encapsulated pixel data into a file's dataset. LxWriteTestVolume and
 * LxTestWithUndecodableSlice work by wrapping the series' edit callback, so the caller's own edit
 * still runs for each file. Failed DCMTK calls become std::runtime_error through Check, and
 * unusable arguments become std::invalid_argument.
 */
#include "LxTestVolumes.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <stdexcept>
#include <string>

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

namespace
{
void Check(const OFCondition& status, const std::string& what)
{
    if (status.bad())
        throw std::runtime_error(what + ": " + status.text());
}

// At most ten significant digits: within the 16 characters of a DS value.
std::string Ds(double value)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    char text[32];
    // General format at precision 10 picks fixed or exponent form, e.g. 0.36 gives "0.36" and -120
    // gives "-120"; 32 characters hold any double at this precision.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
    return std::string(text, result.ptr);
}

std::string DsList(const std::array<double, 3>& values)
{
    // Joins three values with backslashes, the DICOM value separator, e.g. {-120, -100, 40} gives
    // -120\-100\40.
    return Ds(values[0]) + "\\" + Ds(values[1]) + "\\" + Ds(values[2]);
}
} // namespace

// Each geometry is row direction, column direction and first slice position; in all four, row and
// column are unit length and perpendicular, e.g. oblique 0.36·0.8 + 0.48·(-0.6) = 0.
LxTestGeometry LxTestAxial() { return {{1, 0, 0}, {0, 1, 0}, {-120, -100, 40}}; }

LxTestGeometry LxTestSagittal() { return {{0, 1, 0}, {0, 0, -1}, {-30, -110, 95}}; }

LxTestGeometry LxTestCoronal() { return {{1, 0, 0}, {0, 0, -1}, {-125, 20, 110}}; }

LxTestGeometry LxTestOblique() { return {{0.36, 0.48, 0.8}, {0.8, -0.6, 0}, {-40, 12.5, 60}}; }

// Cross product row × column, unit length for these geometries; axial gives (0, 0, 1), sagittal
// (0, 1, 0) × (0, 0, -1) gives (-1, 0, 0).
std::array<double, 3> LxTestNormal(const LxTestGeometry& g)
{
    return {g.row[1] * g.column[2] - g.row[2] * g.column[1], g.row[2] * g.column[0] - g.row[0] * g.column[2],
            g.row[0] * g.column[1] - g.row[1] * g.column[0]};
}

// Steps slice × spacing along the normal from the first position; axial at spacing 2.5, slice 4
// gives (-120, -100, 50), and a negative slice goes the other way.
std::array<double, 3> LxTestSlicePosition(const LxTestGeometry& geometry, double sliceSpacing, int slice)
{
    const std::array<double, 3> normal = LxTestNormal(geometry);
    std::array<double, 3> position{};
    for (int k = 0; k < 3; ++k)
        position[k] = geometry.first[k] + slice * sliceSpacing * normal[k];
    return position;
}

std::vector<std::filesystem::path> LxWriteTestVolume(const std::filesystem::path& folder, const LxTestSeries& series,
                                                     const LxTestGeometry& geometry,
                                                     const std::vector<double>& triggerTimes)
{
    LxTestSeries volume = series;
    const int positions = series.slices;
    // One file per position per trigger time, e.g. 10 positions and 3 trigger times give 30 files;
    // no trigger times means a single phase.
    volume.slices = positions * std::max<int>(1, static_cast<int>(triggerTimes.size()));
    const std::string orientation = DsList(geometry.row) + "\\" + DsList(geometry.column);
    const std::array<double, 3> normal = LxTestNormal(geometry);
    // Captures geometry, series, triggerTimes and the locals by reference, so volume.edit must not
    // be called after this function returns.
    volume.edit = [&](LxTestDicom& file, int index) {
        // Files are phase-major: with 10 positions, index 23 is position 3 of trigger time index
        // 2.
        const std::array<double, 3> position = LxTestSlicePosition(geometry, series.sliceSpacing, index % positions);
        file.Set(DCM_ImagePositionPatient, DsList(position))
            .Set(DCM_ImageOrientationPatient, orientation)
            .Set(DCM_SliceLocation,
                 Ds(position[0] * normal[0] + position[1] * normal[1] + position[2] * normal[2]));
        if (!triggerTimes.empty())
            file.Set(DCM_TriggerTime, Ds(triggerTimes[static_cast<size_t>(index / positions)]));
        // The caller's edit runs last, so it can override any tag set here.
        if (series.edit)
            series.edit(file, index);
    };
    return LxWriteTestSeries(folder, volume);
}

std::vector<std::filesystem::path> LxTestShuffled(std::vector<std::filesystem::path> paths, unsigned seed)
{
    std::mt19937 random(seed);
    // With a given standard library, the same seed and paths give the same order, since mt19937 is
    // fully specified.
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

void LxTestSetPalette(LxTestDicom& file, const LxTestPalette& palette)
{
    static const DcmTagKey descriptors[3] = {DCM_RedPaletteColorLookupTableDescriptor,
                                             DCM_GreenPaletteColorLookupTableDescriptor,
                                             DCM_BluePaletteColorLookupTableDescriptor};
    static const DcmTagKey data[3] = {DCM_RedPaletteColorLookupTableData, DCM_GreenPaletteColorLookupTableData,
                                      DCM_BluePaletteColorLookupTableData};
    DcmDataset& dataset = file.Dataset();
    file.Set(DCM_PhotometricInterpretation, "PALETTE COLOR");
    for (int channel = 0; channel < 3; ++channel)
    {
        // Entry count, first mapped value and bits per entry; only the low 16 bits are kept, so
        // 65536 entries are written as 0.
        const Uint16 descriptor[3] = {static_cast<Uint16>(palette.entries & 0xFFFF),
                                      static_cast<Uint16>(palette.firstMapped & 0xFFFF),
                                      static_cast<Uint16>(palette.bitsPerEntry)};
        Check(dataset.putAndInsertUint16Array(descriptors[channel], descriptor, 3), "cannot set a palette descriptor");
        const std::vector<uint16_t>& entries = palette.tables[static_cast<size_t>(channel)];
        std::vector<Uint16> words;
        // Two 8-bit entries pack into one word, the first in the low byte, e.g. {0x12, 0x34, 0x56}
        // gives 0x3412 and 0x0056.
        if (palette.bitsPerEntry == 8)
        {
            for (size_t i = 0; i < entries.size(); i += 2)
                words.push_back(static_cast<Uint16>((entries[i] & 0xFF) |
                                                    (i + 1 < entries.size() ? (entries[i + 1] & 0xFF) << 8 : 0)));
        }
        else
        {
            words.assign(entries.begin(), entries.end());
        }
        // Made explicitly OW and inserted with replacement, so an existing table for the channel
        // is replaced; once inserted, the dataset owns the element.
        auto* element = new DcmOtherByteOtherWord(DcmTag(data[channel], EVR_OW));
        Check(element->putUint16Array(words.data(), static_cast<unsigned long>(words.size())),
              "cannot set a palette table");
        Check(dataset.insert(element, true), "cannot insert a palette table");
    }
}

void LxTestSetYbr422Pixels(LxTestDicom& file, int columns, int rows, const std::function<int(int, int)>& luma,
                           const std::function<int(int, int)>& blue, const std::function<int(int, int)>& red)
{
    // One Cb and one Cr are stored per pair of columns, so the width must be even and at least 2.
    if (columns < 2 || columns % 2 != 0 || rows < 1)
        throw std::invalid_argument("YBR_FULL_422 needs an even column count");
    LxTestPixelFormat format;
    format.columns = columns;
    format.rows = rows;
    format.samplesPerPixel = 3;
    format.bitsAllocated = 8;
    format.photometric = "YBR_FULL_422";
    // Sets the file up for this format with all-zero pixels; the packed bytes below then replace
    // PixelData.
    file.SetPixels(format, [](int, int, int, int) { return 0L; });
    std::vector<Uint8> bytes;
    // Four bytes per column pair, Y0 Y1 Cb Cr, with chroma called on the pair index: a 4×1 image
    // is Y(0,0) Y(1,0) Cb(0,0) Cr(0,0) Y(2,0) Y(3,0) Cb(1,0) Cr(1,0). Each value is cast to 8
    // bits.
    for (int y = 0; y < rows; ++y)
        for (int pair = 0; pair < columns / 2; ++pair)
            for (int value : {luma(2 * pair, y), luma(2 * pair + 1, y), blue(pair, y), red(pair, y)})
                bytes.push_back(static_cast<Uint8>(value));
    Check(file.Dataset().putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size())),
          "cannot set the pixel data");
}

void LxTestTruncatePixelData(LxTestDicom& file, std::size_t bytes)
{
    DcmDataset& dataset = file.Dataset();
    DcmElement* element = nullptr;
    Check(dataset.findAndGetElement(DCM_PixelData, element), "no pixel data");
    // A length equal to `bytes` keeps the data unchanged.
    if (element->getLength() < bytes)
        throw std::invalid_argument("the pixel data is shorter already");
    // OW data is cut to bytes / 2 words, so an odd count loses one more byte. In both branches the
    // kept values are copied out first because the array read points into the element's own
    // storage, which the put replaces.
    if (element->getVR() == EVR_OW)
    {
        Uint16* words = nullptr;
        Check(element->getUint16Array(words), "cannot read the pixel data");
        const std::vector<Uint16> kept(words, words + bytes / 2);
        Check(element->putUint16Array(kept.data(), static_cast<unsigned long>(kept.size())),
              "cannot shorten the pixel data");
    }
    else
    {
        Uint8* data = nullptr;
        Check(element->getUint8Array(data), "cannot read the pixel data");
        const std::vector<Uint8> kept(data, data + bytes);
        Check(element->putUint8Array(kept.data(), static_cast<unsigned long>(kept.size())),
              "cannot shorten the pixel data");
    }
}

void LxTestSetOneBitPixels(LxTestDicom& file, int columns, int rows, const std::function<bool(int, int)>& pixel)
{
    LxTestPixelFormat format;
    format.columns = columns;
    format.rows = rows;
    format.bitsAllocated = 8;
    file.SetPixels(format, [](int, int, int, int) { return 0L; });
    // The one-bit attributes overwrite those SetPixels wrote for 8 bits.
    file.SetUint16(DCM_BitsAllocated, 1).SetUint16(DCM_BitsStored, 1).SetUint16(DCM_HighBit, 0);
    // Pixels are packed row by row, eight per byte, the first in the lowest bit: 3×3 gives (9 + 7)
    // / 8 = 2 bytes, and pixel (2, 1) is index 5, bit 5 of byte 0.
    std::vector<Uint8> bytes((static_cast<size_t>(columns) * rows + 7) / 8, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (pixel(x, y))
            {
                const size_t index = static_cast<size_t>(y) * columns + x;
                bytes[index / 8] = static_cast<Uint8>(bytes[index / 8] | (1u << (index % 8)));
            }
    Check(file.Dataset().putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size())),
          "cannot set the pixel data");
}

void LxTestSetEncapsulatedPixels(LxTestDicom& file, E_TransferSyntax syntax, std::vector<uint8_t> fragment)
{
    if (!DcmXfer(syntax).isEncapsulated())
        throw std::invalid_argument("not an encapsulated transfer syntax");
    // An odd-length fragment gets one zero byte to reach even length.
    if (fragment.empty() || fragment.size() % 2 != 0)
        fragment.push_back(0);
    auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelSequenceTag));
    // An empty first item (the basic offset table), then the single fragment.
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    auto* item = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    Check(item->putUint8Array(fragment.data(), static_cast<unsigned long>(fragment.size())), "cannot set a fragment");
    sequence->insert(item);
    auto* pixelData = new DcmPixelData(DCM_PixelData);
    // The sequence becomes the original representation under `syntax`, and the insert replaces any
    // earlier pixel data.
    pixelData->putOriginalRepresentation(syntax, nullptr, sequence);
    Check(file.Dataset().insert(pixelData, true), "cannot insert the pixel data");
}

LxTestSeries LxTestWithUndecodableSlice(LxTestSeries series, int slice)
{
    // A start of image, a lossless frame header cut short, then nothing.
    const std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0xDE, 0xAD};
    const auto edit = series.edit;
    // The earlier edit runs first for every file, then the chosen slice's pixel data is replaced
    // by the cut-short stream.
    series.edit = [edit, slice, garbage](LxTestDicom& file, int s) {
        if (edit)
            edit(file, s);
        if (s == slice)
            LxTestSetEncapsulatedPixels(file, EXS_JPEGProcess14SV1, garbage);
    };
    const auto syntax = series.syntax;
    series.syntax = [syntax, slice](int s) {
        // The chosen slice uses the lossless JPEG syntax; other slices keep the series' syntax
        // function, or EXS_Unknown when it has none.
        return s == slice ? EXS_JPEGProcess14SV1 : syntax ? syntax(s) : EXS_Unknown;
    };
    return series;
}
