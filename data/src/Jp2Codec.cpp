/*
 * Decodes one JPEG 2000 frame held in memory into a caller's buffer of rows × columns × samples
 * elements with OpenJPEG. DecodeJp2Frame checks its arguments, then DecodeImage recognises a bare
 * codestream or a JP2 wrapper, compares the SIZ size found by ReadJp2ImageSize with the declared
 * size before OpenJPEG sees the data, and reads and decodes while a Decoding object owns every
 * OpenJPEG handle. Each component is then copied with CopyJp2Component, resized by ResizePlane
 * when subsampled, and interleaved when there are several samples. Jp2ThreadBudget keeps one
 * process-wide count of decoder threads, so concurrent decodes share the hardware threads instead
 * of each taking all of them.
 */
#include "Jp2Codec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <openjpeg.h>

#include "Jp2Decoder.h"
#include "LxFormat.h"
#include "LxImaging.h"

namespace
{
// Signals a damaged or unsupported codestream; DecodeJp2Frame catches it.
class Jp2Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Smaller images decode faster on the calling thread than with a thread pool.
constexpr size_t kThreadedPixels = 256 * 256;

// The input must begin with one of these prefixes: the first selects the JP2 wrapper, the second a
// bare codestream.
constexpr unsigned char kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr unsigned char kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

// Cursor over the caller's input that the stream callbacks advance; it borrows data and has to
// outlive every read.
struct MemoryStream
{
    const unsigned char* data;
    size_t length;
    size_t position;
};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    // End of data is reported as (OPJ_SIZE_T)-1; otherwise at most the bytes left are copied.
    if (stream->position >= stream->length)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t count = std::min<size_t>(bytes, stream->length - stream->position);
    std::memcpy(buffer, stream->data + stream->position, count);
    stream->position += count;
    return count;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T bytes, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (bytes < 0)
    {
        // A backward skip past the start fails with -1; forward skips stop at the end, so skipping
        // 100 bytes with 40 left moves 40 and returns 40.
        if (size_t(-bytes) > stream->position)
            return -1;
        stream->position -= size_t(-bytes);
        return bytes;
    }
    const size_t count = std::min<size_t>(size_t(bytes), stream->length - stream->position);
    stream->position += count;
    return OPJ_OFF_T(count);
}

OPJ_BOOL SeekStream(OPJ_OFF_T position, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    // A position equal to length is accepted and leaves the cursor at the end.
    if (position < 0 || size_t(position) > stream->length)
        return OPJ_FALSE;
    stream->position = size_t(position);
    return OPJ_TRUE;
}

void KeepError(const char* message, void* user)
{
    auto* text = static_cast<std::string*>(user);
    // Only the first message is kept, trimmed of trailing newlines and spaces, so Fail reports the
    // earliest error.
    if (text->empty() && message != nullptr)
    {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
    }
}

void Ignore(const char*, void*) {}

// OpenJPEG's objects, released together.
struct Decoding
{
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    std::string error;
    unsigned threads = 0;

    // Handles are destroyed image first, then stream, then codec, and the granted threads go back
    // to the budget, so every throw out of DecodeImage frees all of them.
    ~Decoding()
    {
        if (image != nullptr)
            opj_image_destroy(image);
        if (stream != nullptr)
            opj_stream_destroy(stream);
        if (codec != nullptr)
            opj_destroy_codec(codec);
        Jp2ThreadBudget::Release(threads);
    }

    // Appends the kept OpenJPEG message when there is one, as in "the JPEG 2000 header cannot be
    // read: " followed by that message.
    [[noreturn]] void Fail(const char* what) const
    {
        throw Jp2Error(error.empty() ? std::string(what) : std::string(what) + ": " + error);
    }
};

bool StartsWith(const unsigned char* data, size_t length, const unsigned char* prefix, size_t prefixLength)
{
    return length >= prefixLength && std::memcmp(data, prefix, prefixLength) == 0;
}

