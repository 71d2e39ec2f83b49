#pragma once
#include <wx/string.h>

#include "LxImageOrientation.h"
#include "LxMatrix.h"
#include "LxRegionTemplate.h"
#include "LxTuple.h"

/// Geometry of an image: extent in pixels, element strides, spacing and origin in
/// millimetres, orientation, and the pixel-to-patient matrix M with its inverse, both
/// computed by every change. A value: the const getters only read, so any number of
/// threads may read one object that no thread changes.
class LxImageDimension
{
public:
    /// Everything zero; M holds only its 1 at (3, 3), the inverse is zero.
    LxImageDimension();
    /// Copies every field, the matrices and their flags included.
    LxImageDimension(const LxImageDimension&) = default;
    /// As CopyDimensionFrom.
    LxImageDimension& operator=(const LxImageDimension& other);
    ~LxImageDimension() = default;

    const LxTuple4D<int>& GetDimensionPX() const { return m_dimension; }
    void SetDimensionPX(const LxTuple4D<int>& dimension);
    const LxTuple4D<int>& GetStridePX() const { return m_stride; }
    const LxTuple4D<double>& GetResolutionMM() const { return m_resolution; }
    void SetResolutionMM(const LxTuple4D<double>& resolution);
    const LxImageOrientation& GetOrientation() const { return m_orientation; }
    /// Vectors and artificial flag.
    void SetOrientation(const LxImageOrientation& orientation);
    const LxTuple4D<double>& GetOriginMM() const { return m_origin; }
    void SetOriginMM(const LxTuple4D<double>& origin);

    /// M: voxel (x, y, z, 1) to the patient point in millimetres.
    const LxMatrix<4>& GetTransformationMatrix() const;
    /// The inverse of M (zeros when M is singular).
    const LxMatrix<4>& GetInversedTransformationMatrix() const;
    /// The patient point of voxel v (first three components); its t is v.t.
    LxTuple4D<double> PXtoMM(const LxTuple4D<double>& v) const;

    /// Low = the origin (t 0), high = the point of voxel (X, Y, Z, T) with t 1.
    LxRegionTemplate<LxTuple4D<double>> GetLocationRegionMM() const;
    /// The axis-aligned box around the eight corners (t 0 and 1).
    LxRegionTemplate<LxTuple4D<double>> GetLocationBoundingRegionMM() const;
    /// Moves the origin so that the given point lies at voxel (X/2, Y/2, Z/2).
    void SetOriginByCenterMM(const LxTuple4D<double>& centre);
    /// The point of voxel (X/2, Y/2, Z/2, T/2), integer halves.
    LxTuple4D<double> GetCenterMM() const;
    /// |point of (X, Y, Z, T) − point of (0, 0, 0, 0)| per component.
    LxTuple4D<double> GetVolumeSize() const;

    /// Extent, origin and spacing through their hooks, then the orientation without one.
    void CopyDimensionFrom(const LxImageDimension& other);
    /// Zeroes extent, strides, spacing, directions and origin, and computes the matrices again.
    void Reset();
    /// A non-empty extent, positive spacing and a valid orientation.
    bool IsValid() const;
    /// "dim %spx, localres %smm, org %smm, orient %s, (region: %s)".
    wxString ToString() const;

protected:
    LxTuple4D<int>& GetStridePXIntrnl() { return m_stride; }

    /// Strides (1, X, X·Y, X·Y·Z), then both matrices.
    virtual void OnDimensionUpdated();
    virtual void OnOriginUpdated() { _UpdateMatrixes(); }
    virtual void OnResolutionUpdated() { _UpdateMatrixes(); }
    virtual void OnOrientationUpdated() { _UpdateMatrixes(); }

    /// M from spacing, directions and origin, then its inverse.
    void _UpdateMatrixes();

private:
    LxTuple4D<int> m_dimension;
    LxTuple4D<int> m_stride;
    LxTuple4D<double> m_resolution;
    LxImageOrientation m_orientation;
    LxTuple4D<double> m_origin;
    LxMatrix<4> m_matrix;
    LxMatrix<4> m_inverse;
};
