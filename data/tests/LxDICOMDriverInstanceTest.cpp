/*
 * Exercises LxDICOMDriverInstance on DICOM files that the test helpers write into a temporary
 * folder. The inputs range over single files, stacks along a slice normal, series with several
 * trigger times, multi-frame files, palettes, YBR colour, compressed transfer syntaxes and damaged
 * headers. LxDICOMDriverInstanceTestAccess builds an instance as the driver does and forwards to
 * members the tests cannot otherwise reach. The helpers compare vectors within 1e-6, read one
 * slice into a typed buffer and write one positioned file. The tests check dimensions, spacing,
 * orientation, origin, slice-to-file mapping, pixel values, logged warnings and the unreadable
 * reason.
 */
#include "LxDICOMDriverInstance.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include "ILxOperationCanceller.h"
#include "ILxProgress.h"
#include "LxDICOMFile.h"
#include "LxDataTestSupport.h"
#include "LxTestCanceller.h"
#include "LxException.h"
#include "LxImageProperties.h"
#include "LxMetadataDoc.h"
#include "LxTestCodecs.h"
#include "LxTestProgress.h"
#include "LxTestDicom.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"

using Path = std::filesystem::path;
using InstancePtr = boost::intrusive_ptr<LxDICOMDriverInstance>;

/// Builds instances the way the DICOM driver does: the first file's geometry is
/// derived at once, the next files must belong to it, then the records are
/// sorted and the geometry derived again.
class LxDICOMDriverInstanceTestAccess
{
public:
    // A file that fails to open is reported and skipped, so the instance can hold fewer files than
    // paths were given. The raw pointer is handed to Add; File below reads it back from the record
    // through record->file.get().
    static InstancePtr Build(const std::vector<Path>& paths)
    {
        InstancePtr instance = LxDICOMDriverInstance::New();
        for (const Path& path : paths)
        {
            LxDICOMFile* file = LxDICOMFile::OpenFile(LxPathText(path).wc_str());
            if (file == nullptr)
            {
                ADD_FAILURE() << "cannot open " << path;
                continue;
            }
            // Membership is checked only from the second file on, against the geometry derived
            // from the first.
            if (instance->GetFilesCount() > 0)
            {
                EXPECT_TRUE(instance->IsDICOMFileBelong(file)) << path;
            }
            // Each accepted file is expected to make Add return false.
            EXPECT_FALSE(instance->Add(file));
            // The geometry is derived right after the first file, so that the next
            // IsDICOMFileBelong has something to compare with.
            if (instance->GetFilesCount() == 1)
            {
                EXPECT_TRUE(instance->_updateImageProperties());
            }
        }
        // One file needs no sorting; with more, the records are sorted and the geometry is derived
        // again from the sorted order.
        if (instance->GetFilesCount() > 1)
        {
            instance->_sortOpenedFiles();
            EXPECT_TRUE(instance->_updateImageProperties());
        }
        return instance;
    }
    // Forwarding wrappers, so that the tests reach these members through the access class.
    static bool Belongs(LxDICOMDriverInstance& instance, LxDICOMFile* file) { return instance.IsDICOMFileBelong(file); }
    static bool Add(LxDICOMDriverInstance& instance, LxDICOMFile* file) { return instance.Add(file); }
    static bool Update(LxDICOMDriverInstance& instance) { return instance._updateImageProperties(); }
    static bool IsFileOpened(const LxDICOMDriverInstance& instance) { return instance.IsFileOpened(); }
    static const wxString& Hash(const LxDICOMDriverInstance& instance) { return instance.GetImageHash(); }
    static void VerifyState(const LxDICOMDriverInstance& instance) { instance._verifyDriverState(); }
    static unsigned ColorModel(const LxDICOMDriverInstance& instance) { return instance.m_colorModel; }
    // Returns the file behind slice (z, t), or null when no record exists there; the record keeps
    // the file, so the pointer is only borrowed.
    static LxDICOMFile* File(LxDICOMDriverInstance& instance, int z, int t)
    {
        LxDICOMDriverInstance::OpenedFileRec* record = instance.GetFileRec(z, t);
        return record != nullptr ? record->file.get() : nullptr;
    }
};

namespace
{
using Access = LxDICOMDriverInstanceTestAccess;
using V = LxTuple4D<double>;

// Millimetre tolerance for every geometric comparison in these tests.
constexpr double kTolerance = 1e-6;

// Compares x, y and z only; the fourth component of actual is ignored.
void ExpectNear(const V& actual, const std::array<double, 3>& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected[0], kTolerance);
    EXPECT_NEAR(actual.y, expected[1], kTolerance);
    EXPECT_NEAR(actual.z, expected[2], kTolerance);
}

// Compares all four components, the fourth included.
void ExpectNear(const V& actual, const V& expected, const char* what)
{
    SCOPED_TRACE(what);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(actual[k], expected[k], kTolerance) << "component " << k;
}

// Returns a + factor · b, e.g. Plus({1, 2, 3}, {0, 1, 0}, 0.5) = {1, 2.5, 3}. The tests use it to
// step from a position along the row and column directions.
std::array<double, 3> Plus(std::array<double, 3> a, const std::array<double, 3>& b, double factor)
{
    for (int k = 0; k < 3; ++k)
        a[k] += factor * b[k];
    return a;
}

// Sizes the buffer as columns × rows × channels elements of T and passes its byte size, so T has
// to match the format's element size. With ok given, the caller judges a failed read; without it,
// a failed read fails the test.
template <class T>
std::vector<T> Slice(LxDICOMDriverInstance& instance, int z, int t, bool* ok = nullptr)
{
    const LxImageProperties& p = *instance.GetProperties();
    const LxTuple4D<int>& e = p.GetDimensionPX();
    std::vector<T> values(size_t(e.x) * e.y * p.GetFormat().GetChannelCount());
    const bool read = instance.ReadSlice(z, t, values.data(), static_cast<int>(values.size() * sizeof(T)));
    if (ok != nullptr)
        *ok = read;
    else
        EXPECT_TRUE(read) << "slice " << z << ", " << t;
    return values;
}

wxString Text(const Path& path) { return LxPathText(path); }

// One file written from `dicom` and opened as an image of its own.
InstancePtr Single(const LxTestFolder& folder, const LxTestDicom& dicom, const LxTestSaveOptions& options = {},
                   const std::string& name = "image")
{
    // Distinct names let several files share one folder; reusing a name overwrites the earlier
    // file.
    const Path path = folder / name;
    dicom.Save(path, options);
    return Access::Build({path});
}

// An axial file at the patient origin, with row direction (1, 0, 0), column direction (0, 1, 0)
// and 0.5 mm pixel spacing both ways. Its pixels come from the given function, by default the
// ramp.
LxTestDicom Positioned(const LxTestPixelFormat& format, const LxTestPixelFn& pixels = LxTestRamp)
{
    LxTestDicom dicom;
    dicom.Set(DCM_ImagePositionPatient, "0\\0\\0")
        .Set(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0")
        .Set(DCM_PixelSpacing, "0.5\\0.5")
        .SetPixels(format, pixels);
    return dicom;
}

// One orientation test: the plane's geometry, the spacing between written files and the order in
// which they are added.
struct OrientationCase
{
    const char* name;
    LxTestGeometry geometry;
    double sliceSpacing; // negative: written against the slice normal
    // How the written list is reordered before Build; Written adds the files as they were written.
    enum Order
    {
        Written,
        Reversed,
        Shuffled
    } order;
};

// Lets gtest print a case by its name.
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class Geometry : public ::testing::TestWithParam<OrientationCase>
{
};
} // namespace

// Rows 0.8 mm apart and columns 0.5 mm apart, in every orientation and file order:
// the slices come out along row × column, the first of them at the origin, with
// the pixel centres where Image Position (Patient) puts them.
TEST_P(Geometry, SlicesLieWhereTheFilesSay)
{
    const OrientationCase& c = GetParam();
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    // Twelve slices, with rows 0.8 mm and columns 0.5 mm apart.
    series.slices = 12;
    series.sliceSpacing = c.sliceSpacing;
    series.pixelSpacing = {0.8, 0.5};
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, c.geometry);
    std::vector<Path> added = written;
    // The reordering changes only the order of adding; the expectations below refer to written,
    // the order along the written spacing.
    if (c.order == OrientationCase::Reversed)
        added.assign(written.rbegin(), written.rend());
    else if (c.order == OrientationCase::Shuffled)
        added = LxTestShuffled(written, 11);

    InstancePtr instance = Access::Build(added);
    const LxImageProperties& p = *instance->GetProperties();
    // 4 columns, 3 rows, 12 slices, one time frame.
    EXPECT_EQ(p.GetDimensionPX(), LxTuple4D<int>(4, 3, 12, 1));
    // x is the column spacing and y the row spacing; z is the absolute slice spacing, so files
    // written against the normal still give a positive spacing.
    ExpectNear(p.GetResolutionMM(), V(0.5, 0.8, std::abs(c.sliceSpacing), 1.0), "spacing");
    const LxImageOrientation& o = p.GetOrientation();
    ExpectNear(o.GetOrientationVectorX(), c.geometry.row, "row direction");
    ExpectNear(o.GetOrientationVectorY(), c.geometry.column, "column direction");
    EXPECT_FALSE(o.IsArtifitial());
    EXPECT_TRUE(instance->Is3D());
    EXPECT_TRUE(instance->IsVolume());
    EXPECT_EQ(instance->GetImageItemCount(), 12);

    const std::array<double, 3> row = c.geometry.row;
    const std::array<double, 3> column = c.geometry.column;
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE(k);
        // Slice k is the k-th file along the normal.
        const int file = c.sliceSpacing > 0 ? k : 11 - k;
        const std::array<double, 3> position = LxTestSlicePosition(c.geometry, c.sliceSpacing, file);
        EXPECT_EQ(instance->GetSliceURI(k, 0), Text(written[size_t(file)]));
        // The ramp's first value differs per file, which ties the slice's pixels to the expected
        // file.
        EXPECT_EQ(Slice<uint16_t>(*instance, k, 0)[0], LxTestRamp(file, 0, 0, 0));
        // Voxel coordinates put a voxel's centre at +0.5, so (0.5, 0.5, k + 0.5) is the centre of
        // slice k's first pixel.
        ExpectNear(p.PXtoMM(V(0.5, 0.5, k + 0.5, 0)), position, "centre of the slice's first pixel");
        // The last pixel (3, 2) lies 3 column spacings of 0.5 mm along the row and 2 row spacings
        // of 0.8 mm along the column.
        ExpectNear(p.PXtoMM(V(3.5, 2.5, k + 0.5, 0)), Plus(Plus(position, row, 3 * 0.5), column, 2 * 0.8),
                   "centre of the slice's last pixel");
        V itemOrigin;
        ASSERT_TRUE(instance->GetImageItemOrigin(k, itemOrigin));
        ExpectNear(itemOrigin, position, "item origin");
    }
    // The origin is the outer corner of the first voxel.
    const std::array<double, 3> first = LxTestSlicePosition(c.geometry, c.sliceSpacing, c.sliceSpacing > 0 ? 0 : 11);
    const std::array<double, 3> normal = LxTestNormal(c.geometry);
    ExpectNear(p.GetOriginMM(),
               Plus(Plus(Plus(first, row, -0.25), column, -0.4), normal, -std::abs(c.sliceSpacing) / 2), "origin");
}

