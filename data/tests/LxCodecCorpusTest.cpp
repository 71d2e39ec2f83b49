// Decoding real third-party files (scripts/fetch-test-data.sh, $VELMORA_TESTDATA)
// against DCMTK's own command-line decoders and OpenJPEG's opj_decompress.
#include "LxDICOMFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include "LxCodecTestSupport.h"
#include "LxDataTestSupport.h"

namespace
{
using FilePtr = std::unique_ptr<LxDICOMFile>;

// dcmdjpeg must exit with 0. For opj_decompress only a negative result from LxRunTool skips, so
// any non-negative exit of its help call is accepted.
#define REQUIRE_TOOLS()                                                                                                \
    if (LxRunTool({"dcmdjpeg", "--version"}) != 0 || LxRunTool({"opj_decompress", "-h"}) < 0)                        \
    GTEST_SKIP() << "the dcmtk and libopenjp2-tools packages are needed"

// A DICOM file with the standard preamble has the four bytes DICM after 128 bytes. A file too
// short to hold them gives false.
bool HasDicomMarker(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    char marker[4] = {};
    file.seekg(128);
    return file.read(marker, 4) && std::memcmp(marker, "DICM", 4) == 0;
}

bool IsJpeg2000(E_TransferSyntax syntax)
{
    return syntax == EXS_JPEG2000LosslessOnly || syntax == EXS_JPEG2000;
}

// A line of the log that names `path` and says more than that.
bool Reported(const LxCapturedLog& log, const std::filesystem::path& path)
{
    // A line counts only when it is more than 20 characters longer than the path, so a bare
    // mention of the file with no reason does not pass.
    for (const auto& line : log.Lines())
        if (line.text.Contains(LxPathText(path)) && line.text.length() > LxPathText(path).length() + 20)
            return true;
    return false;
}

// DCMTK's decode of the file by its command-line tools.
LxDecodedPixels DcmtkReference(const std::filesystem::path& path, E_TransferSyntax syntax,
                               const std::filesystem::path& scratch)
{
    // The output is removed first, so a file left by an earlier run cannot be read back as this
    // file's reference.
    const std::string out = (scratch / "reference.dcm").string();
    std::filesystem::remove(out);
    std::vector<std::string> command;
    // RLE goes through dcmdrle and other encapsulated syntaxes through dcmdjpeg. Native data goes
    // through dcmconv +te, which writes explicit VR little endian.
    if (syntax == EXS_RLELossless)
        command = {"dcmdrle", path.string(), out};
    else if (DcmXfer(syntax).isEncapsulated())
        command = {"dcmdjpeg", path.string(), out};
    else
        command = {"dcmconv", "+te", path.string(), out};
    if (LxRunTool(command) != 0)
        return {};
    // The tool's output is read back through the same LxReadDecodedPixels as the file under test,
    // so both sides have the same layout.
    FilePtr reference = LxOpenTestDicom(out);
    return reference ? LxReadDecodedPixels(*reference) : LxDecodedPixels{};
}

// OpenJPEG's decode of the file's codestream, with the data set's Bits
// Stored and Pixel Representation applied as the viewer applies them.
LxDecodedPixels OpenJpegReference(const std::filesystem::path& path, const LxDecodedPixels& decoded,
                                  const std::filesystem::path& scratch)
{
    LxDecodedPixels p;
    const std::vector<unsigned char> codestream = LxReadFragments(path);
    // Under 12 bytes there is not even room for the JP2 signature box checked next, so an empty,
    // not-ok reference is returned.
    if (codestream.size() < 12)
        return p;
    // A JP2 file starts with a signature box whose type 'jP' sits at bytes 4 and 5. Anything else
    // is taken as a raw codestream, and the extension tells opj_decompress which one it gets.
    const bool jp2 = codestream[4] == 'j' && codestream[5] == 'P';
    const auto input = scratch / (jp2 ? "codestream.jp2" : "codestream.j2k");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(codestream.data()),
                                                 std::streamsize(codestream.size()));
    // Per-component outputs are removed first so that a component the tool does not write this
    // time is not read from an earlier file.
    for (int k = 0; k < 4; ++k)
        std::filesystem::remove(scratch / ("out_" + std::to_string(k) + ".pgx"));
    if (LxRunTool({"opj_decompress", "-i", input.string(), "-o", (scratch / "out.pgx").string()}) != 0)
        return p;
    // Starts from the viewer's result to keep its dimensions and header fields, then overwrites
    // every value from the PGX components.
    p = decoded;
    // Bits Stored is capped at Bits Allocated. With 13 stored bits and signed data, a raw 0x1FFF
    // is masked to 13 bits, has bit 12 set and becomes -1.
    const int bits = std::min(decoded.bitsStored, decoded.bitsAllocated);
    const size_t pixels = size_t(decoded.columns) * decoded.rows;
    for (int k = 0; k < decoded.samples; ++k)
    {
        const LxPgxComponent c = LxReadPgx(scratch / ("out_" + std::to_string(k) + ".pgx"));
        // A missing component, or one of another size, gives an empty, not-ok reference.
        if (!c.ok || size_t(c.width) * c.height != pixels)
            return {};
        for (size_t i = 0; i < pixels; ++i)
            p.values[i * decoded.samples + k] = LxStoredValue(uint32_t(c.values[i]), bits, decoded.isSigned);
    }
    return p;
}
} // namespace

