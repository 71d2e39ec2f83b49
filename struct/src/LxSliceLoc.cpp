/*
 * A position in a project's images: an image index, a slice along one of three orientations, a
 * time frame and an optional 3x3 transformation matrix that is deep-copied. The Move methods check
 * everything against the project and the image's extent before changing any field, so a false
 * return leaves the location as it was. A volume is either one multi-slice image or a set of
 * single images in which slice n is image first + n; MoveToVolume and GetVolumeSliceIndex
 * translate between the two. GetSliceIndexAt maps a world point back to a slice.
 */
#include "LxSliceLoc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxProject.h"
#include "LxTools.h"

namespace
{
constexpr double kMatrixTolerance = 1e-7;
/// A pixel coordinate this far short of a slice's first edge counts as on it: world
/// points put onto a slice's plane come back a rounding error off.
constexpr double kSliceIndexTolerance = 1e-6;
/// Project files once held points to six significant digits: a point stored on a
/// slice's edge may come back this much of its largest coordinate short of it.
constexpr double kStoredPointError = 5e-6;
/// However large the coordinates, at most this part of a slice is lent to the one above.
constexpr double kLargestSliceIndexTolerance = 0.01;

/// The image's extent; false without an image or properties.
bool ExtentOf(const boost::intrusive_ptr<const LxImageHandler>& image, LxTuple4D<int>& extent)
{
    const LxImageProperties* properties = image ? image->GetImageProperties() : nullptr;
    if (properties == nullptr)
        return false;
    extent = properties->GetDimensionPX();
    return true;
}
} // namespace

LxSliceLoc::LxSliceLoc() = default;

// The copy goes through SetLocation so the matrix gets its own allocation rather than being
// shared.
LxSliceLoc::LxSliceLoc(const LxSliceLoc& other)
{
    SetLocation(other);
}

LxSliceLoc& LxSliceLoc::operator=(const LxSliceLoc& other)
{
    if (this != &other)
        SetLocation(other);
    return *this;
}

LxSliceLoc::~LxSliceLoc() = default;

void LxSliceLoc::SetLocation(const LxSliceLoc& other)
{
    if (this == &other)
        return;
    m_slice = other.m_slice;
    m_image = other.m_image;
    m_orientation = other.m_orientation;
    m_project = other.m_project;
    m_frame = other.m_frame;
    if (other.m_matrix)
        SetTransformationMatrix(*other.m_matrix);
    else
        m_matrix.reset();
}

// Slices are counted along the axis across the plane: XY steps through z, XZ through y, YZ through
// x; an extent of 512x512x40 gives 40 XY slices and 512 XZ slices.
int LxSliceLoc::_SlicesAlong(EOrientation orientation, const LxTuple4D<int>& extent)
{
    switch (orientation)
    {
    case XY:
        return extent.z;
    case XZ:
        return extent.y;
    case YZ:
        return extent.x;
    default:
        return 0;
    }
}

void LxSliceLoc::_Place(const LxProject* project, EOrientation orientation, int image, int slice, int frame)
{
    Reset();
    m_orientation = orientation;
    m_project = project;
    m_image = image;
    m_slice = slice;
    m_frame = frame;
}

void LxSliceLoc::Reset()
{
    m_matrix.reset();
    m_slice = -1;
    m_image = -1;
    m_frame = 0;
    m_project.reset();
    m_orientation = LxNoOrientation;
}

boost::intrusive_ptr<const LxProject> LxSliceLoc::GetProject() const
{
    return m_project;
}

bool LxSliceLoc::IsValid() const
{
    // Valid needs a project, an orientation and a non-negative image and slice; the frame is not
    // checked.
    return m_project && m_orientation > 0 && m_slice >= 0 && m_image >= 0;
}

void LxSliceLoc::SetTransformationMatrix(const LxMatrix<3>& matrix)
{
    if (m_matrix)
        *m_matrix = matrix;
    else
        m_matrix = std::make_unique<LxMatrix<3>>(matrix);
}

void LxSliceLoc::ResetTransformations()
{
    m_matrix.reset();
}

boost::intrusive_ptr<const LxImageHandler> LxSliceLoc::GetImage() const
{
    if (!m_project || m_image < 0 || m_image >= m_project->GetImageCount())
        return nullptr;
    return m_project->GetImage(m_image);
}

