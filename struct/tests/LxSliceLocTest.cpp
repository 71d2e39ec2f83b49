/*
 * Tests LxSliceLoc, a position on one slice of a loaded project's image, using projects written
 * from generated test series into the fixture's scratch folder. Each test gets a location from the
 * project with GetSliceLoc or GetImageItemLoc. It then steps, moves or compares that location and
 * checks the indices and counts it reports. Stepping wraps around at either end, and a failed move
 * leaves the location as it was. The point tests convert pixel coordinates to world millimetres
 * through the image properties and ask which slice holds them, also after a round trip through
 * annotation text.
 */
#include "LxSliceLoc.h"

#include <gtest/gtest.h>

#include "LxAnnotation.h"
#include "LxImageProperties.h"
#include "LxStructTestSupport.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxTools.h"

namespace
{
class LxSliceLocTest : public LxProjectTestBase
{
protected:
    /// A location on item 0, then moved onto the plane.
    static LxSliceLoc At(const ProjectPtr& project, EOrientation orientation, int slice = 0, int frame = 0)
    {
        LxSliceLoc loc;
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; on failure the caller gets a default, invalid location.
        EXPECT_TRUE(project->GetSliceLoc(project->GetImage(0), orientation, slice, frame, loc));
        return loc;
    }
};

LxMatrix<3> Matrix(double delta)
{
    // Identity plus one translation entry of 10 + delta, so two matrices differ by exactly delta
    // in one cell.
    LxMatrix<3> m = LxMatrix<3>::Identity();
    m(0, 2) = 10.0 + delta;
    return m;
}
} // namespace

TEST_F(LxSliceLocTest, DefaultLocationPointsNowhere)
{
    // Indices default to -1 but the time frame to 0, every count is 0, and no move or step
    // succeeds without a project.
    const LxSliceLoc loc;
    EXPECT_FALSE(loc.IsValid());
    EXPECT_EQ(loc.GetSliceType(), LxNoOrientation);
    EXPECT_EQ(loc.GetImageIndex(), -1);
    EXPECT_EQ(loc.GetImageSliceIndex(), -1);
    EXPECT_EQ(loc.GetTimeFrameIndex(), 0);
    EXPECT_FALSE(loc.GetImage());
    EXPECT_EQ(loc.GetVolumeSliceCount(), 0);
    EXPECT_EQ(loc.GetImageSliceCount(), 0);
    EXPECT_EQ(loc.GetImageItemCount(), 0);
    EXPECT_EQ(loc.GetTimeFrameCount(), 0);
    EXPECT_EQ(loc.GetVolumeIndex(), -1);
    EXPECT_EQ(loc.GetVolumeSliceIndex(), -1);
    EXPECT_EQ(loc.GetImageItemIndex(), -1);
    EXPECT_FALSE(loc.IsPointOnSlice(LxTuple4D<double>()));
    LxSliceLoc moved;
    EXPECT_FALSE(moved.MoveToVolume(0, 0, 0));
    EXPECT_FALSE(moved.MoveTo(0, 0, 0));
    EXPECT_FALSE(moved.VolumeNext());
    EXPECT_FALSE(moved.VolumePrev());
}

TEST_F(LxSliceLocTest, MergedImagesAreWalkedImageByImageWithWrapAround)
{
    LxTestSeries plain;
    plain.slices = 1;
    // Three one-slice series written in order load as three images that one location walks as a
    // single three-slice volume, so volume slice 2 is the last one.
    const ProjectPtr project = Open(Join(LxWriteTestSeriesInOrder(m_folder / "dicom", {plain, plain, plain})));
    ASSERT_TRUE(project);
    LxSliceLoc loc;
    ASSERT_TRUE(project->GetImageItemLoc(2, loc));
    EXPECT_EQ(loc.GetVolumeSliceIndex(), 2);
    EXPECT_EQ(loc.GetVolumeSliceCount(), 3);
    // Stepping past the last image wraps to image 0, and Prev from image 0 wraps back to image 2.
    ASSERT_TRUE(loc.VolumeNext());
    EXPECT_EQ(loc.GetImageIndex(), 0);
    EXPECT_EQ(loc.GetImageSliceIndex(), 0);
    EXPECT_EQ(loc.GetTimeFrameIndex(), 0);
    ASSERT_TRUE(loc.Prev());
    EXPECT_EQ(loc.GetImageIndex(), 2);
    ASSERT_TRUE(loc.Prev());
    EXPECT_EQ(loc.GetImageIndex(), 1);
    EXPECT_EQ(loc.GetImageItemIndex(), 1);
    ASSERT_TRUE(loc.Next());
    EXPECT_EQ(loc.GetImageIndex(), 2);

    // A side plane of one of the merged images steps through that image's rows.
    LxSliceLoc side;
    // On a side plane the count is the rows of image 1 alone, and stepping wraps inside that image
    // instead of moving to the next one.
    ASSERT_TRUE(project->GetSliceLoc(project->GetImage(1), XZ, 2, 0, side));
    EXPECT_EQ(side.GetVolumeSliceCount(), 3);
    ASSERT_TRUE(side.VolumeNext());
    EXPECT_EQ(side.GetImageIndex(), 1);
    EXPECT_EQ(side.GetImageSliceIndex(), 0);
    ASSERT_TRUE(side.VolumePrev());
    EXPECT_EQ(side.GetImageSliceIndex(), 2);
    EXPECT_EQ(side.GetImageIndex(), 1);
}

