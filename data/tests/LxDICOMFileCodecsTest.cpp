// Every transfer syntax the viewer reads, made from one uncompressed source
// and decoded through LxDICOMFile::GetPixelData.
#include "LxDICOMFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include "LxCodecTestSupport.h"
#include "LxDataTestSupport.h"
#include "LxTestCodecs.h"
#include "LxTestDicom.h"

namespace
{
using FilePtr = std::unique_ptr<LxDICOMFile>;
using ParameterPtr = std::shared_ptr<DcmRepresentationParameter>;

// The source: 64 × 48 pixels, 12 of 16 bits, a ramp whose x and y steps
// differ (a transposition or row shift changes values) with a gentle wave
// that lossy coders keep.
constexpr int kColumns = 64;
// The refusal tests below expect the literal text "64 × 48", so changing either size means
// changing those expected reasons too.
constexpr int kRows = 48;

// Each x step adds 30 and each y step 25, with a wave of at most ±200 and 300 per frame, so for
// example (frame 0, 0, 0) gives 100. The largest value stays under 100 + 1890 + 1175 + 200 + 300 =
// 3665, inside the 12 stored bits even with two frames. The unnamed last parameter is the sample,
// ignored for one channel.
long Mono(int frame, int x, int y, int)
{
    return 100 + 30 * x + 25 * y + long(std::lround(200 * std::sin(x / 6.0) * std::cos(y / 8.0))) + 300 * frame;
}

// Over 64 × 48 red runs from 20 to 232, green from 200 down to 43 and blue from 60 to 217, so each
// channel fits 8 bits and no two channels are the same ramp.
long Colour(int frame, int x, int y, int s)
{
    // Smooth in each channel, different per channel.
    const long r = 20 + 3 * x + y / 2;
    const long g = 200 - 2 * y - x;
    const long b = 60 + x + 2 * y;
    return (s == 0 ? r : s == 1 ? g : b) + 10 * frame;
}

// Scaling by 40 spreads the 8-bit ramps over 16-bit values, up to 40 × 232 + 2 = 9282. Adding the
// sample index keeps channels apart even where two 8-bit channels happen to be equal.
long Colour16(int frame, int x, int y, int s)
{
    return 40 * Colour(frame, x, y, s) + s;
}

// The frames argument lets RLE and the refusal tests reuse the same ramp over several frames, each
// 300 higher than the one before.
LxTestPixelFormat MonoFormat(int frames = 1)
{
    return {.columns = kColumns, .rows = kRows, .frames = frames, .bitsAllocated = 16, .bitsStored = 12};
}

// The bits argument picks 8- or 16-bit samples, the latter only with Colour16 or the YCbCr ramps,
// whose values need more than 8 bits.
LxTestPixelFormat ColourFormat(int bits = 8)
{
    return {.columns = kColumns, .rows = kRows, .samplesPerPixel = 3, .bitsAllocated = bits};
}

// With no further arguments the codestream goes into one fragment with a basic offset table. The
// other cases split it into several fragments, with or without a table, so the reader must join
// fragments by itself.
ParameterPtr Jp2(bool lossless, int fragments = 1, bool offsetTable = true)
{
    auto p = std::make_shared<LxTestJp2Parameter>();
    p->lossless = lossless;
    p->fragments = fragments;
    p->offsetTable = offsetTable;
    return p;
}

// Writes `dicom` as `syntax` into the folder, then changes the written data set
// with `damage` (none when null), keeping the compressed pixel data as it is.
std::filesystem::path WriteDamaged(const LxTestFolder& folder, const std::string& name, const LxTestDicom& dicom,
                                   E_TransferSyntax syntax, const DcmRepresentationParameter* parameter,
                                   const std::function<void(DcmDataset&)>& damage)
{
    // The file is written first and then reloaded, so damage acts on exactly what the writer
    // produced rather than on the LxTestDicom before encoding.
    const auto path = folder / name;
    dicom.Save(path, {syntax, parameter});
    if (damage)
    {
        DcmFileFormat written;
        // EXPECT rather than ASSERT is used because gtest's ASSERT macros only compile in
        // functions that return void, and this one returns the path.
        EXPECT_TRUE(written.loadFile(path.string().c_str()).good());
        damage(*written.getDataset());
        EXPECT_TRUE(written.saveFile(path.string().c_str(), syntax).good());
    }
    return path;
}

// GetPixelData refuses the file, twice, with one error naming it and `reason`.
void ExpectRefused(const std::filesystem::path& path, const wchar_t* reason)
{
    // Calling twice checks that a refused file keeps refusing without reporting again: exactly one
    // error line may name the path.
    FilePtr file = LxOpenTestDicom(path);
    ASSERT_NE(file, nullptr);
    LxCapturedLog log;
    EXPECT_EQ(file->GetPixelData(), nullptr);
    EXPECT_EQ(file->GetPixelData(), nullptr);
    ASSERT_EQ(log.Count(LxLogger::LOG_ERROR, LxPathText(path)), 1);
    // The Count assertion above guarantees at least one line, so Lines().back() is safe to stream
    // when this expectation fails.
    EXPECT_TRUE(log.Contains(LxLogger::LOG_ERROR, reason)) << log.Lines().back().text;
}

// One transfer syntax to write and read back. Parameter stays null for native and RLE syntaxes,
// which need no codec settings.
struct Case
{
    const char* name;
    E_TransferSyntax syntax;
    ParameterPtr parameter;
    LxTestPixelFormat format;
    LxTestPixelFn pixels;
    /// Largest difference of modality values allowed: 0 for lossless.
    double tolerance;
    /// The photometric interpretation after decoding; empty: as written.
    const wchar_t* photometric = L"";
};

// A baseline tolerance of 40 allows about three 8-bit levels of roughly 13 source units each. The
// 12-bit processes get 12, only a few steps.
std::vector<Case> Cases()
{
    const auto lossy = [](int quality) { return std::make_shared<DJ_RPLossy>(quality); };
    // DJ_RPLossless takes a predictor and a point transform. A point transform of 0 keeps every
    // bit, so these cases stay exactly lossless.
    const auto lossless = [](int predictor) { return std::make_shared<DJ_RPLossless>(predictor, 0); };
    // Lossy tolerances: a few quantisation steps of the source's value range
    // (12 bits; 8-bit processes rescale it into 256 levels of about 13).
    return {
        {"explicit little endian", EXS_LittleEndianExplicit, nullptr, MonoFormat(), Mono, 0},
        {"implicit little endian", EXS_LittleEndianImplicit, nullptr, MonoFormat(), Mono, 0},
        {"explicit big endian", EXS_BigEndianExplicit, nullptr, MonoFormat(), Mono, 0},
        {"deflated", EXS_DeflatedLittleEndianExplicit, nullptr, MonoFormat(), Mono, 0},
        {"RLE", EXS_RLELossless, nullptr, MonoFormat(), Mono, 0},
        {"RLE, RGB", EXS_RLELossless, nullptr, ColourFormat(), Colour, 0},
        {"RLE, two frames", EXS_RLELossless, nullptr, MonoFormat(2), Mono, 0},
        {"JPEG baseline", EXS_JPEGProcess1, lossy(95), MonoFormat(), Mono, 40},
        {"JPEG baseline, RGB", EXS_JPEGProcess1, lossy(95), ColourFormat(), Colour, 8, L"RGB"},
        {"JPEG extended, 12 bits", EXS_JPEGProcess2_4, lossy(95), MonoFormat(), Mono, 12},
        {"JPEG spectral selection", EXS_JPEGProcess6_8, lossy(95), MonoFormat(), Mono, 12},
        {"JPEG progressive", EXS_JPEGProcess10_12, lossy(95), MonoFormat(), Mono, 12},
        {"JPEG lossless", EXS_JPEGProcess14, lossless(6), MonoFormat(), Mono, 0},
        {"JPEG lossless, first-order prediction", EXS_JPEGProcess14SV1, lossless(1), MonoFormat(), Mono, 0},
        {"JPEG lossless, RGB", EXS_JPEGProcess14SV1, lossless(1), ColourFormat(), Colour, 0},
        {"JPEG 2000 lossless", EXS_JPEG2000LosslessOnly, Jp2(true), MonoFormat(), Mono, 0},
        {"JPEG 2000 lossy", EXS_JPEG2000, Jp2(false), MonoFormat(), Mono, 12},
        {"JPEG 2000 lossless, 3 fragments, offset table", EXS_JPEG2000LosslessOnly, Jp2(true, 3, true),
         MonoFormat(), Mono, 0},
        {"JPEG 2000 lossless, 3 fragments, no offset table", EXS_JPEG2000LosslessOnly, Jp2(true, 3, false),
         MonoFormat(), Mono, 0},
        {"JPEG 2000 lossy, 4 fragments, no offset table", EXS_JPEG2000, Jp2(false, 4, false), MonoFormat(), Mono,
         12},
        {"JPEG 2000 lossless, RGB (YBR_RCT)", EXS_JPEG2000LosslessOnly, Jp2(true), ColourFormat(), Colour, 0,
         L"RGB"},
        {"JPEG 2000 lossy, RGB (YBR_ICT)", EXS_JPEG2000, Jp2(false), ColourFormat(), Colour, 3, L"RGB"},
        {"JPEG 2000 lossless, 16-bit RGB", EXS_JPEG2000LosslessOnly, Jp2(true), ColourFormat(16), Colour16, 0,
         L"RGB"},
    };
}
} // namespace

