/*
 * Checks the signs of LxTransform3D's axis rotations and that they multiply on the right of an
 * LxMatrix<4>. It also checks that LxMatrix stores and multiplies in row-major order. Finally, it
 * checks that LxBuffer reuses its block within capacity and reallocates to exactly the requested
 * size beyond it.
 */
#include "LxBuffer.h"
#include "LxMatrix.h"
#include "LxTransform3D.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(LxMatrix, RotationsFollowTheirSigns)
{
    LxMatrix<4> m = LxMatrix<4>::Identity();
    // A quarter turn about Z puts -1 at (0, 1) and +1 at (1, 0).
    ASSERT_TRUE(LxTransform3D::RotateZ(std::numbers::pi / 2, m));
    EXPECT_NEAR(m(0, 1), -1.0, 1e-12);
    EXPECT_NEAR(m(1, 0), 1.0, 1e-12);
    EXPECT_NEAR(m(0, 0), 0.0, 1e-12);

    LxMatrix<4> x = LxMatrix<4>::Identity();
    LxTransform3D::RotateX(std::numbers::pi / 2, x);
    // Rotating about X puts +1 at (1, 2) and -1 at (2, 1).
    EXPECT_NEAR(x(1, 2), 1.0, 1e-12);
    EXPECT_NEAR(x(2, 1), -1.0, 1e-12);

    LxMatrix<4> y = LxMatrix<4>::Identity();
    LxTransform3D::RotateY(std::numbers::pi / 2, y);
    EXPECT_NEAR(y(0, 2), -1.0, 1e-12);
    EXPECT_NEAR(y(2, 0), 1.0, 1e-12);

    // Rotations compose on the right: M × R.
    LxMatrix<4> t = LxMatrix<4>::Identity();
    t(0, 3) = 5.0;
    // Right multiplication by a rotation leaves column 3, the translation, at 5.
    LxTransform3D::RotateZ(std::numbers::pi, t);
    EXPECT_NEAR(t(0, 3), 5.0, 1e-12);
    // (1, 0, 0) rotated by pi becomes (-1, 0, 0), and the translation of 5 moves it to 4.
    const auto p = t.Multiply({1.0, 0.0, 0.0, 1.0});
    EXPECT_NEAR(p[0], 4.0, 1e-12);
    EXPECT_NEAR(p[1], 0.0, 1e-12);
}

TEST(LxMatrix, ProductIsRowMajor)
{
    LxMatrix<3> a, b;
    for (int i = 0; i < 9; ++i)
    {
        // Filled in storage order, a holds rows 1 2 3, 4 5 6, 7 8 9 and b holds rows 9 8 7, 6 5 4,
        // 3 2 1.
        a.GetData()[i] = i + 1;
        b.GetData()[i] = 9 - i;
    }
    const LxMatrix<3> c = a * b;
    // Row 0 of a times column 0 of b: 9 + 12 + 9 = 30.
    EXPECT_EQ(c(0, 0), 1 * 9 + 2 * 6 + 3 * 3);
    EXPECT_EQ(c(2, 1), 7 * 8 + 8 * 5 + 9 * 2);
    // A default-built matrix is zero, not identity.
    EXPECT_EQ(LxMatrix<3>()(1, 1), 0.0);
}

TEST(LxBuffer, ResizeKeepsWithinCapacityAndReallocatesBeyond)
{
    LxBuffer<int> buffer;
    // Resizing to zero allocates nothing and returns null.
    EXPECT_EQ(buffer.Resize(0), nullptr);
    EXPECT_EQ(buffer.GetData(), nullptr);
    int* first = buffer.Resize(16);
    ASSERT_NE(first, nullptr);
    first[3] = 33;
    // Shrinking within capacity keeps the same pointer and contents.
    EXPECT_EQ(buffer.Resize(10), first);
    EXPECT_EQ(buffer.GetSize(), 10u);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    EXPECT_EQ(first[3], 33);
    // Growing past capacity reallocates, and the capacity becomes exactly 20.
    int* second = buffer.Resize(20);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 20u);
    buffer.Clear();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
}
