// The program's document stepping through slices, image items and time
// frames with its panes in step, the three-plane views following each other,
// and its navigation commands as the frame routes and shows them.
#include "CLynmarDoc.h"

#include <gtest/gtest.h>

#include "LxTestDialogs.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CLynmarDocTestBase.h"
#include "LxCommandIds.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxSlice3DView.h"
#include "LxTestDicom.h"
#include "LxTestVolumes.h"
#include "ViewParams.h"
#include "LxTestWindowInput.h"

namespace fs = std::filesystem;

namespace
{
/// The commands whose rules the tests read.
const std::vector<int> kNavigationIds = {LX_ID_FIRST_SLICE, LX_ID_PREV_SLICE, LX_ID_GOTO_SLICE, LX_ID_NEXT_SLICE,
                                         LX_ID_LAST_SLICE,  LX_ID_SYNC_PANES, LX_ID_SYNC_TIME,  LX_ID_FIRST_TIME,
                                         LX_ID_PREV_TIME,   LX_ID_NEXT_TIME,  LX_ID_LAST_TIME,  LX_ID_GOTO_TIME};

// Fixture for navigation tests built on CLynmarDocTestBase. It opens test volumes or several image
// sets in the fixture's folder, turns a slice and frame into a location, and reads the active pane
// and the time frame each slice view shows. MakeFrame has to run before any of these helpers,
// because they read `frame` and `document`.
class CLynmarDocNavigation : public CLynmarDocTestBase
{
protected:
    /// Opens an axial volume of `slices` slices of 4 × 3 pixels, each at
    /// `frames` trigger times (one image with that many time frames).
    void OpenVolume(int slices, int frames = 1, const std::string& name = "volume")
    {
        // Only the slice count is set here; every other series field keeps its default, which
        // gives the 4 × 3 pixel slices.
        LxTestSeries series;
        series.slices = slices;
        // One trigger time per frame, 50 apart: frames = 3 gives 0, 50 and 100. With frames = 1
        // there is a single time at 0.
        std::vector<double> times;
        for (int t = 0; t < frames; ++t)
            times.push_back(50.0 * t);
        // Writes an axial volume under the folder's `name`, so one fixture can open volumes with
        // different names.
        LxWriteTestVolume(m_folder / name, series, LxTestAxial(), times);
        // Opening runs the document's normal directory path, which is what sets up the panes the
        // tests then read.
        document->OpenDirectory(LxPathText(m_folder / name));
        ASSERT_TRUE(document->GetProject());
    }

    /// Opens a folder of series of the given slice counts, one image set
    /// each in that order; the project, null when the sets are not as asked.
    boost::intrusive_ptr<LxProject> OpenSets(const std::vector<int>& slices)
    {
        // One default series per requested count. For example, {10, 1} gives a 10-slice series
        // followed by a 1-slice series.
        std::vector<LxTestSeries> series(slices.size());
        for (std::size_t k = 0; k < slices.size(); ++k)
            series[k].slices = slices[k];
        // The series are written so that they open in the order given. Set index k therefore
        // matches slices[k].
        LxWriteTestSeriesInOrder(m_folder / "sets", series);
        document->OpenDirectory(LxPathText(m_folder / "sets"));
        boost::intrusive_ptr<LxProject> project = document->GetProject();
        // The project is returned only when the number of image sets equals the number asked for.
        // {10, 1} needs exactly 2 sets, and anything else gives null.
        return project && project->GetVolumeCount() == int(slices.size()) ? project : nullptr;
    }

    /// The location of slice `slice`, frame `frame` of image `image` on the XY plane.
    LxSliceLoc At(int slice, int frame = 0, int image = 0) const
    {
        // If GetSliceLoc fails, the EXPECT records the failure and this default-constructed
        // location is returned.
        LxSliceLoc location;
        const boost::intrusive_ptr<LxProject> project = document->GetProject();
        // The location is always on the XY plane of the image at index `image`, with a 0-based
        // slice and frame.
        EXPECT_TRUE(project->GetSliceLoc(project->GetImage(image), XY, slice, frame, location));
        return location;
    }

    // Null when the frame's active pane is not a slice view, or when there is no active pane.
    LxSliceView* Active() const { return dynamic_cast<LxSliceView*>(frame->GetActivePane()); }