// Each case is written with one syntax, reopened, and decoded twice. The file is compared sample
// by sample against the function that made it.
TEST(LxDICOMFileCodecs, EverySyntaxDecodesToTheSource)
{
    LxTestFolder folder(LxTestName());
    int number = 0;
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        LxTestDicom dicom;
        dicom.SetPixels(c.format, c.pixels);
        // Numbered names keep every case in its own file within the one test folder.
        const auto path = folder / ("f" + std::to_string(++number));
        ASSERT_NO_THROW(dicom.Save(path, {c.syntax, c.parameter.get()}));
        FilePtr file = LxOpenTestDicom(path);
        ASSERT_NE(file, nullptr);
        // The reader must report the syntax it found in the file, so a writer that silently fell
        // back to another syntax fails here.
        EXPECT_EQ(file->GetPixelDataRepresentation(), c.syntax);

        // The second round checks that FreePixelData leaves the file able to decode again with the
        // same result.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round == 0 ? "first decode" : "decoded again after FreePixelData");
            LxCapturedLog log;
            const LxDecodedPixels p = LxReadDecodedPixels(*file);
            ASSERT_TRUE(p.ok);
            // gtest evaluates the streamed message only on failure, when the log is not empty, so
            // Lines()[0] is never read from an empty log.
            EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
            ASSERT_EQ(p.columns, c.format.columns);
            ASSERT_EQ(p.rows, c.format.rows);
            ASSERT_EQ(p.frames, c.format.frames);
            ASSERT_EQ(p.samples, c.format.samplesPerPixel);
            // An empty photometric string means the interpretation is not checked. Only its first
            // character is tested.
            if (*c.photometric != 0)
            {
                EXPECT_EQ(p.photometric, c.photometric);
            }

            double worst = 0;
            int wrong = 0;
            for (int f = 0; f < p.frames; ++f)
                for (int y = 0; y < p.rows; ++y)
                    for (int x = 0; x < p.columns; ++x)
                        for (int s = 0; s < p.samples; ++s)
                        {
                            // Frames are outermost and samples are interleaved within a pixel. For
                            // one sample, frame 0, y 1, x 2 gives (0 × 48 + 1) × 64 + 2 = 66.
                            const size_t index = ((size_t(f) * p.rows + y) * p.columns + x) * p.samples + s;
                            // The source has slope 1 and intercept 0: its values are its modality values.
                            const double difference = std::abs(p.Modality(index) - double(c.pixels(f, x, y, s)));
                            worst = std::max(worst, difference);
                            // Every sample beyond the tolerance is counted, but only the first
                            // three are reported, so one broken case cannot flood the output.
                            if (difference > c.tolerance && ++wrong <= 3)
                                ADD_FAILURE() << "frame " << f << " x " << x << " y " << y << " sample " << s
                                              << ": " << p.Modality(index) << " for " << c.pixels(f, x, y, s);
                        }
            // The largest difference is shown so that a failing tolerance can be judged against
            // what the codec actually did.
            EXPECT_EQ(wrong, 0) << "largest difference " << worst;
            file->FreePixelData();
        }
    }
}