int LxSliceLoc::GetImageItemIndex() const
{
    // Only XY locations map to an image item; other planes give -1.
    return m_project && IsPlaneXY() ? m_project->GetImageItemIndex(m_image, m_slice, m_frame) : -1;
}

int LxSliceLoc::GetImageItemCount() const
{
    const boost::intrusive_ptr<const LxImageHandler> image = GetImage();
    return image ? image->GetImageItemCount() : 0;
}

int LxSliceLoc::GetImageSliceCount() const
{
    LxTuple4D<int> extent;
    return ExtentOf(GetImage(), extent) ? extent.z : 0;
}

int LxSliceLoc::GetVolumeIndex() const
{
    return m_project ? m_project->GetVolumeIndex(m_image) : -1;
}

int LxSliceLoc::GetVolumeSliceIndex() const
{
    const boost::intrusive_ptr<const LxImageHandler> image = GetImage();
    if (!image)
        return -1;
    // Side planes and multi-slice images already count slices within the volume, so m_slice is the
    // answer.
    if (!IsPlaneXY() || image->IsVolume())
        return m_slice;
    // Merged single images: the place of this image's item among the set's items.
    const int volume = m_project->GetVolumeIndex(m_image);
    const int firstImage = m_project->GetVolumeFirstImageIndex(volume);
    if (firstImage < 0)
        return -1;
    const boost::intrusive_ptr<const LxImageHandler> first = m_project->GetImage(firstImage);
    const int firstItem = m_project->GetImgFirstItem(first);
    const int thisItem = m_project->GetImgFirstItem(image);
    // A set whose first image starts at item 10, with this image at item 13, gives slice 3.
    return firstItem < 0 || thisItem < 0 ? -1 : thisItem - firstItem;
}

int LxSliceLoc::GetVolumeSliceCount() const
{
    // For XY the project's count covers both kinds of volume; side planes count rows or columns of
    // the current image.
    if (m_orientation == XY)
    {
        const int volume = GetVolumeIndex();
        return volume < 0 ? 0 : m_project->GetVolumeSliceCount(volume);
    }
    LxTuple4D<int> extent;
    return ExtentOf(GetImage(), extent) ? _SlicesAlong(m_orientation, extent) : 0;
}

int LxSliceLoc::GetTimeFrameCount() const
{
    LxTuple4D<int> extent;
    return ExtentOf(GetImage(), extent) ? extent.t : 0;
}

bool LxSliceLoc::_IsSidePlane() const
{
    return m_orientation == XZ || m_orientation == YZ;
}

int LxSliceLoc::_SidePlaneImage(int volume) const
{
    // A side plane stays on its image while that image belongs to the set.
    return m_project->GetVolumeIndex(m_image) == volume ? m_image : m_project->GetVolumeFirstImageIndex(volume);
}

bool LxSliceLoc::MoveToVolume(int volume, int slice, int frame)
{
    // Every argument is checked before any field changes, so false leaves the location untouched.
    if (!m_project || volume < 0 || volume >= m_project->GetVolumeCount() || slice < 0 || frame < 0 ||
        frame >= m_project->GetVolumeTimeFrameCount(volume))
        return false;
    const int firstImage = m_project->GetVolumeFirstImageIndex(volume);
    const boost::intrusive_ptr<const LxImageHandler> first =
        firstImage >= 0 ? m_project->GetImage(firstImage) : nullptr;
    if (!first)
        return false;
    if (_IsSidePlane())
    {
        // The slice is a row (XZ) or column (YZ) of the image.
        const int image = _SidePlaneImage(volume);
        LxTuple4D<int> extent;
        if (!ExtentOf(m_project->GetImage(image), extent) || slice >= _SlicesAlong(m_orientation, extent))
            return false;
        m_image = image;
        m_slice = slice;
        m_frame = frame;
        return true;
    }
    if (slice >= m_project->GetVolumeSliceCount(volume))
        return false;
    // A multi-slice image keeps slice and frame; in a set of single images, slice 4 of a set
    // starting at image 7 moves to image 11, slice 0, frame 0.
    if (first->IsVolume())
    {
        m_image = firstImage;
        m_slice = slice;
        m_frame = frame;
    }
    else
    {
        m_image = firstImage + slice;
        m_slice = 0;
        m_frame = 0;
    }
    return true;
}

