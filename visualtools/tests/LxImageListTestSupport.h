#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "LxImageListCtrl.h"
#include "LxMemDC.h"
#include "LxWindowCapture.h"

/// A picture of `size` in one colour.
inline std::shared_ptr<LxMemDC> LxSolidPicture(LxSize size, LxColor color)
{
    auto picture = std::make_shared<LxMemDC>();
    EXPECT_TRUE(picture->Create(size.cx, size.cy));
    picture->FillSolidRect(LxRect(0, 0, size.cx, size.cy), color);
    return picture;
}

/// The window's client area as it paints itself.
inline LxMemDC LxPrinted(wxWindow* window)
{
    LxMemDC dc;
    EXPECT_TRUE(LxPrintWindow(window, dc));
    return dc;
}

/// Pixels of `color` in the rectangle.
inline int LxCountColour(const LxMemDC& dc, const LxRect& rect, LxColor color)
{
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            count += dc.GetPixel(x, y) == color ? 1 : 0;
    return count;
}

/// Where the list's layout put its items (strip pixels).
class LxImageListCtrlTestAccess
{
public:
    static LxPoint Pos(const LxImageListCtrl& list, int item) { return list.m_items.at(std::size_t(item))->GetPos(); }
    static LxRect TextRect(const LxImageListCtrl& list, int item)
    {
        return list.m_items.at(std::size_t(item))->GetTextRect();
    }
};