TEST(LxCodecCorpus, EveryFileDecodesAsTheReferenceDoesOrIsRefusedWithAReason)
{
    LX_REQUIRE_CORPUS();
    REQUIRE_TOOLS();
    LxTestFolder scratch(LxTestName());
    // Side files kept beside the images are skipped by extension. Hidden files are skipped by
    // their leading dot.
    const std::set<std::string> notDicom = {".txt", ".json", ".dump", ".gz", ".md", ".py"};
    std::map<std::string, int> decodedBySyntax;
    int refused = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(LxTestCorpus()))
    {
        const auto& path = entry.path();
        if (!entry.is_regular_file() || path.filename().string()[0] == '.' ||
            notDicom.count(path.extension().string()) != 0)
            continue;
        SCOPED_TRACE(path.string());
        // The log is captured before opening so that messages from the open itself are seen.
        LxCapturedLog log;
        FilePtr file = LxOpenTestDicom(path);
        if (!file)
        {
            // Damaged DICOM files are reported; other files are simply not DICOM.
            if (HasDicomMarker(path))
            {
                EXPECT_TRUE(Reported(log, path));
            }
            continue;
        }
        const auto syntax = E_TransferSyntax(file->GetPixelDataRepresentation());
        if (syntax == EXS_Unknown)
            continue; // no pixel data
        const LxDecodedPixels decoded = LxReadDecodedPixels(*file);
        // A file the viewer cannot decode counts as refused and needs a log line naming it. The
        // last log line is printed as the reason.
        if (!decoded.ok)
        {
            ++refused;
            EXPECT_TRUE(Reported(log, path));
            std::cout << "[ refused  ] " << path.filename().string() << ": "
                      << (log.Lines().empty() ? std::string() : std::string(log.Lines().back().text.utf8_str()))
                      << "\n";
            continue;
        }
        // JPEG 2000 is compared against OpenJPEG, and every other syntax against the matching
        // DCMTK tool.
        const LxDecodedPixels reference = IsJpeg2000(syntax) ? OpenJpegReference(path, decoded, scratch.Path())
                                                             : DcmtkReference(path, syntax, scratch.Path());
        ASSERT_TRUE(reference.ok) << "the reference decoder refuses what the viewer decodes";
        EXPECT_EQ(decoded.columns, reference.columns);
        EXPECT_EQ(decoded.rows, reference.rows);
        EXPECT_EQ(decoded.frames, reference.frames);
        EXPECT_EQ(decoded.samples, reference.samples);
        if (!IsJpeg2000(syntax))
        {
            // Photometric interpretation is compared only outside JPEG 2000. There the OpenJPEG
            // reference copies the viewer's own header fields, so it would match by construction.
            EXPECT_EQ(decoded.photometric, reference.photometric);
        }
        // DCMTK's decodes are compared byte for byte; OpenJPEG's value by value.
        const auto& mine = IsJpeg2000(syntax) ? decoded.values : std::vector<long>(decoded.bytes.begin(), decoded.bytes.end());
        // Bytes are widened to long so that both kinds of comparison use one vector type. Bound to
        // const references, these temporaries live until the end of the loop body.
        const auto& theirs =
            IsJpeg2000(syntax) ? reference.values : std::vector<long>(reference.bytes.begin(), reference.bytes.end());
        ASSERT_FALSE(mine.empty());
        ASSERT_EQ(mine.size(), theirs.size());
        // std::mismatch stops at the first differing position, which the failure message reports
        // with both values.
        const auto mismatch = std::mismatch(mine.begin(), mine.end(), theirs.begin());
        EXPECT_TRUE(mismatch.first == mine.end())
            << "value " << (mismatch.first - mine.begin()) << ": " << *mismatch.first << " for " << *mismatch.second;
        // Reached only when the size checks pass. The tally is keyed by DCMTK's name for the
        // syntax.
        ++decodedBySyntax[DcmXfer(syntax).getXferName()];
    }
    for (const auto& [syntax, count] : decodedBySyntax)
        std::cout << "[ decoded  ] " << count << " × " << syntax << "\n";
    // RLE, JPEG and JPEG 2000 files of the corpus all went through a decoder.
    EXPECT_GT(decodedBySyntax[DcmXfer(EXS_RLELossless).getXferName()], 3);
    EXPECT_GT(decodedBySyntax[DcmXfer(EXS_JPEGProcess1).getXferName()], 3);
    EXPECT_GT(decodedBySyntax[DcmXfer(EXS_JPEG2000).getXferName()], 1);
    EXPECT_GT(decodedBySyntax[DcmXfer(EXS_JPEG2000LosslessOnly).getXferName()], 1);
    // Capping refusals keeps the case from passing by refusing most of the corpus.
    EXPECT_LT(refused, 10);
}