// The cases cover axial, sagittal, coronal and oblique planes with both signs of spacing and
// different file orders; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    LxDICOMDriverInstance, Geometry,
    ::testing::Values(OrientationCase{"AxialShuffled", LxTestAxial(), 5.0, OrientationCase::Shuffled},
                      OrientationCase{"AxialDescending", LxTestAxial(), -2.5, OrientationCase::Written},
                      OrientationCase{"SagittalReversed", LxTestSagittal(), 3.0, OrientationCase::Reversed},
                      OrientationCase{"SagittalDescending", LxTestSagittal(), -3.0, OrientationCase::Written},
                      OrientationCase{"CoronalReversed", LxTestCoronal(), 4.0, OrientationCase::Reversed},
                      OrientationCase{"CoronalShuffledDescending", LxTestCoronal(), -1.25, OrientationCase::Shuffled},
                      OrientationCase{"ObliqueShuffled", LxTestOblique(), 2.5, OrientationCase::Shuffled},
                      OrientationCase{"ObliqueReversed", LxTestOblique(), 2.0, OrientationCase::Reversed}),
    [](const ::testing::TestParamInfo<OrientationCase>& info) { return std::string(info.param.name); });

TEST(LxDICOMDriverInstance, FourDimensionalSeriesIsSpacedByItsPositions)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 10;
    series.sliceSpacing = 5.0;
    const std::vector<double> times{0.0, 250.5, 501.0};
    // Ten positions at three trigger times make 30 files.
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestAxial(), times);
    ASSERT_EQ(written.size(), 30u);
    // The whole list is shuffled, so time frames are mixed on input.
    InstancePtr instance = Access::Build(LxTestShuffled(written, 3));

    const LxImageProperties& p = *instance->GetProperties();
    EXPECT_EQ(p.GetDimensionPX(), LxTuple4D<int>(4, 3, 10, 3));
    // The depth spacing comes from the positions; the trigger times do not enter it.
    EXPECT_DOUBLE_EQ(p.GetResolutionMM().z, 5.0);
    const std::array<double, 3> first = LxTestAxial().first;
    // The first position less half a voxel: 0.25 in x and y, and 2.5 (half of 5 mm) in z.
    ExpectNear(p.GetOriginMM(), V(first[0] - 0.25, first[1] - 0.25, first[2] - 2.5, 0.0), "origin");
    EXPECT_TRUE(instance->Is3D());
    EXPECT_EQ(instance->GetImageItemCount(), 30);

    // File i holds position i % 10 at trigger time i / 10.
    for (int t = 0; t < 3; ++t)
        for (int z = 0; z < 10; ++z)
        {
            SCOPED_TRACE(testing::Message() << "slice " << z << ", frame " << t);
            // e.g. slice 3 of frame 2 is file 23.
            const int file = t * 10 + z;
            EXPECT_EQ(instance->GetSliceURI(z, t), Text(written[size_t(file)]));
            EXPECT_EQ(Slice<uint16_t>(*instance, z, t)[0], LxTestRamp(file, 0, 0, 0));
            // Items run through the slices of each time frame in turn.
            EXPECT_EQ(instance->GetImageItemIndex(z, t), file);
            LxTuple4D<int> origin;
            ASSERT_TRUE(instance->GetImageItemOriginPX(file, origin));
            EXPECT_EQ(origin, LxTuple4D<int>(0, 0, z, t));
        }
    // A slice or frame just past the end gives an empty URI and item index −1.
    EXPECT_EQ(instance->GetSliceURI(10, 0), wxString());
    EXPECT_EQ(instance->GetSliceURI(0, 3), wxString());
    EXPECT_EQ(instance->GetImageItemIndex(0, 3), -1);
}

// Positions that differ by rounding from one time frame to the next are one
// slice; a missing (position, time) file leaves an empty slice, and the items
// are those the files hold.
TEST(LxDICOMDriverInstance, FourDimensionalSeriesWithRoundedPositionsAndAMissingFile)
{
    constexpr int kPositions = 5;
    constexpr int kTimes = 3;
    constexpr int kMissing = 1 * kPositions + 2; // position 2 at the second trigger time
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = kPositions;
    series.sliceSpacing = 2.5;
    // Each time frame moves its positions by 1e-4 · time; e.g. file 7 (position 2, time 1) lies at
    // z = 5.0001. These must still count as one slice.
    series.edit = [](LxTestDicom& file, int index) {
        const int time = index / kPositions;
        file.Set(DCM_ImagePositionPatient, "0\\0\\" + LxTestDs(2.5 * (index % kPositions) + 1e-4 * time));
    };
    std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestAxial(), {0.0, 40.0, 80.0});
    ASSERT_EQ(written.size(), size_t(kPositions * kTimes));
    std::vector<Path> present = written;
    // Drops file 7, position 2 at time 1, as kMissing says.
    present.erase(present.begin() + kMissing);
    InstancePtr instance = Access::Build(LxTestShuffled(present, 5));

    const LxImageProperties& p = *instance->GetProperties();
    EXPECT_EQ(p.GetDimensionPX(), LxTuple4D<int>(4, 3, kPositions, kTimes));
    // Looser tolerance, since the positions of the time frames differ by up to 2e-4.
    EXPECT_NEAR(p.GetResolutionMM().z, 2.5, 1e-3);
    // Fourteen items for the fourteen files; the empty cell has no item.
    EXPECT_EQ(instance->GetImageItemCount(), kPositions * kTimes - 1);
    std::set<std::pair<int, int>> items;
    // Each item must map back to its own (z, t), and no two items may share a cell.
    for (int item = 0; item < instance->GetImageItemCount(); ++item)
    {
        SCOPED_TRACE(item);
        LxTuple4D<int> origin;
        ASSERT_TRUE(instance->GetImageItemOriginPX(item, origin));
        EXPECT_EQ(instance->GetImageItemIndex(origin.z, origin.t), item);
        EXPECT_TRUE(items.insert({origin.z, origin.t}).second);
    }
    EXPECT_EQ(items.count({2, 1}), 0u);

    for (int t = 0; t < kTimes; ++t)
        for (int z = 0; z < kPositions; ++z)
        {
            SCOPED_TRACE(testing::Message() << "slice " << z << ", frame " << t);
            const int file = t * kPositions + z;
            const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, z, t);
            // The missing cell reads as zeros and has no URI, yet GetSliceDataPtr still returns
            // memory that holds those zeros.
            if (file == kMissing)
            {
                EXPECT_EQ(slice, std::vector<uint16_t>(slice.size(), 0));
                EXPECT_EQ(instance->GetSliceURI(z, t), wxString());
                const auto* memory = reinterpret_cast<const uint16_t*>(instance->GetSliceDataPtr(z, t));
                ASSERT_NE(memory, nullptr);
                EXPECT_EQ(std::vector<uint16_t>(memory, memory + slice.size()), slice);
                continue;
            }
            EXPECT_EQ(instance->GetSliceURI(z, t), Text(written[size_t(file)]));
            EXPECT_EQ(slice[0], LxTestRamp(file, 0, 0, 0));
        }
}

TEST(LxDICOMDriverInstance, FilesAtOnePositionAndTimeStackWithoutDepth)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 2;
    // Zero spacing puts both files at one position and one time.
    series.sliceSpacing = 0.0;
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestAxial());
    InstancePtr instance = Access::Build(written);
    EXPECT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(4, 3, 2, 1));
    // With no distance between positions, the depth spacing falls back to 1 mm.
    EXPECT_DOUBLE_EQ(instance->GetProperties()->GetResolutionMM().z, 1.0);
    // Not 3D, since there is no depth, but still a volume of two slices.
    EXPECT_FALSE(instance->Is3D());
    EXPECT_TRUE(instance->IsVolume());
    // Equal positions keep the order in which the files came.
    EXPECT_EQ(Slice<uint16_t>(*instance, 0, 0)[0], LxTestRamp(0, 0, 0, 0));
    EXPECT_EQ(Slice<uint16_t>(*instance, 1, 0)[0], LxTestRamp(1, 0, 0, 0));
}

