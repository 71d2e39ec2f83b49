/*
 * Tests the JPEG 2000 decoder that the data library registers with DCMTK. The tests cover
 * registration across LxDataInitialize and LxDataTerminate, the bits and sign taken from the
 * header over those of the codestream, refusal of wrong sizes and damaged input without writing
 * past the output buffer, random damage, subsampled chroma, the JP2 wrapper, the shared thread
 * budget, and DCMTK's frame-by-frame decoding. Each test writes its input with the test encoder
 * into its own LxTestFolder. Codestream then reads the written fragments back as raw bytes for
 * DecodeJp2Frame.
 */
#include "Jp2Codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include "LxCodecTestSupport.h"
#include "LxDataLibrary.h"
#include "LxDataTestSupport.h"
#include "LxTestCodecs.h"
#include "LxTestDicom.h"

namespace
{
using FilePtr = std::unique_ptr<LxDICOMFile>;

// Values from 2048 upward set bit 11; for example, x = 63 and y = 47 give 3911, which a signed
// 12-bit read turns into 3911 − 4096 = −185.
long Ramp12(int, int x, int y, int)
{
    return 30 * x + 43 * y; // up to 3911 in 64 × 48: needs all 12 bits
}

// A JPEG 2000 file of `format` written by the test encoder; its path.
std::filesystem::path WriteJp2(const LxTestFolder& folder, const std::string& name, const LxTestPixelFormat& format,
                               const LxTestPixelFn& pixels, const LxTestJp2Parameter& parameter = {})
{
    // The lossless flag chooses between the lossless-only syntax and the general JPEG 2000 syntax,
    // and the parameter is passed on to the encoder.
    LxTestDicom dicom;
    dicom.SetPixels(format, pixels);
    const auto path = folder / name;
    dicom.Save(path, {parameter.lossless ? EXS_JPEG2000LosslessOnly : EXS_JPEG2000, &parameter});
    return path;
}

// The codestream of a one-frame 64 × 48 monochrome image.
std::vector<unsigned char> Codestream(const LxTestFolder& folder, const LxTestPixelFormat& format,
                                      const LxTestPixelFn& pixels, const LxTestJp2Parameter& parameter = {})
{
    // The codestream is read back from the file's fragments. Its size and sample layout are
    // whatever the format argument gives, which is not always 64 × 48 or monochrome.
    return LxReadFragments(WriteJp2(folder, "codestream", format, pixels, parameter));
}

// 16-bit elements carrying 12 stored bits, which is the width Ramp12 needs.
const LxTestPixelFormat kMono12{.columns = 64, .rows = 48, .bitsAllocated = 16, .bitsStored = 12};

// A decoder counts as registered when DCMTK can change the syntax to explicit little endian.
bool Decodable(E_TransferSyntax syntax)
{
    return DcmCodecList::canChangeCoding(syntax, EXS_LittleEndianExplicit);
}

// The decoders the library registers, and what it must not claim.
const E_TransferSyntax kRegistered[] = {EXS_RLELossless,      EXS_JPEGProcess1,     EXS_JPEGProcess2_4,
                                        EXS_JPEGProcess6_8,   EXS_JPEGProcess10_12, EXS_JPEGProcess14,
                                        EXS_JPEGProcess14SV1, EXS_JPEG2000LosslessOnly, EXS_JPEG2000};
} // namespace

