/*
 * Checks ViewSettings' six values: their defaults, that each setter changes only its own value,
 * Copy and assignment, and copies racing on two threads. State is a plain snapshot of all six
 * values. Read and Write move a whole snapshot in or out, so one == compares everything, and
 * Describe prints a snapshot when a check fails.
 */
#include "ViewSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct State
{
    OP_MODE mode;
    OP_MODE lastMode;
    bool sharedWindowing;
    bool showAnnotation;
    bool showMetadata;
    bool showCrosshair;

    // The defaulted == compares all six members in declaration order.
    bool operator==(const State&) const = default;
};

State Read(const ViewSettings& settings)
{
    return {settings.GetMode(),           settings.GetLastMode(),    settings.GetSharedWindowing(),
            settings.GetShowAnnotation(), settings.GetShowMetadata(), settings.GetShowCrosshair()};
}

void Write(ViewSettings& settings, const State& state)
{
    settings.SetMode(state.mode);
    settings.SetLastMode(state.lastMode);
    settings.SetSharedWindowing(state.sharedWindowing);
    settings.SetShowAnnotation(state.showAnnotation);
    settings.SetShowMetadata(state.showMetadata);
    settings.SetShowCrosshair(state.showCrosshair);
}

std::string Describe(const State& s)
{
    // Modes print as numbers and the four flags as 0 or 1 digits, so kChanged ends in " 0000".
    return std::to_string(s.mode) + "/" + std::to_string(s.lastMode) + " " + std::to_string(s.sharedWindowing) +
           std::to_string(s.showAnnotation) + std::to_string(s.showMetadata) + std::to_string(s.showCrosshair);
}

// What a newly made ViewSettings holds.
const State kDefault{OP_NONE, OP_NONE, true, true, true, true};
// Every value differs from the default and from kOther.
const State kChanged{OP_GESTURE_SCROLL, OP_DISTANCE, false, false, false, false};
// Differs from kChanged in both modes, in shared windowing and in metadata, so a copy that mixes
// those values equals neither state.
const State kOther{OP_CROSSHAIR_CENTER, OP_WINDOW_LEVEL, true, false, true, false};
} // namespace

TEST(ViewSettings, StartsWithNoToolAndEverySwitchOn)
{
    const ViewSettings settings;
    EXPECT_EQ(Read(settings), kDefault) << Describe(Read(settings));
}

// Each case starts from a new object, so the other five values must still be at their defaults.
TEST(ViewSettings, EachAccessorChangesItsOwnValueOnly)
{
    struct Case
    {
        const char* name;
        std::function<void(ViewSettings&)> set;
        State expected;
    };
    const std::vector<Case> cases = {
        {"mode", [](ViewSettings& s) { s.SetMode(OP_ANGLE); }, {OP_ANGLE, OP_NONE, true, true, true, true}},
        {"last mode", [](ViewSettings& s) { s.SetLastMode(OP_PAN); }, {OP_NONE, OP_PAN, true, true, true, true}},
        {"shared windowing", [](ViewSettings& s) { s.SetSharedWindowing(false); },
         {OP_NONE, OP_NONE, false, true, true, true}},
        {"annotation", [](ViewSettings& s) { s.SetShowAnnotation(false); },
         {OP_NONE, OP_NONE, true, false, true, true}},
        {"metadata", [](ViewSettings& s) { s.SetShowMetadata(false); }, {OP_NONE, OP_NONE, true, true, false, true}},
        {"crosshair", [](ViewSettings& s) { s.SetShowCrosshair(false); },
         {OP_NONE, OP_NONE, true, true, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ViewSettings settings;
        c.set(settings);
        EXPECT_EQ(Read(settings), c.expected) << Describe(Read(settings));
    }
}

TEST(ViewSettings, CopyAndAssignmentTakeAllSixValues)
{
    ViewSettings source;
    Write(source, kChanged);

    ViewSettings copied;
    copied.Copy(source);
    EXPECT_EQ(Read(copied), kChanged) << Describe(Read(copied));

    ViewSettings assigned;
    ViewSettings& result = (assigned = source);
    // Assignment returns the object assigned to, which allows chained assignments.
    EXPECT_EQ(&result, &assigned);
    EXPECT_EQ(Read(assigned), kChanged) << Describe(Read(assigned));
    // The source is only read.
    EXPECT_EQ(Read(source), kChanged);

    // Through a reference, the same object is both source and target of assignment and of Copy;
    // both must finish with the values unchanged.
    ViewSettings& self = source;
    source = self;
    source.Copy(self);
    EXPECT_EQ(Read(source), kChanged);
}

// A writer replaces the whole state of the source by assignment (all six
// values under the source's lock); a copy on another thread must never see
// half of one state and half of the other.
TEST(ViewSettings, CopyFromAnotherThreadTakesAWholeState)
{
    ViewSettings first, second, source;
    Write(first, kChanged);
    Write(second, kOther);
    source = first;

    std::atomic<bool> stop{false};
    // Alternates the source between two whole states for as long as the reader copies.
    std::thread writer([&] {
        while (!stop.load())
        {
            source = second;
            source = first;
        }
    });
    ViewSettings target;
    int mixed = 0;
    for (int i = 0; i < 200000; ++i)
    {
        target.Copy(source);
        const State seen = Read(target);
        // Counts every mixed snapshot, but only the first one is reported, so a failure does not
        // flood the output.
        if (!(seen == kChanged || seen == kOther) && mixed++ == 0)
            ADD_FAILURE() << "mixed state " << Describe(seen);
    }
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
}

// Copies in opposite directions on two threads: holding both locks at once
// would deadlock here (the test would then hang until CTest's timeout).
TEST(ViewSettings, OppositeCopiesOnTwoThreadsFinish)
{
    ViewSettings a, b;
    Write(a, kChanged);
    Write(b, kOther);
    // Copies b into a while the other thread assigns a to b: the two copies run in opposite
    // directions at the same time.
    std::thread forward([&] {
        for (int i = 0; i < 20000; ++i)
            a.Copy(b);
    });
    std::thread backward([&] {
        for (int i = 0; i < 20000; ++i)
            b = a;
    });
    forward.join();
    backward.join();
    // Both hold one of the two whole states.
    EXPECT_TRUE(Read(a) == kChanged || Read(a) == kOther) << Describe(Read(a));
    EXPECT_TRUE(Read(b) == kChanged || Read(b) == kOther) << Describe(Read(b));
}