TEST(LxDICOMDriverInstance, MultiFrameFileGivesOneSlicePerFrame)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 1;
    // One file of 50 frames.
    series.format.frames = 50;
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestAxial());
    InstancePtr instance = Access::Build(written);
    EXPECT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(4, 3, 50, 1));
    EXPECT_TRUE(instance->Is3D());
    EXPECT_TRUE(instance->IsVolume());
    EXPECT_EQ(instance->GetImageItemCount(), 50);
    EXPECT_EQ(Slice<uint16_t>(*instance, 7, 0)[0], LxTestRamp(7, 0, 0, 0));
    // Index 5 is pixel (1, 1) of a 4-column row: 1 · 4 + 1.
    EXPECT_EQ(Slice<uint16_t>(*instance, 49, 0)[5], LxTestRamp(49, 1, 1, 0));
    // Every frame of the file reports the file's own path.
    EXPECT_EQ(instance->GetSliceURI(7, 0), Text(written[0]));
    const auto* frame = reinterpret_cast<const uint16_t*>(instance->GetSliceDataPtr(7, 0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame[0], LxTestRamp(7, 0, 0, 0));
    LxTuple4D<int> origin;
    ASSERT_TRUE(instance->GetImageItemOriginPX(7, origin));
    EXPECT_EQ(origin, LxTuple4D<int>(0, 0, 7, 0));
    EXPECT_EQ(instance->GetImageItemIndex(7, 0), 7);
    // Item 50 is one past the last frame.
    EXPECT_FALSE(instance->GetImageItemOriginPX(50, origin));
}

TEST(LxDICOMDriverInstance, FramesOfAnUncompressedFileAreReadWithoutLoadingTheWholeFile)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 1;
    series.format.columns = 32;
    series.format.rows = 32;
    series.format.frames = 10;
    InstancePtr instance = Access::Build(LxWriteTestVolume(folder.Path(), series, LxTestAxial()));
    ASSERT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(32, 32, 10, 1));
    LxDICOMFile* file = Access::File(*instance, 0, 0);
    ASSERT_NE(file, nullptr);
    // Whether the Pixel Data value sits in memory; the file's lock is held while the dataset is
    // inspected.
    auto loaded = [&] {
        std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
        DcmElement* element = nullptr;
        return file->GetDataset()->findAndGetElement(DCM_PixelData, element).good() && element->valueLoaded();
    };
    // Round 0 reads the frames straight from the file; GetSliceDataPtr at the end of round 0 loads
    // the value, so round 1 reads from memory.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "from the file" : "from memory, once shared");
        // Frames are read out of order to show that each one is located on its own.
        for (int z : {9, 0, 4})
        {
            const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, z, 0);
            ASSERT_EQ(slice.size(), 32u * 32u);
            // Pixel (3, 5) of frame z, at index 5 · 32 + 3.
            EXPECT_EQ(slice[32 * 5 + 3], LxTestRamp(z, 3, 5, 0));
        }
        // Reading alone left the value unloaded; only the shared pointer loaded it.
        EXPECT_EQ(loaded(), round == 1);
        ASSERT_NE(instance->GetSliceDataPtr(2, 0), nullptr);
    }
}

TEST(LxDICOMDriverInstance, MultiFrameFilesFollowEachOther)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 2;
    series.sliceSpacing = 10.0;
    series.format.frames = 5;
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestCoronal());
    // Added in reverse, the second file's frames must still follow the first file's.
    InstancePtr instance = Access::Build({written[1], written[0]});
    EXPECT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(4, 3, 10, 1));
    EXPECT_EQ(instance->GetImageItemCount(), 10);
    for (int z = 0; z < 10; ++z)
    {
        SCOPED_TRACE(z);
        // Frame f of file i carries ramp frame i · 5 + f.
        EXPECT_EQ(Slice<uint16_t>(*instance, z, 0)[0], LxTestRamp(z, 0, 0, 0));
        // Five frames per file, so z / 5 picks the file.
        EXPECT_EQ(instance->GetSliceURI(z, 0), Text(written[size_t(z / 5)]));
        EXPECT_EQ(instance->GetImageItemIndex(z, 0), z);
        LxTuple4D<int> origin;
        ASSERT_TRUE(instance->GetImageItemOriginPX(z, origin));
        EXPECT_EQ(origin, LxTuple4D<int>(0, 0, z, 0));
        const auto* frame = reinterpret_cast<const uint16_t*>(instance->GetSliceDataPtr(z, 0));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame[0], LxTestRamp(z, 0, 0, 0));
    }
}

TEST(LxDICOMDriverInstance, PixelSpacingIsRowSpacingThenColumnSpacing)
{
    struct Case
    {
        const char* stored; // null: no Pixel Spacing
        double x;
        double y;
    };
    // Stored as row spacing then column spacing: "0.8\\0.5" gives x 0.5 and y 0.8. A zero
    // component takes the other's value; two zeros, a single value or no element give 1 mm both
    // ways.
    const std::vector<Case> cases{
        {"0.8\\0.5", 0.5, 0.8}, {"0.7\\0", 0.7, 0.7}, {"0\\0.6", 0.6, 0.6},
        {"0\\0", 1.0, 1.0},     {"0.7", 1.0, 1.0},     {nullptr, 1.0, 1.0},
    };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "none");
        LxTestDicom dicom = Positioned(LxTestPixelFormat{});
        if (c.stored != nullptr)
            dicom.Set(DCM_PixelSpacing, c.stored);
        else
            dicom.Remove(DCM_PixelSpacing);
        InstancePtr instance = Single(folder, dicom);
        const LxImageProperties& p = *instance->GetProperties();
        ExpectNear(p.GetResolutionMM(), V(c.x, c.y, 1.0, 1.0), "spacing");
        // Neighbours along a row lie a column spacing apart, along a column a row spacing.
        const V corner = p.PXtoMM(V(0, 0, 0, 0));
        ExpectNear(p.PXtoMM(V(1, 0, 0, 0)), V(corner.x + c.x, corner.y, corner.z, 0), "next column");
        ExpectNear(p.PXtoMM(V(0, 1, 0, 0)), V(corner.x, corner.y + c.y, corner.z, 0), "next row");
    }
}

TEST(LxDICOMDriverInstance, FileWithoutOrientationGetsAnArtificialOne)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom = Positioned(LxTestPixelFormat{});
    // Moving the position shows that the origin follows it while the orientation is made up.
    dicom.Remove(DCM_ImageOrientationPatient).Set(DCM_ImagePositionPatient, "10\\20\\30");
    InstancePtr instance = Single(folder, dicom);
    const LxImageProperties& p = *instance->GetProperties();
    EXPECT_EQ(p.GetOrientation().GetOrientationVectorX(), V(1, 0, 0, 0));
    EXPECT_EQ(p.GetOrientation().GetOrientationVectorY(), V(0, 1, 0, 0));
    EXPECT_TRUE(p.GetOrientation().IsArtifitial());
    // The position less half a voxel: 0.25 in x and y at 0.5 mm spacing, and 0.5 in z at the 1 mm
    // default depth.
    ExpectNear(p.GetOriginMM(), V(9.75, 19.75, 29.5, 0), "origin");
    EXPECT_FALSE(instance->Is3D());
    // One file without orientation is neither 3D nor a volume.
    EXPECT_FALSE(instance->IsVolume());
}

TEST(LxDICOMDriverInstance, ElementTypeChannelsAndLayout)
{
    struct Case
    {
        const char* name;
        LxTestPixelFormat format;
        LxTypesEnum type;
        LxChannelFormatEnum layout;
        std::vector<const wchar_t*> names;
    };
    // The default format is 16-bit unsigned with one sample, as the uint16 case shows.
    LxTestPixelFormat u8;
    u8.bitsAllocated = 8;
    LxTestPixelFormat s8 = u8;
    s8.isSigned = true;
    LxTestPixelFormat s16;
    s16.isSigned = true;
    LxTestPixelFormat rgb = u8;
    rgb.samplesPerPixel = 3;
    LxTestPixelFormat rgbPlanar = rgb;
    rgbPlanar.planarConfiguration = 1;
    LxTestPixelFormat rgb16;
    rgb16.samplesPerPixel = 3;
    // 16-bit RGB is named by channel number instead of colour names.
    const std::vector<Case> cases{
        {"uint8", u8, Lxuint8Type, LxPlanarChannels, {L"Luminosity"}},
        {"int8", s8, Lxint8Type, LxPlanarChannels, {L"Luminosity"}},
        {"uint16", LxTestPixelFormat{}, Lxuint16Type, LxPlanarChannels, {L"Luminosity"}},
        {"int16", s16, Lxint16Type, LxPlanarChannels, {L"Luminosity"}},
        {"rgb", rgb, Lxuint8Type, LxInterleavedChannels, {L"Red channel", L"Green channel", L"Blue channel"}},
        {"rgb planar", rgbPlanar, Lxuint8Type, LxPlanarChannels, {L"Red channel", L"Green channel", L"Blue channel"}},
        {"rgb 16", rgb16, Lxuint16Type, LxInterleavedChannels, {L"Channel 1", L"Channel 2", L"Channel 3"}},
    };
    // Small values, so that 8-bit and signed formats hold them: 60·sample + 10·y + x − 30.
    const auto pixels = [](int, int x, int y, int sample) { return 60L * sample + 10L * y + x - 30; };
    // Shifted by 30 so that the lowest value, −30 at (0, 0) of channel 0, becomes 0. Signed values
    // run −30 … 113 and unsigned ones 0 … 143, both within 8 bits.
    const auto unsignedPixels = [&](int f, int x, int y, int s) { return pixels(f, x, y, s) + 30; };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool isSigned = c.format.isSigned;
        InstancePtr instance =
            Single(folder, Positioned(c.format, isSigned ? LxTestPixelFn(pixels) : LxTestPixelFn(unsignedPixels)));
        const LxImageFormat& format = instance->GetProperties()->GetFormat();
        EXPECT_EQ(format.GetDataType(), c.type);
        EXPECT_EQ(format.GetChannelFormat(), c.layout);
        ASSERT_EQ(format.GetChannelCount(), static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(format.GetChannelName(static_cast<int>(i)), wxString(c.names[i]));

        // Pixel (3, 2) of channel 2 (or 0) as stored, in the stored layout.
        const int channels = format.GetChannelCount();
        // The last channel: 2 for RGB, 0 for one sample.
        const int channel = channels - 1;
        // Pixel (3, 2) of a 4 × 3 slice is pixel 2 · 4 + 3 = 11. Planar data puts it at channel ·
        // 12 + 11, interleaved data at 11 · channels + channel; e.g. interleaved RGB channel 2
        // gives 35.
        const size_t index = c.layout == LxPlanarChannels ? size_t(channel) * 12 + 11 : 11 * size_t(channels) + channel;
        const long expected = isSigned ? pixels(0, 3, 2, channel) : unsignedPixels(0, 3, 2, channel);
        if (format.GetVoxelSize() == 1)
        {
            const std::vector<uint8_t> slice = Slice<uint8_t>(*instance, 0, 0);
            // Signed bytes are reinterpreted as int8 before comparison, so negative values compare
            // as negative.
            EXPECT_EQ(isSigned ? long(int8_t(slice[index])) : long(slice[index]), expected);
        }
        else
        {
            const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, 0, 0);
            EXPECT_EQ(isSigned ? long(int16_t(slice[index])) : long(slice[index]), expected);
        }
    }
}

