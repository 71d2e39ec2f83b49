/*
 * Stateless helpers for the slice view's mouse handling. They pick the gesture a press with
 * modifier keys starts, carry the current tool and the tool to return to across temporary modes,
 * and map window/level drags onto a channel's value range. Callers pass in the mode state or range
 * and store what comes back. LxStartGesture must run before LxEndTemporaryMode for the tool to
 * return to be recorded.
 */
#include "LxMouseModes.h"

#include <array>
#include <utility>

#include "LxRasterStats.h"

namespace
{
constexpr int kKeyShift = 16;
constexpr int kKeyCtrl = 17;
constexpr int kKeyAlt = 18;
constexpr double kStepsPerRange = 1000.0;

bool IsTemporary(OP_MODE mode)
{
    // Modes above 1000 and the rectangle zoom are the temporary ones that a button release ends.
    return mode > 1000 || mode == OP_ZOOM_RECT;
}

LxWindowLevelRange RangeOf(const LxRasterStats& stats)
{
    LxWindowLevelRange range;
    range.minimum = stats.Min();
    range.maximum = stats.Max();
    // For example, a minimum of 0 and a maximum of 4000 give a step of 4 per window pixel.
    range.step = (range.maximum - range.minimum) / kStepsPerRange;
    return range;
}
} // namespace

OP_MODE LxFindInstantMode(const LxOptions& options, ViewSettings::MouseButton button, const LxModifierKeys& keys)
{
    const std::array<std::pair<bool, int>, 3> tried{{{keys.ctrl, kKeyCtrl}, {keys.shift, kKeyShift}, {keys.alt, kKeyAlt}}};
    for (const auto& [held, key] : tried)
    {
        if (!held)
            continue;
        const OP_MODE mode = options.FindMouseOperation(LxOptions::MouseOpSettings{button, key});
        if (mode != OP_NONE)
            return mode;
    }
    return OP_NONE;
}

LxModeState LxStartGesture(const LxModeState& state, OP_MODE gesture)
{
    LxModeState next = state;
    if (!IsTemporary(state.mode))
        next.last = state.mode;
    next.mode = gesture;
    return next;
}

LxModeState LxEndTemporaryMode(const LxModeState& state, OP_MODE ended)
{
    if (!IsTemporary(ended))
        return state;
    // If the tool to return to is itself temporary, falling back to it would re-enter a gesture,
    // so both fields are cleared.
    if (IsTemporary(state.last))
        return LxModeState{OP_NONE, OP_NONE};
    return LxModeState{state.last, state.last};
}

LxWindowLevelRange LxChooseWindowLevelRange(const LxRasterStats* image, const LxRasterStats* slice)
{
    // The image's statistics are tried first. The slice's are used only when the image's are null,
    // not yet initialised or span less than one unit.
    for (const LxRasterStats* stats : {image, slice})
        if (stats != nullptr && stats->IsInitialised() && RangeOf(*stats).IsUsable())
            return RangeOf(*stats);
    return LxWindowLevelRange();
}

bool LxDragWindowLevel(const LxWindowLevelRange& range, double width, double centre, int dx, int dy,
                       double& newWidth, double& newCentre)
{
    if (!range.IsUsable())
        return false;
    // Worked example: with a step of 4, dx 10 adds 40 to the width and dy −5 takes 20 from the
    // centre, and then both values are clamped.
    double w = width + dx * range.step;
    double c = centre + dy * range.step;
    if (c < range.minimum)
        c = range.minimum;
    if (c > range.maximum)
        c = range.maximum;
    // The upper clamp runs second but never undoes this one, because a usable range is at least 1
    // wide.
    if (w < 1.0)
        w = 1.0;
    if (w > range.maximum - range.minimum)
        w = range.maximum - range.minimum;
    newWidth = w;
    newCentre = c;
    return true;
}
