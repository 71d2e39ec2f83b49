/*
 * Checks the pure functions behind mouse gestures: looking up an instant mode from a button and
 * held keys in the default options, how starting and ending a temporary gesture moves the pair of
 * current and remembered modes, and how a window/level drag is scaled and clamped by a range
 * chosen from image or slice statistics. Only the first test touches the options singleton, and it
 * rebuilds it before use and destroys it afterwards so default bindings are read.
 */
#include "LxMouseModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LxRasterStats.h"

namespace
{
/// The options with their default gesture bindings.
LxOptions& Defaults()
{
    // Destroying before asking for the instance rebuilds the singleton, so bindings changed by an
    // earlier test cannot leak in.
    LxOptions::Destroy();
    return *LxOptions::Instance();
}

// Only the minimum and maximum differ between tests; the other arguments stay fixed.
LxRasterStats Stats(double minimum, double maximum)
{
    return LxRasterStats(100, minimum, maximum, 0.0, 0.0);
}
} // namespace

TEST(LxMouseModes, DefaultGesturesAreFoundByButtonAndKeyWithCtrlBeforeShiftBeforeAlt)
{
    struct Case
    {
        ViewSettings::MouseButton button;
        LxModifierKeys keys;
        OP_MODE expected;
    };
    const LxModifierKeys none{};
    const LxModifierKeys ctrl{true, false, false};
    const LxModifierKeys shift{false, true, false};
    const LxModifierKeys alt{false, false, true};
    const LxModifierKeys ctrlShift{true, true, false};
    const LxModifierKeys shiftAlt{false, true, true};
    // Ctrl+Shift on the left button gives pan, Ctrl's binding, not Shift's window/level, and
    // Shift+Alt gives window/level, not Alt's region zoom; that fixes the order Ctrl, Shift, Alt.
    const std::vector<Case> cases{
        {ViewSettings::MOUSE_LEFT, ctrl, OP_GESTURE_PAN},
        {ViewSettings::MOUSE_RIGHT, shift, OP_GESTURE_SMOOTH_ZOOM},
        {ViewSettings::MOUSE_LEFT, alt, OP_GESTURE_REGION_ZOOM},
        {ViewSettings::MOUSE_LEFT, shift, OP_GESTURE_WINDOW_LEVEL},
        {ViewSettings::MOUSE_RIGHT, ctrl, OP_GESTURE_SCROLL},
        {ViewSettings::MOUSE_LEFT, ctrlShift, OP_GESTURE_PAN},
        {ViewSettings::MOUSE_RIGHT, ctrlShift, OP_GESTURE_SCROLL},
        {ViewSettings::MOUSE_LEFT, shiftAlt, OP_GESTURE_WINDOW_LEVEL},
        {ViewSettings::MOUSE_LEFT, none, OP_NONE},
        {ViewSettings::MOUSE_MIDDLE, shift, OP_NONE},
        // Alt has no right-button binding; Shift's is found.
        {ViewSettings::MOUSE_RIGHT, shiftAlt, OP_GESTURE_SMOOTH_ZOOM},
    };
    const LxOptions& options = Defaults();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.button) + " ctrl " + std::to_string(c.keys.ctrl) + " shift " +
                     std::to_string(c.keys.shift) + " alt " + std::to_string(c.keys.alt));
        EXPECT_EQ(LxFindInstantMode(options, c.button, c.keys), c.expected);
    }
    // Destroyed again so later tests get a fresh instance.
    LxOptions::Destroy();
}

