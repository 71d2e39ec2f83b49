/*
 * Registers the encoders test fixtures use to write compressed DICOM: DCMTK's JPEG and RLE
 * encoders, plus a JPEG 2000 encoder built on OpenJPEG. When DCMTK asks TestJp2Encoder for a JPEG
 * 2000 representation, it reads the image attributes from the dataset or item that holds the pixel
 * data. It then turns each frame into a codestream with EncodeFrame and splits each codestream
 * into even-length fragments of an encapsulated pixel sequence. EncodeFrame collects OpenJPEG's
 * output in an in-memory OutputStream through the write, skip and seek callbacks.
 * LxTestRegisterEncoders must run before any encapsulated save, and its function-static
 * Registration keeps the codecs registered until the process exits.
 */
#include "LxTestCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <openjpeg.h>

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmimage/diregist.h> // colour images for DCMTK's JPEG encoder
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>

namespace
{
// In-memory sink that OpenJPEG writes into; position is the cursor, and data grows whenever a
// write, skip or seek goes past its end, so seeking back and overwriting keeps the bytes after the
// cursor.
struct OutputStream
{
    std::vector<unsigned char> data;
    size_t position = 0;
};

// Copies each chunk at the cursor, growing the buffer first, and reports every byte as written;
// for example, 100 bytes at position 40 of a 50-byte buffer resize it to 140.
OPJ_SIZE_T WriteStream(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* out = static_cast<OutputStream*>(user);
    if (out->position + bytes > out->data.size())
        out->data.resize(out->position + bytes);
    std::memcpy(out->data.data() + out->position, buffer, bytes);
    out->position += bytes;
    return bytes;
}

// Moves the cursor forward and fills any gap past the end with zero bytes, so a later write or
// seek lands on bytes that exist.
OPJ_OFF_T SkipStream(OPJ_OFF_T bytes, void* user)
{
    auto* out = static_cast<OutputStream*>(user);
    out->position += size_t(bytes);
    if (out->position > out->data.size())
        out->data.resize(out->position);
    return bytes;
}

// Absolute seek; like a skip, it extends the buffer with zeros when the target lies past the end.
OPJ_BOOL SeekStream(OPJ_OFF_T position, void* user)
{
    auto* out = static_cast<OutputStream*>(user);
    out->position = size_t(position);
    if (out->position > out->data.size())
        out->data.resize(out->position);
    return OPJ_TRUE;
}

// The image attributes EncodeFrame needs, filled from the dataset by encode; frames counts how
// many frames of frameBytes each follow one another in the pixel data.
struct Attributes
{
    Uint16 samples = 1, rows = 0, columns = 0, bitsAllocated = 16, bitsStored = 16, pixelRepresentation = 0;
    Uint16 planarConfiguration = 0;
    Sint32 frames = 1;
};

// One frame as a JPEG 2000 codestream; empty when OpenJPEG fails.
std::vector<unsigned char> EncodeFrame(const Attributes& a, const unsigned char* frame, const LxTestJp2Parameter& p)
{
    const bool colour = a.samples == 3;
    const bool subsample = colour && p.subsampleChroma;
    std::vector<opj_image_cmptparm_t> parameters(a.samples);
    for (int k = 0; k < a.samples; ++k)
    {
        opj_image_cmptparm_t& c = parameters[k];
        std::memset(&c, 0, sizeof c);
        // With chroma subsampling, components 1 and 2 take every second column and row, and their
        // sizes round up: a 5x3 image gives 3x2 chroma planes.
        c.dx = c.dy = (subsample && k > 0) ? 2 : 1;
        c.w = (a.columns + c.dx - 1) / c.dx;
        c.h = (a.rows + c.dy - 1) / c.dy;
        c.prec = a.bitsStored;
        c.sgnd = a.pixelRepresentation;
    }
    opj_image_t* image = opj_image_create(a.samples, parameters.data(), colour ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (image == nullptr)
        return {};
    image->x0 = image->y0 = 0;
    image->x1 = a.columns;
    image->y1 = a.rows;

    const size_t pixels = size_t(a.rows) * a.columns;
    // Mask of the stored bits, for example 0xFFF for 12 bits; the 32-bit case is handled apart
    // because shifting by the full width is undefined.
    const uint32_t mask = a.bitsStored >= 32 ? 0xFFFFFFFFu : (1u << a.bitsStored) - 1;
    // Reads sample k of a pixel in either layout: interleaved data puts pixel p's sample k at
    // p*samples+k, planar data at k*pixels+p. Sixteen-bit words are read in host byte order,
    // masked to the stored bits and sign-extended for signed data, so a signed 12-bit 0xFFF
    // becomes -1.
    auto sample = [&](size_t pixel, int k) -> OPJ_INT32 {
        const size_t index = a.planarConfiguration == 0 ? pixel * a.samples + k : size_t(k) * pixels + pixel;
        uint32_t value = 0;
        if (a.bitsAllocated == 8)
            value = frame[index];
        else
        {
            uint16_t word;
            std::memcpy(&word, frame + 2 * index, 2);
            value = word;
        }
        value &= mask;
        if (a.pixelRepresentation != 0 && (value & (1u << (a.bitsStored - 1))) != 0)
            value |= ~mask;
        return OPJ_INT32(value);
    };
    // A subsampled component takes the top-left pixel of each 2x2 block rather than an average;
    // for an odd width the last x times dx still falls inside the row.
    for (int k = 0; k < a.samples; ++k)
    {
        opj_image_comp_t& c = image->comps[k];
        for (OPJ_UINT32 y = 0; y < c.h; ++y)
            for (OPJ_UINT32 x = 0; x < c.w; ++x)
                c.data[size_t(y) * c.w + x] = sample(size_t(y * c.dy) * a.columns + x * c.dx, k);
    }

    // One quality layer. Lossless uses the reversible wavelet with rate 0, meaning no target rate,
    // and lossy uses the irreversible one with the compression ratio as the layer's rate.
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.cp_disto_alloc = 1;
    settings.irreversible = p.lossless ? 0 : 1;
    settings.tcp_rates[0] = p.lossless ? 0.0f : float(p.compressionRatio);
    // The multi-component transform is only used for full-resolution colour, because it needs
    // three components of equal size; encode marks the photometric interpretation under the same
    // condition.
    settings.tcp_mct = (colour && p.colourTransform && !subsample) ? 1 : 0;
    // Resolution levels are floor(log2 of the smallest side) plus 1, clamped to 1 through 6, taken
    // from the halved chroma side when subsampled: 16x12 gives floor(log2 12)=3, so 4 levels, and
    // 256x4 gives 3.
    int smallest = std::min<int>(a.columns, a.rows);
    if (subsample)
        smallest = (smallest + 1) / 2;
    settings.numresolution = std::max(1, std::min(6, int(std::floor(std::log2(std::max(1, smallest)))) + 1));

    std::vector<unsigned char> result;
    // A bare J2K codestream, or one wrapped in a JP2 file when jp2Wrapper is set.
    opj_codec_t* codec = opj_create_compress(p.jp2Wrapper ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    OutputStream out;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (codec != nullptr && stream != nullptr && opj_setup_encoder(codec, &settings, image))
    {
        opj_stream_set_user_data(stream, &out, nullptr);
        opj_stream_set_write_function(stream, WriteStream);
        opj_stream_set_skip_function(stream, SkipStream);
        opj_stream_set_seek_function(stream, SeekStream);
        // The result is copied only when start, encode and end all succeed, so any OpenJPEG
        // failure returns the empty vector that encode turns into EC_CannotChangeRepresentation.
        if (opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream))
            result = out.data;
    }
    // Cleanup runs on every path, including failed setup, and the image is freed last.
    if (stream != nullptr)
        opj_stream_destroy(stream);
    if (codec != nullptr)
        opj_destroy_codec(codec);
    opj_image_destroy(image);
    return result;
}

// Encodes uncompressed pixel data into JPEG 2000 for the test fixtures.
class TestJp2Encoder : public DcmCodec
{
public:
    // Encode-only codec: every decode path, and the encode overload that transcodes from another
    // compressed sequence, report EC_IllegalCall.
    OFCondition decode(const DcmRepresentationParameter*, DcmPixelSequence*, DcmPolymorphOBOW&,
                       const DcmCodecParameter*, const DcmStack&, OFBool&) const override
    {
        return EC_IllegalCall;
    }
    OFCondition decodeFrame(const DcmRepresentationParameter*, DcmPixelSequence*, const DcmCodecParameter*, DcmItem*,
                            Uint32, Uint32&, void*, Uint32, OFString&) const override
    {
        return EC_IllegalCall;
    }
    OFCondition encode(const E_TransferSyntax, const DcmRepresentationParameter*, DcmPixelSequence*,
                       const DcmRepresentationParameter*, DcmPixelSequence*&, const DcmCodecParameter*, DcmStack&,
                       OFBool&) const override
    {
        return EC_IllegalCall;
    }
    // Only conversion from a non-encapsulated syntax to either JPEG 2000 syntax is offered;
    // whether the result is lossless is decided by the parameter's lossless flag, not by which
    // syntax was asked for.
    OFBool canChangeCoding(const E_TransferSyntax oldRepType, const E_TransferSyntax newRepType) const override
    {
        return !DcmXfer(oldRepType).isEncapsulated() &&
               (newRepType == EXS_JPEG2000LosslessOnly || newRepType == EXS_JPEG2000);
    }
    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter*, DcmPixelSequence*,
                                                const DcmCodecParameter*, DcmItem*, OFString&) const override
    {
        return EC_IllegalCall;
    }

    // Finds the dataset or item that holds the pixel data, encodes each frame and hands DCMTK a
    // new pixel sequence through pixSeq.
    OFCondition encode(const Uint16* pixelData, const Uint32 length, const DcmRepresentationParameter* toRepParam,
                       DcmPixelSequence*& pixSeq, const DcmCodecParameter*, DcmStack& objStack,
                       OFBool& removeOldRep) const override
    {
        // With no representation parameter, a default-constructed one is used; a parameter that is
        // passed is cast to LxTestJp2Parameter without a check.
        static const LxTestJp2Parameter defaults;
        const auto& p = toRepParam != nullptr ? static_cast<const LxTestJp2Parameter&>(*toRepParam) : defaults;
        // The top of the stack is the pixel data element itself; popping a copy leaves its parent
        // on top without changing the caller's stack.
        DcmStack stack(objStack);
        stack.pop();
        DcmObject* object = stack.top();
        if (object == nullptr || (object->ident() != EVR_dataset && object->ident() != EVR_item))
            return EC_InvalidTag;
        auto* item = static_cast<DcmItem*>(object);
        Attributes a;
        // These four attributes are required and their absence gives EC_TagNotFound; the three
        // read after them are optional and their results are ignored.
        if (item->findAndGetUint16(DCM_SamplesPerPixel, a.samples).bad() ||
            item->findAndGetUint16(DCM_Rows, a.rows).bad() || item->findAndGetUint16(DCM_Columns, a.columns).bad() ||
            item->findAndGetUint16(DCM_BitsAllocated, a.bitsAllocated).bad())
            return EC_TagNotFound;
        item->findAndGetUint16(DCM_BitsStored, a.bitsStored);
        item->findAndGetUint16(DCM_PixelRepresentation, a.pixelRepresentation);
        item->findAndGetUint16(DCM_PlanarConfiguration, a.planarConfiguration);
        // A missing NumberOfFrames, or a value below 1, is treated as one frame.
        if (item->findAndGetSint32(DCM_NumberOfFrames, a.frames).bad() || a.frames < 1)
            a.frames = 1;
        // Bytes in one frame, for example 16x12 pixels x 3 samples x 2 bytes = 1152; pixel data
        // shorter than all frames together is refused.
        const size_t frameBytes = size_t(a.rows) * a.columns * a.samples * (a.bitsAllocated / 8);
        if (frameBytes * size_t(a.frames) > length)
            return EC_CannotChangeRepresentation;

        // Each frame's offset is where its first fragment starts, measured from the first fragment
        // and counting the 8-byte item header of every fragment before it.
        std::vector<Uint32> offsets;
        std::vector<std::vector<unsigned char>> fragments;
        Uint32 position = 0;
        for (Sint32 f = 0; f < a.frames; ++f)
        {
            const auto* frame = reinterpret_cast<const unsigned char*>(pixelData) + frameBytes * f;
            std::vector<unsigned char> codestream = EncodeFrame(a, frame, p);
            if (codestream.empty())
                return EC_CannotChangeRepresentation;
            offsets.push_back(position);
            const int count = std::max(1, p.fragments);
            // The piece size is the ceiling of size/count rounded up to even, so at most count
            // pieces result: 1001 bytes in 3 fragments gives 334, which makes pieces of 334, 334
            // and 333.
            size_t piece = ((codestream.size() + count - 1) / count + 1) & ~size_t(1);
            for (size_t start = 0; start < codestream.size(); start += piece)
            {
                std::vector<unsigned char> fragment(codestream.begin() + start,
                                                    codestream.begin() + std::min(codestream.size(), start + piece));
                // An odd last piece gets one zero pad byte, because items must have an even
                // length; the 333-byte piece above becomes 334.
                if (fragment.size() % 2 != 0)
                    fragment.push_back(0);
                position += 8 + Uint32(fragment.size());
                fragments.push_back(std::move(fragment));
            }
        }

        // The basic offset table item always comes first; it stays empty unless offsetTable is
        // set, and then holds the offsets as host-order 32-bit values.
        auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
        auto* table = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
        if (p.offsetTable)
            table->putUint8Array(reinterpret_cast<const Uint8*>(offsets.data()), Uint32(4 * offsets.size()));
        sequence->insert(table);
        for (const auto& fragment : fragments)
        {
            auto* item = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
            item->putUint8Array(fragment.data(), Uint32(fragment.size()));
            sequence->insert(item);
        }
        pixSeq = sequence;

        // When the component transform ran, the photometric interpretation becomes YBR_RCT for
        // lossless or YBR_ICT for lossy, and removeOldRep is set because the dataset changed.
        if (a.samples == 3 && p.colourTransform && !p.subsampleChroma)
        {
            item->putAndInsertString(DCM_PhotometricInterpretation, p.lossless ? "YBR_RCT" : "YBR_ICT");
            removeOldRep = OFTrue;
        }
        // Lossy output is marked in LossyImageCompression.
        if (!p.lossless)
            item->putAndInsertString(DCM_LossyImageCompression, "01");
        return EC_Normal;
    }
};

// DCMTK registers no codec without one.
class TestJp2CodecParameter : public DcmCodecParameter
{
public:
    DcmCodecParameter* clone() const override { return new TestJp2CodecParameter; }
    const char* className() const override { return "TestJp2CodecParameter"; }
};

/// The encoders, registered for as long as the object lives: from the first
/// LxTestRegisterEncoders to the end of the process, before DCMTK's own
/// registry goes.
class Registration
{
public:
    // Registers DCMTK's JPEG and RLE encoders and then the JPEG 2000 one; the destructor undoes
    // these steps in reverse order.
    Registration()
    {
        DJEncoderRegistration::registerCodecs();
        DcmRLEEncoderRegistration::registerCodecs();
        DcmCodecList::registerCodec(&m_encoder, &m_defaults, &m_parameter);
    }
    ~Registration()
    {
        DcmCodecList::deregisterCodec(&m_encoder);
        DcmRLEEncoderRegistration::cleanup();
        DJEncoderRegistration::cleanup();
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    // DCMTK's registry keeps the addresses of these three members, so they must live as long as
    // the registration does, which being members ensures.
    TestJp2Encoder m_encoder;
    LxTestJp2Parameter m_defaults;
    TestJp2CodecParameter m_parameter;
};
} // namespace

// Equal only to another LxTestJp2Parameter whose every field matches; a parameter of any other
// type compares unequal.
OFBool LxTestJp2Parameter::operator==(const DcmRepresentationParameter& other) const
{
    const auto* o = dynamic_cast<const LxTestJp2Parameter*>(&other);
    return o != nullptr && o->lossless == lossless && o->compressionRatio == compressionRatio &&
           o->fragments == fragments && o->offsetTable == offsetTable && o->jp2Wrapper == jp2Wrapper &&
           o->colourTransform == colourTransform && o->subsampleChroma == subsampleChroma;
}

void LxTestRegisterEncoders()
{
    // Made once, by the first caller; destroyed at exit in reverse order of
    // construction, so before the DCMTK statics made when its libraries loaded.
    static const Registration registration;
}

// The lossless syntaxes with the parameter Save passes to chooseRepresentation; uncompressed and
// RLE need none. The parameters are function statics, so the stored pointers stay valid for the
// life of the process.
const std::vector<LxTestLosslessSyntax>& LxTestLosslessSyntaxes()
{
    static const DJ_RPLossless jpegLossless;
    static const LxTestJp2Parameter jp2Lossless;
    static const std::vector<LxTestLosslessSyntax> syntaxes = {
        {"uncompressed", EXS_LittleEndianExplicit, nullptr},
        {"rle", EXS_RLELossless, nullptr},
        {"jpeg-lossless", EXS_JPEGProcess14SV1, &jpegLossless},
        {"jpeg2000-lossless", EXS_JPEG2000LosslessOnly, &jp2Lossless},
    };
    return syntaxes;
}