uint32_t BigEndian32(const unsigned char* bytes)
{
    // Reads four bytes most significant first, the order of box lengths and SIZ fields.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

[[noreturn]] void ThrowSizeMismatch(long width, long height, long components, int columns, int rows, int samples)
{
    throw Jp2Error(LxFormat(L"the codestream holds %ld × %ld pixels of %ld components where the data set "
                            L"declares %d × %d pixels of %d samples",
                            width, height, components, columns, rows, samples)
                       .utf8_str()
                       .data());
}

// The size in the codestream's SIZ marker segment must be the data set's
// before OpenJPEG reads the header: for a size damaged into millions of
// pixels, reading the header alone takes seconds.
void CheckDeclaredSize(const unsigned char* input, size_t length, int rows, int columns, int samples)
{
    long width = 0;
    long height = 0;
    long components = 0;
    // None and Damaged become errors here; only Read goes on to the comparison.
    switch (ReadJp2ImageSize(input, length, width, height, components))
    {
    case Jp2HeaderSize::None: throw Jp2Error("the data is not a JPEG 2000 codestream");
    case Jp2HeaderSize::Damaged: throw Jp2Error(kJp2DamagedSize);
    case Jp2HeaderSize::Read: break;
    }
    if (width != columns || height != rows || components != samples)
        ThrowSizeMismatch(width, height, components, columns, rows, samples);
}

// Decodes the whole codestream after checking its header against the size
// the data set declares, so that a damaged header allocates nothing large.
void DecodeImage(Decoding& decoding, const unsigned char* input, size_t length, int rows, int columns, int samples,
                 bool& colourTransformUndone)
{
    OPJ_CODEC_FORMAT format;
    if (StartsWith(input, length, kJp2Signature, sizeof kJp2Signature))
        format = OPJ_CODEC_JP2; // a JP2 file wrapper where a bare codestream belongs
    else if (StartsWith(input, length, kCodestreamStart, sizeof kCodestreamStart))
        format = OPJ_CODEC_J2K;
    else
        throw Jp2Error("the data is not a JPEG 2000 codestream");
    CheckDeclaredSize(input, length, rows, columns, samples);

    decoding.codec = opj_create_decompress(format);
    if (decoding.codec == nullptr)
        throw Jp2Error("the JPEG 2000 decoder cannot be created");
    // The error handler writes into decoding.error, which Fail reads; warnings and information are
    // discarded.
    opj_set_error_handler(decoding.codec, KeepError, &decoding.error);
    opj_set_warning_handler(decoding.codec, Ignore, nullptr);
    opj_set_info_handler(decoding.codec, Ignore, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(decoding.codec, &parameters))
        decoding.Fail("the JPEG 2000 decoder cannot be set up");
    // A truncated codestream fails instead of decoding into zeros.
    opj_decoder_set_strict_mode(decoding.codec, OPJ_TRUE);

    // OpenJPEG takes its threads before it reads the header.
    const size_t pixels = size_t(rows) * size_t(columns);
    // Images of at least 256 × 256 pixels ask for every hardware thread, smaller ones for one; the
    // grant may be smaller, even 0, and below 2 the codec's thread setting is left alone.
    decoding.threads = Jp2ThreadBudget::Acquire(pixels >= kThreadedPixels ? Jp2ThreadBudget::Total() : 1);
    if (decoding.threads >= 2)
        opj_codec_set_threads(decoding.codec, int(decoding.threads));

    // memory is local to this function, so every read through the stream happens before it
    // returns; afterwards the stream is only destroyed.
    MemoryStream memory{input, length, 0};
    decoding.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (decoding.stream == nullptr)
        throw Jp2Error("the JPEG 2000 input cannot be created");
    opj_stream_set_user_data(decoding.stream, &memory, nullptr);
    opj_stream_set_user_data_length(decoding.stream, length);
    opj_stream_set_read_function(decoding.stream, ReadStream);
    opj_stream_set_skip_function(decoding.stream, SkipStream);
    opj_stream_set_seek_function(decoding.stream, SeekStream);

    if (!opj_read_header(decoding.stream, decoding.codec, &decoding.image) || decoding.image == nullptr)
        decoding.Fail("the JPEG 2000 header cannot be read");
    const opj_image_t& image = *decoding.image;
    const int width = int(image.x1 - image.x0);
    const int height = int(image.y1 - image.y0);
    // OpenJPEG's own reading of the header must give the declared size as well.
    if (int(image.numcomps) != samples || width != columns || height != rows)
        ThrowSizeMismatch(width, height, long(image.numcomps), columns, rows, samples);
    for (OPJ_UINT32 k = 0; k < image.numcomps; ++k)
    {
        const opj_image_comp_t& component = image.comps[k];
        // Zero or oversized subsampling factors and precisions outside 1 to 31 are rejected before
        // any sample is decoded.
        if (component.dx == 0 || component.dy == 0 || component.dx > OPJ_UINT32(columns) ||
            component.dy > OPJ_UINT32(rows) || component.prec < 1 || component.prec > 31)
            throw Jp2Error("a component of the codestream has an unusable size or precision");
    }

    if (!opj_decode(decoding.codec, decoding.stream, decoding.image) ||
        !opj_end_decompress(decoding.codec, decoding.stream))
        decoding.Fail("the JPEG 2000 codestream cannot be decoded");

    colourTransformUndone = false;
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(decoding.codec))
    {
        const bool sameSize = image.numcomps >= 3 && image.comps[0].dx == image.comps[1].dx &&
                              image.comps[0].dx == image.comps[2].dx && image.comps[0].dy == image.comps[1].dy &&
                              image.comps[0].dy == image.comps[2].dy;
        // True only when the default tile's mct is nonzero and the first three components share dx
        // and dy; without codestream info it stays false.
        colourTransformUndone = info->m_default_tile_info.mct != 0 && sameSize;
        opj_destroy_cstr_info(&info);
    }
    // A component left without data is refused, so the copies that follow never read a null plane.
    for (OPJ_UINT32 k = 0; k < image.numcomps; ++k)
        if (image.comps[k].data == nullptr)
            throw Jp2Error("a component of the codestream was not decoded");
}

