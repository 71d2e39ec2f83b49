/*
 * Tests for LxProject. Each test writes DICOM series into a temporary folder with the test
 * helpers, opens them into a project and then checks several things: how the images group into
 * sets, how 2-D items are numbered and mapped back to image, slice and time frame, how the first
 * window is chosen, and how annotations are saved to and restored from a ".qors" file under
 * AppData(). That file is named from the series UID, so opening the same files again reads what
 * the last save wrote. The project-file tests rely on this. They also overwrite that file by hand
 * to check how damaged, foreign, linked or other-owned files are treated.
 */
#include "LxProject.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "LxAnnDistance.h"
#include "LxAnnotations.h"
#include "LxImageCache.h"
#include "LxImageProperties.h"
#include "LxSliceLoc.h"
#include "LxStructTestSupport.h"
#include "LxTestHandlers.h"
#include "LxTestLocale.h"
#include "LxTestLog.h"
#include "LxTestOtherUser.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"
#include "LxTextAnn.h"

namespace
{
// Fixture adding series builders and the project-file path to the base's folder, AppData() and
// Open helpers.
class LxProjectTest : public LxProjectTestBase
{
protected:
    // A series of one slice. Runs of these in a row are grouped into a single set.
    static LxTestSeries Plain()
    {
        LxTestSeries series;
        series.slices = 1;
        return series;
    }
    static LxTestSeries Volume(int slices)
    {
        LxTestSeries series;
        series.slices = slices;
        return series;
    }
    // Path AppData()/<series UID>.qors, read from image 0's metadata. The project must hold at
    // least one image.
    std::filesystem::path ProjectFile(const ProjectPtr& project) const
    {
        const wxString uid = project->GetImage(0)->GetImageMetadata()->GetSeriesId();
        return AppData() / (uid.utf8_string() + ".qors");
    }
};

// Builds an XY distance annotation with z and t left at zero. The slice string is stored as given,
// and the tests use it as a tag to tell annotations apart after a reload.
boost::intrusive_ptr<LxAnnDistance> Distance(double x1, double y1, double x2, double y2, const wchar_t* slice)
{
    auto distance = LxAnnDistance::New();
    distance->SetData(LxTuple4D<double>(x1, y1, 0.0, 0.0), LxTuple4D<double>(x2, y2, 0.0, 0.0));
    distance->SetSlice(slice);
    distance->SetSliceOrientation(XY);
    return distance;
}

/// Names of the root's child elements in order.
std::vector<std::string> ChildNames(const TiXmlElement* root)
{
    std::vector<std::string> names;
    // A null root yields an empty list, so a missing element compares unequal instead of crashing
    // the test.
    for (const TiXmlElement* e = root != nullptr ? root->FirstChildElement() : nullptr; e != nullptr;
         e = e->NextSiblingElement())
        names.push_back(e->Value());
    return names;
}

/// An image whose items cannot be listed: asking where the first one lies
/// throws, as running out of memory on a damaged file's tables did.
class ThrowingInstance : public LxDriverInstance
{
public:
    unsigned char* GetSliceDataPtr(int, int) override { return nullptr; }
    bool ReadSlice(int, int, void*, int) override { return false; }
    bool GetImageItemOrigin(int, LxTuple4D<double>&) const override { return false; }
    // The only method that throws. LoadProject must catch it, log the item's URI and report
    // failure.
    bool GetImageItemOriginPX(int, LxTuple4D<int>&) const override { throw std::bad_alloc(); }
    int GetImageItemIndex(int, int) const override { return -1; }
    bool IsVolume() const override { return false; }
    bool Is3D() const override { return false; }
    const LxImageProperties* GetProperties() override { return nullptr; }
    // One item, so the loader asks for its origin and reaches the throwing call.
    int GetImageItemCount() const override { return 1; }
    int GetCapabilities() override { return 0; }
    bool ReadPlaneToBuf(EOrientation, LxTuple4D<int>, void*, ILxOperationCanceller*, ILxProgress*) override
    {
        return false;
    }
    void* GetMetaContainer(MetaContainerTypes, LxTuple4D<int>) override { return nullptr; }
    boost::intrusive_ptr<const LxMetadataDoc> GetSliceMetadata(int, int) override { return nullptr; }
    // This URI appears, quoted, in the error line the load test looks for.
    wxString GetSliceURI(int, int) const override { return L"/media/disc/IM0001"; }
    wxString GetCompressionDescription() const override { return {}; }

protected:
    bool IsFileOpened() const override { return true; }
    const wxString& GetImageHash() const override { return m_hash; }

private:
    // GetImageHash returns a reference, so the hash must be a member that outlives the call.
    wxString m_hash = L"?";
};

int CountChildren(const TiXmlElement* element, const char* name)
{
    int count = 0;
    // Counts only direct children with the given name. A null element counts 0, so a missing
    // "Annotations" reads as zero.
    for (const TiXmlElement* e = element != nullptr ? element->FirstChildElement(name) : nullptr; e != nullptr;
         e = e->NextSiblingElement(name))
        ++count;
    return count;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Items and image sets

TEST_F(LxProjectTest, MixedOrderGivesOneSetPerVolumeAndOneForEachRunOfPlainImages)
{
    // Four series in order: plain, 4-slice volume, plain, plain. Expected sets are [plain],
    // [volume] and [plain, plain], giving 3 sets over 4 images.
    const auto parts = LxWriteTestSeriesInOrder(m_folder / "dicom", {Plain(), Volume(4), Plain(), Plain()});
    const ProjectPtr project = Open(Join(parts));
    ASSERT_TRUE(project);

    ASSERT_EQ(project->GetImageCount(), 4);
    ASSERT_EQ(project->GetVolumeCount(), 3);
    // Per set: first image 0, 1, 2; images 1, 1, 2; slices 1, 4, 2. The last set stacks its two
    // plain images as two slices.
    const int first[] = {0, 1, 2};
    const int images[] = {1, 1, 2};
    const int slices[] = {1, 4, 2};
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(project->GetVolumeFirstImageIndex(v), first[v]);
        EXPECT_EQ(project->GetVolumeImageCount(v), images[v]);
        EXPECT_EQ(project->GetVolumeSliceCount(v), slices[v]);
        EXPECT_EQ(project->GetVolumeTimeFrameCount(v), 1);
        ASSERT_NE(project->GetVolumeViewParams(v), nullptr);
    }
    // Image 3, the second plain of the last run, belongs to set 2. Image 4 is past the end, so -1.
    EXPECT_EQ(project->GetVolumeIndex(3), 2);
    EXPECT_EQ(project->GetVolumeIndex(4), -1);
    EXPECT_EQ(project->GetVolumeFirstImageIndex(3), -1);
    EXPECT_EQ(project->GetVolumeImageCount(-1), 0);
    // An out-of-range set reports 1 slice, while its image count reads 0.
    EXPECT_EQ(project->GetVolumeSliceCount(7), 1);
    EXPECT_EQ(project->GetVolumeViewParams(3), nullptr);

    // One item per 2-D frame, in image order; each file is where its item says.
    EXPECT_EQ(project->GetImageItemCount(), 7);
    // Item owners: image 0 has item 0, the volume (image 1) items 1 to 4, image 2 item 5 and image
    // 3 item 6. Join(parts) lists one file per item in the same order, so files[item] is each
    // item's file.
    const int itemImages[] = {0, 1, 1, 1, 1, 2, 3};
    const Paths files = Join(parts);
    for (int item = 0; item < 7; ++item)
    {
        SCOPED_TRACE(item);
        int slice = -1;
        int frame = -1;
        EXPECT_EQ(project->GetImageIndexByItemIndex(item, &slice, &frame), itemImages[item]);
        EXPECT_EQ(frame, 0);
        // Round trip: item to (image, slice), then back to the same item.
        EXPECT_EQ(project->GetImageItemIndex(itemImages[item], slice, 0), item);
        EXPECT_EQ(project->GetImageItemPath(item), LxPathText(files[size_t(item)]));
    }
    // First items follow from the table above: image 1 starts at 1, image 2 at 5.
    EXPECT_EQ(project->GetImgFirstItem(project->GetImage(1)), 1);
    EXPECT_EQ(project->GetImgFirstItem(project->GetImage(2)), 5);
    // Item 7 is one past the last item, and -1 is negative. Both give no image.
    EXPECT_EQ(project->GetImageIndexByItemIndex(7, nullptr, nullptr), -1);
    EXPECT_FALSE(project->GetImageByItemIndex(-1, nullptr, nullptr));
}

TEST_F(LxProjectTest, ALoadThatFailsEndsWithALogLineNeverAnException)
{
    LxCapturedLog log;
    // A Number of Frames that the file cannot hold sized the item tables (std::bad_alloc).
    LxTestDicom damaged;
    // An empty pixel element with a Number of Frames of the largest 32-bit int. Open must return
    // null and log a warning naming the file.
    damaged.SetPixels({}).Set(DCM_NumberOfFrames, "2147483647");
    damaged.Save(m_folder / "damaged");
    ProjectPtr project;
    EXPECT_NO_THROW(project = Open({m_folder / "damaged"}));
    EXPECT_EQ(project, nullptr);
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, LxPathText(m_folder / "damaged")));

    // Whatever an image still throws ends the load, not the program.
    const boost::intrusive_ptr<LxImageHandler> handler = LxImageHandlerTestAccess::Make(new ThrowingInstance);
    ProjectPtr other = LxProject::New();
    bool loaded = true;
    // The throw from GetImageItemOriginPX must stay inside LoadProject. It must end with false, no
    // images and no items.
    EXPECT_NO_THROW(loaded = other->LoadProject(LxProject::Handlers{handler}, LxPathText(AppData()).wc_str()));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(other->GetImageCount(), 0);
    EXPECT_EQ(other->GetImageItemCount(), 0);
    EXPECT_TRUE(log.Contains(LxLogger::LOG_ERROR, L"\"/media/disc/IM0001\""));
}

