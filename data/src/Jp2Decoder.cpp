/*
 * Decodes single-frame JPEG 2000 pixel data for DCMTK, from the lossless-only and the general JPEG
 * 2000 syntax, and registers that decoder once in DCMTK's codec list under a mutex. Both decode
 * entry points take the same path. ReadAttributes reads and bounds the image attributes of the
 * item holding the pixel data. CheckedCodestream joins the fragments and compares the codestream
 * header with those attributes before any buffer is sized. DecodeFrame then decodes and turns
 * leftover YCbCr into RGB. Failures store a reason through LxSetDecodeFailure and return a DCMTK
 * condition; the registration globals are the only shared state.
 */
#include "Jp2Decoder.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcvrpobw.h>

#include "Jp2Codec.h"
#include "LxDecodeCheck.h"
#include "LxFormat.h"
#include "LxImaging.h"
#include "LxPhotometric.h"

namespace
{
// The image attributes that decoding needs, read from the item that holds
// the pixel data.
struct ImageAttributes
{
    Uint16 samples = 0;
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 bitsAllocated = 0;
    Uint16 bitsStored = 0;
    Uint16 pixelRepresentation = 0;
    // Starts at one frame; ReadAttributes also falls back to 1 when Number of Frames is missing or
    // below 1.
    Sint32 frames = 1;
    OFString photometric;

