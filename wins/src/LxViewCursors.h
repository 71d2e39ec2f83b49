#pragma once
#include <wx/cursor.h>
#include <wx/image.h>

#include "ViewSettings.h"

/// The cursor pictures of the image views, by their resource numbers.
enum LxCursorId : int
{
    LX_CURSOR_STANDARD = 0,
    LX_CURSOR_ZOOM = 1003,                 ///< magnifying glass
    LX_CURSOR_PAN = 1004,                  ///< four arrows
    LX_CURSOR_TEXT = 1005,                 ///< pen with a letter T
    LX_CURSOR_DELETE = 1006,               ///< pointing hand with a prohibition sign
    LX_CURSOR_MODIFY = 1007,               ///< grabbing hand
    LX_CURSOR_DISTANCE = 1008,             ///< pen
    LX_CURSOR_ANGLE = 1009,                ///< pen with an angle mark
    LX_CURSOR_ARROW = 1010,                ///< pen with an arrow
    LX_CURSOR_WINDOW_LEVEL = 1011,         ///< half-black sun
    LX_CURSOR_CROSSHAIR_VERTICAL = 1012,   ///< vertical bar with arrows left and right
    LX_CURSOR_CROSSHAIR_HORIZONTAL = 1013, ///< horizontal bar with arrows up and down
    LX_CURSOR_CROSSHAIR_CENTER = 1014,     ///< four-way move cross
};

/// The cursor a slice view shows for a mouse mode; LX_CURSOR_STANDARD for
/// modes without one of their own.
LxCursorId LxCursorForMode(OP_MODE mode);
/// The 32 × 32 picture of a cursor with its hot spot (the image options
/// wxIMAGE_OPTION_CUR_HOTSPOT_X and _Y) and transparent surroundings; an
/// invalid image for LX_CURSOR_STANDARD and unknown numbers. Needs no display.
wxImage LxCursorImage(int id);
/// The cursor, made on first use; the standard arrow for LX_CURSOR_STANDARD
/// and unknown numbers. UI thread only.
const wxCursor& LxCursor(int id);
/// LxCursor(LxCursorForMode(mode)).
inline const wxCursor& LxViewCursor(OP_MODE mode)
{
    return LxCursor(LxCursorForMode(mode));
}