TEST_F(LxSliceLocTest, VolumeIsWalkedSliceBySliceKeepingTheTimeFrame)
{
    LxTestSeries series;
    series.slices = 5;
    const ProjectPtr project = Open(LxWriteTestVolume(m_folder / "dicom", series, LxTestAxial(), {0.0, 50.0}));
    ASSERT_TRUE(project);
    // Five slices times two time frames give ten image items, numbered frame * 5 + slice: slice 4
    // of frame 1 is item 9.
    LxSliceLoc loc = At(project, XY, 4, 1);
    EXPECT_EQ(loc.GetVolumeSliceCount(), 5);
    EXPECT_EQ(loc.GetTimeFrameCount(), 2);
    EXPECT_EQ(loc.GetImageItemCount(), 10);
    EXPECT_EQ(loc.GetImageItemIndex(), 9);
    // Wrapping from slice 4 to slice 0 keeps time frame 1.
    ASSERT_TRUE(loc.VolumeNext());
    EXPECT_EQ(loc.GetImageSliceIndex(), 0);
    EXPECT_EQ(loc.GetTimeFrameIndex(), 1);
    ASSERT_TRUE(loc.VolumePrev());
    EXPECT_EQ(loc.GetImageSliceIndex(), 4);

    struct Case
    {
        int slice;
        int frame;
        bool ok;
    };
    // Only slices 0..4 and frames 0..1 succeed; otherwise the move fails and the location keeps
    // slice 4, frame 1.
    for (const Case c : {Case{2, 0, true}, Case{2, 1, true}, Case{2, -1, false}, Case{2, 2, false},
                         Case{5, 0, false}, Case{-1, 0, false}})
    {
        SCOPED_TRACE(testing::Message() << c.slice << ", " << c.frame);
        LxSliceLoc moved = At(project, XY, 4, 1);
        EXPECT_EQ(moved.MoveToVolume(0, c.slice, c.frame), c.ok);
        EXPECT_EQ(moved.GetImageSliceIndex(), c.ok ? c.slice : 4);
        EXPECT_EQ(moved.GetTimeFrameIndex(), c.ok ? c.frame : 1);
    }
    // The project holds only volume 0.
    EXPECT_FALSE(loc.MoveToVolume(1, 0, 0));
    EXPECT_FALSE(loc.MoveToVolume(-1, 0, 0));

    // Item 7 = 1 * 5 + 2, so frame 1, slice 2; item 10 is past the last item (9).
    ASSERT_TRUE(loc.MoveToImageItem(7));
    EXPECT_EQ(loc.GetImageSliceIndex(), 2);
    EXPECT_EQ(loc.GetTimeFrameIndex(), 1);
    EXPECT_FALSE(loc.MoveToImageItem(10));
    EXPECT_FALSE(loc.MoveTo(0, 5, 0));
    EXPECT_FALSE(loc.MoveTo(0, 0, 2));
    EXPECT_FALSE(loc.MoveTo(1, 0, 0));
    EXPECT_TRUE(loc.MoveTo(0, 3, 0));
}