TEST(LxDICOMDriverInstance, RescaleSlopeAndIntercept)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom = Positioned(LxTestPixelFormat{});
    dicom.Set(DCM_RescaleSlope, "2").Set(DCM_RescaleIntercept, "-1024");
    InstancePtr instance = Single(folder, dicom);
    EXPECT_DOUBLE_EQ(instance->GetProperties()->GetFormat().GetSlope(), 2.0);
    EXPECT_DOUBLE_EQ(instance->GetProperties()->GetFormat().GetIntercept(), -1024.0);

    // A file without rescale elements gives slope 1 and intercept 0.
    InstancePtr plain = Single(folder, Positioned(LxTestPixelFormat{}), {}, "plain");
    EXPECT_DOUBLE_EQ(plain->GetProperties()->GetFormat().GetSlope(), 1.0);
    EXPECT_DOUBLE_EQ(plain->GetProperties()->GetFormat().GetIntercept(), 0.0);
}

// Decided once when the image is opened: MONOCHROME1 shows its lowest value white.
TEST(LxDICOMDriverInstance, PhotometricInterpretationIsKept)
{
    struct Case
    {
        const char* term;
        int samples;
        LxPhotometric photometric;
    };
    const Case cases[] = {
        {"MONOCHROME1", 1, LxMonochrome1},
        {"MONOCHROME2", 1, LxMonochrome2},
        {"RGB", 3, LxRGB},
    };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.term);
        LxTestPixelFormat format;
        format.samplesPerPixel = c.samples;
        format.photometric = c.term;
        // The term doubles as the file name, so each case writes its own file.
        InstancePtr instance = Single(folder, Positioned(format), {}, c.term);
        EXPECT_EQ(instance->GetPhotometric(), c.photometric);
    }
}

TEST(LxDICOMDriverInstance, PaletteIndicesStartAtTheFirstMappedValue)
{
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.bitsAllocated = 8;
    format.columns = 4;
    format.rows = 2;
    // Indices 98 … 101 and 102 … 105: below, inside and above the table's 100 … 103.
    const auto indices = [](int, int x, int y, int) { return 98L + 4 * y + x; };
    LxTestDicom dicom = Positioned(format, indices);
    LxTestPalette palette;
    palette.entries = 4;
    palette.firstMapped = 100;
    palette.bitsPerEntry = 16;
    palette.tables[0] = {0x1011, 0x2022, 0x3033, 0x4044};
    palette.tables[1] = {0x5055, 0x6066, 0x7077, 0x8088};
    palette.tables[2] = {0x9099, 0xA0AA, 0xB0BB, 0xC0CC};
    LxTestSetPalette(dicom, palette);
    // The palette turns one 8-bit index per pixel into three planar colour channels.
    InstancePtr instance = Single(folder, dicom);

    const LxImageFormat& f = instance->GetProperties()->GetFormat();
    EXPECT_EQ(f.GetDataType(), Lxuint8Type);
    EXPECT_EQ(f.GetChannelCount(), 3);
    EXPECT_EQ(f.GetChannelFormat(), LxPlanarChannels);
    EXPECT_EQ(f.GetChannelName(0), wxString(L"Red channel"));
    const std::vector<uint8_t> rgb = Slice<uint8_t>(*instance, 0, 0);
    // Entry = index − 100, clamped to 0 … 3; 8-bit output is the entry's high byte.
    const int entry[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    for (int i = 0; i < 8; ++i)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(rgb[size_t(channel) * 8 + i], palette.tables[size_t(channel)][size_t(entry[i])] >> 8)
                << "pixel " << i << ", channel " << channel;
}

TEST(LxDICOMDriverInstance, PaletteTablesOfEveryShape)
{
    struct Case
    {
        const char* name;
        int bitsAllocated;
        int entries; // as written: 0 means 65536
        int firstMapped;
        int bitsPerEntry;
        size_t tableLength; // entries actually stored
        std::vector<long> indices;
        std::vector<int> expectedEntries;
    };
    // The 8-bit case maps indices 0, 2, 5, 7, 200 and 3, less first mapped 2 and clamped to 0 … 5,
    // to entries 0, 0, 3, 5, 5 and 1. The signed case maps −5, −2, 1 and 30, less −2 and clamped
    // to 0 … 3, to 0, 0, 3 and 3.
    const std::vector<Case> cases{
        // 0 stands for 65536 entries: the last index maps to the last entry.
        {"16-bit, 65536 entries", 16, 0, 0, 16, 65536, {0, 1, 40000, 65535}, {0, 1, 40000, 65535}},
        // A table shorter than its descriptor bounds the indices.
        {"short table", 16, 256, 0, 16, 16, {0, 15, 16, 255}, {0, 15, 15, 15}},
        {"8-bit entries", 8, 6, 2, 8, 6, {0, 2, 5, 7, 200, 3}, {0, 0, 3, 5, 5, 1}},
        {"signed first mapped value", 16, 4, -2, 16, 4, {-5, -2, 1, 30}, {0, 0, 3, 3}},
    };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestPixelFormat format;
        format.bitsAllocated = c.bitsAllocated;
        // A negative first mapped value needs signed pixels to hold negative indices.
        format.isSigned = c.firstMapped < 0;
        format.columns = static_cast<int>(c.indices.size());
        format.rows = 1;
        // One row with one pixel per listed index.
        LxTestDicom dicom = Positioned(format, [&](int, int x, int, int) { return c.indices[size_t(x)]; });
        LxTestPalette palette;
        palette.entries = c.entries;
        palette.firstMapped = c.firstMapped;
        palette.bitsPerEntry = c.bitsPerEntry;
        // Keeps 8-bit tables within one byte.
        const uint16_t mask = c.bitsPerEntry == 8 ? 0xFF : 0xFFFF;
        for (size_t channel = 0; channel < 3; ++channel)
            for (size_t i = 0; i < c.tableLength; ++i)
                palette.tables[channel].push_back(static_cast<uint16_t>((i * 7 + channel * 1000 + 3) & mask));
        LxTestSetPalette(dicom, palette);
        InstancePtr instance = Single(folder, dicom, {}, c.name);
        const size_t n = c.indices.size();
        // The output element follows Bits Allocated; with 8-bit entries the table value is
        // compared directly, with no high-byte step.
        if (c.bitsAllocated == 8)
        {
            const std::vector<uint8_t> rgb = Slice<uint8_t>(*instance, 0, 0);
            for (size_t channel = 0; channel < 3; ++channel)
                for (size_t i = 0; i < n; ++i)
                    EXPECT_EQ(rgb[channel * n + i], palette.tables[channel][size_t(c.expectedEntries[i])])
                        << "pixel " << i << ", channel " << channel;
        }
        else
        {
            const std::vector<uint16_t> rgb = Slice<uint16_t>(*instance, 0, 0);
            for (size_t channel = 0; channel < 3; ++channel)
                for (size_t i = 0; i < n; ++i)
                    EXPECT_EQ(rgb[channel * n + i], palette.tables[channel][size_t(c.expectedEntries[i])])
                        << "pixel " << i << ", channel " << channel;
        }
    }
}

// Bits per entry other than 8 and 16 (48 here) are read as 16, with one warning
// naming the file however often the image is read.
TEST(LxDICOMDriverInstance, PaletteEntriesOfAnotherSizeAreReadAsSixteenBitsWithOneWarning)
{
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.bitsAllocated = 8;
    format.columns = 3;
    format.rows = 1;
    LxTestDicom dicom = Positioned(format, [](int, int x, int, int) { return long(x); });
    LxTestPalette palette;
    palette.entries = 3;
    palette.bitsPerEntry = 48;
    palette.tables[0] = {0xFF00, 0x0000, 0x0000};
    palette.tables[1] = {0x0000, 0xFF00, 0x0000};
    palette.tables[2] = {0x0000, 0x0000, 0xFF00};
    LxTestSetPalette(dicom, palette);
    LxCapturedLog log;
    InstancePtr instance = Single(folder, dicom, {}, "palette48");
    // Three reads, so the single warning shows it is not repeated per read.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Read as 8-bit entries, the bytes of the words would be taken for entries.
        EXPECT_EQ(Slice<uint8_t>(*instance, 0, 0), (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255}));
    }
    // One warning over all three reads.
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"48 bits per entry"), 1);
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, Text(folder / "palette48")));
}

