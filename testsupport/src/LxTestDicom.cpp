/*
 * Builds DICOM test files in memory and writes them to disk. LxTestDicom starts from a CT dataset
 * with fresh UIDs and fixed patient and study values, which Set, SetUint16 and Remove change in
 * chainable calls. SetPixels checks a pixel format, fills every sample from a callback and writes
 * the image attributes together with the pixel data. Save writes a copy of the dataset, first
 * registering the test encoders when the syntax is encapsulated, and LxTestSaveNested appends
 * deeply nested empty sequences to a saved file.
 */
#include "LxTestDicom.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include "LxTestCodecs.h"

namespace
{
// Turns a failed DCMTK condition into a runtime_error that carries both the caller's message and
// the condition text.
void Check(const OFCondition& status, const std::string& what)
{
    if (status.bad())
        throw std::runtime_error(what + ": " + status.text());
}

std::string Number(long value) { return std::to_string(value); }
} // namespace

// Encodes a position in the decimal digits of the value: frame 0, sample 2, y 3, x 4 gives
// 1000+200+30+4 = 1234. Values stay distinct only while x, y and sample are below 10.
long LxTestRamp(int frame, int x, int y, int sample)
{
    return 1000L * (frame + 1) + 100L * sample + 10L * y + x;
}

// Shortest text that reads back as the same double, for example 0.5 as "0.5" and 2.0 as "2"; 32
// characters hold any double.
std::string LxTestDs(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The generator returns the local buffer, which the string copies before the buffer goes out of
// scope.
std::string LxTestNewUid()
{
    char uid[100];
    return dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT);
}

// Every object gets new instance, study and series UIDs, so two objects belong to different
// studies and series until they are set.
LxTestDicom::LxTestDicom() : m_file(std::make_unique<DcmFileFormat>())
{
    Set(DCM_SOPClassUID, UID_CTImageStorage);
    Set(DCM_SOPInstanceUID, LxTestNewUid());
    Set(DCM_StudyInstanceUID, LxTestNewUid());
    Set(DCM_SeriesInstanceUID, LxTestNewUid());
    Set(DCM_PatientName, "Test^Patient");
    Set(DCM_PatientID, "TEST0001");
    Set(DCM_Modality, "CT");
    Set(DCM_StudyDate, "20240115");
    Set(DCM_StudyTime, "101500");
    Set(DCM_SeriesNumber, "1");
    Set(DCM_InstanceNumber, "1");
}

LxTestDicom::~LxTestDicom() = default;
LxTestDicom::LxTestDicom(LxTestDicom&&) noexcept = default;
LxTestDicom& LxTestDicom::operator=(LxTestDicom&&) noexcept = default;

// Throws runtime_error naming the tag and the value when DCMTK refuses the value.
LxTestDicom& LxTestDicom::Set(const DcmTagKey& tag, std::string_view value)
{
    const std::string text(value);
    Check(Dataset().putAndInsertString(tag, text.c_str(), static_cast<Uint32>(text.length())), "cannot set " + std::string(tag.toString().c_str()) + " to " + text);
    return *this;
}

LxTestDicom& LxTestDicom::SetUint16(const DcmTagKey& tag, unsigned short value)
{
    Check(Dataset().putAndInsertUint16(tag, value), "cannot set " + std::string(tag.toString().c_str()));
    return *this;
}

// Deletes every occurrence at the top level without searching into sequences; a tag that is absent
// is not an error.
LxTestDicom& LxTestDicom::Remove(const DcmTagKey& tag)
{
    Dataset().findAndDeleteElement(tag, OFTrue, OFFalse);
    return *this;
}