// Scrolling an XZ or YZ plane reaches every row or column, and no further.
TEST_F(LxSliceLocTest, SidePlanesStepThroughEveryRowAndColumn)
{
    // With 3 slices of 8 columns by 4 rows, XY scrolls 3 slices, XZ 4 rows and YZ 8 columns.
    LxTestSeries series;
    series.slices = 3;
    series.format.columns = 8;
    series.format.rows = 4;
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", series));
    ASSERT_TRUE(project);
    struct Case
    {
        EOrientation orientation;
        int count;
    };
    for (const Case c : {Case{XY, 3}, Case{XZ, 4}, Case{YZ, 8}})
    {
        SCOPED_TRACE(c.orientation);
        LxSliceLoc loc = At(project, c.orientation);
        EXPECT_EQ(loc.GetVolumeSliceCount(), c.count);
        // Only an XY location maps to an image item; side planes report -1.
        EXPECT_EQ(loc.GetImageItemIndex(), c.orientation == XY ? 0 : -1);
        // Stepping count times returns to slice 0, so every index 1..count-1 and then 0 is visited
        // once.
        for (int step = 1; step <= c.count; ++step)
        {
            ASSERT_TRUE(loc.VolumeNext());
            EXPECT_EQ(loc.GetImageSliceIndex(), step % c.count);
            EXPECT_EQ(loc.GetVolumeSliceIndex(), step % c.count);
        }
        ASSERT_TRUE(loc.VolumePrev());
        EXPECT_EQ(loc.GetImageSliceIndex(), c.count - 1);
        EXPECT_TRUE(loc.MoveToVolume(0, c.count - 1, 0));
        EXPECT_FALSE(loc.MoveToVolume(0, c.count, 0));
        EXPECT_TRUE(loc.MoveTo(0, c.count - 1, 0));
        EXPECT_FALSE(loc.MoveTo(0, c.count, 0));
        EXPECT_EQ(loc.GetSliceType(), c.orientation);
    }
}

TEST_F(LxSliceLocTest, EqualComparesMatricesOnlyWhenThisLocationHasOne)
{
    LxTestSeries series;
    series.slices = 2;
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "dicom", series));
    ASSERT_TRUE(project);
    const LxSliceLoc plain = At(project, XY);
    // A copy of plain that differs only by carrying a transformation matrix.
    LxSliceLoc transformed = plain;
    transformed.SetTransformationMatrix(Matrix(0.0));
    ASSERT_TRUE(transformed.HasTransformation());

    // The result depends on operand order: the transformed location equals the plain one, but the
    // plain one does not equal it, and != gives the negation of == in both orders.
    EXPECT_TRUE(plain == At(project, XY));
    EXPECT_TRUE(transformed == plain);
    EXPECT_FALSE(plain == transformed);
    EXPECT_TRUE(plain != transformed);
    EXPECT_FALSE(transformed != plain);

    struct Case
    {
        double delta;
        bool equal;
    };
    // The matrix comparison tolerates a difference of 1e-8 in one cell but not 1e-6.
    for (const Case c : {Case{0.0, true}, Case{1e-8, true}, Case{1e-6, false}})
    {
        SCOPED_TRACE(c.delta);
        LxSliceLoc other = plain;
        other.SetTransformationMatrix(Matrix(c.delta));
        EXPECT_EQ(transformed.Equal(other), c.equal);
    }
    // A different slice, orientation, time frame or project each makes locations unequal, even for
    // a project loaded from an identical series written to another folder.
    LxSliceLoc otherSlice = plain;
    ASSERT_TRUE(otherSlice.VolumeNext());
    EXPECT_FALSE(plain == otherSlice);
    EXPECT_FALSE(plain == At(project, XZ));
    LxSliceLoc otherFrame = plain;
    otherFrame.SetTimeFrameIndex(1);
    EXPECT_FALSE(plain == otherFrame);
    const ProjectPtr otherProject = Open(LxWriteTestSeries(m_folder / "other", series));
    ASSERT_TRUE(otherProject);
    EXPECT_FALSE(plain == At(otherProject, XY));

    // Copies are deep: each owns its matrix.
    LxSliceLoc copy = transformed;
    copy.SetTransformationMatrix(Matrix(5.0));
    EXPECT_EQ((*transformed.GetTransformationMatrix())(0, 2), 10.0);
    copy = plain;
    EXPECT_FALSE(copy.HasTransformation());
    copy.Reset();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(copy.GetProject());
}