TEST(LxDICOMDriverInstance, PaletteWithoutTablesCannotBeRead)
{
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.bitsAllocated = 8;
    LxTestDicom dicom = Positioned(format, [](int, int, int, int) { return 1L; });
    LxTestPalette palette;
    palette.entries = 2;
    palette.tables = {std::vector<uint16_t>{1, 2}, std::vector<uint16_t>{1, 2}, std::vector<uint16_t>{1, 2}};
    LxTestSetPalette(dicom, palette);
    dicom.Remove(DCM_GreenPaletteColorLookupTableData);
    InstancePtr instance = Single(folder, dicom);
    bool ok = true;
    // The read must fail, with the failure reported through ok instead of a test failure.
    Slice<uint8_t>(*instance, 0, 0, &ok);
    EXPECT_FALSE(ok);
    // Stored indices are not the slice the properties describe.
    EXPECT_EQ(instance->GetSliceDataPtr(0, 0), nullptr);
}

TEST(LxDICOMDriverInstance, YbrFullBecomesRgbWithTheFullRangeFormula)
{
    // (Y, Cb, Cr) and R = Y + 1.402 (Cr − 128), G = Y − 0.344136 (Cb − 128) − 0.714136 (Cr − 128),
    // B = Y + 1.772 (Cb − 128), rounded and clamped to 0 … 255.
    const std::array<std::array<int, 3>, 4> ybr{{{128, 128, 128}, {100, 128, 200}, {50, 200, 60}, {255, 255, 255}}};
    // e.g. (100, 128, 200): R = 100 + 1.402 · 72 = 200.9, which gives 201; G = 100 − 0.714136 · 72
    // = 48.6, which gives 49; B = 100.
    const std::array<std::array<int, 3>, 4> rgb{{{128, 128, 128}, {201, 49, 100}, {0, 74, 178}, {255, 121, 255}}};
    LxTestFolder folder(LxTestName());
    // Both planar configurations are checked, and each keeps its layout on output.
    for (int planar : {0, 1})
    {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        LxTestPixelFormat format;
        format.bitsAllocated = 8;
        format.samplesPerPixel = 3;
        format.planarConfiguration = planar;
        format.columns = 4;
        format.rows = 1;
        format.photometric = "YBR_FULL";
        const LxTestDicom dicom =
            Positioned(format, [&](int, int x, int, int s) { return long(ybr[size_t(x)][size_t(s)]); });
        InstancePtr instance = Single(folder, dicom, {}, planar ? "planar" : "interleaved");
        const LxImageFormat& f = instance->GetProperties()->GetFormat();
        EXPECT_EQ(f.GetChannelFormat(), planar ? LxPlanarChannels : LxInterleavedChannels);
        EXPECT_EQ(f.GetChannelName(1), wxString(L"Green channel"));
        const std::vector<uint8_t> out = Slice<uint8_t>(*instance, 0, 0);
        for (size_t x = 0; x < 4; ++x)
            for (size_t s = 0; s < 3; ++s)
                EXPECT_EQ(int(out[planar ? s * 4 + x : x * 3 + s]), rgb[x][s]) << "pixel " << x << ", channel " << s;
        // The stored YBR samples are not the RGB slice the properties describe, so no stored
        // memory is handed out.
        EXPECT_EQ(instance->GetSliceDataPtr(0, 0), nullptr);
    }
}

TEST(LxDICOMDriverInstance, UncompressedYbrFull422IsExpandedPairByPair)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom = Positioned(LxTestPixelFormat{});
    // Pair 0 of each row: Cb 128, Cr 200; pair 1: Cb 200, Cr 60.
    LxTestSetYbr422Pixels(
        dicom, 4, 2, [](int x, int y) { return x % 2 == 0 ? 100 : 50 + y; },
        [](int pair, int) { return pair == 0 ? 128 : 200; }, [](int pair, int) { return pair == 0 ? 200 : 60; });
    InstancePtr instance = Single(folder, dicom);
    const LxImageFormat& f = instance->GetProperties()->GetFormat();
    EXPECT_EQ(f.GetChannelCount(), 3);
    EXPECT_EQ(f.GetChannelFormat(), LxInterleavedChannels);
    const std::vector<uint8_t> out = Slice<uint8_t>(*instance, 0, 0);
    // 4 × 2 pixels of three bytes each.
    ASSERT_EQ(out.size(), 24u);
    // e.g. pixel 1: Y 50, Cb 128, Cr 200 gives R = 50 + 100.9, which is 151; G = 50 − 51.4,
    // clamped to 0; B = 50.
    const std::array<std::array<int, 3>, 4> row0{{{201, 49, 100}, {151, 0, 50}, {5, 124, 228}, {0, 74, 178}}};
    for (size_t x = 0; x < 4; ++x)
        for (size_t s = 0; s < 3; ++s)
            EXPECT_EQ(int(out[x * 3 + s]), row0[x][s]) << "pixel " << x << ", channel " << s;
    // Row 1: Y 51 at odd columns.
    EXPECT_EQ(int(out[12 + 3 * 1 + 0]), 152);
}

TEST(LxDICOMDriverInstance, CompressedYbrFullComesBackAsRgb)
{
    LxTestRegisterEncoders();
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.bitsAllocated = 8;
    format.samplesPerPixel = 3;
    format.columns = 16;
    format.rows = 16;
    // Smooth colours, which lossy JPEG keeps within a few steps.
    const auto colour = [](int, int x, int y, int s) { return 40L + 40 * s + 4 * x + 2 * y; };
    const LxTestDicom dicom = Positioned(format, colour);
    LxTestSaveOptions options;
    // Lossy baseline JPEG.
    options.syntax = EXS_JPEGProcess1;
    InstancePtr instance = Single(folder, dicom, options);
    ASSERT_NE(instance->GetMetaContainer(MetaContainerDICOMFile, LxTuple4D<int>(0, 0, 0, 0)), nullptr);
    wxString photometric;
    static_cast<LxDICOMFile*>(instance->GetMetaContainer(MetaContainerDICOMFile, LxTuple4D<int>(0, 0, 0, 0)))
        ->GetString(DCM_PhotometricInterpretation, photometric, LxDICOMFile::FORMAT_RAW);
    // The encoder stored the pixels as YBR_FULL or a subsampled variant of it; the reader still
    // has to hand out RGB.
    EXPECT_TRUE(photometric.StartsWith(L"YBR_FULL")) << photometric;
    EXPECT_EQ(Access::ColorModel(*instance), 2u);
    EXPECT_EQ(instance->GetCompressionDescription(), wxString(L"Jpeg"));
    const LxImageFormat& f = instance->GetProperties()->GetFormat();
    EXPECT_EQ(f.GetChannelCount(), 3);
    EXPECT_EQ(f.GetChannelFormat(), LxInterleavedChannels);
    EXPECT_EQ(f.GetChannelName(2), wxString(L"Blue channel"));
    const std::vector<uint8_t> out = Slice<uint8_t>(*instance, 0, 0);
    // A grid of every fifth pixel; lossy coding allows a difference of up to 6.
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 5)
            for (int s = 0; s < 3; ++s)
                EXPECT_NEAR(int(out[size_t(y * 16 + x) * 3 + size_t(s)]), colour(0, x, y, s), 6)
                    << "pixel " << x << ", " << y << ", channel " << s;
}

// Pixel data shorter than its header declares gives the whole frames it holds,
// fails the others, and is logged once, naming the file.
TEST(LxDICOMDriverInstance, ShortPixelDataGivesItsWholeFramesAndIsLoggedOnce)
{
    // Returns an edit that cuts the pixel data to the given number of bytes.
    const auto keep = [](size_t bytes) { return [bytes](LxTestDicom& dicom) { LxTestTruncatePixelData(dicom, bytes); }; };
    struct Case
    {
        const char* name;
        int frames;
        int bitsAllocated;
        std::function<void(LxTestDicom&)> damage;
        int columns; // as the damaged header declares
        int wholeFrames;
    };
    // A 4 × 3 16-bit slice takes 24 bytes: 12 and 22 leave no whole slice. The 8-bit slice takes
    // 12 and keeps 10. Three 16-bit frames take 72: 48 or 60 bytes leave two whole frames. Five
    // columns declare 30 bytes per frame but hold 24.
    const std::vector<Case> cases{
        {"16-bit, half a slice", 1, 16, keep(12), 4, 0},
        {"16-bit, one byte less", 1, 16, keep(22), 4, 0},
        {"8-bit", 1, 8, keep(10), 4, 0},
        {"two of three frames", 3, 16, keep(48), 4, 2},
        {"two and a half of three frames", 3, 16, keep(60), 4, 2},
        {"a Columns of 5 for 4", 1, 16, [](LxTestDicom& dicom) { dicom.SetUint16(DCM_Columns, 5); }, 5, 0},
    };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestPixelFormat format;
        format.frames = c.frames;
        format.bitsAllocated = c.bitsAllocated;
        LxTestDicom dicom = Positioned(format, [](int, int, int, int) { return 7L; });
        c.damage(dicom);
        LxCapturedLog log;
        InstancePtr instance = Single(folder, dicom, {}, c.name);
        EXPECT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(c.columns, 3, c.frames, 1));
        for (int round = 0; round < 2; ++round)
            for (int z = 0; z < c.frames; ++z)
            {
                SCOPED_TRACE(testing::Message() << "slice " << z << ", round " << round);
                const bool whole = z < c.wholeFrames;
                // Starts opposite to the expected result, so the check fails if Slice does not
                // write ok.
                bool ok = !whole;
                if (c.bitsAllocated == 16)
                {
                    const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, z, 0, &ok);
                    if (whole)
                    {
                        EXPECT_EQ(slice, std::vector<uint16_t>(slice.size(), 7));
                    }
                }
                else
                {
                    Slice<uint8_t>(*instance, z, 0, &ok);
                }
                EXPECT_EQ(ok, whole);
                // Memory is handed out only for the frames that are whole.
                EXPECT_EQ(instance->GetSliceDataPtr(z, 0) != nullptr, whole);
            }
        // Data counts as available while at least one frame is whole.
        EXPECT_EQ(instance->IsDataAvailable(), c.wholeFrames > 0);
        // One warning over both rounds and all frames.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"where its header declares"), 1);
        EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, Text(folder / c.name)));
    }
}