    /// The time frame each slice view shows, in the document's order.
    std::vector<int> ShownFrames() const
    {
        // Built in SliceViews() order, so it can be compared element by element with
        // ShownSlices().
        std::vector<int> frames;
        for (LxSliceView* view : SliceViews())
            frames.push_back(view->GetSlice().GetTimeFrameIndex());
        return frames;
    }
};

// ---------------------------------------------------------------------------------------------
// How the commands show

struct Rules
{
    // Used as the test's name, both through PrintTo and through the name generator of the
    // instantiation.
    const char* name;
    // Layout number passed to MakeFrame.
    int layout;
    // 0 opens no volume, so the commands are read with no project.
    int slices;
    // Time frames per slice, passed to OpenVolume.
    int frames;
    /// Where the active pane is put; -1: where the opening left it.
    int slice;
    // Frame index used together with `slice` when the active pane is moved.
    int frame;
    // Ids expected enabled. Any navigation id that is not listed must be disabled.
    std::set<int> enabled;
    // Ids expected ticked. Any id that is not listed must be unticked.
    std::set<int> ticked;
};

// gtest calls this to print a parameter, so only the case name appears in failure messages.
void PrintTo(const Rules& c, std::ostream* out)
{
    *out << c.name;
}

// Parameterised fixture that gets one Rules case per test instance.
class CLynmarDocNavigationRules : public CLynmarDocNavigation, public ::testing::WithParamInterface<Rules>
{
};

TEST_P(CLynmarDocNavigationRules, CommandsShowEnabledAndTickedAsThePaneStands)
{
    // Holds a reference to the current parameter for the whole test body.
    const Rules& c = GetParam();
    // The frame is made before the volume opens, so the opening lays the volume out in this
    // layout.
    MakeFrame(c.layout);
    // When slices is 0, no project exists, and the NoProject case reads the commands in that
    // state.
    if (c.slices > 0)
        OpenVolume(c.slices, c.frames);
    // A slice view must be active even when no project is open, because SetViewSlice and the
    // command state both act on it.
    ASSERT_NE(Active(), nullptr);
    // The active pane is moved only when a slice is given. With -1, the location chosen by the
    // opening stays.
    if (c.slice >= 0)
        document->SetViewSlice(At(c.slice, c.frame), Active(), true);

    // Every id in kNavigationIds is checked, including the ones expected off, so a command that is
    // wrongly enabled also fails.
    for (const int id : kNavigationIds)
    {
        // Puts the command id into any failure message, so the failing command can be seen.
        SCOPED_TRACE(id);
        // The whole shown state is compared at once. The first member is expected true for every
        // command, and the other two come from the case's sets.
        EXPECT_EQ(LxUpdateCommand(frame, id), (LxShownCommand{true, c.enabled.count(id) != 0, c.ticked.count(id) != 0}));
    }
}

// For example, in FirstSliceFirstFrame the pane is at slice 0 of 5 and frame 0 of 3.
// First/previous slice and first/previous time are therefore off, and both sync switches are
// ticked. In NoProject only time sync is ticked.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocNavigation, CLynmarDocNavigationRules,
    ::testing::Values(
        Rules{"NoProject", 4, 0, 0, -1, 0, {}, {LX_ID_SYNC_TIME}},
        Rules{"FirstSliceFirstFrame",
              4,
              5,
              3,
              0,
              0,
              {LX_ID_GOTO_SLICE, LX_ID_NEXT_SLICE, LX_ID_LAST_SLICE, LX_ID_SYNC_PANES, LX_ID_SYNC_TIME, LX_ID_NEXT_TIME,
               LX_ID_LAST_TIME, LX_ID_GOTO_TIME},
              {LX_ID_SYNC_PANES, LX_ID_SYNC_TIME}},
        // At the second frame "first frame" is still off while "previous frame" is on.
        Rules{"SecondFrame",
              4,
              5,
              3,
              2,
              1,
              {LX_ID_FIRST_SLICE, LX_ID_PREV_SLICE, LX_ID_GOTO_SLICE, LX_ID_NEXT_SLICE, LX_ID_LAST_SLICE,
               LX_ID_SYNC_PANES, LX_ID_SYNC_TIME, LX_ID_PREV_TIME, LX_ID_NEXT_TIME, LX_ID_LAST_TIME, LX_ID_GOTO_TIME},
              {LX_ID_SYNC_PANES, LX_ID_SYNC_TIME}},
        Rules{"LastSliceLastFrame",
              4,
              5,
              3,
              4,
              2,
              {LX_ID_FIRST_SLICE, LX_ID_PREV_SLICE, LX_ID_GOTO_SLICE, LX_ID_SYNC_PANES, LX_ID_SYNC_TIME,
               LX_ID_FIRST_TIME, LX_ID_PREV_TIME, LX_ID_GOTO_TIME},
              {LX_ID_SYNC_PANES, LX_ID_SYNC_TIME}},
        // One pane of one image: nothing to step to, nothing to keep in step.
        Rules{"OneImageInOnePane", 1, 1, 1, 0, 0, {}, {LX_ID_SYNC_TIME}},
        // The opening puts the three-plane panes at the middle slice; they do not synchronise.
        Rules{"ThreePlaneLayout",
              14,
              5,
              1,
              -1,
              0,
              {LX_ID_FIRST_SLICE, LX_ID_PREV_SLICE, LX_ID_GOTO_SLICE, LX_ID_NEXT_SLICE, LX_ID_LAST_SLICE},
              {LX_ID_SYNC_TIME}}),
    [](const ::testing::TestParamInfo<Rules>& info) { return std::string(info.param.name); });
// ---------------------------------------------------------------------------------------------
// Slice commands with the panes in step

struct Steps
{
    // Case name, used for printing and for the test's name.
    const char* name;
    // Slice count of the volume that is opened.
    int slices;
    /// A command posted, then the slice each pane shows, in view order.
    std::vector<std::pair<int, std::vector<int>>> steps;
};

void PrintTo(const Steps& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocNavigationSteps : public CLynmarDocNavigation, public ::testing::WithParamInterface<Steps>
{
};

// Uses a four-pane layout, so each expected vector has four slices, one per view in view order.
TEST_P(CLynmarDocNavigationSteps, SynchronisedPanesShowConsecutiveSlices)
{
    // Layout 4 gives the four slice views that the expected vectors describe.
    MakeFrame(4);
    OpenVolume(GetParam().slices);
    // The steps run in sequence on the same document, so each expectation builds on the one before
    // it.
    for (const auto& [id, shown] : GetParam().steps)
    {
        // Names the command of the failing step.
        SCOPED_TRACE(id);
        // The command is sent through the frame, the same way a menu or toolbar command would
        // arrive.
        LxPostCommand(frame, id);
        EXPECT_EQ(ShownSlices(), shown);
    }
}

// In TenSlices, Next from {6, 7, 8, 9} gives {7, 8, 9, 0}: each pane moves by one and the last one
// wraps to slice 0. In ThreeSlices, four panes over three slices repeat slice 0 in the fourth
// pane.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocNavigation, CLynmarDocNavigationSteps,
    ::testing::Values(Steps{"TenSlices",
                            10,
                            {{LX_ID_FIRST_SLICE, {0, 1, 2, 3}},
                             {LX_ID_LAST_SLICE, {6, 7, 8, 9}},
                             {LX_ID_NEXT_SLICE, {7, 8, 9, 0}},
                             {LX_ID_PREV_SLICE, {6, 7, 8, 9}}}},
                      Steps{"ThreeSlices",
                            3,
                            {{LX_ID_FIRST_SLICE, {0, 1, 2, 0}},
                             {LX_ID_LAST_SLICE, {2, 0, 1, 2}},
                             {LX_ID_NEXT_SLICE, {0, 1, 2, 0}}}}),
    [](const ::testing::TestParamInfo<Steps>& info) { return std::string(info.param.name); });

// One case of whether pane synchronisation is in effect.
struct InStep
{
    // Case name for printing and for the test's name.
    const char* name;
    // Layout passed to MakeFrame. The test asserts that the frame keeps it.
    int layout;
    // Slice count. 1 gives a single image item.
    int slices;
    /// The switch is turned off first.
    bool switchOff;
    // Whether synchronisation is expected to be in effect, as opposed to only switched on.
    bool active;
};