// The image's origin is a voxel corner: slice k holds the pixel coordinates
// [k, k + 1) across its plane, so a point in the upper half of a slice is on it.
TEST_F(LxSliceLocTest, PointIsOnTheSliceWhoseExtentHoldsIt)
{
    LxTestSeries series;
    series.slices = 6;
    series.format.columns = 8;
    series.format.rows = 6;
    // An oblique geometry, so slice membership is tested along a tilted normal rather than a world
    // axis.
    const ProjectPtr project = Open(LxWriteTestVolume(m_folder / "dicom", series, LxTestOblique()));
    ASSERT_TRUE(project);
    const LxImageProperties* properties = project->GetImage(0)->GetImageProperties();
    ASSERT_NE(properties, nullptr);
    // Pixel coordinates to world millimetres, with the fourth component fixed at 0.
    const auto world = [&](double x, double y, double z) {
        return properties->PXtoMM(LxTuple4D<double>(x, y, z, 0.0));
    };
    struct Case
    {
        EOrientation orientation;
        int slice;
        LxTuple4D<double> pixel;
        bool on;
    };
    // Slice k holds z in [k, k + 1): 4.5 and 4.99 lie on slice 4, 5.0 lies on slice 5 but not on
    // 4, and 3.99 lies on neither. Side planes work the same way: y = 2.7 is on XZ slice 2 and x =
    // 5.6 on YZ slice 5.
    const Case cases[] = {
        {XY, 4, {1, 2, 4.0, 0}, true},   {XY, 4, {1, 2, 4.49, 0}, true},  {XY, 4, {1, 2, 4.5, 0}, true},
        {XY, 4, {1, 2, 4.99, 0}, true},  {XY, 5, {1, 2, 4.5, 0}, false},  {XY, 4, {1, 2, 5.0, 0}, false},
        {XY, 5, {1, 2, 5.0, 0}, true},   {XY, 4, {1, 2, 3.99, 0}, false}, {XZ, 2, {7, 2.7, 0.3, 0}, true},
        {XZ, 3, {7, 2.7, 0.3, 0}, false}, {YZ, 5, {5.6, 1, 5, 0}, true},   {YZ, 6, {5.6, 1, 5, 0}, false},
        // A rounding error short of a slice's first edge is on it.
        {XY, 3, {1, 2, 3.0 - 1e-9, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orientation << " slice " << c.slice << " pixel " << c.pixel.x << ", "
                                        << c.pixel.y << ", " << c.pixel.z);
        const LxSliceLoc loc = At(project, c.orientation, c.slice);
        EXPECT_EQ(loc.IsPointOnSlice(world(c.pixel.x, c.pixel.y, c.pixel.z)), c.on);
    }
}

// Points of a tilted series far from the patient origin, on a slice's first edge or
// its middle, stay on their slice after being written as project files hold them:
// as written now and with the six significant digits of older files.
TEST_F(LxSliceLocTest, AStoredPointOfATiltedSeriesStaysOnItsSlice)
{
    LxTestSeries series;
    series.slices = 6;
    series.format.columns = 8;
    series.format.rows = 6;
    // Non-integer spacings and a first position far from the origin, so world coordinates carry
    // many digits and rounding in the text forms matters.
    series.sliceSpacing = 0.6931;
    series.pixelSpacing = {0.3517, 0.4297};
    LxTestGeometry geometry = LxTestOblique();
    geometry.first = {-180.3127, 95.7349, 412.9713};
    const ProjectPtr project = Open(LxWriteTestVolume(m_folder / "dicom", series, geometry));
    ASSERT_TRUE(project);
    const LxImageProperties* properties = project->GetImage(0)->GetImageProperties();
    ASSERT_NE(properties, nullptr);
    // Same comma-separated layout as annotation text, with 0 as the fourth component, but each
    // value goes through LxTools::ToString, so AnnPointFromString must read both forms.
    const auto sixDigits = [](const LxTuple4D<double>& p) {
        return LxTools::ToString(p.x) + L"," + LxTools::ToString(p.y) + L"," + LxTools::ToString(p.z) + L",0";
    };
    int checked = 0;
    for (int slice = 0; slice < series.slices; ++slice)
    {
        const LxSliceLoc loc = At(project, XY, slice);
        // 0.0 puts the point on the slice's first edge, 0.5 in its middle.
        for (const double within : {0.0, 0.5})
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    // The pixel z is slice + within, so the point should lie on the slice that loc
                    // stands on.
                    const LxTuple4D<double> point = properties->PXtoMM(LxTuple4D<double>(x, y, slice + within, 0));
                    for (const wxString& text : {AnnPointToString(point), sixDigits(point)})
                    {
                        LxTuple4D<double> read;
                        ASSERT_TRUE(AnnPointFromString(text, read));
                        EXPECT_TRUE(loc.IsPointOnSlice(read)) << "slice " << slice << " at " << x << "," << y << " "
                                                               << text.utf8_string();
                        ++checked;
                    }
                }
    }
    // 6 slices × 2 positions × 6 rows × 8 columns × 2 texts = 1152 checks, which proves the loops
    // ran to their end.
    EXPECT_EQ(checked, 6 * 2 * 6 * 8 * 2);
}
