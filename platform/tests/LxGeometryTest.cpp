/*
 * Tests LxRect and LxPoint: the edge rule where left and top are inside and right and bottom are
 * one past, plus emptiness, intersection, union and normalising swapped corners.
 */
#include "LxGeometry.h"

#include <gtest/gtest.h>

TEST(LxGeometry, RectangleFollowsWindowsEdgeRules)
{
    const LxRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_TRUE(r.PtInRect({10, 20}));
    EXPECT_FALSE(r.PtInRect({30, 20})); // right edge is one past the last pixel
    EXPECT_FALSE(r.PtInRect({10, 60}));
    EXPECT_EQ(r.CenterPoint(), LxPoint(20, 40));
    // A rectangle whose right edge is equal to or less than its left has no area.
    EXPECT_TRUE(LxRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(LxRect(5, 5, 4, 9).IsRectEmpty());
}

TEST(LxGeometry, IntersectionAndUnion)
{
    LxRect out;
    EXPECT_TRUE(out.IntersectRect(LxRect(0, 0, 10, 10), LxRect(5, 5, 20, 20)));
    EXPECT_EQ(out, LxRect(5, 5, 10, 10));
    EXPECT_FALSE(out.IntersectRect(LxRect(0, 0, 10, 10), LxRect(10, 0, 20, 10)));
    EXPECT_TRUE(out.IsRectNull());
    EXPECT_TRUE(out.UnionRect(LxRect(0, 0, 1, 1), LxRect(4, 4, 6, 8)));
    EXPECT_EQ(out, LxRect(0, 0, 6, 8));
    // The empty LxRect() adds nothing to a union, so the result is just the other rectangle.
    EXPECT_TRUE(out.UnionRect(LxRect(), LxRect(4, 4, 6, 8)));
    EXPECT_EQ(out, LxRect(4, 4, 6, 8));
    LxRect n(9, 9, 1, 2);
    n.NormalizeRect();
    EXPECT_EQ(n, LxRect(1, 2, 9, 9));
}