TEST_F(LxProjectTest, ConsecutivePlainImagesFormOneSet)
{
    // Three plain images in a row form one set of 3 images and 3 slices, with a single time frame.
    const ProjectPtr project = Open(Join(LxWriteTestSeriesInOrder(m_folder / "dicom", {Plain(), Plain(), Plain()})));
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetVolumeCount(), 1);
    EXPECT_EQ(project->GetVolumeImageCount(0), 3);
    EXPECT_EQ(project->GetVolumeSliceCount(0), 3);
    EXPECT_EQ(project->GetVolumeTimeFrameCount(0), 1);
}

TEST_F(LxProjectTest, MultiFrameFileIsOneVolumeWithAnItemPerFrame)
{
    LxTestSeries series = Plain();
    // A single file with 6 frames gives 6 items that all share files[0].
    series.format.frames = 6;
    const Paths files = LxWriteTestSeries(m_folder / "dicom", series);
    const ProjectPtr project = Open(files);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetImageItemCount(), 6);
    ASSERT_EQ(project->GetVolumeCount(), 1);
    EXPECT_EQ(project->GetVolumeSliceCount(0), 6);
    // Slices 0 to 5 exist, so 6 is past the end. Image 1 does not exist.
    EXPECT_EQ(project->GetImageItemIndex(0, 5, 0), 5);
    EXPECT_EQ(project->GetImageItemIndex(0, 6, 0), -1);
    EXPECT_EQ(project->GetImageItemIndex(1, 0, 0), -1);
    EXPECT_EQ(project->GetImageItemPath(3), LxPathText(files[0]));
    LxTuple4D<int> size;
    // GetSliceSize is per item: columns, rows, then 1 and 1. Item 6 is past the end, so it fails.
    ASSERT_TRUE(project->GetSliceSize(3, size));
    EXPECT_EQ(size, LxTuple4D<int>(4, 3, 1, 1));
    EXPECT_FALSE(project->GetSliceSize(6, size));
}