bool IsSigned(LxTypesEnum type)
{
    return type == Lxint8Type || type == Lxint16Type || type == Lxint32Type;
}

template <class T>
void CopySamples(T* target, const OPJ_INT32* source, size_t count, int bitsStored, bool isSigned)
{
    // Bits Stored of 0, or 32 and above, means no masking: values are narrowed by a plain cast.
    if (bitsStored <= 0 || bitsStored >= 32)
    {
        for (size_t i = 0; i < count; ++i)
            target[i] = static_cast<T>(source[i]);
        return;
    }
    // The data set's Bits Stored and Pixel Representation win over the codestream's.
    const uint32_t mask = (uint32_t(1) << bitsStored) - 1;
    const uint32_t signBit = uint32_t(1) << (bitsStored - 1);
    for (size_t i = 0; i < count; ++i)
    {
        // With bitsStored 12, mask is 0xFFF and signBit 0x800: a signed sample 0xFFF gains every
        // high bit and becomes -1, while an unsigned 0x1FFF is cut to 4095.
        uint32_t value = uint32_t(source[i]) & mask;
        if (isSigned && (value & signBit) != 0)
            value |= ~mask;
        target[i] = static_cast<T>(static_cast<int32_t>(value));
    }
}

// Resizes a component plane to the full plane: nearest neighbour keeps
// signed data exact through the unsigned forms, cubic smooths the others.
bool ResizePlane(LxTypesEnum type, const void* source, int width, int height, void* target, int columns, int rows)
{
    const LxInterpolation interpolation = IsSigned(type) ? LxInterpolation::Nearest : LxInterpolation::Cubic;
    const double xFactor = double(columns) / width;
    const double yFactor = double(rows) / height;
    const LxSize sourceSize(width, height);
    const LxRect roi(0, 0, width, height);
    const LxSize targetSize(columns, rows);
    const int size = int(LxGetTypeSizeFromType(type));
    switch (type)
    {
    case Lxint8Type:
    case Lxuint8Type:
        // The 8-bit step equals the width in bytes; the wider cases multiply width and columns by
        // the element size to give byte steps.
        return LxResize8u(static_cast<const uint8_t*>(source), sourceSize, width, roi, static_cast<uint8_t*>(target),
                          columns, targetSize, xFactor, yFactor, interpolation);
    case Lxint16Type:
    case Lxuint16Type:
        return LxResize16u(static_cast<const uint16_t*>(source), sourceSize, width * size, roi,
                           static_cast<uint16_t*>(target), columns * size, targetSize, xFactor, yFactor,
                           interpolation);
    case Lxint32Type:
    case Lxuint32Type:
        // 32-bit integers go through the float routine, always with nearest neighbour, whatever
        // their signedness.
        return LxResize32f(static_cast<const float*>(source), sourceSize, width * size, roi,
                           static_cast<float*>(target), columns * size, targetSize, xFactor, yFactor,
                           LxInterpolation::Nearest);
    case LxfloatType:
        return LxResize32f(static_cast<const float*>(source), sourceSize, width * size, roi,
                           static_cast<float*>(target), columns * size, targetSize, xFactor, yFactor,
                           interpolation);
    default:
        // Any other element type cannot be resized, and DecodeJp2Frame then fails.
        return false;
    }
}

// The planes lie one after another, pixels elements each; sample s of pixel i goes to i * samples
// + s, so planes RRR GGG BBB become RGB RGB RGB.
template <class T>
void Interleave(const T* planes, T* target, size_t pixels, int samples)
{
    for (int s = 0; s < samples; ++s)
    {
        const T* plane = planes + size_t(s) * pixels;
        for (size_t i = 0; i < pixels; ++i)
            target[i * samples + s] = plane[i];
    }
}