void PrintTo(const InStep& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocNavigationInStep : public CLynmarDocNavigation, public ::testing::WithParamInterface<InStep>
{
};

TEST_P(CLynmarDocNavigationInStep, PanesKeepInStepOnlyInPlainLayoutsOfSeveralSliceViewsAndItems)
{
    // The current case, read throughout the test.
    const InStep& c = GetParam();
    // The frame is made first, so the volume opens into this layout.
    MakeFrame(c.layout);
    // The volume opens after the layout is set.
    OpenVolume(c.slices);
    // Asserts that opening the volume did not change the layout, so the case tests the layout it
    // names.
    ASSERT_EQ(frame->GetLayout(), c.layout);
    // Posting the sync command once toggles the switch from its default on to off.
    if (c.switchOff)
        LxPostCommand(frame, LX_ID_SYNC_PANES);
    // GetSyncPanes reports only the switch, whatever the layout or the image count.
    EXPECT_EQ(document->GetSyncPanes(), !c.switchOff);
    // IsPaneSyncActive also depends on the layout and the image count. In FourPanes with 10 slices
    // it is true, but not in layout 16, with 1 slice, or in layout 5.
    EXPECT_EQ(document->IsPaneSyncActive(), c.active);
    // The tick follows whether synchronisation is in effect, not the switch alone.
    EXPECT_EQ(LxUpdateCommand(frame, LX_ID_SYNC_PANES).ticked, c.active);
}

// The switch stays on in every case except SwitchedOff. Only FourPanes expects synchronisation to
// be in effect.
INSTANTIATE_TEST_SUITE_P(CLynmarDocNavigation, CLynmarDocNavigationInStep,
                         ::testing::Values(InStep{"FourPanes", 4, 10, false, true},
                                           InStep{"SwitchedOff", 4, 10, true, false},
                                           InStep{"ThreePlaneLayout", 16, 10, false, false},
                                           InStep{"OneImageItem", 4, 1, false, false},
                                           InStep{"OneSliceViewBesideTheStrip", 5, 10, false, false}),
                         [](const ::testing::TestParamInfo<InStep>& info) { return std::string(info.param.name); });

TEST_F(CLynmarDocNavigation, NextMovesEveryPaneWithoutAnEventOrOnlyTheActiveOneInsideItWhenNotInStep)
{
    // Four panes over 10 slices start at {0, 1, 2, 3}.
    MakeFrame(4);
    OpenVolume(10);
    // The log is cleared so that only this command's traces are compared.
    log.Clear();
    {
        // Collects view-changed notices only while this scope is open.
        Notices notices({LxEvent::EV_VIEW_CHANGED});
        LxPostCommand(frame, LX_ID_NEXT_SLICE);
        // In step, every pane moves by one, from {0, 1, 2, 3} to {1, 2, 3, 4}.
        EXPECT_EQ(ShownSlices(), (std::vector<int>{1, 2, 3, 4}));
        // The synchronised step sends no view-changed notice at all.
        EXPECT_TRUE(notices.Get().empty());
    }
    // The command's start and done traces at level 2, in that order.
    const std::vector<Trace> traces = {{2, L"Go to the next record START"}, {2, L"Go to the next record DONE"}};
    EXPECT_EQ(Traces(traces), traces);

    // Posting the command toggles synchronisation off for the rest of the test.
    LxPostCommand(frame, LX_ID_SYNC_PANES);
    // The second slice view in view order is the one made active.
    LxSliceView* second = SliceViews()[1];
    // The pane is made active directly, not through a click.
    frame->SetActivePane(second);
    ASSERT_EQ(Active(), second);
    // A new collector for the unsynchronised step.
    Notices notices({LxEvent::EV_VIEW_CHANGED});
    LxPostCommand(frame, LX_ID_NEXT_SLICE);
    // Only the active second pane moves, from 2 to 3. The others keep {1, _, 3, 4}.
    EXPECT_EQ(ShownSlices(), (std::vector<int>{1, 3, 3, 4}));
    // Exactly one begin/end pair is sent, and both name the moved view.
    EXPECT_EQ(notices.Get(), (std::vector<Notice>{Begin(LxEvent::EV_VIEW_CHANGED, static_cast<LxView*>(second)),
                                                  End(LxEvent::EV_VIEW_CHANGED, static_cast<LxView*>(second))}));
}

TEST_F(CLynmarDocNavigation, AFrameChangeMovesEveryPaneOrOnlyTheActiveOneWithoutTimeSynchronisation)
{
    // A four-pane layout, so four frame values are compared.
    MakeFrame(4);
    // 3 slices at 3 frames each, so four panes wrap to slices {0, 1, 2, 0}.
    OpenVolume(3, 3);
    // After opening, every pane shows frame 0.
    ASSERT_EQ(ShownFrames(), (std::vector<int>{0, 0, 0, 0}));

    // With time synchronisation on, one step moves all four panes to frame 1.
    LxPostCommand(frame, LX_ID_NEXT_TIME);
    EXPECT_EQ(ShownFrames(), (std::vector<int>{1, 1, 1, 1}));
    // A time step leaves each pane's slice, including the wrapped fourth one.
    EXPECT_EQ(ShownSlices(), (std::vector<int>{0, 1, 2, 0}));

    // Toggles time synchronisation off.
    LxPostCommand(frame, LX_ID_SYNC_TIME);
    EXPECT_FALSE(document->GetTimeSync());
    // The command stays enabled but is now unticked.
    EXPECT_EQ(LxUpdateCommand(frame, LX_ID_SYNC_TIME), (LxShownCommand{true, true, false}));
    LxPostCommand(frame, LX_ID_NEXT_TIME);
    // Only the first pane, the active one here, moves on to frame 2.
    EXPECT_EQ(ShownFrames(), (std::vector<int>{2, 1, 1, 1}));
}

// ---------------------------------------------------------------------------------------------
// The number boxes

TEST_F(CLynmarDocNavigation, GoToRecordReadsBothBoxesAndMovesTheSliceSlider)
{
    // Layout 4 with synchronised panes.
    MakeFrame(4);
    // 10 slices, 2 frames.
    OpenVolume(10, 2);
    // Reference to the frame's controls, whose boxes and sliders the document reads and writes.
    CLynmarDocTestControls& controls = frame->controls;
    // The boxes hold 1-based numbers: "6" means slice index 5 and "2" means frame index 1.
    controls.boxes[LX_ID_GOTO_SLICE] = L"6";
    controls.boxes[LX_ID_GOTO_TIME] = L"2";
    // Only the traces of the Go to command are compared.
    log.Clear();

    // This single command reads both the slice box and the frame box.
    LxPostCommand(frame, LX_ID_GOTO_SLICE);

    // The panes in step show the slices from the one asked for on.
    EXPECT_EQ(ShownSlices(), (std::vector<int>{5, 6, 7, 8}));
    // Frame box "2" is applied as 0-based frame 1.
    EXPECT_EQ(Active()->GetSlice().GetTimeFrameIndex(), 1);
    // The slider holds the 0-based index: box "6" gives 5.
    EXPECT_EQ(controls.sliders[LX_ID_SLICE_SLIDER], 5);
    // The Go to record start and done traces, in order.
    const std::vector<Trace> traces = {{2, L"Go to record START"}, {2, L"Go to record DONE"}};
    EXPECT_EQ(Traces(traces), traces);

    // Frame "1" is index 0.
    controls.boxes[LX_ID_GOTO_TIME] = L"1";
    LxPostCommand(frame, LX_ID_GOTO_TIME);
    // Every pane follows the frame because time synchronisation is on.
    EXPECT_EQ(ShownFrames(), (std::vector<int>{0, 0, 0, 0}));
    // The time slider moves to the 0-based frame.
    EXPECT_EQ(controls.sliders[LX_ID_TIME_SLIDER], 0);
    // A number that is accepted leaves the box text unchanged.
    EXPECT_EQ(controls.boxes[LX_ID_GOTO_TIME], L"1");
}

// A three-plane layout's side pane steps over its own rows (XZ) or columns (YZ),
// more than the image has slices, and refuses only what lies beyond them.
TEST_F(CLynmarDocNavigation, ASidePaneNavigatesOverItsOwnRowsOrColumns)
{
    // Layout 17 is a three-plane layout with XY, XZ and YZ panes.
    MakeFrame(17);
    // A 7-column, 6-row volume with only 3 slices, so the side panes have more positions than the
    // image has slices.
    LxTestSeries series;
    series.slices = 3;
    series.format.columns = 7;
    series.format.rows = 6;
    LxWriteTestVolume(m_folder / "side", series, LxTestAxial());
    document->OpenDirectory(LxPathText(m_folder / "side"));
    ASSERT_TRUE(document->GetProject());
    // Waits until the opening has finished before the panes are searched.
    Settle();
    // The same controls are used for every plane.
    CLynmarDocTestControls& controls = frame->controls;
    // One plane with its own position count.
    struct Case
    {
        // The plane searched for.
        EOrientation plane;
        // XZ steps over rows (6) and YZ over columns (7).
        int count;
    };
    // XZ is tested before YZ.
    for (const Case& c : {Case{XZ, 6}, Case{YZ, 7}})
    {
        // Names the plane in failure messages.
        SCOPED_TRACE(c.plane);
        // If several views show this plane, the last one in view order is used.
        LxSliceView* pane = nullptr;
        for (LxSliceView* view : SliceViews())
            if (view->GetSlice().GetSliceType() == c.plane)
                pane = view;
        // Every three-plane layout is expected to have one pane of each side plane.
        ASSERT_NE(pane, nullptr);
        // Navigation acts on the active pane, so the side pane is made active first.
        frame->SetActivePane(pane);

        // Index count−1 (5 for XZ, 6 for YZ) lies beyond the 3 slices and is still accepted.
        document->NavigateToVolumeSlice(0, c.count - 1, 0, true);
        EXPECT_EQ(pane->GetSlice().GetImageSliceIndex(), c.count - 1);
        // Index count is one past the last row or column, and the pane stays where it was.
        document->NavigateToVolumeSlice(0, c.count, 0, true);
        EXPECT_EQ(pane->GetSlice().GetImageSliceIndex(), c.count - 1);

        // Frame box "1" is frame 0, the only one there is.
        controls.boxes[LX_ID_GOTO_TIME] = L"1";
        // Box "5" is index 4, which is past the 3 slices but inside 6 and 7.
        controls.boxes[LX_ID_GOTO_SLICE] = L"5";
        LxPostCommand(frame, LX_ID_GOTO_SLICE);
        // The side pane accepts index 4, even though it is beyond the image's 3 slices.
        EXPECT_EQ(pane->GetSlice().GetImageSliceIndex(), 4);
        EXPECT_EQ(controls.sliders[LX_ID_SLICE_SLIDER], 4);
        // Beyond the pane's own count: refused, and the controls stay on the slice shown.
        controls.boxes[LX_ID_GOTO_SLICE] = std::to_wstring(c.count + 1);
        // Answers the expected refusal box with OK and records its text.
        LxMessageBoxAnswers answers({wxOK});
        LxPostCommand(frame, LX_ID_GOTO_SLICE);
        // Exactly one message is shown per refusal.
        ASSERT_EQ(answers.Shown().size(), 1u);
        // The message names the pane's own count, 6 or 7, not the image's slice count.
        EXPECT_EQ(answers.Shown()[0].utf8_string(),
                  "Please enter a slice number from 1 to " + std::to_string(c.count) + ".");
        EXPECT_EQ(pane->GetSlice().GetImageSliceIndex(), 4);
        EXPECT_EQ(controls.sliders[LX_ID_SLICE_SLIDER], 4);
        // The box is put back to "5", the 1-based slice the pane shows.
        EXPECT_EQ(controls.boxes[LX_ID_GOTO_SLICE], L"5");
    }
}

// One out-of-range case: an action, then the slice and frame expected on the pane.
struct Bounds
{
    // Case name for printing and for the test's name.
    const char* name;
    /// Acts on a document whose one pane shows slice 1 at frame 1 of a volume
    /// of 5 slices and 3 frames, through the main window's controls.
    std::function<void(CLynmarDoc& document, CLynmarDocTestControls& controls, wxWindow* frame)> act;
    // Expected 0-based slice after the action.
    int slice;
    // Expected 0-based frame after the action.
    int frame;
};

// gtest prints only the case's name.
void PrintTo(const Bounds& c, std::ostream* out)
{
    *out << c.name;
}

// Parameterised fixture for the out-of-range cases.
class CLynmarDocNavigationBounds : public CLynmarDocNavigation, public ::testing::WithParamInterface<Bounds>
{
};

TEST_P(CLynmarDocNavigationBounds, SlicesOutsideTheSetAreRefusedAndFramesHeldInsideTheImage)
{
    // One pane, so the expectations describe only the active pane.
    MakeFrame(1);
    // 5 slices, 3 frames.
    OpenVolume(5, 3);
    // Start at slice 1, frame 1, away from every edge, so clamping and refusal can be told apart.
    document->SetViewSlice(At(1, 1), Active(), true);
    // Both boxes hold "2", the 1-based numbers of the start location, so a case that changes only
    // one box leaves the other consistent.
    frame->controls.boxes = {{LX_ID_GOTO_SLICE, L"2"}, {LX_ID_GOTO_TIME, L"2"}};

    {
        // Any refusal box is answered OK. The scope ends before the checks, so the answers do not
        // outlive the action.
        LxMessageBoxAnswers refusals({wxOK});
        // Runs the case's action on the document, its controls and the frame.
        GetParam().act(*document, frame->controls, frame);
    }

    // The location is read after the action, whether it was accepted, clamped or refused.
    const LxSliceLoc shown = Active()->GetSlice();
    // Compared with the slice the case expects.
    EXPECT_EQ(shown.GetImageSliceIndex(), GetParam().slice);
    // Compared with the frame the case expects.
    EXPECT_EQ(shown.GetTimeFrameIndex(), GetParam().frame);
}

/// Types the text into the box and posts its command.
std::function<void(CLynmarDoc&, CLynmarDocTestControls&, wxWindow*)> Typed(int box, const wchar_t* text)
{
    // `text` is a pointer to a wide string literal, which remains valid for the whole program. The
    // document argument is not used.
    return [box, text](CLynmarDoc&, CLynmarDocTestControls& controls, wxWindow* frame) {
        // Writes the text into the box the way the user would type it.
        controls.boxes[box] = text;
        // Posts the command that has the same id as the box.
        LxPostCommand(frame, box);
    };
}

/// Types the slice and the frame into their boxes and posts Go to record.
std::function<void(CLynmarDoc&, CLynmarDocTestControls&, wxWindow*)> Record(const wchar_t* slice, const wchar_t* frame)
{
    // The frame box is filled in before the slice box, and then only the slice command is posted,
    // because that command reads both.
    return [slice, frame](CLynmarDoc&, CLynmarDocTestControls& controls, wxWindow* window) {
        // The frame number that Go to record reads.
        controls.boxes[LX_ID_GOTO_TIME] = frame;
        // The slice number that Go to record reads.
        controls.boxes[LX_ID_GOTO_SLICE] = slice;
        // Posted to the window passed in, so the case also works with frames other than the
        // fixture's.
        LxPostCommand(window, LX_ID_GOTO_SLICE);
    };
}

// Slices outside 0..4 or a missing set are refused, and the pane stays at (1, 1). Frames are
// clamped: -1 gives 0, and 3 gives 2 with slice 3 taken. Numeric frame boxes clamp ("0" gives 0,
// "4" and " 3 " give 2, the huge number gives the last frame), while text or an empty box is
// refused. Record "4"/"9" gives (3, 2), but Record "4"/"abc" refuses the whole record.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocNavigation, CLynmarDocNavigationBounds,
    ::testing::Values(
        Bounds{"SliceCountIsRefused", [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToVolumeSlice(0, 5, 0, true); },
               1, 1},
        Bounds{"NegativeSliceIsRefused",
               [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToVolumeSlice(0, -1, 0, true); }, 1, 1},
        Bounds{"MissingSetIsRefused", [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToVolumeSlice(1, 0, 0, true); },
               1, 1},
        Bounds{"FrameBeforeTheFirstIsTheFirst",
               [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToVolumeSlice(0, 3, -1, true); }, 3, 0},
        Bounds{"FrameCountIsTheLast", [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToVolumeSlice(0, 3, 3, true); },
               3, 2},
        Bounds{"TimeFrameBeforeTheFirst", [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToTimeFrame(-1); }, 1, 0},
        Bounds{"TimeFrameBeyondTheLast", [](CLynmarDoc& d, auto&, wxWindow*) { d.NavigateToTimeFrame(1000000); }, 1, 2},
        Bounds{"FrameBoxZero", Typed(LX_ID_GOTO_TIME, L"0"), 1, 0},
        Bounds{"FrameBoxAboveTheCount", Typed(LX_ID_GOTO_TIME, L"4"), 1, 2},
        Bounds{"FrameBoxWithSpaces", Typed(LX_ID_GOTO_TIME, L" 3 "), 1, 2},
        Bounds{"FrameBoxHuge", Typed(LX_ID_GOTO_TIME, L"99999999999999999999"), 1, 2},
        Bounds{"FrameBoxText", Typed(LX_ID_GOTO_TIME, L"abc"), 1, 1},
        Bounds{"FrameBoxNumberAndText", Typed(LX_ID_GOTO_TIME, L"2abc"), 1, 1},
        Bounds{"FrameBoxEmpty", Typed(LX_ID_GOTO_TIME, L""), 1, 1},
        // Go to record reads the slice box and the frame box.
        Bounds{"RecordWithFrameBoxText", Record(L"4", L"abc"), 1, 1},
        Bounds{"RecordWithFrameBoxAboveTheCount", Record(L"4", L"9"), 3, 2},
        Bounds{"RecordWithSliceBoxBeyondTheSet", Typed(LX_ID_GOTO_SLICE, L"6"), 1, 1}),
    [](const ::testing::TestParamInfo<Bounds>& info) { return std::string(info.param.name); });