// Item tables hold ints: an image with more than 32767 frames keeps every index.
TEST_F(LxProjectTest, ItemsBeyondSixteenBitsKeepTheirSliceIndexes)
{
    LxTestSeries series = Plain();
    // 1x1 frames keep a 33000-frame file small. The pixel value frame % 1000 differs between
    // neighbouring frames.
    series.format.columns = 1;
    series.format.rows = 1;
    series.format.frames = 33000;
    series.pixels = [](int frame, int, int, int) { return frame % 1000; };
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", series));
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageItemCount(), 33000);
    EXPECT_EQ(project->GetVolumeSliceCount(0), 33000);
    // 32767 is the largest 16-bit signed value and 32768 the first one past it. Items past that
    // must still map to their own slice.
    for (const int item : {0, 32767, 32768, 32999})
    {
        int slice = -1;
        EXPECT_EQ(project->GetImageIndexByItemIndex(item, &slice, nullptr), 0);
        EXPECT_EQ(slice, item);
        EXPECT_EQ(project->GetImageItemIndex(0, item, 0), item);
    }
    LxSliceLoc loc;
    // From the last slice, VolumeNext wraps to slice 0 and VolumePrev comes back to 32999.
    ASSERT_TRUE(project->GetImageItemLoc(32999, loc));
    ASSERT_TRUE(loc.VolumeNext());
    EXPECT_EQ(loc.GetImageSliceIndex(), 0);
    ASSERT_TRUE(loc.VolumePrev());
    EXPECT_EQ(loc.GetImageSliceIndex(), 32999);
}

// Items run through the slices of each time frame in turn. A missing (position, time)
// file has no item; stepping through the set still reaches its slice, which reads empty.
TEST_F(LxProjectTest, FourDimensionalSeriesRunsThroughTheSlicesOfEachFrame)
{
    constexpr int kSlices = 4;
    constexpr int kFrames = 3;
    struct Case
    {
        const char* name;
        int missing; // file index, -1 for none
    };
    // Missing file 1*4+2 = 6, which is time frame 1, slice 2.
    for (const Case c : {Case{"whole", -1}, Case{"one file missing", 1 * kSlices + 2}})
    {
        SCOPED_TRACE(c.name);
        // Three time values give kFrames time frames. Files are written slice-fastest, so file =
        // frame * kSlices + slice.
        const Paths files =
            LxWriteTestVolume(m_folder / c.name, Volume(kSlices), LxTestAxial(), {0.0, 100.0, 200.0});
        Paths present = files;
        if (c.missing >= 0)
            present.erase(present.begin() + c.missing);
        const ProjectPtr project = Open(present);
        ASSERT_TRUE(project);
        ASSERT_EQ(project->GetVolumeCount(), 1);
        // Only the files present get items: 12, or 11 with one missing.
        EXPECT_EQ(project->GetImageItemCount(), int(present.size()));
        EXPECT_EQ(project->GetVolumeSliceCount(0), kSlices);
        EXPECT_EQ(project->GetVolumeTimeFrameCount(0), kFrames);
        for (int file = 0; file < kSlices * kFrames; ++file)
        {
            SCOPED_TRACE(testing::Message() << "file " << file);
            const int item = project->GetImageItemIndex(0, file % kSlices, file / kSlices);
            // Items after the gap shift down by one. For example file 7 (frame 1, slice 3) becomes
            // item 6.
            const int expected = c.missing >= 0 && file >= c.missing ? file - 1 : file;
            EXPECT_EQ(item, file == c.missing ? -1 : expected);
            if (file != c.missing)
            {
                EXPECT_EQ(project->GetImageItemPath(item), LxPathText(files[size_t(file)]));
            }
        }
        if (c.missing < 0)
            continue;

        LxSliceLoc loc;
        // Start one slice before the gap (slice 1, frame 1) so that one step forward lands on the
        // missing slice.
        ASSERT_TRUE(project->GetSliceLoc(project->GetImage(0), XY, c.missing % kSlices - 1, c.missing / kSlices, loc));
        ASSERT_TRUE(loc.VolumeNext());
        EXPECT_EQ(loc.GetImageSliceIndex(), c.missing % kSlices);
        EXPECT_EQ(loc.GetTimeFrameIndex(), c.missing / kSlices);
        // The stepped-to slice exists in the set but has no item behind it.
        EXPECT_EQ(loc.GetImageItemIndex(), -1);
        boost::intrusive_ptr<LxImageCache> cache;
        boost::intrusive_ptr<const LxStatistics> statistics;
        const LxTuple4D<int> position(0, 0, loc.GetImageSliceIndex(), loc.GetTimeFrameIndex());
        // Reading the missing plane still succeeds and must give a 4 by 3 plane of zeros.
        ASSERT_TRUE(loc.GetImage()->ReadPlane(XY, position, cache, statistics, nullptr, nullptr, false));
        ASSERT_TRUE(cache);
        const auto* pixels = static_cast<const std::uint16_t*>(cache->GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), 0));
        for (int i = 0; i < 4 * 3; ++i)
            EXPECT_EQ(pixels[i], 0) << i;
        ASSERT_TRUE(loc.VolumeNext());
        // One more step reaches slice 3, frame 1: file 7, which is item 6, the same number as
        // c.missing.
        EXPECT_EQ(loc.GetImageItemIndex(), c.missing);
    }
}