    // ReadAttributes refuses Bits Allocated that is not a multiple of 8, so this is exact: 8 gives
    // 1 and 16 gives 2.
    unsigned BytesPerSample() const { return bitsAllocated / 8u; }
    // Widened to 64 bits before multiplying: 65535 × 65535 × 3 samples × 2 bytes is about 25.8
    // billion, far beyond 32 bits.
    uint64_t FrameBytes() const { return uint64_t(rows) * columns * samples * BytesPerSample(); }
    // Only 1- and 2-byte samples get past ReadAttributes, so every width other than one byte maps
    // to a 16-bit type; a non-zero Pixel Representation picks the signed type.
    LxTypesEnum Type() const
    {
        if (BytesPerSample() == 1)
            return pixelRepresentation != 0 ? Lxint8Type : Lxuint8Type;
        return pixelRepresentation != 0 ? Lxint16Type : Lxuint16Type;
    }
};

// Stores the reason and returns the condition for a representation that cannot be changed, so
// callers can return it directly.
OFCondition Refuse(const wxString& reason)
{
    LxSetDecodeFailure(reason);
    return EC_CannotChangeRepresentation;
}

// Samples per Pixel, Rows, Columns, Bits Allocated and Photometric Interpretation must be
// readable, and for colour so must Planar Configuration. Number of Frames, Bits Stored and Pixel
// Representation fall back to defaults. Afterwards the checks refuse anything this decoder cannot
// produce.
OFCondition ReadAttributes(DcmItem& item, ImageAttributes& a)
{
    // Each entry binds a reference to a field of `a`, so the loop below fills the attributes in
    // place and names the failing one in its message.
    struct Needed
    {
        const DcmTagKey& tag;
        Uint16& value;
        const wchar_t* name;
    };
    const Needed needed[] = {{DCM_SamplesPerPixel, a.samples, L"Samples per Pixel"},
                             {DCM_Rows, a.rows, L"Rows"},
                             {DCM_Columns, a.columns, L"Columns"},
                             {DCM_BitsAllocated, a.bitsAllocated, L"Bits Allocated"}};
    for (const Needed& n : needed)
    {
        const OFCondition status = item.findAndGetUint16(n.tag, n.value);
        if (status.bad())
        {
            LxSetDecodeFailure(LxFormat(L"%s cannot be read", n.name));
            return status;
        }
    }
    // Only readability is required; the value is unused because the decoded data is always written
    // interleaved and decode() sets it to 0.
    if (a.samples > 1)
    {
        Uint16 planarConfiguration = 0;
        const OFCondition status = item.findAndGetUint16(DCM_PlanarConfiguration, planarConfiguration);
        if (status.bad())
        {
            LxSetDecodeFailure(L"Planar Configuration cannot be read");
            return status;
        }
    }
    const OFCondition status = item.findAndGetOFString(DCM_PhotometricInterpretation, a.photometric);
    if (status.bad())
    {
        LxSetDecodeFailure(L"Photometric Interpretation cannot be read");
        return status;
    }
    if (item.findAndGetSint32(DCM_NumberOfFrames, a.frames).bad() || a.frames < 1)
        a.frames = 1;
    // A Bits Stored that is missing, zero, or above Bits Allocated becomes Bits Allocated: 16
    // allocated with 20 stored gives 16.
    if (item.findAndGetUint16(DCM_BitsStored, a.bitsStored).bad() || a.bitsStored < 1 ||
        a.bitsStored > a.bitsAllocated)
        a.bitsStored = a.bitsAllocated;
    // A missing Pixel Representation means unsigned samples.
    if (item.findAndGetUint16(DCM_PixelRepresentation, a.pixelRepresentation).bad())
        a.pixelRepresentation = 0;

    if (a.bitsAllocated < 8 || a.bitsAllocated % 8 != 0)
        return Refuse(LxFormat(L"Bits Allocated %d is not a whole number of bytes", int(a.bitsAllocated)));
    // Only colour images need a photometric interpretation the rest of the program knows;
    // single-sample images keep theirs as declared.
    if (a.samples > 1 && LxPhotometricFromDCMTKString(a.photometric.c_str()) == LxPhotometricUnknown)
        return Refuse(LxFormat(L"the photometric interpretation \"%S\" is not supported", a.photometric.c_str()));
    if (a.frames > 1)
        return Refuse(LxFormat(L"JPEG 2000 images of more than one frame (%d) are not supported", int(a.frames)));
    // After the byte check above, this lets only 8 and 16 bits through; 24 or 32 are refused here.
    if (a.BytesPerSample() != 1 && a.BytesPerSample() != 2)
        return Refuse(LxFormat(L"%d bits per sample are not supported", int(a.bitsAllocated)));
    if (a.rows == 0 || a.columns == 0 || a.samples == 0)
        return Refuse(L"the image is empty");
    // DCMTK's element lengths are 32-bit and even.
    if (a.FrameBytes() * uint64_t(a.frames) >= 0xFFFFFFFEu)
        return Refuse(L"the decoded image would exceed the largest pixel data element");
    // Every attribute in `a` is now in range, and the frame size fits a pixel data element.
    return EC_Normal;
}

// The whole codestream of the single frame: every fragment after the offset
// table, joined when there are several.
const unsigned char* Codestream(DcmPixelSequence* sequence, std::vector<unsigned char>& joined, size_t& length,
                                wxString& reason)
{
    // card() counts the offset table as the first item, so fewer than two items means there is no
    // fragment.
    const unsigned long items = sequence != nullptr ? sequence->card() : 0;
    if (items < 2)
    {
        reason = L"the pixel data holds no fragment";
        return nullptr;
    }
    joined.clear();
    const unsigned char* single = nullptr;
    // Starts at 1 to skip the offset table.
    for (unsigned long i = 1; i < items; ++i)
    {
        DcmPixelItem* fragment = nullptr;
        Uint8* bytes = nullptr;
        if (sequence->getItem(fragment, i).bad() || fragment->getUint8Array(bytes).bad())
        {
            reason = LxFormat(L"pixel data fragment %u cannot be read", unsigned(i));
            return nullptr;
        }
        const size_t fragmentLength = fragment->getLength();
        // A single fragment is used in place, without copying. With several, each non-empty
        // fragment is appended in order: fragments of 100 and 50 bytes give one 150-byte
        // codestream.
        if (items == 2)
        {
            single = bytes;
            length = fragmentLength;
        }
        else if (fragmentLength != 0 && bytes != nullptr)
            joined.insert(joined.end(), bytes, bytes + fragmentLength);
    }
    // The returned pointer then points into `joined`, so the caller must keep that vector alive
    // and unchanged while it uses the codestream.
    if (items > 2)
    {
        single = joined.data();
        length = joined.size();
    }
    // A zero-length single fragment, or several fragments that are all empty, end here.
    if (single == nullptr || length == 0)
    {
        reason = L"the pixel data fragment is empty";
        return nullptr;
    }
    return single;
}

// Full-range YCbCr (the JPEG File Interchange Format's transform, which ICT is
// too) to RGB in place, over interleaved samples of `bits` significant bits.
template <class T>
void FullRangeYCbCrToRgb(T* pixels, size_t count, int bits)
{
    // For 8 bits, top is 255 and centre is 128; chroma is centred by subtracting centre before the
    // transform.
    const double top = double((uint32_t(1) << bits) - 1);
    const double centre = double(uint32_t(1) << (bits - 1));
    // Clamps into 0..top, then rounds to the nearest integer.
    const auto clamp = [top](double value) { return T(std::floor(std::clamp(value, 0.0, top) + 0.5)); };
    for (size_t i = 0; i < count; ++i)
    {
        T* p = pixels + 3 * i;
        const double y = p[0];
        const double cb = p[1] - centre;
        const double cr = p[2] - centre;
        // Worked at 8 bits with Y 100, Cb 128 and Cr 228: cr is 100, so R is 240.2 → 240, G is
        // 28.59 → 29 and B stays 100.
        p[0] = clamp(y + 1.402 * cr);
        p[1] = clamp(y - 0.344136 * cb - 0.714136 * cr);
        p[2] = clamp(y + 1.772 * cb);
    }
}

// The photometric interpretation of the decoded data. YCbCr that the codestream's
// own transform did not undo is converted to RGB here, as DCMTK's JPEG decoder
// does (partial-range chroma now has full size, which no partial term describes);
// `converted` tells so.
bool DecodedColourModel(const ImageAttributes& a, const Jp2FrameInfo& info, void* pixels, OFString& model,
                        bool& converted, wxString& reason)
{
    // Starts from the declared model, unconverted, so every early return leaves consistent
    // outputs.
    converted = false;
    model = a.photometric;
    // Single-sample images, and any other sample count, keep their model and are not touched.
    if (a.samples != 3)
        return true;
    // The codestream's own component transform already gave RGB, so only the name changes.
    if (info.colourTransformUndone)
        model = "RGB";
    else if (a.photometric == "YBR_FULL" || a.photometric == "YBR_ICT" || a.photometric == "YBR_FULL_422")
    {
        // ICT is the full-range transform; 4:2:2 chroma now has full size.
        const size_t count = size_t(a.rows) * a.columns;
        // Bits Stored is capped at the type's width so the shift in FullRangeYCbCrToRgb stays
        // inside the sample type.
        if (a.BytesPerSample() == 1)
            FullRangeYCbCrToRgb(static_cast<uint8_t*>(pixels), count, std::min<int>(a.bitsStored, 8));
        else
            FullRangeYCbCrToRgb(static_cast<uint16_t*>(pixels), count, std::min<int>(a.bitsStored, 16));
        model = "RGB";
        converted = true;
    }
    else if (a.photometric == "YBR_PARTIAL_422" || a.photometric == "YBR_PARTIAL_420")
    {
        // Partial-range conversion is done only on 8-bit samples.
        if (a.BytesPerSample() != 1)
        {
            reason = LxFormat(L"16-bit %S data is not supported", a.photometric.c_str());
            return false;
        }
        // The conversion writes into `pixels`, so it reads from a separate copy of the frame.
        const size_t bytes = size_t(a.FrameBytes());
        std::vector<uint8_t> ycbcr(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + bytes);
        // Source and target rows are both 3 × columns bytes, for interleaved 8-bit samples.
        if (!LxYCbCrToRgb8uInterleaved(ycbcr.data(), 3 * a.columns, static_cast<uint8_t*>(pixels), 3 * a.columns,
                                       LxSize(a.columns, a.rows)))
        {
            reason = L"the YCbCr data cannot be converted to RGB";
            return false;
        }
        model = "RGB";
        converted = true;
    }
    // Any other three-sample model that the codestream did not transform is returned as declared.
    return true;
}

// The codestream of the single frame, its header checked against the size the
// data set declares; null, with the failure set, when it is missing or differs.
const unsigned char* CheckedCodestream(const ImageAttributes& a, DcmPixelSequence* sequence,
                                       std::vector<unsigned char>& joined, size_t& length)
{
    wxString reason;
    const unsigned char* codestream = Codestream(sequence, joined, length, reason);
    if (codestream == nullptr)
    {
        // Refuse is called only to store the reason; the caller returns its own condition.
        Refuse(reason);
        return nullptr;
    }
    long width = 0;
    long height = 0;
    long components = 0;
    // Reads only the main header, so a damaged or mismatched size is refused before decode()
    // allocates anything from it.
    const Jp2HeaderSize size = ReadJp2ImageSize(codestream, length, width, height, components);
    if (size == Jp2HeaderSize::Damaged)
    {
        Refuse(wxString::FromUTF8(kJp2DamagedSize));
        return nullptr;
    }
    // When the header size cannot be read (None), no comparison is made and decoding itself
    // decides.
    if (size == Jp2HeaderSize::Read && (width != a.columns || height != a.rows || components != a.samples))
    {
        Refuse(LxFormat(L"the codestream holds %ld × %ld pixels of %ld components where the data set declares "
                        L"%d × %d pixels of %d samples",
                        width, height, components, int(a.columns), int(a.rows), int(a.samples)));
        return nullptr;
    }
    return codestream;
}

// Decodes the single frame's codestream into `buffer` (at least FrameBytes() long).
OFCondition DecodeFrame(const ImageAttributes& a, const unsigned char* codestream, size_t length, void* buffer,
                        OFString& model, bool& converted)
{
    wxString reason;
    Jp2FrameInfo info;
    // `info` receives the decoder's error text and whether the codestream's colour transform was
    // undone, which DecodedColourModel relies on.
    if (!DecodeJp2Frame(a.rows, a.samples, codestream, length, a.Type(), a.columns, buffer, a.bitsStored, &info))
        return Refuse(info.error);
    if (!DecodedColourModel(a, info, buffer, model, converted, reason))
        return Refuse(reason);
    return EC_Normal;
}

DcmItem* ItemOf(const DcmStack& objStack)
{
    // The pixel data element is on top, the item that holds it below.
    DcmStack stack(objStack);
    // The stack is copied because objStack is const; popping the copy exposes the element below
    // the pixel data.
    stack.pop();
    DcmObject* object = stack.top();
    // Only a data set or an item can be treated as a DcmItem; anything else yields null.
    if (object == nullptr || (object->ident() != EVR_dataset && object->ident() != EVR_item))
        return nullptr;
    return static_cast<DcmItem*>(object);
}

// The registration state; the parameter lives as long as the registration.
std::mutex g_registrationMutex;
// Non-null exactly while the codec is registered; read and written only under g_registrationMutex.
Jp2Decoder* g_decoder = nullptr;
// Handed to DCMTK with the decoder and deleted only when the decoder is deregistered.
Jp2CodecParameter* g_parameter = nullptr;
} // namespace