TEST(LxCodecCorpus, Jp2WrapperWithReversibleColourDecodesOnceToRgb)
{
    LX_REQUIRE_CORPUS();
    // Pixel data in a JP2 file wrapper, YBR_RCT: OpenJPEG undoes the
    // transform, so the pixels are RGB and must not be converted again.
    FilePtr file = LxOpenTestDicom(LxTestCorpus() / "pydicom/test_files/GDCMJ2K_TextGBR.dcm");
    ASSERT_NE(file, nullptr);
    const LxDecodedPixels p = LxReadDecodedPixels(*file);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.photometric, L"RGB");
    long planar = -1;
    // The decoded header must report interleaved samples (0).
    EXPECT_TRUE(file->GetIntTagValue(DCM_PlanarConfiguration, planar, 0));
    EXPECT_EQ(planar, 0);
    // Green, blue and red letters on grey: a second colour conversion would
    // leave no pure primary colour.
    std::map<std::array<long, 3>, int> colours;
    // Values are taken three at a time as one pixel's red, green and blue, and each distinct
    // triple is counted.
    for (size_t i = 0; i + 2 < p.values.size(); i += 3)
        ++colours[{p.values[i], p.values[i + 1], p.values[i + 2]}];
    // The extra parentheses keep the braced initializer's commas from splitting the macro's
    // arguments.
    EXPECT_GT((colours[{128, 128, 128}]), 100000);
    EXPECT_GT((colours[{0, 255, 0}]), 1000);
    EXPECT_GT((colours[{0, 0, 255}]), 1000);
    EXPECT_GT((colours[{255, 0, 0}]), 1000);
}

TEST(LxCodecCorpus, PixelRepresentationWinsOverAnUnsignedCodestream)
{
    LX_REQUIRE_CORPUS();
    // Signed 13-bit data in an unsigned codestream: sign-extended from bit 12.
    FilePtr file = LxOpenTestDicom(LxTestCorpus() / "pydicom/test_files/J2K_pixelrep_mismatch.dcm");
    ASSERT_NE(file, nullptr);
    const LxDecodedPixels p = LxReadDecodedPixels(*file);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.isSigned);
    // Signed 13-bit values lie in -4096 to 4095. A negative minimum shows that the sign was
    // applied, and the bounds show that no more than 13 bits were kept.
    const auto [low, high] = std::minmax_element(p.values.begin(), p.values.end());
    EXPECT_LT(*low, 0);
    EXPECT_GE(*low, -4096);
    EXPECT_LT(*high, 4096);
}