// Two rounds show that a terminated library registers its decoders again on the next
// initialisation. Each round checks every syntax in kRegistered both ways.
TEST(Jp2Codec, LibraryRegistersAndRemovesTheDecodersEachTime)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        LxDataTerminate();
        EXPECT_FALSE(IsJp2CodecRegistered());
        for (E_TransferSyntax syntax : kRegistered)
            EXPECT_FALSE(Decodable(syntax)) << DcmXfer(syntax).getXferName();
        LxDataInitialize();
        EXPECT_TRUE(IsJp2CodecRegistered());
        for (E_TransferSyntax syntax : kRegistered)
            EXPECT_TRUE(Decodable(syntax)) << DcmXfer(syntax).getXferName();
    }
    // The JPEG 2000 Part 2 syntaxes and transcoding stay outside.
    EXPECT_FALSE(Decodable(EXS_JPEG2000MulticomponentLosslessOnly));
    EXPECT_FALSE(Decodable(EXS_JPEG2000Multicomponent));
    EXPECT_FALSE(DcmCodecList::canChangeCoding(EXS_JPEG2000, EXS_JPEGProcess14SV1));
    // The decoder leads to any uncompressed syntax, so big endian explicit works while re-encoding
    // to another compressed syntax does not.
    EXPECT_TRUE(DcmCodecList::canChangeCoding(EXS_JPEG2000, EXS_BigEndianExplicit));

    // Registering twice leaves one entry: one unregistration removes it.
    RegisterJp2Codec();
    UnregisterJp2Codec();
    EXPECT_FALSE(Decodable(EXS_JPEG2000));
    RegisterJp2Codec();
    EXPECT_TRUE(Decodable(EXS_JPEG2000));
}