// Threads held by all decodes in the process at once, changed only by Acquire and Release.
std::atomic<unsigned> g_threadsTaken{0};
} // namespace

const char* const kJp2DamagedSize =
    "the size in the codestream's header is damaged: its image lies outside its grid or has no components";

Jp2HeaderSize ReadJp2ImageSize(const unsigned char* input, size_t length, long& width, long& height,
                               long& components)
{
    // Null input counts as no codestream, not as a damaged one.
    if (input == nullptr)
        return Jp2HeaderSize::None;
    const unsigned char* end = input + length;
    const unsigned char* codestream = input;
    if (StartsWith(input, length, kJp2Signature, sizeof kJp2Signature))
    {
        // The codestream is the content of the "jp2c" box.
        codestream = nullptr;
        for (const unsigned char* box = input; end - box >= 8;)
        {
            // A box length of 1 means a 64-bit length follows the type, making the header 16
            // bytes.
            uint64_t boxLength = BigEndian32(box);
            size_t header = 8;
            if (boxLength == 1 && end - box >= 16)
            {
                boxLength = uint64_t(BigEndian32(box + 8)) << 32 | BigEndian32(box + 12);
                header = 16;
            }
            // The type is compared before the length is checked, so a "jp2c" box is found even
            // with a length of 0; for other boxes a length below the header or past the end stops
            // the walk without a codestream.
            if (std::memcmp(box + 4, "jp2c", 4) == 0)
            {
                codestream = box + header;
                break;
            }
            if (boxLength < header || boxLength > uint64_t(end - box))
                break;
            box += boxLength;
        }
        if (codestream == nullptr)
            return Jp2HeaderSize::None;
    }
    // SOC, then SIZ: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz.
    constexpr size_t kSizLength = 4 + 2 + 2 + 8 * 4 + 2;
    // 42 bytes are needed: the SOC and SIZ markers, Lsiz and Rsiz fill the 8 bytes skipped next,
    // then come eight 4-byte fields and the 2-byte Csiz.
    if (end - codestream < ptrdiff_t(kSizLength) ||
        !StartsWith(codestream, size_t(end - codestream), kCodestreamStart, sizeof kCodestreamStart))
        return Jp2HeaderSize::None;
    const unsigned char* siz = codestream + 8;
    // The image is the grid (Xsiz, Ysiz) less its offset (XOsiz, YOsiz), which must lie inside it.
    const uint32_t gridWidth = BigEndian32(siz);
    const uint32_t gridHeight = BigEndian32(siz + 4);
    const uint32_t offsetX = BigEndian32(siz + 8);
    const uint32_t offsetY = BigEndian32(siz + 12);
    // Csiz follows the eight 32-bit fields, 32 bytes after Xsiz.
    const long count = long(siz[32]) << 8 | siz[33];
    if (offsetX >= gridWidth || offsetY >= gridHeight || count == 0)
        return Jp2HeaderSize::Damaged;
    // Xsiz 1024 with XOsiz 512 gives a width of 512; offsets at or past the grid were refused
    // above, so width and height are at least 1.
    width = long(gridWidth - offsetX);
    height = long(gridHeight - offsetY);
    components = count;
    return Jp2HeaderSize::Read;
}

void CopyJp2Component(LxTypesEnum elementType, int columns, void* target, const opj_image_comp* component, int rows,
                      int bitsStored)
{
    // count uses the columns and rows passed in, not the component's own w and h, so callers pass
    // the size the component and target were allocated for.
    const size_t count = size_t(columns) * size_t(rows);
    const OPJ_INT32* source = component->data;
    const bool isSigned = IsSigned(elementType);
    switch (elementType)
    {
    case Lxint8Type:
    case Lxuint8Type:
        // Bits Stored is capped at the target's width: 16 for an 8-bit target becomes 8.
        CopySamples(static_cast<uint8_t*>(target), source, count, std::min(bitsStored, 8), isSigned);
        break;
    case Lxint16Type:
    case Lxuint16Type:
        CopySamples(static_cast<uint16_t*>(target), source, count, std::min(bitsStored, 16), isSigned);
        break;
    case Lxint32Type:
    case Lxuint32Type:
        CopySamples(static_cast<uint32_t*>(target), source, count, bitsStored, isSigned);
        break;
    case LxfloatType:
        // Floats take the decoded integers without masking; any other type leaves target
        // untouched.
        for (size_t i = 0; i < count; ++i)
            static_cast<float*>(target)[i] = static_cast<float>(source[i]);
        break;
    default:
        break;
    }
}