LxTestDicom& LxTestDicom::SetPixels(const LxTestPixelFormat& format, const LxTestPixelFn& pixels)
{
    // A bitsStored of 0 means all allocated bits are stored.
    const int bitsStored = format.bitsStored != 0 ? format.bitsStored : format.bitsAllocated;
    if (format.columns < 1 || format.rows < 1 || format.frames < 1 ||
        (format.samplesPerPixel != 1 && format.samplesPerPixel != 3) ||
        (format.bitsAllocated != 8 && format.bitsAllocated != 16) || bitsStored < 1 ||
        bitsStored > format.bitsAllocated || (format.planarConfiguration != 0 && format.planarConfiguration != 1))
        throw std::invalid_argument("test pixel format cannot be written");

    // The allowed range of the callback's values: -2048..2047 for signed 12 bits, 0..4095 for
    // unsigned 12 bits. Any value outside it throws out_of_range naming the position.
    const long low = format.isSigned ? -(1L << (bitsStored - 1)) : 0;
    const long high = format.isSigned ? (1L << (bitsStored - 1)) - 1 : (1L << bitsStored) - 1;
    const int samples = format.samplesPerPixel;
    const size_t planeSize = size_t(format.columns) * format.rows;
    std::vector<uint16_t> values(planeSize * samples * format.frames);
    for (int frame = 0; frame < format.frames; ++frame)
        for (int y = 0; y < format.rows; ++y)
            for (int x = 0; x < format.columns; ++x)
                for (int s = 0; s < samples; ++s)
                {
                    const long value = pixels(frame, x, y, s);
                    if (value < low || value > high)
                        throw std::out_of_range("test pixel " + Number(value) + " at frame " + Number(frame) + ", x " +
                                                Number(x) + ", y " + Number(y) + ", sample " + Number(s) +
                                                " does not fit the format");
                    const size_t pixel = size_t(y) * format.columns + x;
                    // Interleaved data keeps each pixel's samples together; planar data keeps one
                    // whole plane per sample inside each frame.
                    const size_t index = format.planarConfiguration == 0
                                             ? (frame * planeSize + pixel) * samples + s
                                             : (size_t(frame) * samples + s) * planeSize + pixel;
                    // Two's complement of the stored bits, as DICOM stores signed values.
                    values[index] = static_cast<uint16_t>(static_cast<unsigned long>(value) & ((1UL << bitsStored) - 1));
                }

    // The photometric interpretation defaults to MONOCHROME2 for one sample and RGB for three.
    const std::string photometric =
        !format.photometric.empty() ? format.photometric : samples == 1 ? "MONOCHROME2" : "RGB";
    DcmDataset& dataset = Dataset();
    SetUint16(DCM_SamplesPerPixel, static_cast<unsigned short>(samples));
    Set(DCM_PhotometricInterpretation, photometric);
    SetUint16(DCM_Rows, static_cast<unsigned short>(format.rows));
    SetUint16(DCM_Columns, static_cast<unsigned short>(format.columns));
    SetUint16(DCM_BitsAllocated, static_cast<unsigned short>(format.bitsAllocated));
    SetUint16(DCM_BitsStored, static_cast<unsigned short>(bitsStored));
    SetUint16(DCM_HighBit, static_cast<unsigned short>(bitsStored - 1));
    SetUint16(DCM_PixelRepresentation, format.isSigned ? 1 : 0);
    // PlanarConfiguration and NumberOfFrames are written only where they apply and removed
    // otherwise, so no stale value is left from an earlier call.
    if (samples > 1)
        SetUint16(DCM_PlanarConfiguration, static_cast<unsigned short>(format.planarConfiguration));
    else
        Remove(DCM_PlanarConfiguration);
    if (format.frames > 1)
        Set(DCM_NumberOfFrames, Number(format.frames));
    else
        Remove(DCM_NumberOfFrames);

    // Eight-bit data narrows each value to a byte; the masking above already keeps every value
    // below 256.
    if (format.bitsAllocated == 8)
    {
        std::vector<Uint8> bytes(values.begin(), values.end());
        Check(dataset.putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size())),
              "cannot set the pixel data");
    }
    else
    {
        Check(dataset.putAndInsertUint16Array(DCM_PixelData, values.data(), static_cast<unsigned long>(values.size())),
              "cannot set the pixel data");
    }
    return *this;
}

DcmDataset& LxTestDicom::Dataset()
{
    return *m_file->getDataset();
}

// Creates any missing parent folders first and throws runtime_error with the system message if
// that fails.
void LxTestDicom::Save(const std::filesystem::path& path, const LxTestSaveOptions& options) const
{
    const std::string name = path.string();
    if (path.has_parent_path())
    {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw std::runtime_error(name + ": " + error.message());
    }
    // Encoding changes the representation: work on a copy.
    DcmFileFormat file(*m_file);
    DcmDataset* dataset = file.getDataset();
    const DcmXfer syntax(options.syntax);
    if (syntax.isEncapsulated())
        LxTestRegisterEncoders();
    // For an encapsulated syntax, the copy must both be converted and be writable in that syntax;
    // otherwise Save throws, naming the syntax.
    if (syntax.isEncapsulated() && (dataset->chooseRepresentation(options.syntax, options.parameter).bad() ||
                                    !dataset->canWriteXfer(options.syntax)))
        throw std::runtime_error(name + ": no encoder for " + syntax.getXferName() + " is registered");
    // Writes with explicit lengths and recalculated group lengths, with a file meta header or as a
    // bare dataset.
    Check(file.saveFile(name.c_str(), options.syntax, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                        options.metaHeader ? EWM_fileformat : EWM_dataset),
          "cannot write " + name);
}

// Saves the file, then appends depth levels of an undefined-length sequence holding one
// undefined-length item, in explicit little-endian bytes. Each opening level is 20 bytes and each
// closing pair 16, so a depth of 3 adds 108 bytes.
void LxTestSaveNested(const LxTestDicom& dicom, const std::filesystem::path& path, int depth)
{
    dicom.Save(path);
    std::string bytes;
    const auto put16 = [&bytes](unsigned value) {
        bytes.push_back(char(value & 0xFF));
        bytes.push_back(char(value >> 8 & 0xFF));
    };
    const auto put32 = [&](unsigned value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    constexpr unsigned kUndefined = 0xFFFFFFFFu;
    for (int level = 0; level < depth; ++level)
    {
        // (0040,A730) SQ of undefined length, then an item of undefined length.
        put16(0x0040);
        put16(0xA730);
        bytes += "SQ";
        put16(0);
        put32(kUndefined);
        put16(0xFFFE);
        put16(0xE000);
        put32(kUndefined);
    }
    // The closings mirror the openings, so the innermost item and its sequence are closed first.
    for (int level = 0; level < depth; ++level)
    {
        // Item delimitation, then sequence delimitation.
        put16(0xFFFE);
        put16(0xE00D);
        put32(0);
        put16(0xFFFE);
        put16(0xE0DD);
        put32(0);
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error(path.string() + ": cannot append the nested sequences");
}
