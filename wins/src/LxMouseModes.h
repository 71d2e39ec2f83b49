#pragma once
#include "LxOptions.h"
#include "ViewSettings.h"

class LxRasterStats;

/// The modifier keys held at a mouse press, as the mouse event reports them.
struct LxModifierKeys
{
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

/// The gesture a press of `button` starts: the bindings of Ctrl (17), Shift
/// (16) and Alt (18) are tried in this order among the keys held, and the
/// first one bound wins; OP_NONE when none is.
OP_MODE LxFindInstantMode(const LxOptions& options, ViewSettings::MouseButton button, const LxModifierKeys& keys);

/// The document's mouse tool and the tool to return to after a temporary mode.
struct LxModeState
{
    OP_MODE mode = OP_NONE;
    OP_MODE last = OP_NONE;

    bool operator==(const LxModeState&) const = default;
};

/// A gesture starts: the tool in use becomes the one to return to, unless it
/// is itself a gesture or a rectangle zoom.
LxModeState LxStartGesture(const LxModeState& state, OP_MODE gesture);
/// A button release ended an operation of `ended`: after a gesture or a
/// rectangle zoom the last tool comes back, or nothing when that too was a
/// gesture or a rectangle zoom. Other modes stay.
LxModeState LxEndTemporaryMode(const LxModeState& state, OP_MODE ended);

/// The range a window/level drag moves in: the channel's minimum and maximum
/// and a step of a thousandth of the range per window pixel.
struct LxWindowLevelRange
{
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;

    /// A width of at least 1 fits in the range.
    bool IsUsable() const { return maximum - minimum >= 1.0; }
};

/// The range from the image's statistics of channel 0 when they span at least
/// one unit, else from the shown slice's, else an unusable range. A null
/// pointer stands for statistics not available.
LxWindowLevelRange LxChooseWindowLevelRange(const LxRasterStats* image, const LxRasterStats* slice);

/// Moves the window by (dx, dy) window pixels: right widens it, down raises
/// the centre, each by the range's step per pixel; the centre stays inside the
/// range and the width inside [1, maximum − minimum]. False, outputs
/// unchanged, when the range is not usable.
bool LxDragWindowLevel(const LxWindowLevelRange& range, double width, double centre, int dx, int dy,
                       double& newWidth, double& newCentre);
