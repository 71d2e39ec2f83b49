/*
 * Tests LxImageOrientation as a pair of in-plane direction vectors. It covers which pairs count as
 * valid, the derived Z and T vectors and indexing, exact equality against approximate similarity,
 * how the artificial flag survives setters, reset and copies, a 4×4 transformation, the direction
 * letters and the text form. Table-driven cases run under SCOPED_TRACE so that a failure names its
 * case.
 */
#include "LxImageOrientation.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
using V = LxTuple4D<double>;
}

TEST(LxImageOrientation, ValidityAndDerivedVectors)
{
    struct Case
    {
        const char* name;
        V x, y;
        bool valid;
    };
    // With h = √0.5 ≈ 0.7071, (h, h) and (−h, h) are both unit length and their dot product is
    // −0.5 + 0.5 = 0, so the oblique pair is valid.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"axial", V(1, 0, 0, 0), V(0, 1, 0, 0), true},
        {"oblique", V(h, h, 0, 0), V(-h, h, 0, 0), true},
        {"not perpendicular: cosine about 0.01", V(1, 0, 0, 0), V(0.01, 1, 0, 0), false},
        {"not unit length", V(2, 0, 0, 0), V(0, 1, 0, 0), false},
        {"zero", V(), V(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LxImageOrientation(c.x, c.y).IsValid(), c.valid);
    }
    // For X along x and Y along y, Z comes out as (0, 0, 1, 0) and T as (0, 0, 0, 1). Index 2
    // returns Z, while the out-of-range indices 4 and −1 return the zero vector rather than
    // failing.
    const LxImageOrientation axial(V(1, 0, 0, 0), V(0, 1, 0, 0));
    EXPECT_EQ(axial.GetOrientationVectorZ(), V(0, 0, 1, 0));
    EXPECT_EQ(axial.GetOrientationVectorT(), V(0, 0, 0, 1));
    EXPECT_EQ(axial[2], V(0, 0, 1, 0));
    EXPECT_EQ(axial[4], V());
    EXPECT_EQ(axial[-1], V());
}

TEST(LxImageOrientation, ComparisonIgnoresTheArtificialFlag)
{
    LxImageOrientation a(V(1, 0, 0, 0), V(0, 1, 0, 0)), b = a;
    b.SetArtifitial(true);
    // Equality ignores the artificial flag, because b differs from a only in that flag here.
    EXPECT_TRUE(a == b);
    // A 1e-9 shift breaks exact equality but stays within SimilarTo's tolerance. The further 1e-6
    // shift goes beyond it, so the tolerance lies between these two sizes.
    b.GetOrientationVectorX().x += 1e-9;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.SimilarTo(b));
    b.GetOrientationVectorX().x += 1e-6;
    EXPECT_FALSE(a.SimilarTo(b));
}

TEST(LxImageOrientation, SettersKeepTheFlag)
{
    LxImageOrientation o;
    o.SetArtifitial(true);
    // Changing the vectors, Reset and CopyOrientationFrom each leave the artificial flag set, and
    // the copy carries the flag across.
    o.SetOrientationVectors(V(0, 1, 0, 0), V(0, 0, 1, 0));
    EXPECT_TRUE(o.IsArtifitial());
    EXPECT_EQ(o.GetOrientationVectorX(), V(0, 1, 0, 0));
    o.Reset();
    EXPECT_TRUE(o.IsArtifitial());
    EXPECT_EQ(o.GetOrientationVectorY(), V());
    LxImageOrientation copy;
    copy.CopyOrientationFrom(o);
    EXPECT_TRUE(copy.IsArtifitial());
}

TEST(LxImageOrientation, TransformationActsOnBothDirections)
{
    LxMatrix<4> swap; // x ↔ y
    swap(0, 1) = swap(1, 0) = swap(2, 2) = swap(3, 3) = 1;
    LxImageOrientation o(V(1, 0, 0, 0), V(0, 1, 0, 0));
    // The matrix exchanges the first two components, so it is applied to both vectors: X (1, 0, 0,
    // 0) becomes (0, 1, 0, 0) and Y becomes (1, 0, 0, 0).
    o.ApplyTransformation(swap);
    EXPECT_EQ(o.GetOrientationVectorX(), V(0, 1, 0, 0));
    EXPECT_EQ(o.GetOrientationVectorY(), V(1, 0, 0, 0));
}

TEST(LxImageOrientation, DirectionLetters)
{
    struct Case
    {
        V v;
        const char* letters;
    };
    // Each axis gives one letter by its sign, with letters ordered by component size: (0.1, 0.3,
    // −0.9) gives F for z, P for y, then L for x. A tie such as (0.7, −0.7) yields no letters, and
    // so does a very small vector like 0.00005.
    const Case cases[] = {
        {V(1, 0, 0, 0), "L"},        {V(-1, 0, 0, 0), "R"},     {V(0, -1, 0, 0), "A"},
        {V(0, 0, 1, 0), "H"},        {V(0, 0, -1, 0), "F"},     {V(0.7, -0.7, 0, 0), ""},
        {V(0.8, -0.6, 0, 0), "LA"},  {V(0.1, 0.3, -0.9, 0), "FPL"}, {V(0.00005, 0, 0, 0), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(LxImageOrientation::GetOrientationDesc(c.v), wxString::FromUTF8(c.letters));
    }
}

TEST(LxImageOrientation, Text)
{
    const LxImageOrientation axial(V(1, 0, 0, 0), V(0, 1, 0, 0));
    // The text lists each vector's letters and components, followed by "Valid", or "Not VALID" for
    // the default zero orientation.
    EXPECT_EQ(axial.ToString(), wxS("x:L#4D [1,0,0,0] y:P#4D [0,1,0,0] z: H#4D [0,0,1,0] - Valid"));
    EXPECT_TRUE(LxImageOrientation().ToString().EndsWith(wxS("- Not VALID")));
}
