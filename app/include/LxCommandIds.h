#pragma once

/// Command ids of the program's document and frames: what the ribbon, menus,
/// keys and tests post (the slice views' own ids are in LxSliceView.h).

/// Opening and closing.
constexpr int LX_ID_OPEN_FILE = 179;
constexpr int LX_ID_CLOSE_PROJECT = 180;
constexpr int LX_ID_OPEN_SERIES = 189;
constexpr int LX_ID_OPEN_DIRECTORY = 20014;

/// The main window's panes, status bar and program commands.
constexpr int LX_ID_VIEW_OUTPUT = 182;
constexpr int LX_ID_VIEW_INFORMATION = 185;
constexpr int LX_ID_VIEW_PATIENT_INDEX = 217;
constexpr int LX_ID_VIEW_IMAGE_SETS = 391;
constexpr int LX_ID_VIEW_HISTOGRAM = 353;
/// Shows the histogram pane and activates it (also a click on the window width).
constexpr int LX_ID_SHOW_HISTOGRAM = 356;
constexpr int LX_ID_VIEW_STATUS_BAR = 59393;
constexpr int LX_ID_APP_ABOUT = 57664;
constexpr int LX_ID_APP_EXIT = 57665;
