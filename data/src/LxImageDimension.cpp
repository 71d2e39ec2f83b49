/*
 * Holds an image's voxel extent, spacing, axis orientation and origin, and keeps derived strides
 * and a voxel-to-millimetre matrix with its inverse in step with them. Each setter stores its
 * field and then calls an update hook that rebuilds what depends on it, so PXtoMM and the region,
 * centre and size queries always read the current geometry. The matrix columns are the
 * spacing-scaled axis vectors plus the origin as translation, and time passes through unchanged.
 */
#include "LxImageDimension.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "LxFormat.h"
#include "LxImaging.h"

LxImageDimension::LxImageDimension()
{
    // Builds the matrices from the default fields so the getters return a value before any setter
    // runs.
    _UpdateMatrixes();
}

LxImageDimension& LxImageDimension::operator=(const LxImageDimension& other)
{
    CopyDimensionFrom(other);
    return *this;
}

void LxImageDimension::SetDimensionPX(const LxTuple4D<int>& dimension)
{
    m_dimension = dimension;
    OnDimensionUpdated();
}

void LxImageDimension::SetResolutionMM(const LxTuple4D<double>& resolution)
{
    m_resolution = resolution;
    OnResolutionUpdated();
}

void LxImageDimension::SetOrientation(const LxImageOrientation& orientation)
{
    m_orientation = orientation;
    OnOrientationUpdated();
}

void LxImageDimension::SetOriginMM(const LxTuple4D<double>& origin)
{
    m_origin = origin;
    OnOriginUpdated();
}

void LxImageDimension::OnDimensionUpdated()
{
    // Products are formed in 64 bits and then narrowed to int; for example, extent 10×20×5 gives
    // strides (1, 10, 200, 1000) in voxels.
    const std::int64_t x = m_dimension.x, y = m_dimension.y, z = m_dimension.z;
    m_stride = LxTuple4D<int>(1, int(x), int(x * y), int(x * y * z));
    _UpdateMatrixes();
}

void LxImageDimension::_UpdateMatrixes()
{
    // Column j is axis j scaled by spacing j; for example, spacing (0.5, 0.5, 2) with axes along
    // x, y, z and origin (10, 20, 30) sends voxel (4, 0, 1) to (12, 20, 32) mm.
    const LxTuple4D<double> direction[3] = {m_orientation.GetOrientationVectorX(),
                                            m_orientation.GetOrientationVectorY(),
                                            m_orientation.GetOrientationVectorZ()};
    LxMatrix<4> m;
    for (int j = 0; j < 3; ++j)
        for (int r = 0; r < 3; ++r)
            m(r, j) = m_resolution[j] * direction[j][r];
    m(0, 3) = m_origin.x;
    m(1, 3) = m_origin.y;
    m(2, 3) = m_origin.z;
    m(3, 3) = 1.0;
    m_matrix = m;
    // A matrix that cannot be inverted, such as one with a zero spacing, leaves the inverse as a
    // default-constructed matrix.
    if (!LxInvertMatrix4(m_matrix.GetData(), m_inverse.GetData()))
        m_inverse = LxMatrix<4>();
}

const LxMatrix<4>& LxImageDimension::GetTransformationMatrix() const
{
    return m_matrix;
}

const LxMatrix<4>& LxImageDimension::GetInversedTransformationMatrix() const
{
    return m_inverse;
}

LxTuple4D<double> LxImageDimension::PXtoMM(const LxTuple4D<double>& v) const
{
    // The point is lifted with 1 as its fourth coordinate so that the origin column adds in; t is
    // copied from the input.
    const std::array<double, 4> p = GetTransformationMatrix().Multiply({v.x, v.y, v.z, 1.0});
    return LxTuple4D<double>(p[0], p[1], p[2], v.t);
}

LxRegionTemplate<LxTuple4D<double>> LxImageDimension::GetLocationRegionMM() const
{
    // Low is the origin and high is the mapped far corner, so under a mirrored or rotated axis
    // high can be below low in that coordinate; GetLocationBoundingRegionMM orders them instead.
    LxTuple4D<double> low = m_origin;
    low.t = 0.0;
    const LxTuple4D<int>& d = m_dimension;
    LxTuple4D<double> high = PXtoMM(LxTuple4D<double>(d.x, d.y, d.z, d.t));
    high.t = 1.0;
    return LxRegionTemplate<LxTuple4D<double>>(low, high);
}