TEST_F(LxProjectTest, ItemsNameTheirSlicesAndTheProjectItsPatient)
{
    LxTestSeries series = Volume(2);
    std::vector<std::string> sopUids;
    // Runs once per file in slice order, so sopUids[i] is slice i's instance UID. Every file gets
    // the same patient name.
    series.edit = [&](LxTestDicom& file, int) {
        sopUids.push_back(LxTestNewUid());
        file.Set(DCM_SOPInstanceUID, sopUids.back());
        file.Set(DCM_PatientName, "Doe^Jane");
    };
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", series));
    ASSERT_TRUE(project);
    // The slice id of image 0, slice 1 is the second file's UID. Item 2 does not exist in a 2-item
    // project, so its id is empty.
    EXPECT_EQ(project->GetSliceId(0, 1, 0), wxString::FromUTF8(sopUids[1]));
    EXPECT_EQ(project->GetImageItemId(0), wxString::FromUTF8(sopUids[0]));
    EXPECT_EQ(project->GetImageItemId(2), wxString());
    EXPECT_EQ(project->GetTitle(), L"Doe^Jane");

    // Bounds differ by side: a negative image index gives null, while one past the end throws
    // std::out_of_range.
    EXPECT_FALSE(project->GetImage(-1));
    EXPECT_THROW(project->GetImage(1), std::out_of_range);
    EXPECT_THROW(project->GetSliceId(1, 0, 0), std::out_of_range);
    EXPECT_EQ(project->GetImageIndex(project->GetImage(0)), 0);
    // A handler not in the project has index -1, and a null image has no first item.
    EXPECT_EQ(project->GetImageIndex(LxImageHandler::New()), -1);
    EXPECT_EQ(project->GetImgFirstItem(nullptr), -1);

    const ProjectPtr empty = LxProject::New();
    EXPECT_FALSE(empty->GetImage(0));
    EXPECT_EQ(empty->GetTitle(), wxString());
    // An empty handler list and a null source both fail to load.
    EXPECT_FALSE(empty->LoadProject(LxProject::Handlers{}, nullptr));
    EXPECT_FALSE(empty->LoadProject(nullptr, LxOpenFiles, nullptr, nullptr));
}

// The slice of a location runs along its own plane's direction: rows on XZ, columns on YZ.
TEST_F(LxProjectTest, SliceLocationsAreBoundedByTheirPlanesExtent)
{
    // 3 slices of 8 columns by 4 rows. XY slices run 0 to 2, XZ runs along the rows (0 to 3) and
    // YZ along the columns (0 to 7).
    LxTestSeries series = Volume(3);
    series.format.columns = 8;
    series.format.rows = 4;
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", series));
    ASSERT_TRUE(project);
    const auto image = project->GetImage(0);
    struct Case
    {
        EOrientation orientation;
        int slice;
        int frame;
        bool ok;
    };
    // For each plane, the last valid slice is paired with the first invalid one. A negative slice,
    // time frame 1 of a single-frame set, a negative frame and no orientation all fail.
    const Case cases[] = {{XY, 2, 0, true},  {XY, 3, 0, false}, {XZ, 3, 0, true},  {XZ, 4, 0, false},
                          {YZ, 7, 0, true},  {YZ, 8, 0, false}, {XY, -1, 0, false}, {XY, 0, 1, false},
                          {XY, 0, -1, false}, {LxNoOrientation, 0, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.slice << " " << c.frame);
        LxSliceLoc loc;
        EXPECT_EQ(project->GetSliceLoc(image, c.orientation, c.slice, c.frame, loc), c.ok);
        // A failed call leaves the location invalid, and a successful one valid.
        EXPECT_EQ(loc.IsValid(), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(loc.GetSliceType(), c.orientation);
            EXPECT_EQ(loc.GetImageSliceIndex(), c.slice);
            EXPECT_EQ(loc.GetImageIndex(), 0);
            EXPECT_EQ(loc.GetProject(), project);
        }
    }
    LxSliceLoc loc;
    EXPECT_FALSE(project->GetSliceLoc(nullptr, XY, 0, 0, loc));
    EXPECT_FALSE(project->GetSliceLoc(LxImageHandler::New(), XY, 0, 0, loc));
}