TEST(LxDICOMFileCodecs, Jpeg2000ImagesTheDecoderRefusesAreReported)
{
    // Each case damages a lossless JPEG 2000 file so that decoding must fail. Condition is the
    // decoder's status text, and reason is the file's own explanation; both must appear in the one
    // error.
    struct Case
    {
        const char* name;
        LxTestPixelFormat format;
        /// Changes the written file's data set afterwards; null for none.
        std::function<void(DcmDataset&)> edit;
        const wchar_t* condition;
        const wchar_t* reason;
    };
    const std::vector<Case> cases = {
        {"two frames", MonoFormat(2), nullptr, L"Pixel representation cannot be changed", L"more than one frame"},
        {"Bits Allocated 12", MonoFormat(), [](DcmDataset& d) { d.putAndInsertUint16(DCM_BitsAllocated, 12); },
         L"Pixel representation cannot be changed", L"Bits Allocated 12"},
        {"colour of an unknown model", ColourFormat(),
         [](DcmDataset& d) { d.putAndInsertString(DCM_PhotometricInterpretation, "HSV"); },
         L"Pixel representation cannot be changed", L"HSV"},
        {"colour without Planar Configuration", ColourFormat(),
         [](DcmDataset& d) { d.findAndDeleteElement(DCM_PlanarConfiguration); }, L"Tag not found",
         L"Planar Configuration"},
        // Refused before the decoder is asked, so without a DCMTK condition.
        {"more rows than encoded", MonoFormat(), [](DcmDataset& d) { d.putAndInsertUint16(DCM_Rows, kRows + 1); },
         L"the codestream holds", L"64 × 48"},
        // An image offset beyond the grid gave a width of minus two billion.
        {"image offset beyond its grid", MonoFormat(),
         [](DcmDataset& d) {
             // The codestream is edited in place inside the first fragment. WriteDamaged then
             // saves the dataset unchanged in the same syntax, so the edit reaches the file.
             DcmPixelData* pixelData = nullptr;
             DcmPixelSequence* sequence = nullptr;
             DcmPixelItem* item = nullptr;
             Uint8* bytes = nullptr;
             ASSERT_TRUE(d.findAndGetElement(DCM_PixelData, reinterpret_cast<DcmElement*&>(pixelData)).good());
             ASSERT_TRUE(pixelData->getEncapsulatedRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence).good());
             ASSERT_TRUE(sequence->getItem(item, 1).good());
             ASSERT_TRUE(item->getUint8Array(bytes).good());
             // JPEG 2000 places SOC and SIZ at the start of a bare codestream. The SIZ length,
             // capabilities, Xsiz and Ysiz fields come before the field changed below.
             ASSERT_EQ(bytes[0], 0xFF); // a bare codestream: SOC, then SIZ
             // Byte 16 is the most significant byte of the big-endian XOsiz. Setting its top bit
             // makes the offset at least 2^31, far past the 64-column width.
             bytes[16] |= 0x80;         // XOsiz
         },
         L"the size in the codestream's header is damaged", L"outside its grid"},
    };
    LxTestFolder folder(LxTestName());
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestDicom dicom;
        // Three-sample formats get the colour ramp and the rest get the grey ramp, matching the
        // layout each case declares.
        dicom.SetPixels(c.format, c.format.samplesPerPixel == 3 ? Colour : Mono);
        const ParameterPtr parameter = Jp2(true);
        const auto path = WriteDamaged(folder, "f" + std::to_string(++number), dicom, EXS_JPEG2000LosslessOnly,
                                       parameter.get(), c.edit);
        FilePtr file = LxOpenTestDicom(path);
        ASSERT_NE(file, nullptr);

        LxCapturedLog log;
        EXPECT_EQ(file->GetPixelData(), nullptr);
        EXPECT_EQ(file->GetPixelData(), nullptr);
        // Both calls together may log only once, so the refusal is remembered and not reported
        // again.
        ASSERT_EQ(log.Lines().size(), 1u); // once per opened file
        EXPECT_EQ(log.Lines()[0].type, LxLogger::LOG_ERROR);
        const wxString text = log.Lines()[0].text;
        // A minus after a space would mean a size computed from the damaged header went negative,
        // as an offset past the grid can make it.
        EXPECT_FALSE(text.Contains(L" -")) << "no size is negative: " << text;
        EXPECT_TRUE(text.Contains(LxPathText(path))) << text;
        EXPECT_TRUE(text.Contains(c.condition)) << text;
        EXPECT_TRUE(text.Contains(c.reason)) << text;
    }
}

