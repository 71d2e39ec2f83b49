#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include "LxDICOMFile.h"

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
/// set describes them; ok false when decoding fails.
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

    const size_t pixels = size_t(p.columns) * p.rows;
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
    p.ok = true;
    return p;
}