// ---------------------------------------------------------------------------------------------
// Initial windows

TEST_F(LxProjectTest, WindowAttributesGiveTheInitialWindow)
{
    struct Case
    {
        const char* name;
        const char* center;
        const char* width;
        double level;
        double windowWidth;
    };
    // Multi-valued attributes use their first value: "40\400" gives level 40, and "-600\40" with
    // "1500\400" gives -600 and 1500.
    const Case cases[] = {
        {"single", "40", "400", 40.0, 400.0},
        {"multi-valued", "40\\400", "350", 40.0, 350.0},
        {"both multi-valued", "-600\\40", "1500\\400", -600.0, 1500.0},
        {"decimals", "40.5", "80.25", 40.5, 80.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestSeries series = Volume(2);
        series.edit = [&](LxTestDicom& file, int) {
            file.Set(DCM_WindowCenter, c.center).Set(DCM_WindowWidth, c.width);
        };
        const ProjectPtr project = Open(LxWriteTestSeries(m_folder / c.name, series));
        ASSERT_TRUE(project);
        const ViewParams* params = project->GetVolumeViewParams(0);
        ASSERT_NE(params, nullptr);
        EXPECT_DOUBLE_EQ(params->GetWL(), c.level);
        EXPECT_DOUBLE_EQ(params->GetWW(), c.windowWidth);
        EXPECT_TRUE(params->IsValid());
        // A window from the attributes comes with the black-and-white scheme.
        EXPECT_EQ(params->GetColorScheme().GetType(), LxColorSchemeBlackWhite);
    }
}

// Statistics are ready only once the slide has cached every slice; the project
// loaded after that takes its window from them.
TEST_F(LxProjectTest, StatisticsGiveTheInitialWindowOfSixteenBitImages)
{
    struct Case
    {
        const char* name;
        bool isSigned;
        int bits;
        long low;
        long high;
        double level;
        double width;
        bool valid;
    };
    // In the ranged rows the level is the midpoint and the width 99% of the span. For int16:
    // (-1000+3000)/2 = 1000 and 0.99*4000 = 3960. For uint16: 200 and 0.99*200 = 198. Flat rows
    // use the fixed values listed. 8-bit images get no window.
    const Case cases[] = {
        {"int16 range", true, 16, -1000, 3000, 1000.0, 3960.0, true},
        {"int16 flat", true, 16, 0, 0, 0.0, 32000.0, true},
        {"uint16 flat", false, 16, 7, 7, 32000.0, 32000.0, true},
        {"uint16 range", false, 16, 100, 300, 200.0, 198.0, true},
        {"uint8 is left unset", false, 8, 10, 200, -1.0, -1.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestSeries series = Volume(2);
        series.format.isSigned = c.isSigned;
        series.format.bitsAllocated = c.bits;
        // Only pixel (0,0) holds the high value, so the minimum and maximum are exactly low and
        // high.
        series.pixels = [&](int, int x, int y, int) { return x == 0 && y == 0 ? c.high : c.low; };
        const LxProject::Handlers handlers = OpenHandlers(LxWriteTestSeries(m_folder / c.name, series));
        ASSERT_EQ(handlers.size(), 1u);
        // Only 16-bit series wait for the histogram. For 8-bit none is awaited, and the window
        // stays unset at -1 and invalid.
        if (c.bits == 16)
        {
            ASSERT_TRUE(LxWaitUntil([&] { return handlers[0]->IsHistogramReady(0); }));
        }
        const ProjectPtr project = LxProject::New();
        // The handlers are loaded only after the statistics are ready, so the project can take its
        // window from them.
        ASSERT_TRUE(project->LoadProject(handlers, LxPathText(AppData()).wc_str()));
        const ViewParams* params = project->GetVolumeViewParams(0);
        ASSERT_NE(params, nullptr);
        EXPECT_NEAR(params->GetWL(), c.level, 1e-9);
        EXPECT_NEAR(params->GetWW(), c.width, 1e-9);
        EXPECT_EQ(params->IsValid(), c.valid);
    }
}

TEST_F(LxProjectTest, ViewParamsCopyValuesAndKeepTheirOwnLock)
{
    ViewParams a;
    // A new ViewParams is invalid, with width -1.
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a.GetWW(), -1.0);
    a.SetWW(400);
    a.SetWL(40);
    a.SetColorScheme(LxColorScheme(LxColorSchemeHotIron));
    // Copy construction and assignment both carry width, level and scheme.
    const ViewParams b(a);
    ViewParams c;
    c = a;
    for (const ViewParams* p : {&b, static_cast<const ViewParams*>(&c)})
    {
        EXPECT_EQ(p->GetWW(), 400.0);
        EXPECT_EQ(p->GetWL(), 40.0);
        EXPECT_EQ(p->GetColorScheme().GetType(), LxColorSchemeHotIron);
    }
    // Resetting a leaves its copy b unchanged.
    a.ResetWindowing();
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(b.GetWW(), 400.0);

    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", Volume(2)));
    ASSERT_TRUE(project);
    // Setting from b gives set 0 level 40. A null pointer and the out-of-range set 5 are ignored,
    // leaving level 40.
    project->SetVolumeViewParams(0, &b);
    EXPECT_EQ(project->GetVolumeViewParams(0)->GetWL(), 40.0);
    project->SetVolumeViewParams(0, nullptr);
    project->SetVolumeViewParams(5, &a);
    EXPECT_EQ(project->GetVolumeViewParams(0)->GetWL(), 40.0);
}

// ---------------------------------------------------------------------------------------------
// Project file

TEST_F(LxProjectTest, SavedAnnotationsComeBackWithTheNextOpening)
{
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    {
        const ProjectPtr project = Open(files);
        ASSERT_TRUE(project);
        EXPECT_TRUE(project->GetAnnotations().empty());
        project->GetAnnotations().push_back(Distance(1.5, 2.25, 30, 40, L"1.2.3.4"));
        auto text = LxTextAnn::New();
        // Non-ASCII text and a line break must survive the save and the reload.
        text->SetData(LxTuple4D<double>(5, 6, 7, 0), L"Läsion\nzwei Zeilen");
        text->SetSlice(L"1.2.3.5");
        text->SetSliceOrientation(XY);
        project->GetAnnotations().push_back(text);
        ASSERT_TRUE(project->SaveProject());

        // A new document: declaration, root "Project", one "Annotations" holding both.
        TiXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(ProjectFile(project).string().c_str()));
        const TiXmlDeclaration* declaration = doc.FirstChild()->ToDeclaration();
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->Version(), "1.0");
        EXPECT_STREQ(declaration->Encoding(), "UTF-8");
        // An empty Standalone means the declaration carries no standalone attribute.
        EXPECT_STREQ(declaration->Standalone(), "");
        ASSERT_NE(doc.RootElement(), nullptr);
        EXPECT_STREQ(doc.RootElement()->Value(), "Project");
        EXPECT_EQ(ChildNames(doc.RootElement()), std::vector<std::string>{"Annotations"});
        EXPECT_EQ(CountChildren(doc.RootElement()->FirstChildElement("Annotations"), "Annotation"), 2);
    }
    // Opening the same files finds the file by series UID and restores both annotations in order,
    // each keeping its type.
    const ProjectPtr again = Open(files);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetAnnotations().size(), 2u);
    const auto* distance = dynamic_cast<const LxAnnDistance*>(again->GetAnnotations().front().get());
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->GetSlice(), L"1.2.3.4");
    EXPECT_EQ(distance->GetPoint(0), LxTuple4D<double>(1.5, 2.25, 0, 0));
    const auto* text = dynamic_cast<const LxTextAnn*>(again->GetAnnotations().back().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), L"Läsion\nzwei Zeilen");
}