// YCbCr stored in JPEG 2000 without the multi-component transform comes out as
// RGB, as DCMTK's JPEG decoder gives YBR_FULL, and only once: after the decoded
// data is given back, the file decodes to the same RGB again.
TEST(LxDICOMFileCodecs, YCbCrJpeg2000WithoutTransformBecomesRgbOnce)
{
    // Full range: the YCbCr of a colour ramp, each component over the whole range.
    const auto fullRange = [](int bits) {
        // Colour's 8-bit ramps are scaled to the chosen depth, and the chroma centre is half the
        // range, 128 or 32768.
        const double top = bits == 8 ? 255.0 : 65535.0;
        const double centre = bits == 8 ? 128.0 : 32768.0;
        return [=](int f, int x, int y, int s) {
            const double r = Colour(f, x, y, 0) * top / 255.0;
            const double g = Colour(f, x, y, 1) * top / 255.0;
            const double b = Colour(f, x, y, 2) * top / 255.0;
            // These are the full-range BT.601 weights. Rounding and clamping to the range lose up
            // to half a unit, which the comparison's tolerance of 1 absorbs.
            const double values[3] = {0.299 * r + 0.587 * g + 0.114 * b,
                                      centre - 0.168736 * r - 0.331264 * g + 0.5 * b,
                                      centre + 0.5 * r - 0.418688 * g - 0.081312 * b};
            return long(std::clamp(std::lround(values[s]), 0L, long(top)));
        };
    };
    // The expected RGB is computed by inverting the stored components, not from the original ramp,
    // so rounding in the forward step does not count against the decoder.
    const auto fullRangeRgb = [](int bits, const LxTestPixelFn& stored) {
        const double top = bits == 8 ? 255.0 : 65535.0;
        const double centre = bits == 8 ? 128.0 : 32768.0;
        return [=](int x, int y, int s) {
            const double luma = double(stored(0, x, y, 0));
            const double cb = stored(0, x, y, 1) - centre;
            const double cr = stored(0, x, y, 2) - centre;
            // Cb and Cr are taken relative to the centre first, because the inverse weights apply
            // to signed chroma.
            const double rgb[3] = {luma + 1.402 * cr, luma - 0.344136 * cb - 0.714136 * cr, luma + 1.772 * cb};
            // Clamping mirrors the decoder, which cannot give values outside 0 to top.
            return std::clamp(rgb[s], 0.0, top);
        };
    };
    // Studio range, grey: Y from 16 up, Cb = Cr = 128.
    const LxTestPixelFn studioGrey = [](int, int x, int, int s) { return s == 0 ? long(16 + 3 * x) : 128L; };
    struct Case
    {
        const char* name;
        const char* photometric;
        int bits;
        LxTestPixelFn stored;
        std::function<double(int x, int y, int s)> rgb;
    };
    // The studio-range case expects Y scaled from 16–235 onto 0–255. At x 63, Y is 205, which
    // gives 189 × 255 / 219 ≈ 220.1.
    const std::vector<Case> cases = {
        {"YBR_PARTIAL_422", "YBR_PARTIAL_422", 8, studioGrey,
         [](int x, int, int) { return (16 + 3 * x - 16) * 255.0 / 219.0; }},
        {"YBR_FULL, 8 bits", "YBR_FULL", 8, fullRange(8), fullRangeRgb(8, fullRange(8))},
        {"YBR_FULL, 16 bits", "YBR_FULL", 16, fullRange(16), fullRangeRgb(16, fullRange(16))},
    };
    LxTestFolder folder(LxTestName());
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestPixelFormat format = ColourFormat(c.bits);
        format.photometric = c.photometric;
        LxTestDicom dicom;
        dicom.SetPixels(format, c.stored);
        auto parameter = std::make_shared<LxTestJp2Parameter>();
        // Without the multi-component transform the three components are stored as given, so
        // turning them into RGB is left to the reader.
        parameter->colourTransform = false;
        const auto path = WriteDamaged(folder, "f" + std::to_string(++number), dicom, EXS_JPEG2000LosslessOnly,
                                       parameter.get(), nullptr);
        FilePtr file = LxOpenTestDicom(path);
        ASSERT_NE(file, nullptr);
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round == 0 ? "first decode" : "after FreePixelData");
            const LxDecodedPixels p = LxReadDecodedPixels(*file);
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.photometric, L"RGB");
            // Every seventh row, 0 to 42, is sampled. The ramps vary along x, so whole rows are
            // compared.
            for (int y = 0; y < p.rows; y += 7)
                for (int x = 0; x < p.columns; ++x)
                    for (int s = 0; s < 3; ++s)
                        ASSERT_NEAR(p.At(0, x, y, s), c.rgb(x, y, s), 1.0) << x << "," << y << "," << s;
            file->FreePixelData();
        }
    }
}

