#include "LxDecodeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include "Jp2Decoder.h"
#include "LxFormat.h"

namespace
{
thread_local wxString t_decodeFailure;

constexpr size_t kRleHeaderLength = 64;
constexpr unsigned kRleMaxSegments = 15;

uint32_t LittleEndian32(const Uint8* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Bytes that the PackBits data in [begin, end) decodes to, counting no
// further than `needed`.
size_t RleDecodedLength(const Uint8* begin, const Uint8* end, size_t needed)
{
    size_t produced = 0;
    const Uint8* p = begin;
    while (produced < needed && p < end)
    {
        const int control = static_cast<int8_t>(*p++);
        if (control >= 0)
        {
            const size_t literal = size_t(control) + 1;
            const size_t available = size_t(end - p);
            produced += literal <= available ? literal : available;
            p += literal <= available ? literal : available;
        }
        else if (control != -128)
        {
            if (p == end)
                break;
            ++p;
            produced += size_t(1 - control);
        }
    }
    return produced;
}

struct Fragment
{
    const Uint8* data = nullptr;
    size_t length = 0;
};

// The bytes of fragments [first, last) in one piece; a single fragment is
// used where it lies.
const Uint8* Join(const std::vector<Fragment>& fragments, size_t first, size_t last, std::vector<Uint8>& joined,
                  size_t& length)
{
    if (last - first == 1)
    {
        length = fragments[first].length;
        return fragments[first].data;
    }
    joined.clear();
    for (size_t i = first; i < last; ++i)
        joined.insert(joined.end(), fragments[i].data, fragments[i].data + fragments[i].length);
    length = joined.size();
    return joined.data();
}
uint16_t BigEndian16(const Uint8* bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

bool IsStartOfFrame(Uint8 marker)
{
    // SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool SizeMatches(const wchar_t* what, long width, long height, long components, Uint16 rows, Uint16 columns,
                 Uint16 samples, wxString& reason)
{
    // A JPEG height of 0 is given later by a DNL marker.
    if (width == columns && (height == rows || height == 0) && components == samples)
        return true;
    reason = LxFormat(L"the %s holds %ld × %ld pixels of %ld components where the data set declares %d × %d pixels "
                      L"of %d samples",
                      what, width, height, components, int(columns), int(rows), int(samples));
    return false;
}

// The size in the frame header (SOF) of the JPEG stream that starts the first
// fragment; true when it is the declared one or cannot be found there.
bool CheckJpegSize(const Fragment& fragment, Uint16 rows, Uint16 columns, Uint16 samples, wxString& reason)
{
    const Uint8* p = fragment.data;
    const Uint8* end = p + fragment.length;
    if (p == nullptr || end - p < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return true;
    p += 2;
    while (end - p >= 4)
    {
        if (p[0] != 0xFF)
            return true;
        const Uint8 marker = p[1];
        if (marker == 0xFF)
        {
            ++p; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
        {
            p += 2; // no segment
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return true; // scan data before any frame header
        const size_t segment = BigEndian16(p + 2);
        if (IsStartOfFrame(marker))
        {
            // Lf, P, Y, X, Nf.
            if (segment < 8 || end - p < 10)
                return true;
            return SizeMatches(L"JPEG stream", BigEndian16(p + 7), BigEndian16(p + 5), p[9], rows, columns, samples,
                               reason);
        }
        if (segment < 2 || size_t(end - p) < 2 + segment)
            return true;
        p += 2 + segment;
    }
    return true;
}

// The size in the main header of the codestream that starts the first fragment.
bool CheckJp2Size(const Fragment& fragment, Uint16 rows, Uint16 columns, Uint16 samples, wxString& reason)
{
    long width = 0;
    long height = 0;
    long components = 0;
    switch (ReadJp2ImageSize(fragment.data, fragment.length, width, height, components))
    {
    case Jp2HeaderSize::None: return true;
    case Jp2HeaderSize::Damaged: reason = wxString::FromUTF8(kJp2DamagedSize); return false;
    case Jp2HeaderSize::Read: break;
    }
    // JPEG 2000 has no DNL marker: a height of 0 is a mismatch too.
    if (height == 0 && rows != 0)
        height = -1;
    return SizeMatches(L"codestream", width, height, components, rows, columns, samples, reason);
}

// Every RLE frame: its header's segments lie inside it and decode to the declared size.
bool CheckRleFrames(const std::vector<Fragment>& fragments, DcmPixelSequence& sequence, Uint16 rows, Uint16 columns,
                    Uint16 samples, Uint16 bitsAllocated, Sint32 frames, wxString& reason)
{
    // Which fragments make up each frame.
    std::vector<size_t> firstFragment;
    if (frames == 1)
        firstFragment = {0};
    else if (fragments.size() == size_t(frames))
        for (size_t i = 0; i < fragments.size(); ++i)
            firstFragment.push_back(i);
    else
    {
        // The offset table counts bytes from the first fragment's item tag.
        DcmPixelItem* table = nullptr;
        Uint8* entries = nullptr;
        if (sequence.getItem(table, 0).bad() || table->getLength() != 4 * Uint32(frames) ||
            table->getUint8Array(entries).bad() || entries == nullptr)
            return true; // frames cannot be told apart; the decoder checks them itself
        uint64_t position = 0;
        size_t fragment = 0;
        for (Sint32 frame = 0; frame < frames; ++frame)
        {
            const uint32_t offset = LittleEndian32(entries + 4 * frame);
            while (fragment < fragments.size() && position < offset)
                position += 8 + fragments[fragment++].length;
            if (position != offset || fragment == fragments.size())
                return true;
            firstFragment.push_back(fragment);
        }
    }
    firstFragment.push_back(fragments.size());

    const unsigned segments = unsigned(samples) * (bitsAllocated / 8);
    const size_t segmentLength = size_t(rows) * columns;
    std::vector<Uint8> joined;
    for (size_t frame = 0; frame + 1 < firstFragment.size(); ++frame)
    {
        size_t length = 0;
        const Uint8* data = Join(fragments, firstFragment[frame], firstFragment[frame + 1], joined, length);
        wxString why;
        if (!LxCheckRleFrame(data, length, segments, segmentLength, why))
        {
            reason = LxFormat(L"frame %u: %s", unsigned(frame + 1), why.wc_str());
            return false;
        }
    }
    return true;
}
} // namespace

std::uint64_t LxMaxDecodedBytes()
{
    // DCMTK holds pixel data in one element of 32-bit length; and half the
    // memory, so that one damaged header cannot take all of it.
    static const std::uint64_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const std::uint64_t half =
            pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 2 : 0xFFFFFFFEull;
        return std::min<std::uint64_t>(0xFFFFFFFEull, half);
    }();
    return limit;
}

void LxSetDecodeFailure(const wxString& reason)
{
    t_decodeFailure = reason;
}

wxString LxTakeDecodeFailure()
{
    wxString reason;
    reason.swap(t_decodeFailure);
    return reason;
}

bool LxCheckRleFrame(const Uint8* frame, size_t length, unsigned segments, size_t segmentLength, wxString& reason)
{
    if (frame == nullptr || length < kRleHeaderLength)
    {
        reason = LxFormat(L"the RLE header is incomplete (%u bytes)", unsigned(length));
        return false;
    }
    const uint32_t count = LittleEndian32(frame);
    if (count < 1 || count > kRleMaxSegments || count != segments)
    {
        reason = LxFormat(L"the RLE header names %u segments where %u are expected", unsigned(count), segments);
        return false;
    }
    uint32_t offsets[kRleMaxSegments + 1];
    for (uint32_t i = 0; i < count; ++i)
        offsets[i] = LittleEndian32(frame + 4 * (i + 1));
    offsets[count] = uint32_t(length);
    for (uint32_t i = 0; i < count; ++i)
        if (offsets[i] < kRleHeaderLength || offsets[i] >= length || offsets[i] >= offsets[i + 1])
        {
            reason = LxFormat(L"the RLE header places segment %u outside the frame or out of order", unsigned(i + 1));
            return false;
        }
    for (uint32_t i = 0; i < count; ++i)
        if (RleDecodedLength(frame + offsets[i], frame + offsets[i + 1], segmentLength) < segmentLength)
        {
            reason = LxFormat(L"RLE segment %u is truncated", unsigned(i + 1));
            return false;
        }
    return true;
}

bool LxCheckEncapsulatedFrames(DcmItem& dataset, DcmPixelSequence& sequence, E_TransferSyntax syntax,
                               wxString& reason)
{
    Uint16 samples = 0, rows = 0, columns = 0, bitsAllocated = 0;
    if (dataset.findAndGetUint16(DCM_SamplesPerPixel, samples).bad() ||
        dataset.findAndGetUint16(DCM_Rows, rows).bad() || dataset.findAndGetUint16(DCM_Columns, columns).bad() ||
        dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated).bad() || bitsAllocated % 8 != 0)
        return true; // the decoder refuses these with DCMTK's own condition
    Sint32 frames = 1;
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;

    std::vector<Fragment> fragments;
    for (unsigned long i = 1; i < sequence.card(); ++i)
    {
        DcmPixelItem* item = nullptr;
        Uint8* data = nullptr;
        if (sequence.getItem(item, i).bad() || item->getUint8Array(data).bad())
        {
            reason = LxFormat(L"pixel data fragment %u cannot be read", unsigned(i));
            return false;
        }
        fragments.push_back({data, item->getLength()});
    }
    if (fragments.empty())
    {
        reason = L"the pixel data holds no fragment";
        return false;
    }

    // The decoders allocate the declared size before they read a codestream.
    const uint64_t declared = uint64_t(rows) * columns * samples * (bitsAllocated / 8u) * uint64_t(frames);
    if (declared > LxMaxDecodedBytes())
    {
        reason = LxFormat(L"the header declares %llu bytes of pixels, more than can be decoded (%llu bytes)",
                          static_cast<unsigned long long>(declared),
                          static_cast<unsigned long long>(LxMaxDecodedBytes()));
        return false;
    }
    if (size_t(frames) > fragments.size())
    {
        reason = LxFormat(L"the header declares %d frames where the pixel data holds %u fragments", int(frames),
                          unsigned(fragments.size()));
        return false;
    }

    if (DcmXfer(syntax).getJPEGProcess8Bit() != 0)
        return CheckJpegSize(fragments.front(), rows, columns, samples, reason);
    if (syntax == EXS_JPEG2000LosslessOnly || syntax == EXS_JPEG2000)
        return CheckJp2Size(fragments.front(), rows, columns, samples, reason);
    if (syntax != EXS_RLELossless)
        return true;
    // DCMTK's RLE decoder reads past a fragment whose header is damaged and
    // completes short segments with zeros; its JPEG decoders refuse truncated
    // streams themselves.
    return CheckRleFrames(fragments, sequence, rows, columns, samples, bitsAllocated, frames, reason);
}