// The main window may open a series again while a secondary window still shows
// it: each project keeps what the other added and removed.
TEST_F(LxProjectTest, TwoProjectsOfOneSeriesKeepEachOthersChanges)
{
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    {
        const ProjectPtr first = Open(files);
        ASSERT_TRUE(first);
        // Saved first: "both" and "removed". Both later projects start from these two.
        first->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"both"));
        first->GetAnnotations().push_back(Distance(0, 0, 20, 0, L"removed"));
        ASSERT_TRUE(first->SaveProject());
    }
    const ProjectPtr main = Open(files);
    const ProjectPtr secondary = Open(files);
    ASSERT_TRUE(main && secondary);
    ASSERT_EQ(main->GetAnnotations().size(), 2u);
    ASSERT_EQ(secondary->GetAnnotations().size(), 2u);
    main->GetAnnotations().push_back(Distance(1, 1, 5, 5, L"main"));
    // secondary drops "removed" and adds "secondary", while main only adds "main".
    secondary->GetAnnotations().pop_back();
    secondary->GetAnnotations().push_back(Distance(2, 2, 6, 6, L"secondary"));

    // secondary's save writes both and secondary. main's save then keeps that removal and adds
    // main, so the result is both, secondary, main.
    ASSERT_TRUE(secondary->SaveProject());
    ASSERT_TRUE(main->SaveProject());
    // A project shared by two documents is saved by each: the second save changes nothing.
    ASSERT_TRUE(secondary->SaveProject());

    const ProjectPtr again = Open(files);
    ASSERT_TRUE(again);
    std::vector<wxString> slices;
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : again->GetAnnotations())
        slices.push_back(annotation->GetSlice());
    EXPECT_EQ(slices, (std::vector<wxString>{L"both", L"secondary", L"main"}));
}

