/*
 * Tests LxImageHandler end to end. Images come either from DICOM series written to disk and opened
 * through LxDataMaster as the program opens them, or from a fake driver instance wrapped by
 * LxImageHandlerTestAccess::Make. The fixture points the raster cache at the test's own folder,
 * registers the test encoders and destroys the options singleton afterwards. The tests read XY, XZ
 * and YZ planes and compare voxels and plane geometry against known ramps. They also cover
 * square-pixel resampling, conversion of signed data to unsigned, failed and cancelled reads, a
 * codec that refuses to decode, a missing file, statistics and histograms from the background
 * caching thread, metadata caching and a handler without an instance.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <gtest/gtest.h>

#include "ILxOperationCanceller.h"
#include "LxDataMaster.h"
#include "LxDataTestSupport.h"
#include "LxFakeDriverInstance.h"
#include "LxHistogram.h"
#include "LxImageHandler.h"
#include "LxOptions.h"
#include "LxRasterStats.h"
#include "LxSlide.h"
#include "LxTestCodecs.h"
#include "LxTestHandlers.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"

namespace
{
// Polls every 5 ms for up to 60 s and returns false on timeout, so background work that never
// finishes fails an assertion instead of hanging the test.
template <class Pred>
bool WaitUntil(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class CancelsAlways : public ILxOperationCanceller
{
public:
    // Answering true every time means the first cancellation check inside a read stops it.
    bool WasOperationCancelled() override { return true; }
};

bool Near(const LxTuple4D<double>& a, const LxTuple4D<double>& b)
{
    // Plane origins come from floating-point matrix products, so each component is compared within
    // 1e-9 rather than exactly.
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9 &&
           std::fabs(a.t - b.t) < 1e-9;
}

std::uint16_t At16(const LxImageCache& cache, int x, int y, int channel = 0)
{
    std::uint16_t v = 0;
    // memcpy reads the two bytes in native order without assuming the voxel address is aligned for
    // uint16.
    std::memcpy(&v, cache.GetVoxelAddrPX(LxTuple4D<int>(x, y, 0, 0), channel), 2);
    return v;
}

// A decoder for JPEG-LS (which the viewer does not register) that refuses
// every image and counts how often it was asked.
class RefusingDecoder : public DcmCodec
{
public:
    class Parameter : public DcmCodecParameter
    {
    public:
        // registerCodec needs a parameter object; this one carries no settings.
        DcmCodecParameter* clone() const override { return new Parameter; }
        const char* className() const override { return "RefusingDecoder::Parameter"; }
    };

    // The count is atomic because both the caching thread and the reader may call the decoder.
    std::atomic<int> decodes{0};

    OFCondition decode(const DcmRepresentationParameter*, DcmPixelSequence*, DcmPolymorphOBOW&,
                       const DcmCodecParameter*, const DcmStack&, OFBool&) const override
    {
        // DcmCodec declares decode as const, so counting needs the const_cast.
        ++const_cast<RefusingDecoder*>(this)->decodes;
        return EC_CannotChangeRepresentation;
    }
    OFCondition decodeFrame(const DcmRepresentationParameter*, DcmPixelSequence*, const DcmCodecParameter*, DcmItem*,
                            Uint32, Uint32&, void*, Uint32, OFString&) const override
    {
        ++const_cast<RefusingDecoder*>(this)->decodes;
        return EC_CannotChangeRepresentation;
    }
    OFCondition encode(const Uint16*, const Uint32, const DcmRepresentationParameter*, DcmPixelSequence*&,
                       const DcmCodecParameter*, DcmStack&, OFBool&) const override
    {
        return EC_IllegalCall;
    }
    OFCondition encode(const E_TransferSyntax, const DcmRepresentationParameter*, DcmPixelSequence*,
                       const DcmRepresentationParameter*, DcmPixelSequence*&, const DcmCodecParameter*, DcmStack&,
                       OFBool&) const override
    {
        return EC_IllegalCall;
    }
    OFBool canChangeCoding(const E_TransferSyntax from, const E_TransferSyntax to) const override
    {
        // The codec claims only conversions from JPEG-LS lossless to an uncompressed syntax, so
        // DCMTK hands it only those files.
        return from == EXS_JPEGLSLossless && !DcmXfer(to).isEncapsulated();
    }
    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter*, DcmPixelSequence*,
                                                const DcmCodecParameter*, DcmItem*, OFString&) const override
    {
        return EC_IllegalCall;
    }
};

// The file at `path` with its pixel data replaced by one fragment of bytes per
// frame, stored as JPEG-LS lossless.
void StoreAsJpegLs(const std::filesystem::path& path, int frames)
{
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.string().c_str()).good());
    DcmDataset* dataset = file.getDataset();
    auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
    // The first item of the pixel sequence is the empty offset table, and the frame fragments
    // follow it.
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    for (int f = 0; f < frames; ++f)
    {
        auto* fragment = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
        // The frame index in the fifth byte keeps the fragments apart. Their content never has to
        // decode, because the decoder refuses every image.
        const Uint8 bytes[] = {0xFF, 0xD8, 0xFF, 0xF7, Uint8(f), 0};
        fragment->putUint8Array(bytes, sizeof bytes);
        sequence->insert(fragment);
    }
    auto* pixelData = new DcmPixelData(DCM_PixelData);
    // The sequence is handed to pixelData as its original representation for JPEG-LS lossless.
    pixelData->putOriginalRepresentation(EXS_JPEGLSLossless, nullptr, sequence);
    // The true flag replaces the pixel data element the file already had.
    ASSERT_TRUE(dataset->insert(pixelData, true).good());
    ASSERT_TRUE(file.saveFile(path.string().c_str(), EXS_JPEGLSLossless).good());
}

class LxImageHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test keeps its raster cache in its own folder, and this must succeed for caching to
        // work.
        ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path())));
        LxTestRegisterEncoders();
    }
    void TearDown() override { LxOptions::Destroy(); }

    /// The image of the files, opened as the program opens them.
    boost::intrusive_ptr<LxImageHandler> OpenImage(const std::vector<std::filesystem::path>& files)
    {
        std::vector<wxString> paths;
        for (const auto& file : files)
            paths.push_back(LxPathText(file));
        std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
        // Every test expects its files to form exactly one image.
        EXPECT_EQ(LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr), 1);
        return handlers.empty() ? nullptr : handlers.front();
    }

    LxTestFolder m_folder{LxTestName()};
};
} // namespace

TEST_F(LxImageHandlerTest, SlicesAndSidePlanesEqualTheDecodedFiles)
{
    for (const LxTestLosslessSyntax& c : LxTestLosslessSyntaxes())
    {
        SCOPED_TRACE(c.name);
        LxTestSeries series;
        series.slices = 6;
        series.format.columns = 16;
        series.format.rows = 12;
        const auto files = LxWriteTestSeries(m_folder / c.name, series, c.Options());
        // The files are opened in a shuffled order (seed 7), so the handler has to order slices
        // itself rather than follow the list.
        auto handler = OpenImage(LxTestShuffled(files, 7));
        ASSERT_TRUE(handler);
        const int X = 16, Y = 12, Z = 6;
        for (int z = 0; z < Z; ++z)
        {
            boost::intrusive_ptr<LxImageCache> cache;
            boost::intrusive_ptr<const LxStatistics> statistics;
            // The last argument false keeps the stored pixel spacing; PlaneGeometry shows that
            // true resamples to square pixels.
            ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, z, 0), cache, statistics, nullptr, nullptr, false));
            ASSERT_EQ(cache->GetDimensionPX().x, X);
            ASSERT_EQ(cache->GetDimensionPX().y, Y);
            for (int y = 0; y < Y; ++y)
                for (int x = 0; x < X; ++x)
                    ASSERT_EQ(At16(*cache, x, y), LxTestRamp(z, x, y, 0)) << "slice " << z << " at " << x << "," << y;
        }
        boost::intrusive_ptr<LxImageCache> xz, yz;
        boost::intrusive_ptr<const LxStatistics> statistics;
        // The XZ plane cuts along row y = 7 and the YZ plane along column x = 9.
        ASSERT_TRUE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 7, 0, 0), xz, statistics, nullptr, nullptr, false));
        ASSERT_TRUE(handler->ReadPlane(YZ, LxTuple4D<int>(9, 0, 0, 0), yz, statistics, nullptr, nullptr, false));
        for (int k = 0; k < Z; ++k)
        {
            for (int x = 0; x < X; ++x)
                ASSERT_EQ(At16(*xz, x, k), LxTestRamp(Z - 1 - k, x, 7, 0)) << "XZ row " << k;
            for (int y = 0; y < Y; ++y)
                ASSERT_EQ(At16(*yz, y, k), LxTestRamp(Z - 1 - k, 9, y, 0)) << "YZ row " << k;
        }
    }
}

TEST_F(LxImageHandlerTest, PlaneGeometry)
{
    // 512 x 512 x 20, spacing (0.5, 0.5, 5): slices at z = 0, 5, … 95.
    LxTestSeries series;
    series.slices = 20;
    series.format.columns = 512;
    series.format.rows = 512;
    series.sliceSpacing = 5.0;
    // A constant value of 100 lets any voxel of a resampled plane be checked without working out
    // the interpolation.
    series.pixels = [](int, int, int, int) { return 100L; };
    auto handler = OpenImage(LxWriteTestSeries(m_folder.Path(), series));
    ASSERT_TRUE(handler);
    const LxImageProperties* properties = handler->GetImageProperties();
    ASSERT_NE(properties, nullptr);
    LxImageProperties copy;
    // A copy of the properties gives the expected origins from PXtoMM on an object apart from the
    // handler.
    copy.CopyPropertiesFrom(*properties);

    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 5, 0), cache, statistics, nullptr, nullptr, true));
    EXPECT_EQ(cache->GetDimensionPX().x, 512);
    EXPECT_EQ(cache->GetDimensionPX().y, 512);
    // The plane keeps the in-plane corner at pixel (0, 0) but sits at the centre of slice 5 across
    // it: 5 + 0.5.
    EXPECT_TRUE(Near(cache->GetOriginMM(), copy.PXtoMM(LxTuple4D<double>(0, 0, 5.5, 0))));

    ASSERT_TRUE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 100, 0, 0), cache, statistics, nullptr, nullptr, false));
    EXPECT_EQ(cache->GetDimensionPX().x, 512);
    EXPECT_EQ(cache->GetDimensionPX().y, 20);
    // Without resampling, XZ rows are one slice apart: 5 mm.
    EXPECT_TRUE(Near(cache->GetResolutionMM(), LxTuple4D<double>(0.5, 5, 1, 1)));
    // Row 100's centre is 100.5. The origin starts at the far end of the z extent (20), because
    // the rows run downward along (0, 0, −1).
    EXPECT_TRUE(Near(cache->GetOriginMM(), copy.PXtoMM(LxTuple4D<double>(0, 100.5, 20, 0))));
    EXPECT_TRUE(Near(cache->GetOrientation().GetOrientationVectorY(), LxTuple4D<double>(0, 0, -1, 0)));
    EXPECT_FALSE(cache->GetOrientation().IsArtifitial());

    ASSERT_TRUE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 100, 0, 0), cache, statistics, nullptr, nullptr, true));
    EXPECT_EQ(cache->GetDimensionPX().x, 512);
    // Resampling to square pixels gives 20 slices × 5 mm / 0.5 mm = 200 rows.
    EXPECT_EQ(cache->GetDimensionPX().y, 200);
    EXPECT_TRUE(Near(cache->GetResolutionMM(), LxTuple4D<double>(0.5, 0.5, 1, 1)));
    // The constant 100 survives interpolation, so the middle voxel still reads 100.
    EXPECT_EQ(At16(*cache, 256, 100), 100);

    ASSERT_TRUE(handler->ReadPlane(YZ, LxTuple4D<int>(3, 0, 0, 0), cache, statistics, nullptr, nullptr, false));
    EXPECT_EQ(cache->GetDimensionPX().x, 512);
    EXPECT_EQ(cache->GetDimensionPX().y, 20);
    // Column 3's centre is 3.5. The YZ plane's x axis is the image's y axis, (0, 1, 0).
    EXPECT_TRUE(Near(cache->GetOriginMM(), copy.PXtoMM(LxTuple4D<double>(3.5, 0, 20, 0))));
    EXPECT_TRUE(Near(cache->GetOrientation().GetOrientationVectorX(), LxTuple4D<double>(0, 1, 0, 0)));
}

// A plane lies through the middle of its slice, row or column: its origin's
// coordinate across the plane is that of the voxel centres it shows.
TEST_F(LxImageHandlerTest, PlaneLiesThroughTheMiddleOfItsSlice)
{
    struct Case
    {
        double firstZ;
        double spacing;
        int slice;
    };
    // Each case is a first slice position, a slice spacing and the slice to read; the negative
    // fraction tests positions that do not start on a whole millimetre.
    const Case cases[] = {{-1.2375, 2.5, 0}, {-1.2375, 2.5, 3}, {0.0, 7.0, 2}, {10.0, 7.0, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first z " << c.firstZ << ", spacing " << c.spacing);
        LxTestSeries series;
        series.slices = 5;
        series.sliceSpacing = c.spacing;
        LxTestGeometry geometry = LxTestAxial();
        geometry.first = {-20.0, 30.0, c.firstZ};
        const auto folder = m_folder / ("z" + std::to_string(c.firstZ) + "_" + std::to_string(c.slice));
        auto handler = OpenImage(LxWriteTestVolume(folder, series, geometry));
        ASSERT_TRUE(handler);
        boost::intrusive_ptr<LxImageCache> plane;
        boost::intrusive_ptr<const LxStatistics> statistics;
        ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, c.slice, 0), plane, statistics, nullptr, nullptr, false));
        // Across the plane, the origin is the slice centre: for example −1.2375 + 3 × 2.5 =
        // 6.2625.
        EXPECT_NEAR(plane->GetOriginMM().z, c.firstZ + c.slice * c.spacing, 1e-9);
        // In the plane, the origin is half a 0.5 mm pixel (0.25 mm) before the first voxel centre
        // at −20.
        EXPECT_NEAR(plane->GetOriginMM().x, -20.0 - 0.25, 1e-9);
        ASSERT_TRUE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 2, 0, 0), plane, statistics, nullptr, nullptr, false));
        // Row 2's centre is 30 + 2 × 0.5 = 31.
        EXPECT_NEAR(plane->GetOriginMM().y, 30.0 + 2 * 0.5, 1e-9);
        ASSERT_TRUE(handler->ReadPlane(YZ, LxTuple4D<int>(3, 0, 0, 0), plane, statistics, nullptr, nullptr, false));
        EXPECT_NEAR(plane->GetOriginMM().x, -20.0 + 3 * 0.5, 1e-9);
        // The YZ origin sits at 4.5 spacings: the last centre at 4 plus half a slice, because
        // side-plane rows start at the top of the stack.
        EXPECT_NEAR(plane->GetOriginMM().z, c.firstZ + 4.5 * c.spacing, 1e-9);
    }
}

// Spacings too far apart for a square-pixel plane of int extent refuse the read,
// saying why, instead of converting an out-of-range size.
TEST_F(LxImageHandlerTest, SquarePixelsBeyondAnyExtentAreRefusedWithAReason)
{
    // Against 1 mm in-plane spacing, z spacings of 1e300, 1e-300 and 1e12 would need a
    // square-pixel extent far beyond an int on one axis or the other.
    const LxTuple4D<double> spacings[] = {{1, 1, 1e300, 1}, {1, 1, 1e-300, 1}, {1, 1, 1e12, 1}};
    for (const LxTuple4D<double>& spacing : spacings)
    {
        SCOPED_TRACE(spacing.z);
        auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 2, 1), Lxuint16Type);
        instance->Properties().SetResolutionMM(spacing);
        auto handler = LxImageHandlerTestAccess::Make(instance);
        LxCapturedLog log;
        boost::intrusive_ptr<LxImageCache> cache;
        boost::intrusive_ptr<const LxStatistics> statistics;
        EXPECT_FALSE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 1, 0, 0), cache, statistics, nullptr, nullptr, true));
        EXPECT_TRUE(log.Any([](const LxCapturedLog::Line& line) {
            return line.type == LxLogger::LOG_ERROR && line.text.Contains(L"cannot have square pixels");
        }));
        // The same plane read without resampling succeeds, so only the square-pixel read is
        // refused.
        EXPECT_TRUE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 1, 0, 0), cache, statistics, nullptr, nullptr, false));
    }
}

TEST_F(LxImageHandlerTest, SignedPlaneComesBackUnsignedWithTheInterceptLowered)
{
    LxTestSeries series;
    series.slices = 2;
    series.format.isSigned = true;
    // Stored values are −1000 in column 0 and 500 elsewhere, with slope 2 and intercept −1024.
    series.pixels = [](int, int x, int, int) { return x == 0 ? -1000L : 500L; };
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_RescaleSlope, "2").Set(DCM_RescaleIntercept, "-1024");
    };
    auto handler = OpenImage(LxWriteTestSeries(m_folder.Path(), series));
    ASSERT_TRUE(handler);
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 1, 0), cache, statistics, nullptr, nullptr, false));
    EXPECT_EQ(cache->GetFormat().GetDataType(), Lxuint16Type);
    // Stored values move up by 32768 into uint16. To keep slope × stored + intercept unchanged,
    // the intercept drops by 32768 × 2. Traced for column 0: 2 × 31768 − 1024 − 65536 = −3024 = 2
    // × (−1000) − 1024.
    EXPECT_DOUBLE_EQ(cache->GetFormat().GetIntercept(), -1024 - 32768 * 2.0);
    EXPECT_EQ(At16(*cache, 0, 0), -1000 + 32768);
    EXPECT_EQ(At16(*cache, 1, 0), 500 + 32768);
}

TEST_F(LxImageHandlerTest, FailedPlaneIsNotConverted)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 2, 1), Lxint16Type);
    instance->Properties().GetFormat().SetIntercept(-1024);
    // The fake driver fails reads of slice 1, frame 0.
    instance->failing.insert({1, 0});
    auto handler = LxImageHandlerTestAccess::Make(instance);
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    EXPECT_FALSE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 1, 0), cache, statistics, nullptr, nullptr, false));
    // A failed read still returns a cache, but it keeps the signed type and the original
    // intercept; the unsigned conversion happens only for the successful read below.
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetFormat().GetDataType(), Lxint16Type);
    EXPECT_DOUBLE_EQ(cache->GetFormat().GetIntercept(), -1024);
    ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 0, 0), cache, statistics, nullptr, nullptr, false));
    EXPECT_EQ(cache->GetFormat().GetDataType(), Lxuint16Type);
}

// The caching thread and the reader ask a refused multi-frame file for every
// frame: it is decoded once, and refused from then on until opened again.
TEST_F(LxImageHandlerTest, ARefusedDecodeOfAMultiFrameFileIsTriedOnce)
{
    constexpr int kFrames = 8;
    LxTestSeries series;
    series.slices = 1;
    series.format.frames = kFrames;
    const auto files = LxWriteTestSeries(m_folder.Path(), series);
    StoreAsJpegLs(files[0], kFrames);
    auto* decoder = new RefusingDecoder;
    auto* parameter = new RefusingDecoder::Parameter;
    // The decoder is registered before opening so DCMTK finds it for JPEG-LS. It is deregistered
    // and deleted only after the handler is gone.
    ASSERT_TRUE(DcmCodecList::registerCodec(decoder, nullptr, parameter).good());
    {
        LxCapturedLog log;
        auto handler = OpenImage(files);
        ASSERT_TRUE(handler);
        ASSERT_EQ(handler->GetImageProperties()->GetDimensionPX().z, kFrames);
        boost::intrusive_ptr<LxImageCache> cache;
        boost::intrusive_ptr<const LxStatistics> statistics;
        // The reverse order plus one XZ plane makes the reader touch every frame while the caching
        // thread may be working through them too.
        for (int z = kFrames - 1; z >= 0; --z)
            EXPECT_FALSE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, z, 0), cache, statistics, nullptr, nullptr, false));
        handler->ReadPlane(XZ, LxTuple4D<int>(0, 1, 0, 0), cache, statistics, nullptr, nullptr, false);
        handler.reset(); // stops the caching thread
        // Across all frames and both threads there is a single decode attempt and a single error
        // line naming the file.
        EXPECT_EQ(decoder->decodes.load(), 1);
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, LxPathText(files[0])), 1);
    }
    DcmCodecList::deregisterCodec(decoder);
    delete decoder;
    delete parameter;
}

// A series of two time frames whose positions differ by rounding, one file
// missing: the caching thread, the plane reader and the handler's getters all
// take the missing slice as an empty one.
TEST_F(LxImageHandlerTest, MissingFileOfAFourDimensionalSeriesIsAnEmptySlice)
{
    constexpr int kPositions = 4;
    constexpr int kMissingZ = 1;
    constexpr int kMissingT = 1;
    LxTestSeries series;
    series.slices = kPositions;
    series.sliceSpacing = 3.0;
    series.edit = [](LxTestDicom& file, int index) {
        // Each file's z is 3 × position minus 2e-4 per time frame. The two frames' positions
        // differ only by rounding, yet they must fall into the same 4 slices.
        file.Set(DCM_ImagePositionPatient, "0\\0\\" + LxTestDs(3.0 * (index % kPositions) - 2e-4 * (index / kPositions)));
    };
    std::vector<std::filesystem::path> files = LxWriteTestVolume(m_folder.Path(), series, LxTestAxial(), {0.0, 50.0});
    // Index t × 4 + z = 5 removes slice 1 of frame 1.
    files.erase(files.begin() + kMissingT * kPositions + kMissingZ);
    auto handler = OpenImage(files);
    ASSERT_TRUE(handler);
    ASSERT_EQ(handler->GetImageProperties()->GetDimensionPX(), LxTuple4D<int>(4, 3, kPositions, 2));
    // Eight positions in total minus the removed file leaves 7 files.
    EXPECT_EQ(handler->GetImageItemCount(), 2 * kPositions - 1);

    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    for (int t = 0; t < 2; ++t)
        for (int z = 0; z < kPositions; ++z)
        {
            SCOPED_TRACE(testing::Message() << "slice " << z << ", frame " << t);
            const bool missing = z == kMissingZ && t == kMissingT;
            ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, z, t), cache, statistics, nullptr, nullptr, false));
            // The missing slice reads as zeros and has no metadata; every other slice matches its
            // file's ramp.
            EXPECT_EQ(At16(*cache, 3, 2), missing ? 0 : LxTestRamp(t * kPositions + z, 3, 2, 0));
            EXPECT_EQ(handler->GetSliceMetadata(z, t) == nullptr, missing);
        }
    // Side planes of the second time frame: row k holds slice Z − 1 − k.
    for (const EOrientation orientation : {XZ, YZ})
    {
        SCOPED_TRACE(orientation);
        // At (2, 1), XZ cuts row y = 1 and reads column 2; YZ cuts column x = 2 and reads column 1
        // of the plane.
        ASSERT_TRUE(handler->ReadPlane(orientation, LxTuple4D<int>(2, 1, 0, kMissingT), cache, statistics, nullptr,
                                       nullptr, false));
        for (int k = 0; k < kPositions; ++k)
        {
            const int z = kPositions - 1 - k;
            const long expected = z == kMissingZ ? 0 : LxTestRamp(kMissingT * kPositions + z, 2, 1, 0);
            EXPECT_EQ(At16(*cache, orientation == XZ ? 2 : 1, k), expected) << "slice " << z;
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return handler->IsHistogramReady(0); }));
    LxRasterStats stats;
    ASSERT_TRUE(handler->GetStatistics(0, stats));
    // Statistics count all 8 slices of 4 × 3 pixels, the empty one included, which is also where
    // the minimum of 0 comes from.
    EXPECT_EQ(stats.Pixels(), 2 * kPositions * 4 * 3);
    EXPECT_DOUBLE_EQ(stats.Min(), 0);
}

TEST_F(LxImageHandlerTest, PlanarColourPlaneIsResampledChannelByChannel)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 2, 1), Lxuint8Type, 3, LxPlanarChannels);
    // A y spacing of 2 mm against an x spacing of 1 mm makes square-pixel resampling double the
    // row count.
    instance->Properties().SetResolutionMM(LxTuple4D<double>(1.0, 2.0, 1.0, 1.0));
    auto handler = LxImageHandlerTestAccess::Make(instance);
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    // With resampling on, 3 rows at 2 mm become 6 rows at 1 mm.
    ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 1, 0), cache, statistics, nullptr, nullptr, true));
    EXPECT_EQ(cache->GetDimensionPX().x, 4);
    EXPECT_EQ(cache->GetDimensionPX().y, 6);
    ASSERT_EQ(cache->GetFormat().GetChannelCount(), 3);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        // The first row is a copy of the stored first row in each channel.
        const auto* row = static_cast<const unsigned char*>(cache->GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), c));
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(row[x], LxFakeDriverInstance::Value(x, 0, 1, 0, c) & 0xFF, 1);
    }
}

TEST_F(LxImageHandlerTest, CancelledSidePlaneAnswersFalse)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 5, 1), Lxuint16Type);
    auto handler = LxImageHandlerTestAccess::Make(instance);
    CancelsAlways canceller;
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    EXPECT_FALSE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 2, 0, 0), cache, statistics, &canceller, nullptr, false));
    // The test expects EOrientation(0) to be refused like the cancelled read.
    EXPECT_FALSE(handler->ReadPlane(EOrientation(0), LxTuple4D<int>(0, 0, 0, 0), cache, statistics, nullptr, nullptr,
                                    false));
    // A cancelled read leaves the handler usable: the same plane reads fine without the canceller.
    EXPECT_TRUE(handler->ReadPlane(XZ, LxTuple4D<int>(0, 2, 0, 0), cache, statistics, nullptr, nullptr, false));
}

TEST_F(LxImageHandlerTest, StatisticsAndHistogramsAreReadyAfterCaching)
{
    LxTestSeries series;
    series.slices = 4;
    // An intercept of −1000 puts the statistics in rescaled units.
    series.edit = [](LxTestDicom& file, int) { file.Set(DCM_RescaleIntercept, "-1000"); };
    auto handler = OpenImage(LxWriteTestSeries(m_folder.Path(), series));
    ASSERT_TRUE(handler);
    EXPECT_TRUE(handler->IsHistogramAvailable());
    ASSERT_TRUE(WaitUntil([&] { return handler->IsHistogramReady(0); }));
    LxRasterStats stats;
    ASSERT_TRUE(handler->GetStatistics(0, stats));
    // Stored values 1000·(slice + 1) + 10·y + x over 4 × 3 pixels.
    EXPECT_EQ(stats.Pixels(), 4 * 4 * 3);
    EXPECT_DOUBLE_EQ(stats.Min(), 1000 - 1000);
    // The largest stored value is 4000 + 10 × 2 + 3 = 4023, minus 1000.
    EXPECT_DOUBLE_EQ(stats.Max(), 4000 + 23 - 1000);
    LxHistogram histogram;
    ASSERT_TRUE(handler->GetHistogram(0, histogram));
    EXPECT_EQ(histogram.GetLevelCount(), 2048);
    std::uint64_t counted = 0;
    for (int i = 0; i < histogram.GetLevelCount(); ++i)
        counted += histogram.GetValue(i);
    // The bin counts add up to all 48 pixels, so every pixel lands in some bin.
    EXPECT_EQ(counted, 48u);
    // No histogram is ready for channel 1 on this single-channel image.
    EXPECT_FALSE(handler->IsHistogramReady(1));
}

TEST_F(LxImageHandlerTest, SliceMetadataReachesTheInstanceOnce)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 4, 5, 1), Lxuint8Type);
    auto handler = LxImageHandlerTestAccess::Make(instance);
    handler->GetSliceMetadata(3, 0);
    // The repeat for the same slice is answered without reaching the instance again; image
    // metadata is fetched and counted on its own.
    handler->GetSliceMetadata(3, 0);
    EXPECT_EQ(instance->metadataCalls.load(), 1);
    handler->GetImageMetadata();
    handler->GetImageMetadata();
    EXPECT_EQ(instance->metadataCalls.load(), 2);
}

TEST_F(LxImageHandlerTest, WithoutInstanceEveryOperationAnswersItsNeutralValue)
{
    auto handler = LxImageHandler::New();
    handler->Initialize();
    EXPECT_EQ(handler->GetImageProperties(), nullptr);
    EXPECT_FALSE(handler->GetSliceMetadata(0, 0));
    EXPECT_EQ(handler->GetImageItemCount(), 0);
    EXPECT_EQ(handler->GetImageItemIndex(0, 0), -1);
    EXPECT_FALSE(handler->IsVolume());
    EXPECT_TRUE(handler->GetCompressionDescription().empty());
    EXPECT_EQ(handler->GetPhotometric(), LxPhotometricUnknown);
    EXPECT_FALSE(handler->IsHistogramAvailable());
    LxHistogram histogram;
    EXPECT_FALSE(handler->GetHistogram(0, histogram));
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    EXPECT_FALSE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 0, 0), cache, statistics, nullptr, nullptr, false));
}

TEST_F(LxImageHandlerTest, CacheFailureIsLoggedAndReadsGoToTheDriver)
{
    // An empty temp dir makes raster cache initialization fail.
    ASSERT_TRUE(LxOptions::Instance()->SetTempDir(wxString()));
    LxCapturedLog log;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 4, 2, 1), Lxuint16Type);
    instance->inMemory = {{0, 0}, {1, 0}};
    auto handler = LxImageHandlerTestAccess::Make(instance);
    EXPECT_TRUE(log.Any([](const LxCapturedLog::Line& line) {
        return line.type == LxLogger::LOG_ERROR && line.text == L"Cache initialization FAILED. Raster caching is disabled.";
    }));
    EXPECT_TRUE(LxImageHandlerTestAccess::Slide(*handler));
    EXPECT_FALSE(handler->IsHistogramAvailable());
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    ASSERT_TRUE(handler->ReadPlane(XY, LxTuple4D<int>(0, 0, 1, 0), cache, statistics, nullptr, nullptr, false));
    // With caching off, the voxel comes straight from the fake driver's value for (2, 3) in slice
    // 1.
    EXPECT_EQ(At16(*cache, 2, 3), LxFakeDriverInstance::Value(2, 3, 1, 0, 0));
}
