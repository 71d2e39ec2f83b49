#include "LxDecodeCheck.h"

#include <cstring>
#include <vector>

#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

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
} // namespace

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
    // DCMTK's JPEG decoders refuse truncated streams themselves; JPEG 2000 is ours.
    if (syntax != EXS_RLELossless)
        return true;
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