TEST(LxCodecCorpus, DamagedAndTruncatedFilesAreRefusedNamingTheFile)
{
    LX_REQUIRE_CORPUS();
    {
        // Four codestream bytes replaced by a sequence delimiter.
        const auto path = LxTestCorpus() / "pydicom/test_files/JPEG2000-embedded-sequence-delimiter.dcm";
        FilePtr file = LxOpenTestDicom(path);
        ASSERT_NE(file, nullptr);
        // Captured after opening, so only messages from GetPixelData are seen.
        LxCapturedLog log;
        // Opening succeeds; the damage is found only when pixel data is decoded, which then gives
        // null.
        EXPECT_EQ(file->GetPixelData(), nullptr);
        EXPECT_TRUE(Reported(log, path));
    }
    {
        // Pixel data cut short: refused, never completed with zeros.
        const auto path = LxTestCorpus() / "pydicom/test_files/MR_truncated.dcm";
        LxCapturedLog log;
        EXPECT_EQ(LxOpenTestDicom(path), nullptr);
        // The viewer's own line, beside DCMTK's.
        std::vector<LxCapturedLog::Line> lines = log.Lines();
        // Lines passed on from DCMTK carry the prefix 'DCMTK: ' and are dropped, which leaves
        // exactly one warning of the viewer's own.
        std::erase_if(lines, [](const LxCapturedLog::Line& line) { return line.text.StartsWith(L"DCMTK: "); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].type, LxLogger::LOG_WARNING);
        EXPECT_TRUE(Reported(log, path)) << lines[0].text;
    }
}

TEST(LxCodecCorpus, DamagedRleHeadersRebuiltFromARealFileAreRefused)
{
    LX_REQUIRE_CORPUS();
    // DCMTK 3.6.7 reads far outside the fragment when it decodes such a
    // frame alone (getUncompressedFrame) and crashes; the viewer refuses it.
    struct Case
    {
        const char* name;
        // Edits the RLE header in place, given the fragment length. Word 0 of the header is the
        // segment count and the words after it are segment offsets, so h[h[0]] is the last
        // segment's offset, e.g. h[2] for the two-segment source.
        std::function<void(uint32_t* header, uint32_t length)> damage;
        const wchar_t* reason;
    };
    // Sixteen segments exceeds the 15 offsets that the 64-byte RLE header can hold.
    const std::vector<Case> cases = {
        {"last segment far outside the fragment", [](uint32_t* h, uint32_t) { h[h[0]] = 0x7FFFFFF0u; }, L"segment"},
        {"segment just past the end", [](uint32_t* h, uint32_t length) { h[h[0]] = length + 8; }, L"segment"},
        {"sixteen segments", [](uint32_t* h, uint32_t) { h[0] = 16; }, L"segments"},
        {"no segment", [](uint32_t* h, uint32_t) { h[0] = 0; }, L"segments"},
        {"one segment too many", [](uint32_t* h, uint32_t) { h[0] += 1; }, L"segments"},
        {"offsets out of order", [](uint32_t* h, uint32_t) { std::swap(h[1], h[2]); }, L"segment"},
        {"segment cut short", [](uint32_t* h, uint32_t) { h[2] = h[1] + 16; }, L"truncated"},
    };
    LxTestFolder folder(LxTestName());
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The source is reloaded each time so every case damages a fresh copy.
        DcmFileFormat source;
        ASSERT_TRUE(source.loadFile((LxTestCorpus() / "pydicom/test_files/MR_small_RLE.dcm").string().c_str()).good());
        DcmDataset* dataset = source.getDataset();
        DcmElement* element = nullptr;
        ASSERT_TRUE(dataset->findAndGetElement(DCM_PixelData, element).good());
        DcmPixelSequence* sequence = nullptr;
        ASSERT_TRUE(static_cast<DcmPixelData*>(element)
                        ->getEncapsulatedRepresentation(EXS_RLELossless, nullptr, sequence)
                        .good());
        DcmPixelItem* fragment = nullptr;
        Uint8* bytes = nullptr;
        // Item 0 of the pixel sequence is the offset table, so item 1 is the first frame's
        // fragment.
        ASSERT_TRUE(sequence->getItem(fragment, 1).good() && fragment->getUint8Array(bytes).good());
        ASSERT_EQ(reinterpret_cast<uint32_t*>(bytes)[0], 2u); // 16-bit monochrome: two segments
        c.damage(reinterpret_cast<uint32_t*>(bytes), fragment->getLength());
        const auto path = folder / ("rle" + std::to_string(++number));
        ASSERT_TRUE(source.saveFile(path.string().c_str(), EXS_RLELossless).good());

        FilePtr file = LxOpenTestDicom(path);
        ASSERT_NE(file, nullptr);
        LxCapturedLog log;
        EXPECT_EQ(file->GetPixelData(), nullptr);
        // Exactly one log line is expected: the viewer's refusal. It must name the file and
        // contain the case's reason word.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(Reported(log, path)) << log.Lines()[0].text;
        EXPECT_TRUE(log.Lines()[0].text.Contains(c.reason)) << log.Lines()[0].text;
    }
}
