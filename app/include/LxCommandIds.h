#pragma once

/// Command ids of the program's document and frames: what the ribbon, menus,
/// keys and tests post (the slice views' own ids are in LxSliceView.h).

/// Opening and closing.
constexpr int LX_ID_OPEN_FILE = 179;
constexpr int LX_ID_CLOSE_PROJECT = 180;
constexpr int LX_ID_OPEN_SERIES = 189;
constexpr int LX_ID_OPEN_DIRECTORY = 20014;
