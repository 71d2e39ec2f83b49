#pragma once
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "EOrientation.h"
#include "LxMatrix.h"
#include "LxTuple.h"

class LxImageHandler;
class LxProject;

/// No orientation: a location that points nowhere yet.
constexpr EOrientation LxNoOrientation = static_cast<EOrientation>(0);

/// One 2-D slice of a project: plane orientation, image, slice along the
/// viewing direction (z on XY, y on XZ, x on YZ), time frame, and an optional
/// 3 × 3 display transformation (slice pixels to scene pixels) that the
/// location owns. A value: copies are deep and share the project.
///
/// Not thread-safe: each view, renderer and document keeps its own copy.
class LxSliceLoc
{
public:
    LxSliceLoc();
    LxSliceLoc(const LxSliceLoc& other);
    LxSliceLoc& operator=(const LxSliceLoc& other);
    ~LxSliceLoc();

    /// Copies everything, the matrix by value (freed when `other` has none).
    void SetLocation(const LxSliceLoc& other);
    /// Back to the default: no project, no orientation, slice and image -1, frame 0.
    void Reset();

    EOrientation GetSliceType() const { return m_orientation; }
    bool IsPlaneXY() const { return m_orientation == XY; }
    int GetImageIndex() const { return m_image; }
    int GetImageSliceIndex() const { return m_slice; }
    int GetTimeFrameIndex() const { return m_frame; }
    void SetTimeFrameIndex(int frame) { m_frame = frame; }
    boost::intrusive_ptr<const LxProject> GetProject() const;
    /// A project, an orientation, and slice and image indexes of 0 or more.
    bool IsValid() const;

    void SetTransformationMatrix(const LxMatrix<3>& matrix);
    void ResetTransformations();
    bool HasTransformation() const { return m_matrix != nullptr; }
    /// Null when there is none.
    const LxMatrix<3>* GetTransformationMatrix() const { return m_matrix.get(); }

    /// The project's image at the location's image index; null without one.
    boost::intrusive_ptr<const LxImageHandler> GetImage() const;
    /// The item of the slice on the XY plane; -1 on other planes or without a project.
    int GetImageItemIndex() const;
    /// Items of the image; 0 without project or image.
    int GetImageItemCount() const;
    /// z extent of the image; 0 without project or image.
    int GetImageSliceCount() const;
    /// -1 without a project.
    int GetVolumeIndex() const;
    /// Position along the viewing direction inside the image set: on XY the
    /// slice of a volume image or the image's place among merged images, on XZ
    /// and YZ the slice index. -1 when it cannot be told.
    int GetVolumeSliceIndex() const;
    /// Slices along the viewing direction: XY the image set's slice count, XZ
    /// the y extent of the image, YZ its x extent; 0 when it cannot be told.
    int GetVolumeSliceCount() const;
    /// t extent of the image; 0 without one.
    int GetTimeFrameCount() const;

    /// Each Move answers whether the location moved; the orientation never
    /// changes and a refused move leaves the location as it was.
    ///
    /// Slice `slice` and frame `frame` of image set `volume`. The slice is
    /// bounded by this location's own slice count in that set: the set's
    /// slices on XY; on XZ the rows and on YZ the columns of the image shown,
    /// which is this location's image while it belongs to the set, else the
    /// set's first image.
    bool MoveToVolume(int volume, int slice, int frame);
    /// Image, slice and frame, each inside the image's extents for this orientation.
    bool MoveTo(int image, int slice, int frame);
    bool MoveToImageItem(int item);
    /// The next slice of the image set, the first after the last; the frame stays.
    bool VolumeNext();
    bool Next() { return VolumeNext(); }
    /// The previous slice of the image set, the last before the first.
    bool VolumePrev();
    bool Prev() { return VolumePrev(); }

    /// Orientation, slice, frame, image and project (identity) agree, and: both
    /// have no matrix; or this one has a matrix and `other` has none; or both
    /// matrices agree within 1e-7 element by element. So a transformed location
    /// equals the plain one of the same slice, not the other way round.
    bool Equal(const LxSliceLoc& other) const;
    bool operator==(const LxSliceLoc& other) const { return Equal(other); }
    bool operator!=(const LxSliceLoc& other) const { return !Equal(other); }

    /// Whether the world point (millimetres) lies on this slice: within the
    /// slice's extent across the plane (GetSliceIndexAt).
    bool IsPointOnSlice(const LxTuple4D<double>& world) const;
    /// The slice across this location's plane whose extent holds the world
    /// point: the image's origin is a voxel corner, so slice k spans the pixel
    /// coordinates [k, k + 1) (a rounding error short of k counts as k). Not
    /// clamped to the image; false without an image or an orientation.
    bool GetSliceIndexAt(const LxTuple4D<double>& world, int& slice) const;

private:
    friend class LxProject;

    /// Slices along the viewing direction of the orientation (z on XY, y on XZ, x on YZ); 0 for none.
    static int _SlicesAlong(EOrientation orientation, const LxTuple4D<int>& extent);
    bool _IsSidePlane() const;
    /// The image an XZ or YZ location shows in image set `volume`.
    int _SidePlaneImage(int volume) const;
    /// Resets the location and puts it on that slice of the project.
    void _Place(const LxProject* project, EOrientation orientation, int image, int slice, int frame);

    EOrientation m_orientation = LxNoOrientation;
    boost::intrusive_ptr<const LxProject> m_project;
    int m_slice = -1;
    int m_image = -1;
    std::unique_ptr<LxMatrix<3>> m_matrix;
    int m_frame = 0;
};