TEST(LxDICOMDriverInstance, OneBitImageIsRefusedWithAMessage)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom = Positioned(LxTestPixelFormat{});
    LxTestSetOneBitPixels(dicom, 4, 3, [](int x, int y) { return (x + y) % 2 == 0; });
    LxCapturedLog log;
    InstancePtr instance = Single(folder, dicom);
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"Bits Allocated 1 is not supported"));
    EXPECT_EQ(instance->GetUnreadableReason(), L"Bits Allocated 1 is not supported");
    // The dimensions are still reported, but the element type is undefined.
    EXPECT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(4, 3, 1, 1));
    EXPECT_EQ(instance->GetProperties()->GetFormat().GetDataType(), LxundefType);
    std::vector<uint8_t> buffer(64, 0xEE);
    // On failure the buffer is left as it was.
    EXPECT_FALSE(instance->ReadSlice(0, 0, buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xEE));
    EXPECT_EQ(instance->GetSliceDataPtr(0, 0), nullptr);
    EXPECT_FALSE(instance->IsDataAvailable());
}

// An image that loads but whose slices cannot be read says why, for the
// picture and once as a warning naming the file.
TEST(LxDICOMDriverInstance, AnImageThatCannotBeReadSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<void(LxTestDicom&)> damage;
        const wchar_t* reason;
    };
    // Each damage turns a readable 8 × 3 16-bit file into one that loads but cannot be read.
    const Case cases[] = {
        {"bits32",
         [](LxTestDicom& d) {
             // 8 × 3 16-bit pixels hold 4 × 3 of 32 bits.
             d.Set(DCM_Columns, "4").Set(DCM_BitsAllocated, "32").Set(DCM_BitsStored, "32").Set(DCM_HighBit, "31");
         },
         L"Bits Allocated 32 is not supported"},
        {"nophotometric", [](LxTestDicom& d) { d.Remove(DCM_PhotometricInterpretation); },
         L"Photometric Interpretation is missing"},
        {"nobits", [](LxTestDicom& d) { d.Remove(DCM_BitsAllocated); }, L"Bits Allocated is missing"},
        {"nopalette",
         [](LxTestDicom& d) {
             LxTestPalette palette;
             palette.entries = 4;
             palette.tables = {std::vector<uint16_t>(4, 1), std::vector<uint16_t>(4, 2), std::vector<uint16_t>(4, 3)};
             LxTestSetPalette(d, palette);
             d.Remove(DCM_GreenPaletteColorLookupTableData);
         },
         L"palette color lookup tables are missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder per case, so that each warning can name its own file.
        LxTestFolder folder(LxTestName() + "_" + c.name);
        LxTestPixelFormat format;
        format.columns = 8;
        format.rows = 3;
        LxTestDicom dicom = Positioned(format, [](int, int, int, int) { return 2L; });
        c.damage(dicom);
        LxCapturedLog log;
        InstancePtr instance = Single(folder, dicom, {}, c.name);
        // Far larger than any slice here, so buffer size is not why the read fails.
        std::vector<uint8_t> buffer(512, 0xEE);
        // Two failed reads, one warning.
        for (int round = 0; round < 2; ++round)
            EXPECT_FALSE(instance->ReadSlice(0, 0, buffer.data(), static_cast<int>(buffer.size())));
        EXPECT_TRUE(instance->GetUnreadableReason().Contains(c.reason)) << instance->GetUnreadableReason();
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, c.reason), 1);
        EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, c.name));
    }
}

TEST(LxDICOMDriverInstance, UnsupportedColourSpaceIsReportedOnce)
{
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.bitsAllocated = 8;
    format.samplesPerPixel = 3;
    format.photometric = "CMYK";
    LxTestSeries series;
    series.slices = 3;
    series.format = format;
    series.pixels = [](int, int, int, int) { return 9L; };
    // CMYK has four samples (test files are written with three and told otherwise).
    series.edit = [](LxTestDicom& file, int) { file.SetUint16(DCM_SamplesPerPixel, 4); };
    LxCapturedLog log;
    InstancePtr instance = Access::Build(LxWriteTestVolume(folder.Path(), series, LxTestAxial()));
    EXPECT_TRUE(log.Contains(LxLogger::LOG_USER_MESSAGE, L"Unsupported color space CMYK"));
    // One message over the three files, whatever its level.
    EXPECT_EQ(log.Count(L"Unsupported color space"), 1);
    for (int z = 0; z < 3; ++z)
    {
        bool ok = true;
        Slice<uint8_t>(*instance, z, 0, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(LxDICOMDriverInstance, ReadSliceRefusesASmallBufferAndMissingSlices)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 2;
    InstancePtr instance = Access::Build(LxWriteTestVolume(folder.Path(), series, LxTestAxial()));
    // A 4 × 3 16-bit slice needs 24 bytes.
    std::vector<uint16_t> buffer(12, 0xEEEE);
    // One byte short is refused and leaves the buffer untouched.
    EXPECT_FALSE(instance->ReadSlice(0, 0, buffer.data(), 23));
    EXPECT_EQ(buffer, std::vector<uint16_t>(12, 0xEEEE));
    EXPECT_TRUE(instance->ReadSlice(0, 0, buffer.data(), 24));
    // Slice 2 is past the two slices, frame 1 past the single frame, and −1 below the first slice.
    EXPECT_FALSE(instance->ReadSlice(2, 0, buffer.data(), 24));
    EXPECT_FALSE(instance->ReadSlice(0, 1, buffer.data(), 24));
    EXPECT_FALSE(instance->ReadSlice(-1, 0, buffer.data(), 24));
    EXPECT_EQ(instance->GetSliceDataPtr(2, 0), nullptr);
}

TEST(LxDICOMDriverInstance, SingleSliceImageDecodesAgainAfterEachRead)
{
    LxTestRegisterEncoders();
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.columns = 64;
    format.rows = 64;
    const auto pixels = [](int, int x, int y, int) { return 100L * y + x; };
    LxTestSaveOptions options;
    // Compressed, so each read has to decode.
    options.syntax = EXS_RLELossless;
    InstancePtr instance = Single(folder, Positioned(format, pixels), options);
    EXPECT_EQ(instance->GetCompressionDescription(), wxString(L"RLE"));
    for (int round = 0; round < 3; ++round)
    {
        const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, 0, 0);
        // Pixel (7, 10) is 100 · 10 + 7.
        EXPECT_EQ(slice[64 * 10 + 7], 1007) << "round " << round;
    }
}

// Each file of a multi-slice series gives its decoded pixels back after the
// read: the slide caches every slice, and a series kept decoded would sit in
// memory whole beside its cache file.
TEST(LxDICOMDriverInstance, SeriesFilesReleaseDecodedPixelsAfterEachRead)
{
    LxTestRegisterEncoders();
    // RLE keeps its compressed original when it decodes; the JPEG codecs drop it,
    // so their pixel data must come back from the file for the next read;
    // uncompressed slices are read from the file without loading the value.
    for (const LxTestLosslessSyntax& c : LxTestLosslessSyntaxes())
    {
        SCOPED_TRACE(c.name);
        LxTestFolder folder(LxTestName() + "_" + c.name);
        LxTestSeries series;
        series.slices = 3;
        // Noise, so that every fragment is large enough to stay in the file until read.
        series.format.columns = 96;
        series.format.rows = 80;
        // A hash of frame and position; shifting the 32-bit product right by 20 leaves values
        // below 4096.
        series.pixels = [](int frame, int x, int y, int) {
            return long((std::uint32_t(frame * 7919 + y * 104729 + x * 1299709) * 2654435761u) >> 20);
        };
        InstancePtr instance = Access::Build(LxWriteTestSeries(folder.Path(), series, c.Options()));
        ASSERT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(96, 80, 3, 1));
        for (int round = 0; round < 2; ++round)
            for (int z = 0; z < 3; ++z)
            {
                SCOPED_TRACE(z);
                const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, z, 0);
                ASSERT_EQ(slice.size(), 96u * 80u);
                // Pixel (51, 70) of slice z.
                EXPECT_EQ(slice[96 * 70 + 51], series.pixels(z, 51, 70, 0));
                LxDICOMFile* file = Access::File(*instance, z, 0);
                ASSERT_NE(file, nullptr);
                std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
                DcmElement* element = nullptr;
                ASSERT_TRUE(file->GetDataset()->findAndGetElement(DCM_PixelData, element).good());
                auto* pixelData = dynamic_cast<DcmPixelData*>(element);
                ASSERT_NE(pixelData, nullptr);
                // The uncompressed representation must not stay loaded and non-empty after the
                // read.
                EXPECT_FALSE(pixelData->hasRepresentation(EXS_LittleEndianExplicit, nullptr) &&
                             pixelData->valueLoaded() && pixelData->getLength() > 0)
                    << "uncompressed pixels kept in memory";
                DcmPixelSequence* sequence = nullptr;
                if (pixelData->getEncapsulatedRepresentation(c.syntax, nullptr, sequence).good() &&
                    sequence != nullptr)
                    for (unsigned long i = 1; i < sequence->card(); ++i)
                    {
                        DcmPixelItem* item = nullptr;
                        ASSERT_TRUE(sequence->getItem(item, i).good());
                        EXPECT_GT(item->getLength(), 4096u);
                        EXPECT_FALSE(item->valueLoaded()) << "compressed fragment " << i << " kept";
                    }
            }
    }
}