// The same codestreams are decoded under different element types and stored-bit counts. Each pixel
// must match what the header's type and bits make of the encoded value, whatever the codestream
// itself declares.
TEST(Jp2Codec, HeaderBitsAndSignWinOverTheCodestream)
{
    LxTestFolder folder(LxTestName());
    // An unsigned 12-bit codestream read as signed: sign-extended from bit 11.
    const std::vector<unsigned char> unsignedStream = Codestream(folder, kMono12, Ramp12);
    ASSERT_FALSE(unsignedStream.empty());
    // A signed 16-bit codestream read as unsigned 12 bits: masked.
    const auto signedRamp = [](int, int x, int y, int) { return long(30 * x + 43 * y) - 2000; };
    const std::vector<unsigned char> signedStream =
        Codestream(folder, {.columns = 64, .rows = 48, .bitsAllocated = 16, .isSigned = true}, signedRamp);
    ASSERT_FALSE(signedStream.empty());

    struct Case
    {
        const char* name;
        const std::vector<unsigned char>& stream;
        LxTypesEnum type;
        int bitsStored;
        std::function<long(long)> expected; // from the encoded value
    };
    // Worked values for −2000: masked to 12 bits it gives 4096 − 2000 = 2096, and masked to 16
    // bits it gives 65536 − 2000 = 63536. With zero bits the 16-bit signed type keeps −2000.
    const std::vector<Case> cases = {
        {"as encoded", unsignedStream, Lxuint16Type, 12, [](long v) { return v; }},
        {"unsigned read as signed", unsignedStream, Lxint16Type, 12, [](long v) { return v >= 2048 ? v - 4096 : v; }},
        {"signed read as unsigned 12 bits", signedStream, Lxuint16Type, 12, [](long v) { return v & 0xFFF; }},
        {"signed read as unsigned 16 bits", signedStream, Lxuint16Type, 16, [](long v) { return v & 0xFFFF; }},
        {"no bits given: the type's width", signedStream, Lxint16Type, 0, [](long v) { return v; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> out(64 * 48);
        Jp2FrameInfo info;
        // The arguments are rows, samples per pixel, input bytes and their count, element type,
        // columns, output, stored bits and the frame info. On failure the info's error is shown.
        ASSERT_TRUE(DecodeJp2Frame(48, 1, c.stream.data(), c.stream.size(), c.type, 64, out.data(), c.bitsStored,
                                   &info))
            << info.error;
        const bool isSigned = c.type == Lxint16Type;
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // Case holds the stream by reference, so the stream's address tells which
                // generator made it.
                const long encoded = &c.stream == &unsignedStream ? Ramp12(0, x, y, 0) : signedRamp(0, x, y, 0);
                // A signed result is read back by taking the 16-bit output as int16_t.
                const long value = isSigned ? long(int16_t(out[y * 64 + x])) : long(out[y * 64 + x]);
                // Every wrong pixel fails the test, but only the first three are reported.
                if (value != c.expected(encoded) && ++wrong <= 3)
                    ADD_FAILURE() << x << "," << y << ": " << value << " for " << c.expected(encoded);
            }
    }
}

// Each case must fail and set an error containing its reason. An empty reason is contained in any
// error, so those cases check only that there is an error. The canary words behind the buffer must
// be intact after the call.
TEST(Jp2Codec, WrongSizesAndDamageAreRefusedWithoutWritingPastTheBuffer)
{
    LxTestFolder folder(LxTestName());
    const std::vector<unsigned char> stream = Codestream(folder, kMono12, Ramp12);
    ASSERT_GT(stream.size(), 100u);
    constexpr uint16_t kCanary = 0xBEEF;

    struct Case
    {
        const char* name;
        int rows, columns, samples;
        LxTypesEnum type;
        std::vector<unsigned char> input;
        const wchar_t* reason;
    };
    // Two thirds of the stream. The next copy drops the last two bytes, which the case list treats
    // as the end marker.
    const std::vector<unsigned char> truncated(stream.begin(), stream.begin() + stream.size() * 2 / 3);
    const std::vector<unsigned char> noEnd(stream.begin(), stream.end() - 2);
    std::vector<unsigned char> notJ2k = stream;
    // Clears the second byte, which the case list expects to be refused as not a codestream.
    notJ2k[1] = 0x00;
    std::vector<unsigned char> badSize = stream;
    badSize[10] ^= 0x7F; // inside Xsiz
    std::vector<unsigned char> badOffset = stream;
    badOffset[16] |= 0x80; // XOsiz beyond Xsiz
    const std::vector<Case> cases = {
        {"more rows than encoded", 49, 64, 1, Lxuint16Type, stream, L"48"},
        {"fewer columns than encoded", 48, 32, 1, Lxuint16Type, stream, L"64"},
        {"three samples of one component", 48, 64, 3, Lxuint16Type, stream, L"components"},
        {"truncated", 48, 64, 1, Lxuint16Type, truncated, L"cannot be decoded"},
        {"without its end marker", 48, 64, 1, Lxuint16Type, noEnd, L"cannot be decoded"},
        {"not a codestream", 48, 64, 1, Lxuint16Type, notJ2k, L"not a JPEG 2000 codestream"},
        {"damaged size", 48, 64, 1, Lxuint16Type, badSize, L""},
        {"image offset beyond its grid", 48, 64, 1, Lxuint16Type, badOffset, L"outside its grid"},
        {"empty", 48, 64, 1, Lxuint16Type, {}, L""},
        {"32-bit elements", 48, 64, 1, Lxuint32Type, stream, L"not supported"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The buffer the data set's size asks for, and a canary behind it.
        const size_t elements = size_t(c.rows) * c.columns * c.samples;
        std::vector<uint16_t> out(elements + 16, kCanary);
        Jp2FrameInfo info;
        EXPECT_FALSE(DecodeJp2Frame(c.rows, c.samples, c.input.data(), c.input.size(), c.type, c.columns, out.data(),
                                    12, &info));
        EXPECT_FALSE(info.error.empty());
        EXPECT_TRUE(info.error.Contains(c.reason)) << info.error;
        EXPECT_TRUE(std::all_of(out.begin() + elements, out.end(), [](uint16_t v) { return v == kCanary; }));
    }
}

// Damages lossless and lossy streams 300 times each with a fixed seed, so every run repeats the
// same inputs. One to four bytes are overwritten, on even trials only within the first 200 bytes.
// Every fifth trial is also cut to a random shorter length, which may be zero. Success is allowed;
// a refusal must carry an error, and at least one refusal must occur.
TEST(Jp2Codec, DamagedCodestreamsNeverCrash)
{
    LxTestFolder folder(LxTestName());
    const std::vector<unsigned char> lossless = Codestream(folder, kMono12, Ramp12);
    LxTestJp2Parameter lossyParameter;
    lossyParameter.lossless = false;
    const std::vector<unsigned char> lossy = Codestream(folder, kMono12, Ramp12, lossyParameter);
    std::mt19937 random(1234);
    std::vector<uint16_t> out(64 * 48);
    int refused = 0;
    for (const auto* stream : {&lossless, &lossy})
        for (int trial = 0; trial < 300; ++trial)
        {
            std::vector<unsigned char> damaged = *stream;
            // Overwrite a few bytes, most often in the headers where markers lie.
            const int count = 1 + int(random() % 4);
            for (int i = 0; i < count; ++i)
            {
                // The limit keeps the index inside the stream even when it is shorter than 200
                // bytes.
                const size_t limit = trial % 2 == 0 ? std::min<size_t>(200, damaged.size()) : damaged.size();
                damaged[random() % limit] = static_cast<unsigned char>(random());
            }
            if (trial % 5 == 0)
                damaged.resize(random() % damaged.size());
            Jp2FrameInfo info;
            if (!DecodeJp2Frame(48, 1, damaged.data(), damaged.size(), Lxuint16Type, 64, out.data(), 12, &info))
            {
                ++refused;
                EXPECT_FALSE(info.error.empty());
            }
        }
    EXPECT_GT(refused, 0);
}

TEST(Jp2Codec, SubsampledChromaIsResizedToFullSize)
{
    LxTestFolder folder(LxTestName());
    // The largest value is 20 + 126 + 47 + 40 = 233, so every sample fits in 8 bits.
    const auto smooth = [](int, int x, int y, int s) { return long(20 + 2 * x + y + 20 * s); };
    LxTestJp2Parameter parameter;
    parameter.subsampleChroma = true;
    const std::vector<unsigned char> stream =
        Codestream(folder, {.columns = 64, .rows = 48, .samplesPerPixel = 3, .bitsAllocated = 8}, smooth, parameter);
    ASSERT_FALSE(stream.empty());
    std::vector<unsigned char> out(64 * 48 * 3);
    Jp2FrameInfo info;
    // The output is interleaved, three bytes per pixel.
    ASSERT_TRUE(DecodeJp2Frame(48, 3, stream.data(), stream.size(), Lxuint8Type, 64, out.data(), 8, &info))
        << info.error;
    EXPECT_FALSE(info.colourTransformUndone);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int s = 0; s < 3; ++s)
                worst = std::max(worst, std::abs(int(out[(y * 64 + x) * 3 + s]) - int(smooth(0, x, y, s))));
    // Full-size luminance is exact; the half-size planes are interpolated.
    EXPECT_LE(worst, 3);
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(out[(10 * 64 + x) * 3], smooth(0, x, 10, 0));
}

// The file is written inside a JP2 box wrapper and decoded through the library's own DICOM reading
// path. Every pixel must equal the ramp, as it would for a bare codestream.
TEST(Jp2Codec, Jp2WrapperDecodesLikeABareCodestream)
{
    LxTestFolder folder(LxTestName());
    LxTestJp2Parameter wrapped;
    wrapped.jp2Wrapper = true;
    const auto path = WriteJp2(folder, "wrapped", kMono12, Ramp12, wrapped);
    const std::vector<unsigned char> bytes = LxReadFragments(path);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes[4], 'j'); // the JP2 signature box
    FilePtr file = LxOpenTestDicom(path);
    ASSERT_NE(file, nullptr);
    const LxDecodedPixels p = LxReadDecodedPixels(*file);
    ASSERT_TRUE(p.ok);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(p.At(0, x, y, 0), Ramp12(0, x, y, 0)) << x << "," << y;
}