bool DecodeJp2Frame(int rows, int samples, const unsigned char* input, size_t inputLength, LxTypesEnum elementType,
                    int columns, void* output, int bitsStored, Jp2FrameInfo* info)
{
    Jp2FrameInfo localInfo;
    // result is reset on every call, so an old error or flag never survives; a null info is served
    // by a local one.
    Jp2FrameInfo& result = info != nullptr ? *info : localInfo;
    result = Jp2FrameInfo();
    // Only element types from Lxint8Type through Lxuint16Type in enum order are decoded; the
    // interleave at the end handles only 1- and 2-byte elements.
    if (elementType < Lxint8Type || elementType > Lxuint16Type)
    {
        result.error = LxFormat(L"elements of type %s are not supported", LxGetTypeNameFromType(elementType));
        return false;
    }
    if (rows < 1 || columns < 1 || samples < 1 || input == nullptr || output == nullptr)
    {
        result.error = L"the image is empty";
        return false;
    }
    try
    {
        Decoding decoding;
        DecodeImage(decoding, input, inputLength, rows, columns, samples, result.colourTransformUndone);

        const size_t pixels = size_t(rows) * size_t(columns);
        const size_t elementSize = LxGetTypeSizeFromType(elementType);
        const size_t planeBytes = pixels * elementSize;
        // A single sample decodes straight into output; several go into contiguous planes first
        // and are interleaved at the end, so planes stays empty for one sample.
        std::vector<unsigned char> planes(samples > 1 ? planeBytes * size_t(samples) : 0);
        std::vector<unsigned char> scratch;
        for (int k = 0; k < samples; ++k)
        {
            const opj_image_comp_t& component = decoding.image->comps[k];
            void* plane = samples > 1 ? planes.data() + planeBytes * size_t(k) : output;
            // A full-size component is copied directly; a subsampled one is copied at its own w ×
            // h into scratch and then scaled up to columns × rows.
            if (int(component.w) == columns && int(component.h) == rows)
            {
                CopyJp2Component(elementType, columns, plane, &component, rows, bitsStored);
                continue;
            }
            if (component.w < 1 || component.h < 1 || int(component.w) > columns || int(component.h) > rows)
                throw Jp2Error("a component of the codestream does not fit the image");
            scratch.assign(size_t(component.w) * component.h * elementSize, 0);
            CopyJp2Component(elementType, int(component.w), scratch.data(), &component, int(component.h),
                             bitsStored);
            if (!ResizePlane(elementType, scratch.data(), int(component.w), int(component.h), plane, columns, rows))
                throw Jp2Error("a subsampled component cannot be resized to the image");
        }
        if (samples > 1)
        {
            if (elementSize == 1)
                Interleave(planes.data(), static_cast<unsigned char*>(output), pixels, samples);
            else
                Interleave(reinterpret_cast<const uint16_t*>(planes.data()), static_cast<uint16_t*>(output), pixels,
                           samples);
        }
        return true;
    }
    catch (const Jp2Error& error)
    {
        // Error texts travel as UTF-8, including the × in size mismatches, and are converted back
        // here.
        result.error = wxString::FromUTF8(error.what());
    }
    catch (const std::bad_alloc&)
    {
        // A failing allocation of the sample buffers becomes an error result instead of leaving
        // the function.
        result.error = L"there is not enough memory to decode the codestream";
    }
    return false;
}

unsigned Jp2ThreadBudget::Total()
{
    // Computed once; hardware_concurrency may report 0, so the total is at least 1.
    static const unsigned total = std::max(1u, std::thread::hardware_concurrency());
    return total;
}

unsigned Jp2ThreadBudget::Available()
{
    const unsigned taken = g_threadsTaken.load();
    return taken < Total() ? Total() - taken : 0;
}

unsigned Jp2ThreadBudget::Acquire(unsigned wanted)
{
    // On a failed compare_exchange_weak, taken is reloaded and the share worked out again. With a
    // total of 8, 6 taken and 8 wanted, 2 are granted; with all 8 taken, 0 is returned and the
    // count stays as it was.
    unsigned taken = g_threadsTaken.load();
    for (;;)
    {
        const unsigned free = taken < Total() ? Total() - taken : 0;
        const unsigned granted = std::min(wanted, free);
        if (granted == 0)
            return 0;
        if (g_threadsTaken.compare_exchange_weak(taken, taken + granted))
            return granted;
    }
}

void Jp2ThreadBudget::Release(unsigned count)
{
    // Each decode gives back exactly what Acquire granted, as kept in Decoding::threads.
    if (count != 0)
        g_threadsTaken.fetch_sub(count);
}