// option2 and option3 are stored but not read by any code here.
Jp2CodecParameter::Jp2CodecParameter(unsigned char newInstance, unsigned char option2, unsigned char option3)
    : m_options{newInstance, option2, option3}
{
}

DcmCodecParameter* Jp2CodecParameter::clone() const
{
    return new Jp2CodecParameter(*this);
}

const char* Jp2CodecParameter::className() const
{
    return "Jp2CodecParameter";
}

// Decodes into uncompressedPixelData, then rewrites the item's colour attributes so that they
// describe the decoded bytes.
OFCondition Jp2Decoder::decode(const DcmRepresentationParameter*, DcmPixelSequence* pixSeq,
                               DcmPolymorphOBOW& uncompressedPixelData, const DcmCodecParameter* cp,
                               const DcmStack& objStack, OFBool& removeOldRep) const
{
    DcmItem* item = ItemOf(objStack);
    // The pixel data was not held by a data set or an item.
    if (item == nullptr)
        return EC_InvalidTag;
    ImageAttributes a;
    OFCondition result = ReadAttributes(*item, a);
    if (result.bad())
        return result;

    // The header first: a damaged size must not allocate the image it declares.
    std::vector<unsigned char> joined;
    size_t length = 0;
    const unsigned char* codestream = CheckedCodestream(a, pixSeq, joined, length);
    if (codestream == nullptr)
        return EC_CannotChangeRepresentation;

    // Frames is always 1 here, since ReadAttributes refuses more, so this is one frame's bytes.
    const uint64_t total = a.FrameBytes() * uint64_t(a.frames);
    Uint16* words = nullptr;
    // Allocated in 16-bit words, rounded up: 3 × 5 pixels of one 8-bit sample is 15 bytes, so 8
    // words.
    result = uncompressedPixelData.createUint16Array(Uint32((total + 1) / 2), words);
    if (result.bad())
        return Refuse(L"there is not enough memory for the decoded image");
    // The odd byte count leaves one padding byte at the end, which is zeroed so the element
    // carries no stale data.
    if (total % 2 != 0)
        reinterpret_cast<unsigned char*>(words)[total] = 0;

    OFString model;
    bool converted = false;
    result = DecodeFrame(a, codestream, length, words, model, converted);
    if (result.bad())
        return result;

    // The data set now describes the decoded layout: colour interleaved, and
    // the colour model that came out.
    if (a.samples > 1)
    {
        // Photometric Interpretation is rewritten only when conversion changed the model.
        if (model != a.photometric)
            item->putAndInsertString(DCM_PhotometricInterpretation, model.c_str());
        item->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    }
    // Decoding the original again would convert colour twice.
    if (converted)
        removeOldRep = OFTrue;
    const auto* parameter = static_cast<const Jp2CodecParameter*>(cp);
    // A new SOP Instance UID is made only for a top-level data set, and only when the parameter
    // asks for one.
    if (item->ident() == EVR_dataset && parameter != nullptr && parameter->NewInstance())
        result = DcmCodec::newInstance(item);
    return result;
}