// The budget must be full at the start. Acquire grants at most what is left: asking for total + 5
// gives total, and asking for 1 while the budget is empty gives 0. Release puts threads back.
TEST(Jp2Codec, ThreadBudgetIsSharedByAllDecodes)
{
    const unsigned total = Jp2ThreadBudget::Total();
    ASSERT_GE(total, 1u);
    ASSERT_EQ(Jp2ThreadBudget::Available(), total);
    EXPECT_EQ(Jp2ThreadBudget::Acquire(total + 5), total);
    EXPECT_EQ(Jp2ThreadBudget::Acquire(1), 0u);
    Jp2ThreadBudget::Release(total);
    EXPECT_EQ(Jp2ThreadBudget::Acquire(1), 1u);
    EXPECT_EQ(Jp2ThreadBudget::Available(), total - 1);
    Jp2ThreadBudget::Release(1);

    // Decodes on several threads at once take threads from the budget and
    // give every one back.
    LxTestFolder folder(LxTestName());
    // Pixel (1, 1) is 7 + 13 = 20, the value each decode checks at index 513, which is row 1 and
    // column 1 of a 512-wide frame.
    const auto big = [](int, int x, int y, int) { return long((x * 7 + y * 13) % 4096); };
    const std::vector<unsigned char> stream =
        Codestream(folder, {.columns = 512, .rows = 512, .bitsAllocated = 16, .bitsStored = 12}, big);
    ASSERT_FALSE(stream.empty());
    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    // Four threads each decode three times. All 12 decodes must succeed, and the budget must be
    // full again once the threads have joined.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            std::vector<uint16_t> out(512 * 512);
            for (int i = 0; i < 3; ++i)
                if (DecodeJp2Frame(512, 1, stream.data(), stream.size(), Lxuint16Type, 512, out.data(), 12) &&
                    out[513] == big(0, 1, 1, 0))
                    ++decoded;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(decoded, 12);
    EXPECT_EQ(Jp2ThreadBudget::Available(), total);
}

