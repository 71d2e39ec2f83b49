#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcxfer.h>

class DcmDataset;
class DcmFileFormat;
class DcmRepresentationParameter;

/// Pixel layout of a test image.
struct LxTestPixelFormat
{
    int columns = 4;
    int rows = 3;
    /// Above 1 writes Number of Frames.
    int frames = 1;
    /// 1 (monochrome) or 3 (colour).
    int samplesPerPixel = 1;
    /// 8 or 16.
    int bitsAllocated = 16;
    /// 0: the same as bitsAllocated.
    int bitsStored = 0;
    bool isSigned = false;
    /// Colour only: 0 interleaved (RGBRGB…), 1 one plane per sample.
    int planarConfiguration = 0;
    /// Empty: MONOCHROME2 for one sample, RGB for three.
    std::string photometric{};
};

/// The stored value of pixel (x, y) of `frame` in channel `sample`.
using LxTestPixelFn = std::function<long(int frame, int x, int y, int sample)>;

/// 1000·(frame + 1) + 100·sample + 10·y + x: a wrong frame order, a
/// transposition or a row shift shows in a single value.
long LxTestRamp(int frame, int x, int y, int sample);

/// A decimal string for DS values, whatever the process locale.
std::string LxTestDs(double value);

/// A new unique UID.
std::string LxTestNewUid();

/// How LxTestDicom::Save writes a file.
struct LxTestSaveOptions
{
    /// Encapsulated syntaxes are encoded by the encoders of LxTestRegisterEncoders
    /// (LxTestCodecs.h): DCMTK's RLE and JPEG encoders, OpenJPEG for JPEG 2000.
    E_TransferSyntax syntax = EXS_LittleEndianExplicit;
    /// Passed to the encoder (DJ_RPLossy, DJ_RPLossless, LxTestJp2Parameter);
    /// null for its defaults.
    const DcmRepresentationParameter* parameter = nullptr;
    /// False writes the bare data set without preamble and meta header.
    bool metaHeader = true;
};

/// One DICOM file under construction. It starts as a CT image without pixel
/// data: new study, series and instance UIDs, patient "Test^Patient" with ID
/// "TEST0001", study date 20240115 and time 101500, series and instance
/// number 1. Tests change, add or remove attributes, then Save. Errors throw.
class LxTestDicom
{
public:
    LxTestDicom();
    ~LxTestDicom();
    LxTestDicom(LxTestDicom&&) noexcept;
    LxTestDicom& operator=(LxTestDicom&&) noexcept;

    /// Sets the attribute from its DICOM text form ("0\\0\\2.5", "512");
    /// an empty value leaves the attribute present and empty.
    LxTestDicom& Set(const DcmTagKey& tag, std::string_view value);
    LxTestDicom& SetUint16(const DcmTagKey& tag, unsigned short value);
    /// Removes the attribute when present (top level only).
    LxTestDicom& Remove(const DcmTagKey& tag);

    /// The Image Pixel attributes and Pixel Data (OB for 8 bits, OW for 16),
    /// values from `pixels` in frame, row, column order. Throws
    /// std::out_of_range when a value does not fit the format and
    /// std::invalid_argument for a format that cannot be written.
    LxTestDicom& SetPixels(const LxTestPixelFormat& format, const LxTestPixelFn& pixels = LxTestRamp);

    /// For whatever the setters do not cover.
    DcmDataset& Dataset();

    /// Writes the file, creating missing folders; the object itself stays
    /// as it is. Throws std::runtime_error naming the path and the reason.
    void Save(const std::filesystem::path& path, const LxTestSaveOptions& options = {}) const;

private:
    std::unique_ptr<DcmFileFormat> m_file;
};

/// Saves `dicom` to `path` (Explicit VR Little Endian, with meta header) and
/// appends a Content Sequence (0040,A730) nested `depth` levels deep, one item
/// per level, written byte by byte: DCMTK's writer recurses once per level,
/// as its reader does. The fixture must hold no attribute after that tag (no
/// pixel data). Throws std::runtime_error naming the path when it cannot write.
void LxTestSaveNested(const LxTestDicom& dicom, const std::filesystem::path& path, int depth);