LxRegionTemplate<LxTuple4D<double>> LxImageDimension::GetLocationBoundingRegionMM() const
{
    const LxTuple4D<int>& d = m_dimension;
    LxTuple4D<double> low, high;
    // Bits 0, 1 and 2 of corner choose 0 or the full extent in x, y and z, which visits all eight
    // box corners; the first corner seeds both bounds.
    for (int corner = 0; corner < 8; ++corner)
    {
        const LxTuple4D<double> p = PXtoMM(LxTuple4D<double>(corner & 1 ? d.x : 0, corner & 2 ? d.y : 0,
                                                             corner & 4 ? d.z : 0, 0));
        for (int i = 0; i < 3; ++i)
        {
            low[i] = corner == 0 ? p[i] : std::min(low[i], p[i]);
            high[i] = corner == 0 ? p[i] : std::max(high[i], p[i]);
        }
    }
    low.t = 0.0;
    high.t = 1.0;
    return LxRegionTemplate<LxTuple4D<double>>(low, high);
}

void LxImageDimension::SetOriginByCenterMM(const LxTuple4D<double>& centre)
{
    // With the origin at the centre, mapping minus half the extent walks back to the corner;
    // integer halving gives −2 for an extent of 5, and GetCenterMM then returns the given centre.
    SetOriginMM(centre);
    const LxTuple4D<int>& d = m_dimension;
    SetOriginMM(PXtoMM(LxTuple4D<double>(-(d.x / 2), -(d.y / 2), -(d.z / 2), -(d.t / 2))));
}

LxTuple4D<double> LxImageDimension::GetCenterMM() const
{
    const LxTuple4D<int>& d = m_dimension;
    return PXtoMM(LxTuple4D<double>(d.x / 2, d.y / 2, d.z / 2, d.t / 2));
}

LxTuple4D<double> LxImageDimension::GetVolumeSize() const
{
    const LxTuple4D<int>& d = m_dimension;
    // This is the absolute distance per axis between the far corner and voxel (0,0,0); because
    // PXtoMM passes t through, the t entry equals the frame count.
    const LxTuple4D<double> far = PXtoMM(LxTuple4D<double>(d.x, d.y, d.z, d.t));
    const LxTuple4D<double> near = PXtoMM(LxTuple4D<double>(0, 0, 0, 0));
    return LxTuple4D<double>(std::fabs(far.x - near.x), std::fabs(far.y - near.y), std::fabs(far.z - near.z),
                             std::fabs(far.t - near.t));
}

void LxImageDimension::CopyDimensionFrom(const LxImageDimension& other)
{
    if (this == &other)
        return;
    // SetDimensionPX runs the dimension hook, so strides are computed by whichever
    // OnDimensionUpdated the object carries.
    SetDimensionPX(other.m_dimension);
    SetOriginMM(other.m_origin);
    SetResolutionMM(other.m_resolution);
    // The orientation is copied vector by vector without its hook, which is why the matrices are
    // rebuilt at the end.
    m_orientation.SetOrientationVectors(other.m_orientation.GetOrientationVectorX(),
                                        other.m_orientation.GetOrientationVectorY());
    m_orientation.SetArtifitial(other.m_orientation.IsArtifitial());
    _UpdateMatrixes();
}

void LxImageDimension::Reset()
{
    m_dimension = LxTuple4D<int>();
    m_stride = LxTuple4D<int>();
    m_resolution = LxTuple4D<double>();
    m_orientation.Reset();
    m_origin = LxTuple4D<double>();
    // The matrices derive from the fields just cleared.
    _UpdateMatrixes();
}

bool LxImageDimension::IsValid() const
{
    const LxTuple4D<int>& d = m_dimension;
    // The voxel count is multiplied in 64 bits; a zero extent, a non-positive spacing product or
    // an invalid orientation makes the geometry invalid.
    const std::int64_t voxels = std::int64_t(d.x) * d.y * d.z * d.t;
    const LxTuple4D<double>& s = m_resolution;
    return voxels != 0 && s.x * s.y * s.z * s.t > 0.0 && m_orientation.IsValid();
}

wxString LxImageDimension::ToString() const
{
    return LxFormat(L"dim %spx, localres %smm, org %smm, orient %s, (region: %s)", LxTupleText(m_dimension).wc_str(),
                    LxTupleText(m_resolution).wc_str(), LxTupleText(m_origin).wc_str(),
                    m_orientation.ToString().wc_str(), GetLocationRegionMM().ToString().wc_str());
}