TEST(LxMouseModes, AGestureReturnsToTheToolInUseUnlessThatWasTemporaryToo)
{
    struct Case
    {
        const char* name;
        LxModeState before;
        OP_MODE gesture;
        LxModeState during;
        LxModeState after;
    };
    // The first member is the mode in effect and the second the one to return to: a plain tool
    // moves into the second slot, a rectangle zoom passes on what it held, and when the remembered
    // mode is temporary itself the gesture ends with no mode at all.
    const std::vector<Case> cases{
        {"no tool", {OP_NONE, OP_NONE}, OP_GESTURE_PAN, {OP_GESTURE_PAN, OP_NONE}, {OP_NONE, OP_NONE}},
        {"distance tool", {OP_DISTANCE, OP_PAN}, OP_GESTURE_PAN, {OP_GESTURE_PAN, OP_DISTANCE},
         {OP_DISTANCE, OP_DISTANCE}},
        {"window/level tool", {OP_WINDOW_LEVEL, OP_NONE}, OP_GESTURE_SCROLL, {OP_GESTURE_SCROLL, OP_WINDOW_LEVEL},
         {OP_WINDOW_LEVEL, OP_WINDOW_LEVEL}},
        // The rectangle zoom keeps the tool chosen before it.
        {"rectangle zoom after pan", {OP_ZOOM_RECT, OP_PAN}, OP_GESTURE_WINDOW_LEVEL,
         {OP_GESTURE_WINDOW_LEVEL, OP_PAN}, {OP_PAN, OP_PAN}},
        {"rectangle zoom over itself", {OP_ZOOM_RECT, OP_ZOOM_RECT}, OP_GESTURE_PAN, {OP_GESTURE_PAN, OP_ZOOM_RECT},
         {OP_NONE, OP_NONE}},
        {"a gesture left behind", {OP_GESTURE_SCROLL, OP_GESTURE_PAN}, OP_GESTURE_PAN,
         {OP_GESTURE_PAN, OP_GESTURE_PAN}, {OP_NONE, OP_NONE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LxModeState during = LxStartGesture(c.before, c.gesture);
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(LxEndTemporaryMode(during, c.gesture), c.after);
    }
}

TEST(LxMouseModes, ReleasesOfToolsLeaveTheModeAndARectangleZoomEndsItself)
{
    // Releasing a chosen tool such as distance or pan leaves the state as it was; only a rectangle
    // zoom steps back to its remembered mode.
    const LxModeState distance{OP_DISTANCE, OP_PAN};
    EXPECT_EQ(LxEndTemporaryMode(distance, OP_DISTANCE), distance);
    EXPECT_EQ(LxEndTemporaryMode(LxModeState{OP_PAN, OP_NONE}, OP_PAN), (LxModeState{OP_PAN, OP_NONE}));
    EXPECT_EQ(LxEndTemporaryMode(LxModeState{OP_ZOOM_RECT, OP_PAN}, OP_ZOOM_RECT), (LxModeState{OP_PAN, OP_PAN}));
}

TEST(LxMouseModes, AWindowLevelDragMovesByAThousandthOfTheRangePerPixelInsideTheRange)
{
    const LxRasterStats ct = Stats(-1000, 3000);
    const LxWindowLevelRange range = LxChooseWindowLevelRange(&ct, nullptr);
    ASSERT_TRUE(range.IsUsable());
    // The range spans 3000 − (−1000) = 4000, and a thousandth of that is 4 per pixel.
    EXPECT_DOUBLE_EQ(range.step, 4.0);
    struct Case
    {
        double width;
        double centre;
        int dx;
        int dy;
        double expectedWidth;
        double expectedCentre;
    };
    // With step 4: width 400 + 10·4 = 440, centre 40 + 5·4 = 60; 3990 + 40 = 4030 is held to the
    // span 4000 and 3010 to the maximum 3000; 5 − 40 falls to the floor 1 and −1010 rises to
    // −1000.
    const std::vector<Case> cases{
        {400, 40, 10, 5, 440, 60},      // right widens, down raises the centre
        {400, 40, -10, -5, 360, 20},
        {3990, 2990, 10, 5, 4000, 3000}, // clamped to the range
        {5, -990, -10, -5, 1, -1000},
        {0, 5000, 0, 0, 1, 3000},        // a width below 1 and a centre outside come back in
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.centre));
        // Outputs start at −7 so the checks prove they were written.
        double width = -7;
        double centre = -7;
        ASSERT_TRUE(LxDragWindowLevel(range, c.width, c.centre, c.dx, c.dy, width, centre));
        EXPECT_DOUBLE_EQ(width, c.expectedWidth);
        EXPECT_DOUBLE_EQ(centre, c.expectedCentre);
    }
}

TEST(LxMouseModes, WithoutTheImageRangeTheSliceRangeServesElseTheWindowStays)
{
    const LxRasterStats empty;            // no statistics gathered yet
    // A minimum equal to its maximum counts as no range, so the slice statistics are chosen
    // instead.
    const LxRasterStats flat = Stats(0, 0); // what a slide without statistics reports
    const LxRasterStats slice = Stats(-500, 1500);
    const LxRasterStats image = Stats(-1000, 3000);

    EXPECT_DOUBLE_EQ(LxChooseWindowLevelRange(&image, &slice).minimum, -1000);
    const LxWindowLevelRange fromSlice = LxChooseWindowLevelRange(&flat, &slice);
    EXPECT_DOUBLE_EQ(fromSlice.minimum, -500);
    EXPECT_DOUBLE_EQ(fromSlice.maximum, 1500);
    // The slice spans 1500 − (−500) = 2000, giving 2 per pixel.
    EXPECT_DOUBLE_EQ(fromSlice.step, 2.0);
    EXPECT_DOUBLE_EQ(LxChooseWindowLevelRange(nullptr, &slice).maximum, 1500);
    EXPECT_DOUBLE_EQ(LxChooseWindowLevelRange(&empty, &slice).maximum, 1500);

    // No range anywhere: no width below 1 ever comes out, the window stays.
    for (const LxWindowLevelRange& range :
         {LxChooseWindowLevelRange(&flat, &flat), LxChooseWindowLevelRange(nullptr, nullptr), LxWindowLevelRange()})
    {
        // Without a usable range the drag returns false and leaves width and centre untouched.
        EXPECT_FALSE(range.IsUsable());
        double width = 400;
        double centre = 40;
        EXPECT_FALSE(LxDragWindowLevel(range, 400, 40, 10, 5, width, centre));
        EXPECT_EQ(width, 400);
        EXPECT_EQ(centre, 40);
    }
}