TEST_F(LxProjectTest, SavingKeepsWhatElseTheFileHolds)
{
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    const ProjectPtr probe = Open(files);
    ASSERT_TRUE(probe);
    const std::filesystem::path file = ProjectFile(probe);
    // A foreign file: root "Study" with a version, elements around "Annotations", an attribute on
    // it and one annotation inside.
    LxWriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Study version=\"7\"><Extra a=\"1\">kept</Extra>"
                      "<Annotations owner=\"me\"><Annotation type=\"2\" slice=\"9.9\" slice_type=\"1\" "
                      "first=\"1,2,3,0\" second=\"4,5,6,0\"/></Annotations><More/></Study>\n");

    const ProjectPtr project = Open(files);
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetAnnotations().size(), 1u);
    // The one annotation read from the file, plus one new one.
    project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
    ASSERT_TRUE(project->SaveProject());

    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(file.string().c_str()));
    const TiXmlElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "Study");
    EXPECT_STREQ(root->Attribute("version"), "7");
    // The root name, its attributes, the sibling elements and their order all stay. Only the
    // annotation list changes, now holding 2.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Extra", "Annotations", "More"}));
    EXPECT_STREQ(root->FirstChildElement("Extra")->GetText(), "kept");
    EXPECT_STREQ(root->FirstChildElement("Annotations")->Attribute("owner"), "me");
    EXPECT_EQ(CountChildren(root->FirstChildElement("Annotations"), "Annotation"), 2);
}

// A file whose root has no "Annotations" element gets one, so the annotations are not
// dropped; a file that does not parse is read as empty and replaced by a new document
// (kept aside, see below).
TEST_F(LxProjectTest, SavingOverAFileWithoutAnnotationsOrThatDoesNotParse)
{
    struct Case
    {
        const char* name;
        const char* content;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {"no annotations", "<Project><Extra/></Project>", {"Extra", "Annotations"}},
        {"broken", "<Project><Annotations><Annotation type=", {"Annotations"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Paths files = LxWriteTestSeries(m_folder / c.name, Volume(2));
        const ProjectPtr probe = Open(files);
        ASSERT_TRUE(probe);
        const std::filesystem::path file = ProjectFile(probe);
        LxWriteFile(file, c.content);
        const ProjectPtr project = Open(files);
        ASSERT_TRUE(project);
        EXPECT_TRUE(project->GetAnnotations().empty());
        project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
        ASSERT_TRUE(project->SaveProject());

        TiXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(file.string().c_str()));
        EXPECT_STREQ(doc.RootElement()->Value(), "Project");
        EXPECT_EQ(ChildNames(doc.RootElement()), c.children);
        const ProjectPtr again = Open(files);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetAnnotations().size(), 1u);
    }
}

// A project file that no longer parses (cut short) was read as no annotations
// without a word, and the next save wrote the new ones over the five it held;
// one nested deeper than the parser's stack ended the process.
TEST_F(LxProjectTest, ProjectFileThatCannotBeReadIsKeptAsideBeforeTheNextSave)
{
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    std::filesystem::path file;
    {
        const ProjectPtr project = Open(files);
        ASSERT_TRUE(project);
        for (int i = 0; i < 5; ++i)
            project->GetAnnotations().push_back(Distance(i, 0, 10, 0, L"1.2"));
        ASSERT_TRUE(project->SaveProject());
        file = ProjectFile(project);
    }
    const std::string saved = LxReadFile(file);
    // 100000 nested elements with no closing tags.
    std::string deep = "<Project>";
    for (int i = 0; i < 100000; ++i)
        deep += "<Annotations>";
    std::filesystem::path aside = file;
    // The aside copy is the project file's path with ".damaged" appended.
    aside += ".damaged";

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"cut by 40 bytes", saved.substr(0, saved.size() - 40)},
                          {"nested a hundred thousand deep", deep}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removed so that each case checks a copy made by its own open.
        std::filesystem::remove(aside);
        LxWriteFile(file, c.bytes);
        {
            const LxCapturedLog log;
            const ProjectPtr project = Open(files);
            ASSERT_TRUE(project);
            EXPECT_TRUE(project->GetAnnotations().empty());
            // Each open logs exactly one warning about the unreadable file and one naming where it
            // was kept.
            EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"The project file " + LxPathText(file) + L" cannot be read ("),
                      1);
            EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"the file is kept as " + LxPathText(aside)), 1);
            // The aside copy holds the damaged bytes unchanged, made at open, before any save.
            EXPECT_EQ(LxReadFile(aside), c.bytes);
            project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
            ASSERT_TRUE(project->SaveProject());
        }
        // The save after it leaves the aside copy alone.
        EXPECT_EQ(LxReadFile(aside), c.bytes);
        const ProjectPtr again = Open(files);
        ASSERT_TRUE(again);
        // The new file holds only the one annotation added after the damage.
        EXPECT_EQ(again->GetAnnotations().size(), 1u);
    }
}

