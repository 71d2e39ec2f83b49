/*
 * Multiplies a 4×4 matrix on the right by a rotation about one axis, with the angle in radians as
 * std::cos and std::sin take it. The rotation's fourth row and column stay identity. Every call
 * returns true.
 */
#include "LxTransform3D.h"

#include <cmath>

namespace
{
bool Apply(LxMatrix<4>& m, double r00, double r01, double r02, double r10, double r11, double r12, double r20,
           double r21, double r22)
{
    LxMatrix<4> r = LxMatrix<4>::Identity();
    r(0, 0) = r00; r(0, 1) = r01; r(0, 2) = r02;
    r(1, 0) = r10; r(1, 1) = r11; r(1, 2) = r12;
    r(2, 0) = r20; r(2, 1) = r21; r(2, 2) = r22;
    // m is replaced by m × r, so the order of successive rotations changes the result.
    m = m * r;
    return true;
}
} // namespace

bool LxTransform3D::RotateX(double angle, LxMatrix<4>& m)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Apply(m, 1, 0, 0, 0, c, s, 0, -s, c);
}

bool LxTransform3D::RotateY(double angle, LxMatrix<4>& m)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Apply(m, c, 0, -s, 0, 1, 0, s, 0, c);
}

bool LxTransform3D::RotateZ(double angle, LxMatrix<4>& m)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Apply(m, c, -s, 0, s, c, 0, 0, 0, 1);
}
