/*
 * Display-matrix helpers: inversion falling back to the identity, and an element-wise identity
 * test.
 */
#include "LxRenderMath.h"

#include "LxImaging.h"

namespace LxDisplayMatrix
{
LxMatrix<3> Inverse(const LxMatrix<3>& m)
{
    LxMatrix<3> inverse;
    if (!LxInvertMatrix3(m.GetData(), inverse.GetData()))
        inverse.SetIdentity();
    return inverse;
}

bool IsIdentity(const LxMatrix<3>& m, double tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m(r, c) - (r == c ? 1.0 : 0.0)) < tolerance))
                return false;
    return true;
}
} // namespace LxDisplayMatrix