OFCondition Jp2Decoder::decodeFrame(const DcmRepresentationParameter*, DcmPixelSequence* fromPixSeq,
                                    const DcmCodecParameter*, DcmItem* dataset, Uint32 frameNo,
                                    Uint32& startFragment, void* buffer, Uint32 bufSize,
                                    OFString& decompressedColorModel) const
{
    if (dataset == nullptr || buffer == nullptr)
        return EC_IllegalCall;
    ImageAttributes a;
    OFCondition result = ReadAttributes(*dataset, a);
    if (result.bad())
        return result;
    // frameNo counts from zero, while the message counts from one.
    if (frameNo != 0)
        return Refuse(LxFormat(L"frame %u does not exist", unsigned(frameNo + 1)));
    if (bufSize < a.FrameBytes())
        return Refuse(L"the buffer is smaller than the frame");
    std::vector<unsigned char> joined;
    size_t length = 0;
    const unsigned char* codestream = CheckedCodestream(a, fromPixSeq, joined, length);
    if (codestream == nullptr)
        return EC_CannotChangeRepresentation;
    bool converted = false;
    result = DecodeFrame(a, codestream, length, buffer, decompressedColorModel, converted);
    // The single frame used every fragment, so the next frame would start past them all.
    if (result.good() && fromPixSeq != nullptr)
        startFragment = Uint32(fromPixSeq->card());
    return result;
}

