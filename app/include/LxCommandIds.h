#pragma once

/// Command ids of the program's document and frames: what the ribbon, menus,
/// keys and tests post (the slice views' own ids are in LxSliceView.h).

/// Opening and closing.
constexpr int LX_ID_OPEN_FILE = 179;
constexpr int LX_ID_CLOSE_PROJECT = 180;
constexpr int LX_ID_OPEN_SERIES = 189;
constexpr int LX_ID_OPEN_DIRECTORY = 20014;

/// Slice navigation: first, previous, the slice number box, next, last, and
/// the pane synchronisation switch.
constexpr int LX_ID_FIRST_SLICE = 20009;
constexpr int LX_ID_PREV_SLICE = 20010;
constexpr int LX_ID_GOTO_SLICE = 20011;
constexpr int LX_ID_NEXT_SLICE = 20012;
constexpr int LX_ID_LAST_SLICE = 20013;
constexpr int LX_ID_SYNC_PANES = 20016;
/// Time-frame navigation: first, previous, next, last, the time frame box,
/// and the time-frame synchronisation switch.
constexpr int LX_ID_FIRST_TIME = 382;
constexpr int LX_ID_PREV_TIME = 383;
constexpr int LX_ID_NEXT_TIME = 384;
constexpr int LX_ID_LAST_TIME = 385;
constexpr int LX_ID_GOTO_TIME = 387;
constexpr int LX_ID_SYNC_TIME = 388;
/// The main window's slice and time sliders, and the pseudo-id under which
/// its current image set is read (ILxNavigationControls).
constexpr int LX_ID_SLICE_SLIDER = 370;
constexpr int LX_ID_TIME_SLIDER = 386;
constexpr int LX_ID_CURRENT_IMAGE_SET = 392;

/// View commands: quarter turns, flips, colour schemes (the scheme's type is
/// id − LX_ID_COLOR_SCHEME_FIRST + 1), overlay switches and the window/level tool.
constexpr int LX_ID_ROTATE_CW = 361;
constexpr int LX_ID_ROTATE_CCW = 362;
constexpr int LX_ID_FLIP_HORIZONTAL = 363;
constexpr int LX_ID_FLIP_VERTICAL = 364;
constexpr int LX_ID_COLOR_SCHEME_FIRST = 227;
constexpr int LX_ID_COLOR_SCHEME_LAST = 242;
/// The colour-scheme gallery: its event's integer is the entry chosen, entry k scheme k + 1.
constexpr int LX_ID_COLOR_SCHEME_GALLERY = 368;
constexpr int LX_ID_SHOW_ANNOTATIONS = 218;
constexpr int LX_ID_SHOW_METADATA = 367;
constexpr int LX_ID_SHOW_CROSSHAIR = 389;
constexpr int LX_ID_WINDOW_LEVEL = 20025;
/// The options sheet and the exports.
constexpr int LX_ID_OPTIONS = 202;
constexpr int LX_ID_EXPORT_VIEW = 306;
constexpr int LX_ID_EXPORT_ALL = 307;
constexpr int LX_ID_COPY_TO_CLIPBOARD = 308;
/// The window presets: the ribbon button (which does nothing itself), the
/// presets from "CT - Abdomen" to "US - Low Contrast", and "Reset".
constexpr int LX_ID_LUT_PRESETS = 360;
constexpr int LX_ID_PRESET_FIRST = 32787;
constexpr int LX_ID_PRESET_LAST = 32795;
constexpr int LX_ID_PRESET_RESET = 32797;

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
/// The help commands: each shows the help book, "Velmora.chm" beside the program.
constexpr int LX_ID_HELP_FINDER = 57667;
constexpr int LX_ID_CONTEXT_HELP = 57669;
constexpr int LX_ID_HELP = 57670;
constexpr int LX_ID_DEFAULT_HELP = 57671;

/// The main window's galleries of tile layouts and of three-plane layouts.
constexpr int LX_ID_TILE_LAYOUTS = 181;
constexpr int LX_ID_3D_LAYOUTS = 369;