// A damaged header declares fewer bits than the codestream holds, which only
// decoding tells. DCMTK's decoder sizes its output by the stream's precision
// and corrects the header: the decoded data must not be taken for the declared
// layout (16-bit samples read as bytes). The same holds for Samples per Pixel
// and Number of Frames, which the codestream checks before decoding see first.
TEST(LxDICOMFileCodecs, DecodedLayoutThatDiffersFromTheHeaderIsRefused)
{
    // The lossless stream keeps the source's precision, while the damaged header claims 8 bits.
    // The decoder then produces 16-bit samples, and the reader must notice the mismatch rather
    // than read those bytes as 8-bit pixels.
    LxTestDicom dicom;
    dicom.SetPixels(MonoFormat(), Mono);
    LxTestFolder folder(LxTestName());
    const ParameterPtr lossless = std::make_shared<DJ_RPLossless>(1, 0);
    const auto path = WriteDamaged(folder, "twelve bits as eight", dicom, EXS_JPEGProcess14SV1, lossless.get(),
                                   [](DcmDataset& d) {
                                       d.putAndInsertUint16(DCM_BitsAllocated, 8);
                                       d.putAndInsertUint16(DCM_BitsStored, 8);
                                       d.putAndInsertUint16(DCM_HighBit, 7);
                                   });
    // The message lists decoded and declared values side by side in the same order, and Bits
    // Allocated is the only one that differs.
    ExpectRefused(path, L"the decoded pixel data has Samples per Pixel 1, Bits Allocated 16, Number of Frames 1 "
                        L"where the header declares Samples per Pixel 1, Bits Allocated 8, Number of Frames 1");
}