TEST(Jp2Codec, FrameByFrameDecodingGivesTheSameFrame)
{
    LxTestFolder folder(LxTestName());
    const auto colour = [](int, int x, int y, int s) { return long(10 + 2 * x + y + 20 * s); };
    const auto path = WriteJp2(folder, "rgb", {.columns = 64, .rows = 48, .samplesPerPixel = 3, .bitsAllocated = 8},
                               colour);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.string().c_str()).good());
    DcmDataset* dataset = file.getDataset();
    DcmElement* element = nullptr;
    ASSERT_TRUE(dataset->findAndGetElement(DCM_PixelData, element).good());
    auto* pixelData = static_cast<DcmPixelData*>(element);

    // DCMTK's own frame API decodes frame 0 into a buffer of exactly one frame and reports the
    // colour model of the result.
    std::vector<unsigned char> frame(64 * 48 * 3);
    Uint32 startFragment = 0;
    OFString colourModel;
    ASSERT_TRUE(pixelData
                    ->getUncompressedFrame(dataset, 0, startFragment, frame.data(), Uint32(frame.size()), colourModel)
                    .good());
    EXPECT_EQ(colourModel, "RGB"); // written as YBR_RCT
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int s = 0; s < 3; ++s)
                ASSERT_EQ(frame[(y * 64 + x) * 3 + s], colour(0, x, y, s)) << x << "," << y << "," << s;

    // There is no second frame, and a short buffer is refused.
    startFragment = 0;
    EXPECT_TRUE(
        pixelData->getUncompressedFrame(dataset, 1, startFragment, frame.data(), Uint32(frame.size()), colourModel)
            .bad());
    startFragment = 0;
    EXPECT_TRUE(pixelData->getUncompressedFrame(dataset, 0, startFragment, frame.data(), 100, colourModel).bad());
}