TEST_F(CLynmarDocNavigation, ARefusedNumberIsPutBackAndSaid)
{
    // One pane, so the active pane is the only view checked.
    MakeFrame(1);
    // 5 slices, 3 frames; the messages quote these counts.
    OpenVolume(5, 3);
    // Start at slice 1, frame 1.
    document->SetViewSlice(At(1, 1), Active(), true);
    // One refused input.
    struct Case
    {
        // The box that gets the text, which is also the command that is posted.
        int box;
        // The text typed into the box.
        const wchar_t* text;
        // The message expected for the refusal.
        const char* said;
    };
    // Slice refusals quote the range 1..5 of this 5-slice volume.
    const char* slices = "Please enter a slice number from 1 to 5.";
    // Frame refusals quote 1..3, for 3 frames.
    const char* frames = "Please enter a time frame number from 1 to 3.";
    // Slice text, overflow, 6, 0 and an empty box are all refused. On the frame box only text is
    // refused, because numeric frames are clamped.
    const std::vector<Case> cases{
        {LX_ID_GOTO_SLICE, L"abc", slices},      {LX_ID_GOTO_SLICE, L"99999999999", slices},
        {LX_ID_GOTO_SLICE, L"6", slices},        {LX_ID_GOTO_SLICE, L"0", slices},
        {LX_ID_GOTO_SLICE, L"", slices},         {LX_ID_GOTO_TIME, L"abc", frames},
        {LX_ID_GOTO_TIME, L"2x", frames},
    };
    // The cases run one after another on the same pane.
    for (const Case& c : cases)
    {
        // Names the typed text in failure messages.
        SCOPED_TRACE(wxString(c.text));
        // Both boxes are reset to "2" for each case, so a put-back text from the previous case
        // cannot hide a failure.
        frame->controls.boxes = {{LX_ID_GOTO_SLICE, L"2"}, {LX_ID_GOTO_TIME, L"2"}};
        // Only the box under test gets the case's text.
        frame->controls.boxes[c.box] = c.text;
        // A new collector for each case, so Shown() counts only this case's message.
        LxMessageBoxAnswers answers({wxOK});
        LxPostCommand(frame, c.box);
        // Exactly one message per refusal.
        ASSERT_EQ(answers.Shown().size(), 1u);
        // The message text for this case.
        EXPECT_EQ(answers.Shown()[0].utf8_string(), c.said);
        // The refused box is put back to "2", the 1-based number still shown.
        EXPECT_EQ(frame->controls.boxes[c.box], L"2");
        // A refused slice leaves the slice.
        EXPECT_EQ(Active()->GetSlice().GetImageSliceIndex(), 1);
        // A refused input leaves the frame.
        EXPECT_EQ(Active()->GetSlice().GetTimeFrameIndex(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Image items, locations and the spread over the panes

TEST_F(CLynmarDocNavigation, AThumbnailsItemMovesTheActivePaneOrSpreadsOverThePanesInStep)
{
    // Four panes in step over 10 slices.
    MakeFrame(4);
    // The panes start at {0, 1, 2, 3}.
    OpenVolume(10);
    // Without spreading, only the active first pane moves, to item 7.
    document->NavigateToImageItem(7, false);
    EXPECT_EQ(ShownSlices(), (std::vector<int>{7, 1, 2, 3}));
    // Spreading puts the item in the first pane and the next ones after it: 2 to 5.
    document->NavigateToImageItem(2, true);
    EXPECT_EQ(ShownSlices(), (std::vector<int>{2, 3, 4, 5}));
    // Item 10 is past the last item (index 9), so nothing moves.
    document->NavigateToImageItem(10, true);
    EXPECT_EQ(ShownSlices(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(CLynmarDocNavigation, AssignViewsToSlicesCentresTheTargetOnTheActivePanesViewOrder)
{
    // Four panes in step.
    MakeFrame(4);
    // 10 slices.
    OpenVolume(10);
    // The third slice view, whose view order is 2.
    LxSliceView* third = SliceViews()[2];
    // The centring below depends on this view order.
    ASSERT_EQ(third->GetViewOrder(), 2);
    // The target is centred on the active pane.
    frame->SetActivePane(third);

    // The target goes to the pane with view order 2, so the first pane shows 5 − 2 = 3, giving {3,
    // 4, 5, 6}.
    document->AssignViewsToSlices(At(5));
    EXPECT_EQ(ShownSlices(), (std::vector<int>{3, 4, 5, 6}));
    // Wrapping inside the image set.
    document->AssignViewsToSlices(At(1));
    EXPECT_EQ(ShownSlices(), (std::vector<int>{9, 0, 1, 2}));
}

TEST_F(CLynmarDocNavigation, AnImageThatIsNotThreeDimensionalSwitchesAThreePlaneLayoutToLayoutOne)
{
    // Layout 14 is a three-plane layout.
    MakeFrame(14);
    // A 10-slice set and a 1-slice set.
    const boost::intrusive_ptr<LxProject> project = OpenSets({10, 1});
    // The project must hold exactly these two sets.
    ASSERT_TRUE(project);
    // The two-set opening kept the three-plane layout.
    ASSERT_EQ(frame->GetLayout(), 14);
    // Filled in with the location of image item 10.
    LxSliceLoc flat;
    // Item 10 follows the first set's 10 items, so it is the single image of set 1.
    ASSERT_TRUE(project->GetImageItemLoc(10, flat));
    // Confirms that the item lies in set 1.
    ASSERT_EQ(flat.GetVolumeIndex(), 1);

    // Navigating to a set that is not three-dimensional must leave the three-plane layout.
    document->NavigateToSliceLocation(flat, true);

    // The layout falls back to layout 1.
    EXPECT_EQ(frame->GetLayout(), 1);
    // Layout 1 has a single slice view.
    ASSERT_EQ(SliceViews().size(), 1u);
    // That view shows the location navigated to.
    EXPECT_EQ(SliceViews().front()->GetSlice(), flat);
    // The view belongs to the same project.
    EXPECT_EQ(SliceViews().front()->GetProject(), project);
}

TEST_F(CLynmarDocNavigation, AnotherImageSetDropsTheWindowChosenForTheSetLeft)
{
    // One pane, so the window is read from the active pane.
    MakeFrame(1);
    // Two sets of 3 slices each.
    const boost::intrusive_ptr<LxProject> project = OpenSets({3, 3});
    // The project must hold both sets.
    ASSERT_TRUE(project);
    // Waits until the opening has set the window.
    Settle();
    // Returns the active pane's window as a (width, level) pair.
    const auto window = [this] {
        const ViewParams* params = Active()->GetViewParams();
        return std::make_pair(params->GetWW(), params->GetWL());
    };
    // A window of width 400 and level 40, as the assertion below reads it.
    document->UpdateWindowing(400, 40, true, false);
    Settle();
    // The window was applied to the active pane.
    ASSERT_EQ(window(), std::make_pair(400.0, 40.0));

    // Another slice of the same set keeps it.
    LxSliceLoc next = Active()->GetSlice();
    // The next slice, still inside set 0.
    ASSERT_TRUE(next.VolumeNext());
    // Navigating within the set.
    document->NavigateToSliceLocation(next, false);
    Settle();
    // A slice of the same set keeps the chosen window.
    EXPECT_EQ(window(), std::make_pair(400.0, 40.0));

    // The other set shows the window of its own images.
    LxSliceLoc other;
    // Item 3 is the first slice of set 1, after the 3 slices of set 0.
    ASSERT_TRUE(project->GetImageItemLoc(3, other));
    // Confirms that the item lies in set 1.
    ASSERT_EQ(other.GetVolumeIndex(), 1);
    // Navigating to the other set.
    document->NavigateToSliceLocation(other, false);
    Settle();
    // The pane now shows that location.
    EXPECT_EQ(Active()->GetSlice(), other);
    // Set 1's own window, kept by the project.
    const ViewParams* own = project->GetVolumeViewParams(1);
    ASSERT_NE(own, nullptr);
    // A positive width shows that this set has a window of its own to compare against.
    EXPECT_GT(own->GetWW(), 0);
    // The pane shows set 1's window instead of 400/40.
    EXPECT_EQ(window(), std::make_pair(own->GetWW(), own->GetWL()));
}

// Single images merged into one set (a 256 × 256 CT at 40/400, a 64 × 64 MR at
// 300/600): the wheel shows each at its own window and fitted, until the user
// chooses a window or a zoom, which then stays for both.
TEST_F(CLynmarDocNavigation, EachSingleImageOfASetShowsItsOwnWindowFittedUntilTheUserChoosesOne)
{
    // One pane, which the wheel steps through the two images.
    MakeFrame(1);
    // Writes a square image of `side` pixels with its modality and window, and returns the file's
    // path text.
    const auto write = [this](const char* name, int side, const char* modality, const char* centre,
                              const char* width) {
        // Square image: the same column and row count.
        LxTestPixelFormat format;
        format.columns = side;
        format.rows = side;
        LxTestDicom file;
        // Sets the pixels, the modality and the window centre and width.
        file.SetPixels(format).Set(DCM_Modality, modality).Set(DCM_WindowCenter, centre).Set(DCM_WindowWidth, width);
        // Saved under the test folder.
        file.Save(m_folder / name);
        return LxPathText(m_folder / name);
    };
    // Both single files are opened together.
    document->OpenFiles({write("ct.dcm", 256, "CT", "40", "400"), write("mr.dcm", 64, "MR", "300", "600")});
    // The project that holds the merged set.
    const boost::intrusive_ptr<LxProject> project = document->GetProject();
    ASSERT_TRUE(project);
    // The two files form one set of 2 images.
    ASSERT_EQ(project->GetVolumeCount(), 1);
    ASSERT_EQ(project->GetVolumeImageCount(0), 2);
    // Waits until the first image shows.
    Settle();
    // The pane that the wheel acts on.
    LxSliceView* view = Active();
    ASSERT_NE(view, nullptr);
    // One wheel step, then wait until the view has settled.
    const auto wheel = [this, view] {
        LxWheel(view);
        Settle();
    };
    // Width of the image shown, which tells the 256 CT from the 64 MR.
    const auto side = [&project, view] {
        LxTuple4D<int> size;
        EXPECT_TRUE(project->GetImageSize(view->GetSlice().GetImageIndex(), size));
        return size.x;
    };
    // Returns (level, width), the reverse of the pair order used in the previous test.
    const auto window = [view] {
        return std::make_pair(view->GetViewParams()->GetWL(), view->GetViewParams()->GetWW());
    };
    // The renderer's current region of interest.
    const auto roi = [view] { return view->GetRenderer()->GetROI(); };
    // A fitted ROI's shorter side is the image's and 5 % more.
    const auto fitted = [&roi](int imageSide) {
        return std::abs(std::min(roi().width, roi().height) - int(1.05 * imageSide)) < 1e-6;
    };

    // Side of the first image, used later to check that the wheel switched images.
    const int first = side();
    // Three wheel steps alternate between the two images.
    for (int step = 0; step < 3; ++step)
    {
        // Names the step in failure messages.
        SCOPED_TRACE(step);
        // Side of the image on screen at this step.
        const int shown = side();
        // Each image uses its own window: 40/400 for the CT and 300/600 for the MR.
        EXPECT_EQ(window(), shown == 256 ? std::make_pair(40.0, 400.0) : std::make_pair(300.0, 600.0));
        EXPECT_TRUE(fitted(shown));
        // Steps to the other image.
        wheel();
        // Each wheel step switches to the other image.
        EXPECT_NE(side(), shown);
    }

    // A window chosen by the user, width 1000 and level 100, which then holds for both images.
    document->UpdateWindowing(1000, 100, true, false);
    Settle();
    // Steps to the other image.
    wheel();
    // The user's window stays, read as (level, width).
    EXPECT_EQ(window(), std::make_pair(100.0, 1000.0));
    // No zoom has been chosen yet, so the new image is still fitted.
    EXPECT_TRUE(fitted(side()));

    // The fitted ROI before zooming.
    const LxROIT<double> before = roi();
    // A centred 3/4 crop: for a 268 side, the width becomes 201 at an offset of 33.5.
    const LxROIT<double> zoomed{before.x + before.width / 8, before.y + before.height / 8, before.width * 3 / 4,
                                before.height * 3 / 4};
    // Sets the zoom directly on the renderer.
    view->GetRenderer()->SetROI(zoomed);
    wheel();
    // The wheel switched to the other image.
    EXPECT_EQ(side(), first == 256 ? 64 : 256);
    // The chosen zoom stays across the switch.
    EXPECT_NEAR(roi().width, zoomed.width, 1e-6);
    // The height stays as well.
    EXPECT_NEAR(roi().height, zoomed.height, 1e-6);
    // The window stays too.
    EXPECT_EQ(window(), std::make_pair(100.0, 1000.0));
}

// ---------------------------------------------------------------------------------------------
// Three-plane views

TEST_F(CLynmarDocNavigation, ThreePlaneViewsFollowAPointOrOnlyTheirCrosshairsDo)
{
    // Layout 17 gives three three-plane views.
    MakeFrame(17);
    // 10 slices of 4 × 3 pixels.
    OpenVolume(10);
    // Waits until the views are placed.
    Settle();
    // The slice views cast to three-plane views, in view order.
    std::vector<LxSlice3DView*> views;
    for (LxSliceView* view : SliceViews())
        views.push_back(dynamic_cast<LxSlice3DView*>(view));
    // Exactly the three planes.
    ASSERT_EQ(views.size(), 3u);
    for (LxSlice3DView* view : views)
        ASSERT_NE(view, nullptr);
    // Positions match when x, y and z are within 1e-9 and t is exactly equal.
    const auto near = [](const LxTuple4D<double>& a, const LxTuple4D<double>& b) {
        return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9 && a.t == b.t;
    };
    // The slice index each of the three views shows.
    const auto slices = [&views] {
        std::vector<int> shown;
        for (LxSlice3DView* view : views)
            shown.push_back(view->GetSlice().GetImageSliceIndex());
        return shown;
    };
    // Centres: 10 slices / 2 = 5 for XY, 3 rows / 2 = 1 for XZ, and 4 columns / 2 = 2 for YZ.
    ASSERT_EQ(slices(), (std::vector<int>{5, 1, 2})); // XY, XZ, YZ at the centre

    // The image's properties, whose matrix maps voxels to world positions.
    const LxImageProperties* properties = document->GetProject()->GetImage(0)->GetImageProperties();
    ASSERT_NE(properties, nullptr);
    // Voxel (x, y, z) times the transformation matrix gives the world position, with t set to 0.
    const auto world = [properties](int x, int y, int z) {
        const std::array<double, 4> p = properties->GetTransformationMatrix().Multiply({double(x), double(y), double(z), 1.0});
        return LxTuple4D<double>(p[0], p[1], p[2], 0.0);
    };
    // Voxel column 1, row 2, slice 7.
    const LxTuple4D<double> point = world(1, 2, 7);
    // Synchronises the other views from the XY view.
    document->SyncronizeMPRViews(views[0], point);
    // Waits until the views have followed.
    Settle();
    // XY keeps slice 5. XZ moves to row 2 and YZ to column 1.
    EXPECT_EQ(slices(), (std::vector<int>{5, 2, 1}));
    // The XZ crosshair is at the point.
    EXPECT_TRUE(near(views[1]->GetCrossHairWorld(), point));
    // The YZ crosshair is at the point.
    EXPECT_TRUE(near(views[2]->GetCrossHairWorld(), point));

    // A second point, at voxel (3, 0, 2).
    const LxTuple4D<double> crossing = world(3, 0, 2);
    // Moving the crosshair from the XZ view moves only the crosshairs, not the slices.
    document->UpdateCrossHairPosition(views[1], crossing);
    Settle();
    // All three slices stay as before.
    EXPECT_EQ(slices(), (std::vector<int>{5, 2, 1}));
    // The XY crosshair follows.
    EXPECT_TRUE(near(views[0]->GetCrossHairWorld(), crossing));
    // The YZ crosshair follows.
    EXPECT_TRUE(near(views[2]->GetCrossHairWorld(), crossing));
    // The view that sent the position keeps its earlier crosshair.
    EXPECT_TRUE(near(views[1]->GetCrossHairWorld(), point));
}

// Choosing another image set in a three-plane layout, as the image-sets pane
// does, moves all three planes to it, whichever pane is active.
TEST_F(CLynmarDocNavigation, AnotherImageSetMovesEveryPlaneOfAThreePlaneLayout)
{
    // A three-plane layout.
    MakeFrame(17);
    // Two sets, of 4 and 5 slices.
    const boost::intrusive_ptr<LxProject> project = OpenSets({4, 5});
    // The project must hold both sets.
    ASSERT_TRUE(project);
    // Waits until the views are placed.
    Settle();
    // The three plane views.
    ASSERT_EQ(SliceViews().size(), 3u);
    // The set index each view shows.
    const auto sets = [this] {
        std::vector<int> shown;
        for (LxSliceView* view : SliceViews())
            shown.push_back(view->GetSlice().GetVolumeIndex());
        return shown;
    };
    // All three views start on set 0.
    ASSERT_EQ(sets(), (std::vector<int>{0, 0, 0}));
    // The plane of each view, recorded so that a set change cannot be seen to swap planes.
    std::vector<EOrientation> planes;
    for (LxSliceView* view : SliceViews())
        planes.push_back(view->GetSlice().GetSliceType());

    // Tried with the first pane active and then with the third.
    for (const int active : {0, 2})
    {
        // Names the active pane in failure messages.
        SCOPED_TRACE(active);
        // Chooses which pane is active.
        frame->SetActivePane(SliceViews()[std::size_t(active)]);
        // Set 1 first, then back to set 0, so each round is a real change of set.
        const int set = active == 0 ? 1 : 0;
        // Navigating to slice 0, frame 0 of the chosen set.
        document->NavigateToVolumeSlice(set, 0, 0, true);
        // Waits until the views have followed.
        Settle();
        // All three views move to the new set.
        EXPECT_EQ(sets(), (std::vector<int>(3, set)));
        // Each view keeps its plane.
        for (std::size_t k = 0; k < planes.size(); ++k)
            EXPECT_EQ(SliceViews()[k]->GetSlice().GetSliceType(), planes[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// Routing

TEST_F(CLynmarDocNavigation, ACommandTheDocumentLeavesReachesTheActiveViewOnce)
{
    // Four panes, so there are other views that must not receive the command.
    MakeFrame(4);
    // 10 slices.
    OpenVolume(10);
    // An id that, going by the test's name, the document leaves unhandled.
    constexpr int kViewsOwn = 20099;
    // The view the command should reach.
    LxSliceView* active = Active();
    // The command needs an active slice view.
    ASSERT_NE(active, nullptr);
    // Counts how often the active view gets the command.
    int reached = 0;
    // The view sends what it gets back through its frame, which asks the document again.
    active->Bind(
        wxEVT_MENU,
        [this, &reached](wxCommandEvent& event) {
            // Counts this delivery.
            ++reached;
            // A copy of the event, sent back through the frame.
            wxCommandEvent again(event);
            // Sending the event back through the frame would loop if the frame passed it to the
            // view again. The count of 1 shows that it does not.
            frame->GetEventHandler()->ProcessEvent(again);
        },
        kViewsOwn);
    // Counts deliveries to views that are not active.
    int others = 0;
    for (LxSliceView* view : SliceViews())
        if (view != active)
            view->Bind(wxEVT_MENU, [&others](wxCommandEvent&) { ++others; }, kViewsOwn);

    // The command starts at the frame.
    LxPostCommand(frame, kViewsOwn);

    // The active view got the command exactly once.
    EXPECT_EQ(reached, 1);
    // No other view got it.
    EXPECT_EQ(others, 0);
}
} // namespace
