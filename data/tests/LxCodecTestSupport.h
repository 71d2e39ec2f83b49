#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include "LxDICOMFile.h"
#include "LxTestTools.h"

/// Pixel values of a decoded file, the stored bits read as Bits Stored and
/// Pixel Representation say, in frame, row, column, sample order whatever
/// the planar configuration.
struct LxDecodedPixels
{
    bool ok = false;
    int columns = 0, rows = 0, frames = 0, samples = 0;
    int bitsAllocated = 0, bitsStored = 0;
    bool isSigned = false;
    double slope = 1.0, intercept = 0.0;
    wxString photometric;
    /// The decoded Pixel Data element as it is in memory.
    std::vector<unsigned char> bytes;
    /// Empty unless samples are 8, 16 or 32 bits and one per pixel and channel.
    std::vector<long> values;

    long At(int frame, int x, int y, int sample) const
    {
        return values[((size_t(frame) * rows + y) * columns + x) * samples + sample];
    }
    double Modality(size_t index) const { return values[index] * slope + intercept; }
};

/// The stored value of `bits` low bits of `raw`, sign-extended when signed.
inline long LxStoredValue(uint32_t raw, int bits, bool isSigned)
{
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    raw &= mask;
    if (isSigned && bits < 32 && (raw & (1u << (bits - 1))) != 0)
        return long(int32_t(raw | ~mask));
    return long(raw);
}

/// Decodes `file` with GetPixelData and reads the values as the decoded data
/// set describes them; ok false when decoding fails. Subsampled (4:2:2)
/// and 1-bit layouts give their bytes only.
inline LxDecodedPixels LxReadDecodedPixels(LxDICOMFile& file)
{
    LxDecodedPixels p;
    const unsigned char* data = file.GetPixelData();
    if (data == nullptr)
        return p;
    long value = 0;
    const LxTuple4D<int> extent = file.GetExtentPX();
    p.columns = extent.x;
    p.rows = extent.y;
    p.frames = extent.z;
    p.samples = file.GetIntTagValue(DCM_SamplesPerPixel, value, 0) ? int(value) : 1;
    p.bitsAllocated = file.GetIntTagValue(DCM_BitsAllocated, value, 0) ? int(value) : 16;
    p.bitsStored = file.GetIntTagValue(DCM_BitsStored, value, 0) ? int(value) : p.bitsAllocated;
    p.isSigned = file.GetIntTagValue(DCM_PixelRepresentation, value, 0) && value == 1;
    const bool planar = p.samples > 1 && file.GetIntTagValue(DCM_PlanarConfiguration, value, 0) && value == 1;
    double number = 0;
    if (file.GetDblTagValue(DCM_RescaleSlope, number))
        p.slope = number;
    if (file.GetDblTagValue(DCM_RescaleIntercept, number))
        p.intercept = number;
    file.GetString(DCM_PhotometricInterpretation, p.photometric, LxDICOMFile::FORMAT_RAW);

    {
        std::lock_guard<std::recursive_mutex> lock(file.GetSynchObject());
        DcmElement* element = nullptr;
        if (file.GetDataset()->findAndGetElement(DCM_PixelData, element).bad())
            return p;
        p.bytes.assign(data, data + element->getLength());
    }
    p.ok = true;
    const size_t pixels = size_t(p.columns) * p.rows;
    const size_t needed = pixels * p.samples * p.frames * (p.bitsAllocated / 8);
    if ((p.bitsAllocated != 8 && p.bitsAllocated != 16 && p.bitsAllocated != 32) || p.bytes.size() < needed ||
        p.photometric.Contains(L"_42"))
        return p;
    p.values.resize(pixels * p.samples * p.frames);
    for (int f = 0; f < p.frames; ++f)
        for (size_t i = 0; i < pixels; ++i)
            for (int s = 0; s < p.samples; ++s)
            {
                const size_t source = size_t(f) * pixels * p.samples + (planar ? s * pixels + i : i * p.samples + s);
                uint32_t raw = 0;
                if (p.bitsAllocated == 8)
                    raw = data[source];
                else if (p.bitsAllocated == 16)
                {
                    uint16_t word;
                    std::memcpy(&word, data + 2 * source, 2);
                    raw = word;
                }
                else
                    std::memcpy(&raw, data + 4 * source, 4);
                p.values[(size_t(f) * pixels + i) * p.samples + s] =
                    LxStoredValue(raw, std::min(p.bitsStored, p.bitsAllocated), p.isSigned);
            }
    return p;
}


/// The bytes of every fragment of the file's compressed pixel data, joined;
/// empty when the file has none.
inline std::vector<unsigned char> LxReadFragments(const std::filesystem::path& path)
{
    std::vector<unsigned char> joined;
    DcmFileFormat file;
    if (file.loadFile(path.string().c_str()).bad())
        return joined;
    DcmDataset* dataset = file.getDataset();
    DcmElement* element = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).bad())
        return joined;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (pixelData == nullptr ||
        pixelData->getEncapsulatedRepresentation(dataset->getOriginalXfer(), nullptr, sequence).bad())
        return joined;
    for (unsigned long i = 1; i < sequence->card(); ++i)
    {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence->getItem(item, i).good() && item->getUint8Array(bytes).good() && bytes != nullptr)
            joined.insert(joined.end(), bytes, bytes + item->getLength());
    }
    return joined;
}

/// One component written by opj_decompress as PGX ("PG ML +|- precision
/// width height", then big-endian samples).
struct LxPgxComponent
{
    bool ok = false;
    bool isSigned = false;
    int precision = 0, width = 0, height = 0;
    std::vector<long> values;
};

inline LxPgxComponent LxReadPgx(const std::filesystem::path& path)
{
    LxPgxComponent c;
    std::ifstream in(path, std::ios::binary);
    std::string magic, order, sign;
    in >> magic >> order;
    in >> std::ws;
    if (in.peek() == '+' || in.peek() == '-')
        sign = std::string(1, char(in.get()));
    in >> c.precision >> c.width >> c.height;
    in.get();
    if (!in || magic != "PG" || c.precision < 1 || c.precision > 32)
        return c;
    c.isSigned = sign == "-";
    const int bytes = c.precision <= 8 ? 1 : c.precision <= 16 ? 2 : 4;
    c.values.resize(size_t(c.width) * c.height);
    for (long& value : c.values)
    {
        unsigned char b[4] = {};
        if (!in.read(reinterpret_cast<char*>(b), bytes))
            return c;
        uint32_t raw = 0;
        for (int i = 0; i < bytes; ++i)
            raw = order == "ML" ? raw << 8 | b[i] : raw | uint32_t(b[i]) << (8 * i);
        value = LxStoredValue(raw, bytes * 8, c.isSigned);
    }
    c.ok = true;
    return c;
}