bool LxSliceLoc::MoveTo(int image, int slice, int frame)
{
    if (!m_project || image < 0 || image >= m_project->GetImageCount() || slice < 0 || frame < 0)
        return false;
    LxTuple4D<int> extent;
    if (!ExtentOf(m_project->GetImage(image), extent))
        return false;
    // Without an orientation the slice is checked against the z extent.
    const int slices = m_orientation == LxNoOrientation ? extent.z : _SlicesAlong(m_orientation, extent);
    if (slice >= slices || frame >= extent.t)
        return false;
    m_image = image;
    m_slice = slice;
    m_frame = frame;
    return true;
}

bool LxSliceLoc::MoveToImageItem(int item)
{
    if (!m_project || item < 0 || item >= m_project->GetImageItemCount())
        return false;
    int slice = 0;
    int frame = 0;
    const boost::intrusive_ptr<const LxImageHandler> handler = m_project->GetImageByItemIndex(item, &slice, &frame);
    if (!handler)
        return false;
    const int image = m_project->GetImageIndex(handler);
    // The slice and frame found for the item are checked again by MoveTo against the image's
    // extent.
    return image >= 0 && MoveTo(image, slice, frame);
}

bool LxSliceLoc::VolumeNext()
{
    if (!m_project)
        return false;
    const int count = GetVolumeSliceCount();
    const int index = GetVolumeSliceIndex();
    // Wraps around: from the last slice of a 40-slice set back to 0, and VolumePrev from 0 to 39.
    return MoveToVolume(GetVolumeIndex(), index + 1 < count ? index + 1 : 0, m_frame);
}

bool LxSliceLoc::VolumePrev()
{
    if (!m_project)
        return false;
    const int count = GetVolumeSliceCount();
    const int index = GetVolumeSliceIndex();
    return MoveToVolume(GetVolumeIndex(), index - 1 >= 0 ? index - 1 : count - 1, m_frame);
}

bool LxSliceLoc::Equal(const LxSliceLoc& other) const
{
    if (m_orientation != other.m_orientation || m_slice != other.m_slice || m_frame != other.m_frame ||
        m_image != other.m_image || m_project != other.m_project)
        return false;
    if (!m_matrix)
        return !other.m_matrix;
    if (!other.m_matrix)
        return true;
    // The nine entries of the 3x3 matrices are compared one by one within kMatrixTolerance.
    for (int i = 0; i < 9; ++i)
        if (!LxTools::AreDoublesSimilar(m_matrix->GetData()[i], other.m_matrix->GetData()[i], kMatrixTolerance))
            return false;
    return true;
}

bool LxSliceLoc::IsPointOnSlice(const LxTuple4D<double>& world) const
{
    int slice = 0;
    return GetSliceIndexAt(world, slice) && slice == m_slice;
}

bool LxSliceLoc::GetSliceIndexAt(const LxTuple4D<double>& world, int& slice) const
{
    const boost::intrusive_ptr<const LxImageHandler> image = GetImage();
    const LxImageProperties* properties = image ? image->GetImageProperties() : nullptr;
    if (properties == nullptr || m_orientation == LxNoOrientation)
        return false;
    // The world point goes back to pixel coordinates through the image's inverse transformation;
    // the coordinate across the plane (z for XY, y for XZ, x for YZ) picks the slice.
    const std::array<double, 4> pixel =
        properties->GetInversedTransformationMatrix().Multiply({world.x, world.y, world.z, 1.0});
    const int across = m_orientation == XY ? 2 : m_orientation == XZ ? 1 : 0;
    const double spacing = properties->GetResolutionMM()[across];
    const double largest = std::max({std::fabs(world.x), std::fabs(world.y), std::fabs(world.z)});
    double tolerance = kSliceIndexTolerance;
    // The tolerance grows with the point's size in slice spacings: a largest coordinate of 200
    // with spacing 2 gives 1e-6 + 5e-6 * 100 = 5.01e-4, while huge coordinates stop at 0.01.
    if (spacing > 0.0 && std::isfinite(largest))
        tolerance = std::clamp(kSliceIndexTolerance + kStoredPointError * largest / spacing, kSliceIndexTolerance,
                               kLargestSliceIndexTolerance);
    // Adding the tolerance before floor puts a point just short of a slice's first edge, such as
    // pixel 4.9999999, onto slice 5.
    const double index = std::floor(pixel[size_t(across)] + tolerance);
    // Written as a negated <= so that NaN, as well as indexes beyond int's range, returns false
    // instead of being converted.
    if (!(std::fabs(index) <= double(std::numeric_limits<int>::max())))
        return false;
    slice = static_cast<int>(index);
    return true;
}