// Encoding is not supported; this decoder never writes JPEG 2000.
OFCondition Jp2Decoder::encode(const Uint16*, const Uint32, const DcmRepresentationParameter*, DcmPixelSequence*&,
                               const DcmCodecParameter*, DcmStack&, OFBool&) const
{
    return EC_IllegalCall;
}

OFCondition Jp2Decoder::encode(const E_TransferSyntax, const DcmRepresentationParameter*, DcmPixelSequence*,
                               const DcmRepresentationParameter*, DcmPixelSequence*&, const DcmCodecParameter*,
                               DcmStack&, OFBool&) const
{
    return EC_IllegalCall;
}

// Accepts either JPEG 2000 syntax as the source and any unencapsulated syntax as the target.
OFBool Jp2Decoder::canChangeCoding(const E_TransferSyntax oldRepType, const E_TransferSyntax newRepType) const
{
    return (oldRepType == EXS_JPEG2000LosslessOnly || oldRepType == EXS_JPEG2000) &&
           !DcmXfer(newRepType).isEncapsulated();
}

// Predicts the model decoding will produce without decoding: three-sample YCbCr models, RCT and
// ICT included, become RGB; every other model is returned as declared.
OFCondition Jp2Decoder::determineDecompressedColorModel(const DcmRepresentationParameter*, DcmPixelSequence*,
                                                        const DcmCodecParameter*, DcmItem* dataset,
                                                        OFString& decompressedColorModel) const
{
    if (dataset == nullptr)
        return EC_IllegalCall;
    Uint16 samples = 0;
    OFCondition result = dataset->findAndGetUint16(DCM_SamplesPerPixel, samples);
    if (result.good())
        result = dataset->findAndGetOFString(DCM_PhotometricInterpretation, decompressedColorModel);
    // A failed read returns its condition; images with other than three samples keep their
    // declared model.
    if (result.bad() || samples != 3)
        return result;
    // Valid files use RCT and ICT exactly when they say so; YCbCr left in the
    // codestream is converted by the decoder.
    if (decompressedColorModel == "YBR_RCT" || decompressedColorModel == "YBR_ICT" ||
        decompressedColorModel == "YBR_FULL" || decompressedColorModel == "YBR_FULL_422" ||
        decompressedColorModel == "YBR_PARTIAL_422" || decompressedColorModel == "YBR_PARTIAL_420")
        decompressedColorModel = "RGB";
    return result;
}

// Calling it again while registered does nothing.
void RegisterJp2Codec()
{
    std::lock_guard<std::mutex> lock(g_registrationMutex);
    if (g_decoder != nullptr)
        return;
    auto* parameter = new Jp2CodecParameter(0, 0, 0);
    auto* decoder = new Jp2Decoder;
    // On failure both objects are freed and the globals stay null, so a later call can try again.
    if (DcmCodecList::registerCodec(decoder, nullptr, parameter).bad())
    {
        delete decoder;
        delete parameter;
        return;
    }
    g_decoder = decoder;
    g_parameter = parameter;
}

void UnregisterJp2Codec()
{
    std::lock_guard<std::mutex> lock(g_registrationMutex);
    if (g_decoder == nullptr)
        return;
    // Deregistered before deletion so DCMTK never holds a deleted codec.
    DcmCodecList::deregisterCodec(g_decoder);
    delete g_decoder;
    delete g_parameter;
    g_decoder = nullptr;
    g_parameter = nullptr;
}

// Takes the lock so the answer is consistent with a registration running on another thread.
bool IsJp2CodecRegistered()
{
    std::lock_guard<std::mutex> lock(g_registrationMutex);
    return g_decoder != nullptr;
}