// The length check of the direct read is for native pixel data only: a
// compressed file, single or multi-frame, decodes and reads without a warning.
TEST(LxDICOMDriverInstance, CompressedFilesReadWithoutAShortfallWarning)
{
    LxTestRegisterEncoders();
    for (const LxTestLosslessSyntax& c : LxTestLosslessSyntaxes())
        for (const int frames : {1, 3})
        {
            // The JPEG 2000 decoder takes one frame only.
            if (frames > 1 && (c.syntax == EXS_JPEG2000LosslessOnly || c.syntax == EXS_JPEG2000))
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ", " << frames << " frames");
            LxTestFolder folder(LxTestName() + "_" + c.name + "_" + std::to_string(frames));
            LxTestPixelFormat format;
            format.columns = 8;
            format.rows = 6;
            format.frames = frames;
            // Values differ per frame, e.g. pixel (7, 5) of frame 0 is 1057.
            const auto pixels = [](int frame, int x, int y, int) { return 1000L * (frame + 1) + 10L * y + x; };
            LxCapturedLog log;
            InstancePtr instance = Single(folder, Positioned(format, pixels), c.Options());
            for (int z = 0; z < frames; ++z)
            {
                bool ok = false;
                const std::vector<uint16_t> slice = Slice<uint16_t>(*instance, z, 0, &ok);
                EXPECT_TRUE(ok) << z;
                ASSERT_EQ(slice.size(), 48u);
                EXPECT_EQ(slice[8 * 5 + 7], pixels(z, 7, 5, 0)) << z;
            }
            EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L""), 0);
        }
}

// The decoded pixels of a single-slice image are released after each read; a
// reader on another thread never copies memory that is going.
TEST(LxDICOMDriverInstance, ConcurrentReadsOfASingleSliceImage)
{
    LxTestRegisterEncoders();
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.columns = 128;
    format.rows = 128;
    const auto pixels = [](int, int x, int y, int) { return 7L * y + x; };
    LxTestSaveOptions options;
    options.syntax = EXS_RLELossless;
    InstancePtr instance = Single(folder, Positioned(format, pixels), options);
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    // Six readers make 40 reads each of the single slice; each decode is released after its read.
    for (int r = 0; r < 6; ++r)
        readers.emplace_back([&] {
            std::vector<uint16_t> slice(128 * 128);
            for (int i = 0; i < 40; ++i)
            {
                // The buffer is cleared before each read, so stale values from an earlier read
                // cannot pass the check.
                std::fill(slice.begin(), slice.end(), 0);
                if (!instance->ReadSlice(0, 0, slice.data(), static_cast<int>(slice.size() * 2)))
                    ++failures;
                // Samples every ninth row and thirteenth column; the first wrong value counts once
                // and ends that reader.
                for (int y = 0; y < 128; y += 9)
                    for (int x = 0; x < 128; x += 13)
                        if (slice[size_t(y) * 128 + x] != 7 * y + x)
                        {
                            ++failures;
                            return;
                        }
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(LxDICOMDriverInstance, SliceDataHandedOutStaysUntilClose)
{
    LxTestFolder folder(LxTestName());
    InstancePtr instance = Single(folder, Positioned(LxTestPixelFormat{}));
    unsigned char* data = instance->GetSliceDataPtr(0, 0);
    ASSERT_NE(data, nullptr);
    const std::vector<uint16_t> read = Slice<uint16_t>(*instance, 0, 0);
    // The read did not release the memory handed out: it is still the file's pixel data.
    EXPECT_EQ(instance->GetSliceDataPtr(0, 0), data);
    EXPECT_EQ(std::memcmp(data, read.data(), read.size() * 2), 0);
    EXPECT_TRUE(instance->IsDataAvailable());
}

TEST(LxDICOMDriverInstance, CompressionDescriptionByTransferSyntax)
{
    struct Case
    {
        E_TransferSyntax syntax;
        const wchar_t* text;
    };
    const std::vector<Case> cases{
        {EXS_LittleEndianImplicit, L"None"},
        {EXS_LittleEndianExplicit, L"None"},
        {EXS_BigEndianExplicit, L"None"},
        {EXS_DeflatedLittleEndianExplicit, L"None"},
        {EXS_JPEGProcess1, L"Jpeg"},
        {EXS_JPEGProcess2_4, L"Jpeg"},
        {EXS_JPEGProcess14SV1, L"Jpeg"},
        {EXS_RLELossless, L"RLE"},
        {EXS_JPEGLSLossless, L"JPEGLS Lossless"},
        {EXS_JPEGLSLossy, L"JPEGLS Lossy"},
        {EXS_JPEG2000LosslessOnly, L"JPEG 2000 Lossless"},
        {EXS_JPEG2000MulticomponentLosslessOnly, L"JPEG 2000 Lossless"},
        {EXS_JPEG2000, L"JPEG 2000 Lossy"},
        {EXS_JPEG2000Multicomponent, L"JPEG 2000 Lossy"},
        {EXS_MPEG2MainProfileAtMainLevel, L""},
        {EXS_HEVCMainProfileLevel5_1, L""},
    };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        // The syntax's UID names the file, so each case writes its own.
        const DcmXfer xfer(c.syntax);
        SCOPED_TRACE(xfer.getXferName());
        LxTestDicom dicom = Positioned(LxTestPixelFormat{});
        // Encapsulated syntaxes get a minimal fragment of their own in place of native pixels.
        if (xfer.isEncapsulated())
            LxTestSetEncapsulatedPixels(dicom, c.syntax, {0xFF, 0xD8, 0xFF, 0xD9});
        LxTestSaveOptions options;
        options.syntax = c.syntax;
        InstancePtr instance = Single(folder, dicom, options, xfer.getXferID());
        EXPECT_EQ(instance->GetCompressionDescription(), wxString(c.text));
    }
    // A new instance with no files has no description.
    EXPECT_EQ(LxDICOMDriverInstance::New()->GetCompressionDescription(), wxString());
}

TEST(LxDICOMDriverInstance, FilesBelongWhenGeometryAndSeriesAgree)
{
    struct Case
    {
        const char* name;
        std::function<void(LxTestDicom&)> change;
        bool belongs;
    };
    // The base file has series UID "1.2.ab". The UID compares without regard to letter case, and
    // spacing compares by value. Rows, columns, spacing and orientation must all agree, and a
    // missing spacing or orientation refuses the file.
    const std::vector<Case> cases{
        {"same", [](LxTestDicom&) {}, true},
        {"series UID in other letter case", [](LxTestDicom& d) { d.Set(DCM_SeriesInstanceUID, "1.2.AB"); }, true},
        {"same spacing written otherwise", [](LxTestDicom& d) { d.Set(DCM_PixelSpacing, "0.50\\.5"); }, true},
        {"other series", [](LxTestDicom& d) { d.Set(DCM_SeriesInstanceUID, "1.2.99"); }, false},
        {"other rows", [](LxTestDicom& d) { d.SetPixels(LxTestPixelFormat{4, 4}); }, false},
        {"other columns", [](LxTestDicom& d) { d.SetPixels(LxTestPixelFormat{5, 3}); }, false},
        {"other spacing", [](LxTestDicom& d) { d.Set(DCM_PixelSpacing, "0.5\\0.6"); }, false},
        {"other orientation", [](LxTestDicom& d) { d.Set(DCM_ImageOrientationPatient, "0\\1\\0\\0\\0\\-1"); }, false},
        {"no spacing", [](LxTestDicom& d) { d.Remove(DCM_PixelSpacing); }, false},
        {"no orientation", [](LxTestDicom& d) { d.Remove(DCM_ImageOrientationPatient); }, false},
    };
    LxTestFolder folder(LxTestName());
    const auto make = [](const std::function<void(LxTestDicom&)>& change) {
        LxTestDicom dicom = Positioned(LxTestPixelFormat{});
        dicom.Set(DCM_SeriesInstanceUID, "1.2.ab");
        change(dicom);
        return dicom;
    };
    // The base file is written once; each case builds a new instance from it and compares a newly
    // written second file.
    make([](LxTestDicom&) {}).Save(folder / "first");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstancePtr instance = Access::Build({folder / "first"});
        make(c.change).Save(folder / "other");
        std::unique_ptr<LxDICOMFile> other(LxDICOMFile::OpenFile(Text(folder / "other").wc_str()));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Access::Belongs(*instance, other.get()), c.belongs);
    }

    // Two files that both lack Pixel Spacing never belong together.
    make([](LxTestDicom& d) { d.Remove(DCM_PixelSpacing); }).Save(folder / "bare");
    InstancePtr bare = Access::Build({folder / "bare"});
    std::unique_ptr<LxDICOMFile> second(LxDICOMFile::OpenFile(Text(folder / "bare").wc_str()));
    EXPECT_FALSE(Access::Belongs(*bare, second.get()));
    // A null file is refused, and an instance without files accepts nothing.
    EXPECT_FALSE(Access::Belongs(*bare, nullptr));
    EXPECT_FALSE(Access::Belongs(*LxDICOMDriverInstance::New(), second.get()));
}

TEST(LxDICOMDriverInstance, MetaContainerIsTheFileOfTheSlice)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 3;
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestAxial());
    // Files are added out of order; after sorting, slice 1 is written[1].
    InstancePtr instance = Access::Build({written[2], written[0], written[1]});
    auto* file = static_cast<LxDICOMFile*>(instance->GetMetaContainer(MetaContainerDICOMFile, LxTuple4D<int>(0, 0, 1, 0)));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPath(), Text(written[1]));
    // Another container type and slice 3, one past the end, give null.
    EXPECT_EQ(instance->GetMetaContainer(static_cast<MetaContainerTypes>(2), LxTuple4D<int>(0, 0, 1, 0)), nullptr);
    EXPECT_EQ(instance->GetMetaContainer(MetaContainerDICOMFile, LxTuple4D<int>(0, 0, 3, 0)), nullptr);
}

