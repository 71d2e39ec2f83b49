#pragma once
#include <cmath>

#include "LxMatrix.h"
#include "LxTuple.h"

/// The rescale slope that stored values are divided by: a slope of 0 (or one
/// that is not a number) would send every window to infinity, so it counts as 1.
inline double LxUsableSlope(double slope)
{
    return slope == 0.0 || !std::isfinite(slope) ? 1.0 : slope;
}

/// The window width of a value range: a flat range (below 0.00001) gets
/// width 1, so a uniform plane still shows instead of failing its look-up.
inline double LxWindowWidthOfRange(double minimum, double maximum)
{
    const double width = maximum - minimum;
    return width < 0.00001 ? 1.0 : width;
}

/// 3 × 3 display matrices act on column vectors (x, y, 1), without division.
namespace LxDisplayMatrix
{
inline LxMatrix<3> Rotation(double angle)
{
    LxMatrix<3> m = LxMatrix<3>::Identity();
    m(0, 0) = std::cos(angle);
    m(0, 1) = -std::sin(angle);
    m(1, 0) = std::sin(angle);
    m(1, 1) = std::cos(angle);
    return m;
}

inline LxMatrix<3> Translation(double dx, double dy)
{
    LxMatrix<3> m = LxMatrix<3>::Identity();
    m(0, 2) = dx;
    m(1, 2) = dy;
    return m;
}

inline LxMatrix<3> Scale(double sx, double sy)
{
    LxMatrix<3> m = LxMatrix<3>::Identity();
    m(0, 0) = sx;
    m(1, 1) = sy;
    return m;
}

/// The mirror that turns x into −x (true) or y into −y (false).
inline LxMatrix<3> Mirror(bool x)
{
    return x ? Scale(-1, 1) : Scale(1, -1);
}

/// The general inverse; the identity for a singular matrix (none is built here).
LxMatrix<3> Inverse(const LxMatrix<3>& m);

inline LxTuple2D<double> Apply(const LxMatrix<3>& m, const LxTuple2D<double>& p)
{
    return LxTuple2D<double>(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2));
}

/// Every element within `tolerance` of the identity's.
bool IsIdentity(const LxMatrix<3>& m, double tolerance);
} // namespace LxDisplayMatrix
