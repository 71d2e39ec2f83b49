/*
 * Checks that LxCursorForMode maps each operation mode to its cursor id, and that LxCursorImage
 * returns a 32 by 32 masked image with the expected hot spot for each id. Modes that share a
 * cursor are grouped in one case. Modes without their own picture, including an out-of-range
 * value, must fall back to LX_CURSOR_STANDARD, which has no image.
 */
#include "LxViewCursors.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LxViewCursors, EachModeShowsItsPictureWithItsHotSpot)
{
    struct Case
    {
        std::vector<OP_MODE> modes;
        LxCursorId cursor;
        int hotX;
        int hotY;
    };
    // Each row lists every mode expected to map to one cursor, then that cursor's hot spot in
    // pixels.
    const std::vector<Case> cases{
        {{OP_PAN, OP_GESTURE_PAN}, LX_CURSOR_PAN, 15, 15},
        {{OP_ZOOM_RECT, OP_GESTURE_REGION_ZOOM}, LX_CURSOR_ZOOM, 9, 8},
        {{OP_DISTANCE}, LX_CURSOR_DISTANCE, 4, 5},
        {{OP_ANGLE}, LX_CURSOR_ANGLE, 4, 5},
        {{OP_ARROW}, LX_CURSOR_ARROW, 4, 5},
        {{OP_TEXT}, LX_CURSOR_TEXT, 4, 5},
        {{OP_MODIFY_ANN}, LX_CURSOR_MODIFY, 7, 7},
        {{OP_DELETE_ANN}, LX_CURSOR_DELETE, 12, 1},
        {{OP_WINDOW_LEVEL, OP_GESTURE_WINDOW_LEVEL}, LX_CURSOR_WINDOW_LEVEL, 15, 14},
    };
    for (const Case& c : cases)
    {
        // Labels any failure with the cursor id, since all rows share one loop body.
        SCOPED_TRACE(int(c.cursor));
        for (OP_MODE mode : c.modes)
            EXPECT_EQ(LxCursorForMode(mode), c.cursor) << mode;
        const wxImage image = LxCursorImage(c.cursor);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), 32);
        EXPECT_EQ(image.GetHeight(), 32);
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), c.hotX);
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), c.hotY);
        EXPECT_TRUE(image.HasMask());
    }
    // OP_MODE(77) checks that a value outside the listed modes also falls back.
    for (OP_MODE mode : {OP_NONE, OP_GESTURE_SMOOTH_ZOOM, OP_GESTURE_SCROLL, OP_CROSSHAIR_CENTER, OP_MODE(77)})
        EXPECT_EQ(LxCursorForMode(mode), LX_CURSOR_STANDARD) << mode;
    // The standard cursor has no picture, so its image is not valid.
    EXPECT_FALSE(LxCursorImage(LX_CURSOR_STANDARD).IsOk());
    // Crosshair ids are requested directly rather than through a mode, and only their hot spot is
    // checked.
    for (int id : {LX_CURSOR_CROSSHAIR_VERTICAL, LX_CURSOR_CROSSHAIR_HORIZONTAL, LX_CURSOR_CROSSHAIR_CENTER})
    {
        const wxImage image = LxCursorImage(id);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 15);
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), 15);
    }
}