// A save replaced a linked project file with a file of its own, private mode.
TEST_F(LxProjectTest, SavingWritesThroughALinkAndKeepsTheMode)
{
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    const ProjectPtr project = Open(files);
    ASSERT_TRUE(project);
    const std::filesystem::path target = m_folder / "elsewhere.qors";
    LxWriteFile(target, "<Project><Annotations/></Project>");
    // The target's mode is 0644, and the project file path becomes a symlink to it.
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    std::filesystem::create_symlink(target, ProjectFile(project));

    project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
    ASSERT_TRUE(project->SaveProject());
    // After saving, the path is still a link and the target keeps its mode. The annotation is read
    // back through the link.
    EXPECT_TRUE(std::filesystem::is_symlink(ProjectFile(project)));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0644));
    const ProjectPtr again = Open(files);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetAnnotations().size(), 1u);
}

// After one run as root (sudo keeping HOME) the project file was root's:
// the user could read the annotations and save them no more.
TEST_F(LxProjectTest, ASaveByRootKeepsTheUsersFile)
{
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    const ProjectPtr project = Open(files);
    ASSERT_TRUE(project);
    LxWriteFile(ProjectFile(project), "<Project><Annotations/></Project>");
    // Owner and group of another user with mode 0640. Giving away ownership needs root, so other
    // runs skip.
    const LxTestOwnership theirs{kLxTestOtherUid, kLxTestOtherGid, 0640};
    if (!LxTestGiveOwnership(ProjectFile(project), theirs))
        GTEST_SKIP() << "only root may give a file to another user";
    project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
    ASSERT_TRUE(project->SaveProject());
    // Owner, group and mode are the same after the save.
    EXPECT_EQ(LxTestOwnershipOf(ProjectFile(project)), theirs);
    const ProjectPtr again = Open(files);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetAnnotations().size(), 1u);
}

TEST_F(LxProjectTest, SaveThatCannotWriteSaysSo)
{
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", Volume(2)));
    ASSERT_TRUE(project);
    project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
    // Without the AppData folder the save must fail with one error and must not create the folder
    // again.
    std::filesystem::remove_all(AppData());
    const LxCapturedLog log;
    EXPECT_FALSE(project->SaveProject());
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"Cannot write the project file"), 1);
    EXPECT_FALSE(std::filesystem::exists(AppData()));
}

// Only a UID of digits and dots names a file: anything else could climb out of
// the folder, and an empty one would name one ".qors" shared by every such series.
TEST_F(LxProjectTest, SeriesUidThatCannotNameAFileGetsNoProjectFile)
{
    // 65 digits, one more than the 64 characters DICOM allows for a UID.
    const std::string tooLong(65, '1');
    const char* uids[] = {"", "1.2/../../../evil", "..", "1.2.3a", tooLong.c_str()};
    // k gives each series its own folder.
    int k = 0;
    for (const char* uid : uids)
    {
        SCOPED_TRACE(std::string("UID \"") + uid + "\"");
        LxTestSeries series = Volume(1);
        series.edit = [&](LxTestDicom& file, int) { file.Set(DCM_SeriesInstanceUID, uid); };
        const LxCapturedLog log;
        const ProjectPtr project = Open(LxWriteTestSeries(m_folder / ("dicom" + std::to_string(k++)), series));
        ASSERT_TRUE(project);
        // Opening logs the warning once. The project still opens, but it cannot save.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"cannot name a project file"), 1);
        project->GetAnnotations().push_back(Distance(0, 0, 10, 0, L"1.2"));
        EXPECT_FALSE(project->SaveProject());
        // The save leaves AppData empty, and nothing appears outside the folder via "..".
        EXPECT_TRUE(std::filesystem::is_empty(AppData()));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path().parent_path() / "evil.qors"));
    }
}

TEST_F(LxProjectTest, PointsRoundTripUnderACommaDecimalLocale)
{
    // Commas separate the four coordinates in the file, so numbers must be written with dots even
    // when the locale uses comma decimals.
    LX_ENTER_COMMA_LOCALE();
    const Paths files = LxWriteTestSeries(m_folder / "dicom", Volume(2));
    {
        const ProjectPtr project = Open(files);
        ASSERT_TRUE(project);
        auto distance = LxAnnDistance::New();
        distance->SetData(LxTuple4D<double>(12.5, -3.25, 40.125, 0.5), LxTuple4D<double>(-0.001234, 1e-7, 123456.0, 0));
        distance->SetSlice(L"1.2.3");
        project->GetAnnotations().push_back(distance);
        ASSERT_TRUE(project->SaveProject());
        const std::string content = LxReadFile(ProjectFile(project));
        // Exact text of both points, including 1e-7 written as "1e-07" and 123456.0 written as
        // "123456".
        EXPECT_NE(content.find("first=\"12.5,-3.25,40.125,0.5\" second=\"-0.001234,1e-07,123456,0\""),
                  std::string::npos)
            << content;
    }
    const ProjectPtr again = Open(files);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetAnnotations().size(), 1u);
    const auto* distance = dynamic_cast<const LxAnnDistance*>(again->GetAnnotations().front().get());
    ASSERT_NE(distance, nullptr);
    const LxTuple4D<double> expected[] = {{12.5, -3.25, 40.125, 0.5}, {-0.001234, 1e-7, 123456.0, 0}};
    for (int n = 0; n < 2; ++n)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(distance->GetPoint(n)[i], expected[n][i]) << n << " " << i;
}
