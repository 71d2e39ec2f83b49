#pragma once
#include "LxMatrix.h"

/// Rotations of a 4 × 4 matrix: each replaces M by M × R(angle in radians).
class LxTransform3D
{
public:
    static bool RotateX(double angle, LxMatrix<4>& m);
    static bool RotateY(double angle, LxMatrix<4>& m);
    static bool RotateZ(double angle, LxMatrix<4>& m);
};
