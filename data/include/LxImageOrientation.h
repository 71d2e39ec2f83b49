#pragma once
#include <wx/string.h>

#include "LxMatrix.h"
#include "LxTuple.h"

/// Row (X) and column (Y) direction of an image in patient space, with the derived
/// Z = X × Y and T = (0, 0, 0, 1). A plain value.
class LxImageOrientation
{
public:
    LxImageOrientation() = default;
    LxImageOrientation(const LxTuple4D<double>& x, const LxTuple4D<double>& y) : m_x(x), m_y(y) {}
    LxImageOrientation(const LxImageOrientation&) = default;
    LxImageOrientation& operator=(const LxImageOrientation&) = default;

    LxTuple4D<double>& GetOrientationVectorX() { return m_x; }
    const LxTuple4D<double>& GetOrientationVectorX() const { return m_x; }
    LxTuple4D<double>& GetOrientationVectorY() { return m_y; }
    const LxTuple4D<double>& GetOrientationVectorY() const { return m_y; }
    /// X × Y over the first three components, t 0.
    LxTuple4D<double> GetOrientationVectorZ() const;
    LxTuple4D<double> GetOrientationVectorT() const { return LxTuple4D<double>(0, 0, 0, 1); }
    /// 0 X, 1 Y, 2 Z, 3 T; the zero vector for any other index.
    LxTuple4D<double> operator[](int i) const;

    /// Sets X and Y; the artificial flag stays.
    void SetOrientationVectors(const LxTuple4D<double>& x, const LxTuple4D<double>& y);
    /// Zeroes X and Y; the artificial flag stays.
    void Reset();
    void CopyOrientationFrom(const LxImageOrientation& other) { *this = other; }

    /// Set when the orientation was made up because the data had none.
    void SetArtifitial(bool artificial) { m_artificial = artificial; }
    bool IsArtifitial() const { return m_artificial; }

    /// Exact comparison of X and Y; the artificial flag is not compared.
    bool Equal(const LxImageOrientation& other) const;
    bool operator==(const LxImageOrientation& other) const { return Equal(other); }
    bool operator!=(const LxImageOrientation& other) const { return !Equal(other); }
    /// X, Y, Z and T agree component by component within 1e-7.
    bool SimilarTo(const LxImageOrientation& other) const;
    /// X, Y, Z and T of unit length and X perpendicular to Y, each within 0.001.
    bool IsValid() const;
    /// X = m · X and Y = m · Y as four-component vectors.
    void ApplyTransformation(const LxMatrix<4>& m);

    /// Patient-direction letters (R/L, A/P, F/H) of a direction, largest component first.
    static wxString GetOrientationDesc(LxTuple4D<double> v);
    /// "x:%s#%s y:%s#%s z: %s#%s - %s": letters and tuple text of X, Y, Z, then validity.
    wxString ToString() const;

private:
    LxTuple4D<double> m_x;
    LxTuple4D<double> m_y;
    bool m_artificial = false;
};
