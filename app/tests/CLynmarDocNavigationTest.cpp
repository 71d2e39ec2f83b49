// The program's document stepping through slices, image items and time
// frames with its panes in step, the three-plane views following each other,
// and its navigation commands as the frame routes and shows them.
#include "CLynmarDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CLynmarDocTestBase.h"
#include "LxCommandIds.h"
#include "LxSlice3DView.h"
#include "LxTestVolumes.h"
#include "LxTestWindowInput.h"

namespace fs = std::filesystem;

namespace
{
/// The commands whose rules the tests read.
const std::vector<int> kNavigationIds = {LX_ID_FIRST_SLICE, LX_ID_PREV_SLICE, LX_ID_GOTO_SLICE, LX_ID_NEXT_SLICE,
                                         LX_ID_LAST_SLICE,  LX_ID_SYNC_PANES, LX_ID_SYNC_TIME,  LX_ID_FIRST_TIME,
                                         LX_ID_PREV_TIME,   LX_ID_NEXT_TIME,  LX_ID_LAST_TIME,  LX_ID_GOTO_TIME};

class CLynmarDocNavigation : public CLynmarDocTestBase
{
protected:
    /// Opens an axial volume of `slices` slices of 4 × 3 pixels, each at
    /// `frames` trigger times (one image with that many time frames).
    void OpenVolume(int slices, int frames = 1, const std::string& name = "volume")
    {
        LxTestSeries series;
        series.slices = slices;
        std::vector<double> times;
        for (int t = 0; t < frames; ++t)
            times.push_back(50.0 * t);
        LxWriteTestVolume(m_folder / name, series, LxTestAxial(), times);
        document->OpenDirectory(LxPathText(m_folder / name));
        ASSERT_TRUE(document->GetProject());
    }

    /// The location of slice `slice`, frame `frame` of image `image` on the XY plane.
    LxSliceLoc At(int slice, int frame = 0, int image = 0) const
    {
        LxSliceLoc location;
        const boost::intrusive_ptr<LxProject> project = document->GetProject();
        EXPECT_TRUE(project->GetSliceLoc(project->GetImage(image), XY, slice, frame, location));
        return location;
    }

    LxSliceView* Active() const { return dynamic_cast<LxSliceView*>(frame->GetActivePane()); }

    /// The time frame each slice view shows, in the document's order.
    std::vector<int> ShownFrames() const
    {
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
    const char* name;
    int layout;
    int slices;
    int frames;
    /// Where the active pane is put; -1: where the opening left it.
    int slice;
    int frame;
    std::set<int> enabled;
    std::set<int> ticked;
};

void PrintTo(const Rules& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocNavigationRules : public CLynmarDocNavigation, public ::testing::WithParamInterface<Rules>
{
};

TEST_P(CLynmarDocNavigationRules, CommandsShowEnabledAndTickedAsThePaneStands)
{
    const Rules& c = GetParam();
    MakeFrame(c.layout);
    if (c.slices > 0)
        OpenVolume(c.slices, c.frames);
    ASSERT_NE(Active(), nullptr);
    if (c.slice >= 0)
        document->SetViewSlice(At(c.slice, c.frame), Active(), true);

    for (const int id : kNavigationIds)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(LxUpdateCommand(frame, id), (LxShownCommand{true, c.enabled.count(id) != 0, c.ticked.count(id) != 0}));
    }
}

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
} // namespace