TEST(LxDICOMDriverInstance, MetadataIsLoadedOnceAndShared)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 4;
    series.seriesUid = "1.2.826.0.1.3680043.2.1143.77";
    InstancePtr instance = Access::Build(LxWriteTestVolume(folder.Path(), series, LxTestAxial()));

    boost::intrusive_ptr<const LxMetadataDoc> image = instance->GetImageMetadata();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetSeriesId(), wxString(L"1.2.826.0.1.3680043.2.1143.77"));
    // The (−1, −1) slice gives the image's own document.
    EXPECT_EQ(instance->GetSliceMetadata(-1, -1), image);

    std::vector<boost::intrusive_ptr<const LxMetadataDoc>> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = instance->GetSliceMetadata(3, 0); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(seen[0]);
    for (const auto& document : seen)
        EXPECT_EQ(document, seen[0]);
    EXPECT_EQ(instance->GetSliceMetadata(3, 0), seen[0]);
    // The slice document carries no series id but does carry the slice's Instance Number; slice
    // 3's file holds 4.
    EXPECT_TRUE(seen[0]->GetSeriesId().empty());
    const LxMetadataNode* slice = seen[0]->FindNode(DCM_InstanceNumber);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->GetValue(), wxString(L"4"));
    // Another slice gets a different document; a slice or frame past the end gets none.
    EXPECT_NE(instance->GetSliceMetadata(2, 0), seen[0]);
    EXPECT_FALSE(instance->GetSliceMetadata(4, 0));
    EXPECT_FALSE(instance->GetSliceMetadata(0, 1));
}

TEST(LxDICOMDriverInstance, PlanesAcrossTheSlices)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 12;
    const std::vector<double> times{10.0, 20.0};
    InstancePtr instance =
        Access::Build(LxTestShuffled(LxWriteTestVolume(folder.Path(), series, LxTestSagittal(), times), 5));
    ASSERT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(4, 3, 12, 2));

    // XZ at row 2 of time frame 1: row k is slice 11 − k, whose file is 12 + 11 − k.
    std::vector<uint16_t> xz(4 * 12);
    LxRecordedProgress progress;
    // Row 2 of each slice in time frame 1, with progress recorded.
    ASSERT_TRUE(instance->ReadPlaneToBuf(XZ, LxTuple4D<int>(0, 2, 0, 1), xz.data(), nullptr, &progress));
    for (int k = 0; k < 12; ++k)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(xz[size_t(k) * 4 + x], LxTestRamp(12 + 11 - k, x, 2, 0)) << "row " << k << ", column " << x;
    const std::vector<wxString> expected{L"init 12 Reading plane XZ -1", L"current 7 0", L"current 7 10", L"stop 7"};
    // The recorded progress calls must match this sequence exactly.
    EXPECT_EQ(progress.calls, expected);

    // YZ at column 3 of time frame 0.
    std::vector<uint16_t> yz(3 * 12);
    // YZ takes column 3 of each slice; row k is again slice 11 − k, at time frame 0.
    ASSERT_TRUE(instance->ReadPlaneToBuf(YZ, LxTuple4D<int>(3, 0, 0, 0), yz.data(), nullptr, nullptr));
    for (int k = 0; k < 12; ++k)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(yz[size_t(k) * 3 + y], LxTestRamp(11 - k, 3, y, 0)) << "row " << k << ", row of slice " << y;

    // XY is the slice itself.
    std::vector<uint16_t> xy(12);
    ASSERT_TRUE(instance->ReadPlaneToBuf(XY, LxTuple4D<int>(0, 0, 5, 1), xy.data(), nullptr, nullptr));
    // The XY plane must equal a plain slice read.
    EXPECT_EQ(xy, Slice<uint16_t>(*instance, 5, 1));

    LxTestCancelAfter canceller(3);
    // A canceller that stops after three checks fails the read.
    EXPECT_FALSE(instance->ReadPlaneToBuf(XZ, LxTuple4D<int>(0, 0, 0, 0), xz.data(), &canceller, nullptr));
    // Row 3 is past the three rows, frame 2 past the two frames, and orientation 4 is not a plane.
    EXPECT_FALSE(instance->ReadPlaneToBuf(XZ, LxTuple4D<int>(0, 3, 0, 0), xz.data(), nullptr, nullptr));
    EXPECT_FALSE(instance->ReadPlaneToBuf(XZ, LxTuple4D<int>(0, 0, 0, 2), xz.data(), nullptr, nullptr));
    EXPECT_FALSE(instance->ReadPlaneToBuf(static_cast<EOrientation>(4), LxTuple4D<int>(0, 0, 0, 0), xz.data(),
                                          nullptr, nullptr));
}

TEST(LxDICOMDriverInstance, PlanesOfColourImages)
{
    LxTestFolder folder(LxTestName());
    LxTestPixelFormat format;
    format.bitsAllocated = 8;
    format.samplesPerPixel = 3;
    const auto pixels = [](int frame, int x, int y, int s) { return 60L * s + 10L * frame + 4 * y + x; };
    for (int planar : {0, 1})
    {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        format.planarConfiguration = planar;
        LxTestSeries series;
        series.slices = 3;
        series.format = format;
        series.pixels = pixels;
        const std::vector<Path> written =
            LxWriteTestVolume(folder / (planar ? "planar" : "interleaved"), series, LxTestAxial());
        InstancePtr instance = Access::Build(written);
        // Three channels of 4 columns × 3 slices.
        std::vector<uint8_t> xz(4 * 3 * 3);
        const bool read = instance->ReadPlaneToBuf(XZ, LxTuple4D<int>(0, 1, 0, 0), xz.data(), nullptr, nullptr);
        // Only planar images give one plane per channel.
        ASSERT_EQ(read, planar == 1);
        if (!read)
            continue;
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 0; k < 3; ++k)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(xz[size_t(channel) * 12 + size_t(k) * 4 + x], pixels(2 - k, x, 1, channel));
    }
}

TEST(LxDICOMDriverInstance, LifecycleAndHash)
{
    LxTestFolder folder(LxTestName());
    LxTestSeries series;
    series.slices = 3;
    const std::vector<Path> written = LxWriteTestVolume(folder.Path(), series, LxTestAxial());

    InstancePtr instance = LxDICOMDriverInstance::New();
    EXPECT_EQ(instance->GetNameOfClass(), std::wstring(L"LxDICOMDriverInstance"));
    // Without files the hash is "?" and nothing is opened.
    EXPECT_EQ(Access::Hash(*instance), wxString(L"?"));
    EXPECT_FALSE(Access::IsFileOpened(*instance));
    EXPECT_FALSE(instance->Close());
    // Checking the state of an instance without files throws, with this description and source.
    EXPECT_THROW(Access::VerifyState(*instance), LxException);
    try
    {
        Access::VerifyState(*instance);
    }
    catch (const LxException& error)
    {
        EXPECT_EQ(error.GetDescription(), wxString(L"Trying to access not opened driver"));
        EXPECT_EQ(error.GetSourceFile(), wxString(L"LxDICOMDriverInstance"));
    }
    EXPECT_EQ(instance->GetCapabilities(), 0xFFFF);
    EXPECT_FALSE(instance->IsVolume());
    EXPECT_FALSE(instance->IsDataAvailable());

    // Files added in reverse still sort back to written order.
    instance = Access::Build({written[2], written[1], written[0]});
    EXPECT_TRUE(Access::IsFileOpened(*instance));
    EXPECT_NO_THROW(Access::VerifyState(*instance));
    // The hash is the first sorted file's path followed by "_" and the file count.
    EXPECT_EQ(Access::Hash(*instance), Text(written[0]) + L"_3");
    EXPECT_TRUE(instance->IsDataAvailable());
    // Close succeeds once; a second Close finds nothing open.
    EXPECT_TRUE(instance->Close());
    EXPECT_FALSE(Access::IsFileOpened(*instance));
    EXPECT_FALSE(instance->Close());
    // After Close, no URI or slice memory is handed out.
    EXPECT_EQ(instance->GetSliceURI(0, 0), wxString());
    EXPECT_EQ(instance->GetSliceDataPtr(0, 0), nullptr);
    // CreateAnother returns a new object of the same class.
    boost::intrusive_ptr<LxObject> another = instance->CreateAnother();
    EXPECT_NE(dynamic_cast<LxDICOMDriverInstance*>(another.get()), nullptr);
}

TEST(LxDICOMDriverInstance, InvalidDimensionsAreLogged)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom = Positioned(LxTestPixelFormat{});
    dicom.Remove(DCM_Rows);
    dicom.Save(folder / "norows.dcm");
    LxCapturedLog log;
    InstancePtr instance = LxDICOMDriverInstance::New();
    // Without files the error log names "?"; with a file lacking Rows it names the file.
    EXPECT_FALSE(Access::Update(*instance));
    EXPECT_TRUE(log.Contains(LxLogger::LOG_ERROR, L"Invalid image dimensions! (?)"));
    Access::Add(*instance, LxDICOMFile::OpenFile(Text(folder / "norows.dcm").wc_str()));
    EXPECT_FALSE(Access::Update(*instance));
    EXPECT_TRUE(log.Contains(LxLogger::LOG_ERROR, L"Invalid image dimensions! (norows.dcm)"));
    // Failed dimensions leave all extents at zero and the hash unchanged, and no slice can be
    // read.
    EXPECT_EQ(instance->GetProperties()->GetDimensionPX(), LxTuple4D<int>(0, 0, 0, 0));
    EXPECT_EQ(Access::Hash(*instance), wxString(L"?"));
    std::vector<uint16_t> buffer(12);
    EXPECT_FALSE(instance->ReadSlice(0, 0, buffer.data(), 24));
}