// A damaged header declares more pixels or frames than the codestreams hold:
// the declared size is checked against the codestream's own header and the
// fragments before anything is decoded, and an impossible size is refused.
TEST(LxDICOMFileCodecs, DeclaredSizeIsCheckedAgainstTheCodestreamBeforeDecoding)
{
    // Each case writes a valid file, then enlarges one declared dimension. The reason names what
    // the codestream or fragments actually hold.
    struct Case
    {
        const char* name;
        E_TransferSyntax syntax;
        ParameterPtr parameter;
        LxTestPixelFormat format;
        std::function<void(DcmDataset&)> damage;
        const wchar_t* reason;
    };
    const ParameterPtr lossy = std::make_shared<DJ_RPLossy>(95);
    const ParameterPtr lossless = std::make_shared<DJ_RPLossless>(1, 0);
    const ParameterPtr jp2 = Jp2(true);
    // Rows and Columns are unsigned 16-bit values, so 48 × 1000 = 48000 still fits.
    const auto rows = [](Uint16 n) { return [n](DcmDataset& d) { d.putAndInsertUint16(DCM_Rows, n); }; };
    const auto columns = [](Uint16 n) { return [n](DcmDataset& d) { d.putAndInsertUint16(DCM_Columns, n); }; };
    // Number of Frames is stored as text, which is why it is set with a string.
    const auto frames = [](const char* n) { return [n](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, n); }; };
    const std::vector<Case> cases = {
        {"JPEG baseline, Rows", EXS_JPEGProcess1, lossy, MonoFormat(), rows(48 * 1000), L"64 × 48"},
        {"JPEG baseline RGB, Columns", EXS_JPEGProcess1, lossy, ColourFormat(), columns(65), L"64 × 48"},
        {"JPEG baseline RGB, six samples", EXS_JPEGProcess1, lossy, ColourFormat(),
         [](DcmDataset& d) { d.putAndInsertUint16(DCM_SamplesPerPixel, 6); }, L"of 3 components"},
        {"JPEG lossless, Rows", EXS_JPEGProcess14SV1, lossless, MonoFormat(), rows(49), L"64 × 48"},
        {"JPEG lossless, frames", EXS_JPEGProcess14SV1, lossless, MonoFormat(2), frames("40000"), L"40000 frames"},
        {"JPEG 2000, Rows", EXS_JPEG2000LosslessOnly, jp2, MonoFormat(), rows(60000), L"64 × 48"},
        {"RLE, Rows", EXS_RLELossless, nullptr, MonoFormat(), rows(60000), L"segment"},
        {"JPEG baseline, beyond any memory", EXS_JPEGProcess1, lossy, ColourFormat(),
         [](DcmDataset& d) {
             // Declared as is, this is 65535 × 65535 × 3 samples × 1000 frames, about 1.3 × 10^13
             // bytes. It is refused before any allocation is attempted.
             d.putAndInsertUint16(DCM_Rows, 65535);
             d.putAndInsertUint16(DCM_Columns, 65535);
             d.putAndInsertString(DCM_NumberOfFrames, "1000");
         },
         L"bytes"},
    };
    LxTestFolder folder(LxTestName());
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestDicom dicom;
        dicom.SetPixels(c.format, c.format.samplesPerPixel == 3 ? Colour : Mono);
        // Each damaged file is written, reopened and checked for one error naming the file and its
        // reason, with two reads returning no pixel data.
        ExpectRefused(
            WriteDamaged(folder, "f" + std::to_string(++number), dicom, c.syntax, c.parameter.get(), c.damage),
            c.reason);
    }
}
