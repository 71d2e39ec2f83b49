#include "LxSliceRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "LxAnnDistance.h"
#include "LxAnnotations.h"
#include "LxFakeDriverInstance.h"
#include "LxFormat.h"
#include "LxHistogram.h"
#include "LxTestHandlers.h"
#include "LxImageProperties.h"
#include "LxRasterStats.h"
#include "LxRenderTestSupport.h"
#include "LxStructTestSupport.h"
#include "LxTestLog.h"
#include "LxTestProgress.h"
#include "LxTestSeries.h"
#include "LxTestTools.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"

namespace
{
constexpr int kBlock = 4;
constexpr int kBlocks = 4;
constexpr int kPlane = kBlock * kBlocks;
/// The window of the block tests: 1000 to 2500 spans the grey ramp.
constexpr double kLevel = 1750;
constexpr double kWidth = 1500;

/// Block (k, j) of 4 × 4 pixels holds 1000 + 125·k + 500·j on slice 0 and
/// 3000 more on slice 1: block (2, 1) is the window's centre, 1750.
long BlockValue(int slice, int k, int j)
{
    return 1000 + 125L * k + 500L * j + 3000L * slice;
}

/// 255·(v − 1000)/1500, truncated and saturated: the grey of a value in the block window.
int BlockGrey(long value)
{
    const double grey = 255.0 * double(value - 1000) / 1500.0;
    return grey <= 0 ? 0 : grey >= 255 ? 255 : int(grey);
}

std::unique_ptr<LxSliceRenderer> MakeRenderer(const boost::intrusive_ptr<LxProject>& project, const LxSliceLoc& loc,
                                              LxSize window, bool margins)
{
    auto renderer = std::make_unique<LxSliceRenderer>();
    renderer->SetProject(project);
    renderer->SetWndSize(window);
    renderer->SetMargins(margins);
    renderer->SetSlice(loc);
    return renderer;
}

/// What the view shows: the renderer's picture copied into a window-sized surface.
LxMemDC Shown(LxSliceRenderer& renderer)
{
    const LxSize window = renderer.GetWndSize();
    LxMemDC dc;
    EXPECT_TRUE(dc.Create(window.cx, window.cy));
    renderer.Draw(&dc);
    return dc;
}

int RedPixels(const LxMemDC& dc)
{
    int count = 0;
    for (int y = 0; y < dc.GetHeight(); ++y)
        for (int x = 0; x < dc.GetWidth(); ++x)
            count += dc.GetPixel(x, y) == LxColor(255, 0, 0) ? 1 : 0;
    return count;
}

/// DCMTK's picture of a grey file at its min–max window (dcm2pnm +Wm), its
/// levels row by row; empty when the tool did not give one.
std::vector<int> DcmtkGreys(const std::filesystem::path& file, const std::filesystem::path& picture)
{
    if (LxRunTool({"dcm2pnm", "+Wm", file.string(), picture.string()}) != 0)
        return {};
    std::ifstream in(picture, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int top = 0;
    in >> magic >> width >> height >> top;
    in.get();
    std::vector<int> levels;
    for (char c = 0; in.get(c);)
        levels.push_back(static_cast<unsigned char>(c));
    if (magic != "P5" || top != 255 || levels.size() != std::size_t(width) * std::size_t(height))
        return {};
    return levels;
}

void ExpectNear(const LxTuple2D<double>& a, const LxTuple2D<double>& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}
} // namespace

class LxSliceRendererTest : public LxProjectTestBase
{
protected:
    /// Two slices of 16 × 16 pixels in blocks.
    static LxTestSeries Blocks()
    {
        LxTestSeries series;
        series.slices = 2;
        series.format.columns = kPlane;
        series.format.rows = kPlane;
        series.pixels = [](int frame, int x, int y, int) { return BlockValue(frame, x / kBlock, y / kBlock); };
        return series;
    }

    ProjectPtr OpenSeries(const LxTestSeries& series, const std::string& name = "series")
    {
        return Open(LxWriteTestSeries(m_folder / name, series));
    }

    static LxSliceLoc Location(const ProjectPtr& project, int slice, EOrientation orientation = XY, int frame = 0)
    {
        LxSliceLoc loc;
        EXPECT_TRUE(project->GetSliceLoc(project->GetImage(0), orientation, slice, frame, loc));
        return loc;
    }

    /// A renderer on the project's slice at the block window, by default in a
    /// 64 × 64 window without margins: zoom 4, so window pixel (16k + 7, 16j + 7)
    /// shows block (k, j) unblurred.
    std::unique_ptr<LxSliceRenderer> BlockRenderer(const ProjectPtr& project, int slice = 0,
                                                   LxSize window = LxSize(64, 64), bool margins = false)
    {
        auto renderer = MakeRenderer(project, Location(project, slice), window, margins);
        renderer->GetViewParams().SetWL(kLevel);
        renderer->GetViewParams().SetWW(kWidth);
        return renderer;
    }

    /// Two slices of a made-up image of 8-bit values in two channels, which no
    /// colour look-up takes, each slice said to come from `file`.
    ProjectPtr TwoChannelBytes(const wxString& file)
    {
        const auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 2, 1), Lxuint8Type, 2);
        instance->sliceUri = file;
        const ProjectPtr project = LxProject::New();
        project->LoadProject(LxProject::Handlers{LxImageHandlerTestAccess::Make(instance)},
                             LxPathText(AppData()).wc_str());
        EXPECT_EQ(project->GetVolumeCount(), 1);
        return project;
    }

    static void ExpectBlocks(LxSliceRenderer& renderer, int slice)
    {
        const LxMemDC shown = Shown(renderer);
        for (int j = 0; j < kBlocks; ++j)
            for (int k = 0; k < kBlocks; ++k)
                EXPECT_EQ(Grey(shown, 16 * k + 7, 16 * j + 7), BlockGrey(BlockValue(slice, k, j)))
                    << "block " << k << "," << j;
    }
};

TEST_F(LxSliceRendererTest, PictureShowsTheWindowedSlice)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    EXPECT_FALSE(renderer->IsValid());
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));
    ASSERT_TRUE(renderer->IsValid());

    const LxMemDC shown = Shown(*renderer);
    EXPECT_EQ(Grey(shown, 16 * 2 + 7, 16 * 1 + 7), 127); // the window's centre, 1750
    EXPECT_EQ(Grey(shown, 7, 7), 0);                    // 1000, the window's bottom
    EXPECT_EQ(Grey(shown, 16 * 3 + 7, 16 * 3 + 7), 255); // 2875, above the window
    ExpectBlocks(*renderer, 0);
    EXPECT_EQ(renderer->GetSceneSize(), LxTuple2D<int>(kPlane, kPlane));
    EXPECT_EQ(renderer->GetSliceSize(), LxTuple2D<int>(kPlane, kPlane));

    // The next picture of the same size is drawn into the same surface.
    const unsigned char* pixels = renderer->GetDC().GetBits();
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    EXPECT_EQ(renderer->GetDC().GetBits(), pixels);
    ExpectBlocks(*renderer, 0);
}

TEST_F(LxSliceRendererTest, MarginsShowTheBackgroundAroundThePlane)
{
    LxTestSeries series = Blocks();
    series.format.columns = series.format.rows = 40; // 1.05 · 40 = 42: a pixel of margin each side
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project, 0, LxSize(84, 84), true);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));

    // The ROI is (−1, −1, 42, 42) at zoom 2: the plane starts 2 window pixels in.
    const LxMemDC shown = Shown(*renderer);
    EXPECT_EQ(shown.GetPixel(0, 0), LxRenderer::kBackground);
    EXPECT_EQ(shown.GetPixel(83, 40), LxRenderer::kBackground);
    EXPECT_EQ(Grey(shown, 4, 4), BlockGrey(BlockValue(0, 0, 0)));
    // The picture holds one ROI more on each side, all of it background here.
    std::lock_guard lock(renderer->GetDCMutex());
    EXPECT_GE(renderer->GetDC().GetWidth(), 3 * 84);
    EXPECT_EQ(renderer->GetDC().GetPixel(0, 0), LxRenderer::kBackground);
}

TEST_F(LxSliceRendererTest, AnnotationsAreDrawnWhenTheViewShowsThem)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(RedPixels(Shown(*renderer)), 0);

    LxTuple4D<double> a, b;
    ASSERT_TRUE(renderer->SliceToWorld(LxTuple2D<double>(2, 8), a));
    ASSERT_TRUE(renderer->SliceToWorld(LxTuple2D<double>(14, 8), b));
    const boost::intrusive_ptr<LxAnnDistance> distance = LxAnnDistance::New();
    distance->SetData(a, b);
    LxAnnotations annotations;
    annotations.push_back(distance);
    renderer->SetAnnotations(annotations);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_OVERLAY));
    const LxMemDC shown = Shown(*renderer);
    EXPECT_GT(RedPixels(shown), 0);
    // The line runs along window row 32 (slice row 8 at zoom 4), two pixels wide.
    const LxColor red(255, 0, 0);
    EXPECT_TRUE(shown.GetPixel(20, 31) == red || shown.GetPixel(20, 32) == red || shown.GetPixel(20, 33) == red);

    renderer->GetViewSettings().SetShowAnnotation(false);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_OVERLAY));
    EXPECT_EQ(RedPixels(Shown(*renderer)), 0);
    renderer->GetViewSettings().SetShowAnnotation(true);
    renderer->ClearAnnotations();
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_OVERLAY));
    EXPECT_EQ(RedPixels(Shown(*renderer)), 0);
}

// Windowing alone reuses the scaled slice: the geometry of the last full
// update stays, the new window shows. A window-size change redoes the scaling.
TEST_F(LxSliceRendererTest, WindowingRedoesOnlyTheLookUp)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    // No scaled slice yet: windowing goes the whole way.
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    ASSERT_TRUE(renderer->IsValid());
    LxTuple2D<double> before;
    renderer->SceneToWnd(LxTuple2D<double>(0, 0), before);
    ExpectNear(before, LxTuple2D<double>(0, 0));

    renderer->SetROI(LxROIT<double>(4, 4, 8, 8));
    renderer->GetViewParams().SetWL(2000);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    LxTuple2D<double> after;
    renderer->SceneToWnd(LxTuple2D<double>(0, 0), after);
    ExpectNear(after, before);
    // Window 1250 to 2750: block (2, 1) holds 1750. The view shows the picture
    // from the new ROI's corner on, 16 window pixels further, without a pass.
    EXPECT_EQ(Grey(Shown(*renderer), 16 * 2 + 7 - 16, 16 * 1 + 7 - 16), 85);

    // With the window size changed too, the look-up stage still runs alone.
    renderer->SetWndSize(LxSize(32, 32));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    renderer->SceneToWnd(LxTuple2D<double>(0, 0), after);
    ExpectNear(after, before);

    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WND_SIZE));
    renderer->SceneToWnd(LxTuple2D<double>(4, 4), after);
    ExpectNear(after, LxTuple2D<double>(0, 0)); // the ROI's corner is the window's now
}

// A new slice is read even when windowing comes with it (a cancelled pass
// puts UPDATE_SLICE back; the next one may carry the window).
TEST_F(LxSliceRendererTest, NewSliceWithANewWindowIsReadAgain)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    renderer->SetSlice(Location(project, 1));
    renderer->GetViewParams().SetWL(kLevel + 3000);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    ExpectBlocks(*renderer, 0); // slice 1 is 3000 higher: the same greys in the moved window
    renderer->GetViewParams().SetWL(kLevel);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    const LxMemDC shown = Shown(*renderer);
    EXPECT_EQ(Grey(shown, 7, 7), 255); // 4000 is above 2500
}

// A pass cancelled while its plane read waits in a progress send leaves the new
// slice to the next pass, even one that only asks for windowing.
TEST_F(LxSliceRendererTest, CancelledPassLeavesItsSliceToTheNextPass)
{
    LxTestSeries series = Blocks();
    series.sliceSpacing = 0.5;
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    ASSERT_EQ(renderer->GetSliceSize(), LxTuple2D<int>(kPlane, kPlane));

    LxCountingWindow window;
    LxSendingProgress progress(window);
    renderer->SetProgress(&progress);
    renderer->SetSlice(Location(project, 2, XZ));
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer->Update(true, &callBack, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return progress.Sending() == 1; }));
    renderer->CancelUpdating();
    ASSERT_EQ(callBack.Count(), 1u);
    EXPECT_FALSE(callBack.Calls()[0].success);
    EXPECT_EQ(renderer->GetSliceSize(), LxTuple2D<int>(kPlane, kPlane));

    renderer->SetProgress(nullptr);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    EXPECT_EQ(renderer->GetSliceSize(), LxTuple2D<int>(kPlane, 2)); // the XZ plane of both slices
}

TEST_F(LxSliceRendererTest, SetSliceFlagsOnlyAnotherLocation)
{
    LxTestSeries series = Blocks();
    series.slices = 1;
    const auto paths = LxWriteTestVolume(m_folder / "frames", series, LxTestAxial(), {0.0, 100.0});
    const ProjectPtr project = Open(paths);
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    LxRecordingCallBack callBack;
    auto flagsOfNextPass = [&](unsigned long flags) {
        const std::size_t before = callBack.Count();
        EXPECT_TRUE(renderer->Update(true, &callBack, flags));
        EXPECT_TRUE(LxWaitUntil([&] { return callBack.Count() == before + 1; }));
        EXPECT_TRUE(callBack.Calls().back().success);
        return callBack.Calls().back().flags;
    };
    EXPECT_EQ(flagsOfNextPass(0), UPDATE_SLICE | UPDATE_WND_SIZE);
    renderer->SetSlice(Location(project, 0));
    EXPECT_EQ(flagsOfNextPass(UPDATE_OVERLAY), UPDATE_OVERLAY);
    renderer->SetSlice(Location(project, 0, XY, 1));
    EXPECT_EQ(flagsOfNextPass(UPDATE_OVERLAY), UPDATE_SLICE | UPDATE_OVERLAY);
}

TEST_F(LxSliceRendererTest, ResetPassEmptiesThePictureAndTheNextReadsAgain)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    ASSERT_TRUE(renderer->IsValid());
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_RESET | UPDATE_SLICE));
    EXPECT_FALSE(renderer->IsValid());
    {
        std::lock_guard lock(renderer->GetDCMutex());
        EXPECT_FALSE(renderer->GetDC().IsOk());
    }
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));
    EXPECT_TRUE(renderer->IsValid());
}

// An image set without a window takes one from the image's statistics, as the
// project would have had they been complete when it loaded, and keeps it in the
// project: a flat unsigned 16-bit slice of 0 gives centre 32000 and width 32000.
TEST_F(LxSliceRendererTest, WindowComesFromTheStatisticsWhenUnset)
{
    LxTestSeries series = Blocks();
    series.pixels = [](int, int, int, int) { return 0L; };
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    project->GetVolumeViewParams(0)->ResetWindowing();
    // The image's statistics count once they are complete.
    ASSERT_TRUE(LxWaitUntil([&] { return project->GetImage(0)->IsHistogramReady(0); }));
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(64, 64), false);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(renderer->GetViewParams().GetWL(), 32000.0);
    EXPECT_EQ(renderer->GetViewParams().GetWW(), 32000.0);
    EXPECT_EQ(project->GetVolumeViewParams(0)->GetWL(), 32000.0);
    EXPECT_EQ(project->GetVolumeViewParams(0)->GetWW(), 32000.0);

    // A window set for the image set is taken as it is.
    project->GetVolumeViewParams(0)->SetWL(10);
    project->GetVolumeViewParams(0)->SetWW(20);
    auto second = MakeRenderer(project, Location(project, 1), LxSize(64, 64), false);
    ASSERT_TRUE(second->Update(false, nullptr, 0));
    EXPECT_EQ(second->GetViewParams().GetWL(), 10.0);
    EXPECT_EQ(second->GetViewParams().GetWW(), 20.0);
}

TEST_F(LxSliceRendererTest, PassesTraceTheirEndAndTheirFailures)
{
    LxCapturedLog log;
    LxLog::Instance()->SetTraceLevel(3);
    LxTestSeries series = Blocks();
    series.format.bitsAllocated = 8;
    series.format.isSigned = true;
    series.pixels = [](int, int x, int, int) { return long(x) - 8; };
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(64, 64), false);
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer->Update(true, &callBack, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 1; }));
    // The pass traces its end after the callback: wait for the line before tracing stops.
    EXPECT_TRUE(LxWaitUntil([&] {
        return log.Any([](const LxCapturedLog::Line& line) {
            return line.type == LxLogger::LOG_TRACE && line.level == 3 &&
                   line.text.StartsWith(L"Slice update ended. Thread ") && line.text.Mid(27).IsNumber();
        });
    }));
    LxLog::Instance()->SetTraceLevel(1);

    // A signed 8-bit plane is windowed into a picture like any other.
    EXPECT_TRUE(callBack.Calls()[0].success);
    EXPECT_TRUE(renderer->IsValid());
    EXPECT_EQ(log.Count(L"failed to apply LUT"), 0);
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L""), 0);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 0);
}

// Signed bytes have no fixed place on the 0 to 255 ramp of unsigned ones: they
// are windowed, and show exactly as the same values stored in 16 bits do.
TEST_F(LxSliceRendererTest, SignedEightBitImagesShowAsTheSameSigned16BitValues)
{
    std::vector<std::vector<int>> pictures;
    for (const int bits : {8, 16})
    {
        SCOPED_TRACE(bits);
        LxTestSeries series = Blocks();
        series.format.bitsAllocated = bits;
        series.format.isSigned = true;
        // -128 to 127 across the plane, a column of each.
        series.pixels = [](int, int x, int y, int) { return long(x * kPlane + y) - 128; };
        const ProjectPtr project = OpenSeries(series, "signed " + std::to_string(bits));
        ASSERT_TRUE(project);
        auto renderer = MakeRenderer(project, Location(project, 0), LxSize(kPlane, kPlane), false);
        renderer->GetViewParams().SetWL(-20);
        renderer->GetViewParams().SetWW(100);
        ASSERT_TRUE(renderer->Update(false, nullptr, 0));
        const LxMemDC shown = Shown(*renderer);
        std::vector<int> pixels;
        for (int y = 0; y < kPlane; ++y)
            for (int x = 0; x < kPlane; ++x)
            {
                const LxColor colour = shown.GetPixel(x, y);
                EXPECT_TRUE(colour.r == colour.g && colour.g == colour.b);
                pixels.push_back(colour.r);
            }
        pictures.push_back(pixels);
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], pictures[1]);
    // The window -70 to 30: black below, white above, a ramp between.
    const std::set<int> levels(pictures[0].begin(), pictures[0].end());
    EXPECT_GT(levels.size(), 50u);
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_EQ(*levels.rbegin(), 255);
}

TEST_F(LxSliceRendererTest, ExceptionInThePlaneReaderFailsThePassWithOneErrorLine)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    LxFailingProgress progress;
    auto renderer = MakeRenderer(project, Location(project, 1, XZ), LxSize(64, 64), false);
    renderer->SetProgress(&progress);
    LxCapturedLog log;
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer->Update(true, &callBack, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 1; }));
    EXPECT_FALSE(callBack.Calls()[0].success);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"progress lost"), 1);
    EXPECT_FALSE(renderer->IsValid());
}

// The histogram pane asks without waiting: false while a pass reads, the
// slice's own statistics and histogram afterwards.
TEST_F(LxSliceRendererTest, StatisticsAndHistogramWaitForNoPass)
{
    LxTestSeries series = Blocks();
    series.sliceSpacing = 0.5; // square pixels on XZ: the plane is read as stored
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    LxGatedProgress gate; // a plane read of XZ or YZ waits in InitProgress holding the update lock
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(64, 64), false);
    renderer->SetProgress(&gate);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    renderer->SetSlice(Location(project, 2, XZ));

    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer->Update(true, &callBack, 0));
    ASSERT_TRUE(gate.WaitHeld(30));
    LxRasterStats stats;
    LxHistogram histogram;
    EXPECT_FALSE(renderer->GetStatistics(0, stats));
    EXPECT_FALSE(renderer->GetHistogram(0, histogram));
    // World conversions refuse while the plane is read; the window ones answer.
    LxTuple2D<double> slice;
    EXPECT_FALSE(renderer->WorldToSlice(LxTuple4D<double>(0, 0, 0, 0), slice));
    LxTuple2D<double> scene;
    renderer->WndToScene(LxTuple2D<double>(8, 8), scene);
    gate.Open();
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 1; }));
    ASSERT_TRUE(callBack.Calls()[0].success);

    // Row 2 of both slices: blocks (k, 0) of slice 1 on top, then slice 0.
    ASSERT_TRUE(renderer->GetStatistics(0, stats));
    EXPECT_EQ(stats.Min(), double(BlockValue(0, 0, 0)));
    EXPECT_EQ(stats.Max(), double(BlockValue(1, 3, 0)));
    ASSERT_TRUE(renderer->GetHistogram(0, histogram));
    ASSERT_EQ(histogram.GetLevelCount(), 2048);
    EXPECT_EQ(histogram.GetLevel(0), stats.Min());
    EXPECT_NEAR(histogram.GetLevel(2047), stats.Min() + 2047 * (stats.Max() - stats.Min()) / 2048, 1e-6);
    std::uint64_t total = 0;
    for (int i = 0; i < histogram.GetLevelCount(); ++i)
        total += histogram.GetValue(i);
    EXPECT_EQ(total, std::uint64_t(stats.Pixels()));
}

// 8-bit levels run over the stored range 0 to 255 that the counts are binned over.
TEST_F(LxSliceRendererTest, EightBitHistogramLevelsSpanTheBinnedRange)
{
    LxTestSeries series = Blocks();
    series.format.bitsAllocated = 8;
    series.pixels = [](int, int x, int, int) { return 10L + 10 * x; };
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(64, 64), false);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    LxHistogram histogram;
    ASSERT_TRUE(renderer->GetHistogram(0, histogram));
    ASSERT_EQ(histogram.GetLevelCount(), 2048);
    EXPECT_EQ(histogram.GetLevel(0), 0.0);
    EXPECT_NEAR(histogram.GetLevel(1024), 127.5, 1e-9);
    for (int v = 10; v <= 160; v += 10)
    {
        SCOPED_TRACE(v);
        const int bin = int(v * 2048.0 / 255.0);
        EXPECT_EQ(histogram.GetValue(bin), std::uint64_t(kPlane)); // one column of 16 pixels
        EXPECT_LE(histogram.GetLevel(bin), v);
        EXPECT_GT(histogram.GetLevel(bin) + 255.0 / 2048, v);
    }
}

TEST_F(LxSliceRendererTest, MinimisedViewIsSkippedWithoutAnError)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    renderer->SetWndSize(LxSize(0, 0));
    LxCapturedLog log;
    EXPECT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));
    EXPECT_FALSE(renderer->IsValid());
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 0);

    renderer->SetWndSize(LxSize(64, 64));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
    ExpectBlocks(*renderer, 0);
}

TEST_F(LxSliceRendererTest, RotationsAndFlipsComposeAndCancelOut)
{
    LxTestSeries series = Blocks();
    series.slices = 1;
    series.format.columns = 200;
    series.format.rows = 100;
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(100, 100), false);
    // Without a plane nothing changes.
    EXPECT_TRUE(renderer->RotateView(std::acos(0.0)));
    EXPECT_FALSE(renderer->IsTransformNeeded());
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    renderer->FitToWnd();

    const double quarter = std::acos(0.0);
    EXPECT_TRUE(renderer->RotateView(quarter));
    ASSERT_TRUE(renderer->IsTransformNeeded());
    EXPECT_TRUE(renderer->GetROI().IsEmpty());
    const LxMatrix<3> rotated = *renderer->GetSlice().GetTransformationMatrix();
    // R(π/2) moved right by the plane's height: (x, y) → (100 − y, x).
    EXPECT_NEAR(rotated(0, 0), 0, 1e-12);
    EXPECT_NEAR(rotated(0, 1), -1, 1e-12);
    EXPECT_NEAR(rotated(0, 2), 100, 1e-9);
    EXPECT_NEAR(rotated(1, 0), 1, 1e-12);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));
    EXPECT_EQ(renderer->GetSceneSize(), LxTuple2D<int>(100, 200));
    EXPECT_EQ(renderer->GetSliceSize(), LxTuple2D<int>(200, 100));

    EXPECT_TRUE(renderer->RotateView(-quarter));
    EXPECT_FALSE(renderer->IsTransformNeeded());
    EXPECT_TRUE(renderer->Flip(true));
    EXPECT_TRUE(renderer->IsTransformNeeded());
    EXPECT_TRUE(renderer->Flip(true));
    EXPECT_FALSE(renderer->IsTransformNeeded());
    EXPECT_TRUE(renderer->Flip(false));
    EXPECT_TRUE(renderer->Flip(false));
    EXPECT_FALSE(renderer->IsTransformNeeded());

    // A ROI keeps its size and stays on the same point of the plane.
    renderer->SetROI(LxROIT<double>(10, 20, 40, 30)); // centre (30, 35)
    EXPECT_TRUE(renderer->RotateView(quarter));
    const LxROIT<double> roi = renderer->GetROI();
    EXPECT_NEAR(roi.width, 40, 1e-9);
    EXPECT_NEAR(roi.height, 30, 1e-9);
    EXPECT_NEAR(roi.x + roi.width / 2, 100 - 35, 1e-9);
    EXPECT_NEAR(roi.y + roi.height / 2, 30, 1e-9);
}

// With a quarter turn and a flip in place, every conversion has its inverse,
// and slice pixels lie where the image's geometry puts them.
TEST_F(LxSliceRendererTest, ConversionsRoundTripWithARotation)
{
    LxTestSeries series = Blocks();
    series.format.columns = 24;
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = MakeRenderer(project, Location(project, 1), LxSize(90, 70), true);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    ASSERT_TRUE(renderer->RotateView(std::acos(0.0)));
    ASSERT_TRUE(renderer->Flip(false));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));

    const LxImageProperties* image = project->GetImage(0)->GetImageProperties();
    ASSERT_NE(image, nullptr);
    const LxTuple2D<double> points[] = {{0, 0}, {45.5, 12.25}, {89, 69}, {-10, 80}};
    for (const LxTuple2D<double>& wnd : points)
    {
        SCOPED_TRACE(wnd.x);
        LxTuple2D<double> scene, back, slice;
        renderer->WndToScene(wnd, scene);
        renderer->SceneToWnd(scene, back);
        ExpectNear(back, wnd);
        renderer->WndToSlice(wnd, slice);
        renderer->SliceToWnd(slice, back);
        ExpectNear(back, wnd);

        LxTuple4D<double> world;
        ASSERT_TRUE(renderer->WndToWorld(wnd, world));
        // Slice 1 of the image: its middle, half a slice past the corner origin.
        const LxTuple4D<double> expected = image->PXtoMM(LxTuple4D<double>(slice.x, slice.y, 1.5, 0));
        EXPECT_NEAR(world.x, expected.x, 1e-9);
        EXPECT_NEAR(world.y, expected.y, 1e-9);
        EXPECT_NEAR(world.z, expected.z, 1e-9);
        ASSERT_TRUE(renderer->WorldToWnd(world, back));
        ExpectNear(back, wnd);
        LxTuple2D<double> again;
        ASSERT_TRUE(renderer->WorldToSlice(world, again));
        ExpectNear(again, slice);

        LxTuple2D<double> dc, fromDC;
        renderer->SceneToDC(scene, dc);
        renderer->DCToScene(dc, fromDC);
        ExpectNear(fromDC, scene);
    }
    // Without an image location the world is out of reach.
    renderer->SetSlice(LxSliceLoc());
    LxTuple4D<double> world;
    EXPECT_FALSE(renderer->WndToWorld(LxTuple2D<double>(1, 1), world));
}

// The view converts and pans on the UI thread while passes rebuild the
// geometry on theirs: every conversion sees one whole set of matrices.
TEST_F(LxSliceRendererTest, ConversionsDuringPassesSeeWholeGeometry)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    LxRecordingCallBack callBack;
    for (int pass = 0; pass < 20; ++pass)
    {
        renderer->SetWndSize(LxSize(64 + pass, 64 - pass));
        renderer->SetROI(pass % 3 == 0 ? LxROIT<double>() : LxROIT<double>(pass, pass / 2.0, 8, 8));
        renderer->SetSlice(Location(project, pass % 2));
        ASSERT_TRUE(renderer->Update(true, &callBack, UPDATE_WND_SIZE));
        for (int i = 0; i < 50; ++i)
        {
            const LxTuple2D<double> wnd(i, 2 * i);
            LxTuple2D<double> scene, slice;
            renderer->WndToScene(wnd, scene);
            renderer->WndToSlice(wnd, slice);
            EXPECT_TRUE(std::isfinite(scene.x) && std::isfinite(slice.y));
            LxTuple4D<double> world;
            if (renderer->WndToWorld(wnd, world))
            {
                EXPECT_TRUE(std::isfinite(world.x) && std::isfinite(world.y));
            }
            EXPECT_GE(renderer->GetSceneSize().x, 0);
            const LxMemDC shown = Shown(*renderer);
        }
    }
    renderer->CancelUpdating();
    EXPECT_FALSE(renderer->IsUpdating());
}

// MONOCHROME1: the same stored values as MONOCHROME2 show the exact reverse
// greys, at the file's window and at a full-range one; statistics, histograms
// and windows stay in stored values and are identical.
TEST_F(LxSliceRendererTest, MonochromeOneShowsTheReversedGreyOfTheSameValues)
{
    const ProjectPtr one = OpenSeries(LxTestMonochromeRamp("MONOCHROME1"), "m1");
    const ProjectPtr two = OpenSeries(LxTestMonochromeRamp("MONOCHROME2"), "m2");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->GetImage(0)->GetPhotometric(), LxMonochrome1);
    EXPECT_EQ(two->GetImage(0)->GetPhotometric(), LxMonochrome2);
    for (const ProjectPtr& project : {one, two})
    {
        EXPECT_EQ(project->GetVolumeViewParams(0)->GetWL(), 2048.0);
        EXPECT_EQ(project->GetVolumeViewParams(0)->GetWW(), 4096.0);
    }

    struct Window
    {
        const char* name;
        double level;
        double width;
    };
    const Window windows[] = {{"the file's window", 2048, 4096}, {"full range", 2040, 4080}};
    for (const Window& w : windows)
    {
        SCOPED_TRACE(w.name);
        std::vector<LxMemDC> shown;
        for (const ProjectPtr& project : {one, two})
        {
            // A 256 × 4 window: the plane fills it at zoom 1.
            auto renderer = MakeRenderer(project, Location(project, 0), LxSize(256, 4), false);
            renderer->GetViewParams().SetWL(w.level);
            renderer->GetViewParams().SetWW(w.width);
            ASSERT_TRUE(renderer->Update(false, nullptr, 0));
            shown.push_back(Shown(*renderer));
        }
        EXPECT_EQ(Grey(shown[0], 0, 0), 255);
        EXPECT_EQ(Grey(shown[1], 0, 0), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(Grey(shown[0], x, y), 255 - Grey(shown[1], x, y)) << x << "," << y;
    }

    std::vector<LxRasterStats> stats(2);
    std::vector<LxHistogram> histograms(2), slices(2);
    std::vector<LxRasterStats> sliceStats(2);
    for (int i = 0; i < 2; ++i)
    {
        const ProjectPtr& project = i == 0 ? one : two;
        const auto image = project->GetImage(0);
        ASSERT_TRUE(LxWaitUntil([&] { return image->IsHistogramReady(0); }));
        ASSERT_TRUE(image->GetStatistics(0, stats[i]));
        ASSERT_TRUE(image->GetHistogram(0, histograms[i]));
        auto renderer = MakeRenderer(project, Location(project, 0), LxSize(256, 4), false);
        ASSERT_TRUE(renderer->Update(false, nullptr, 0));
        ASSERT_TRUE(renderer->GetStatistics(0, sliceStats[i]));
        ASSERT_TRUE(renderer->GetHistogram(0, slices[i]));
    }
    EXPECT_EQ(stats[0].Min(), 0.0);
    EXPECT_EQ(stats[0].Max(), 4080.0);
    auto expectSameStats = [](const LxRasterStats& a, const LxRasterStats& b) {
        EXPECT_EQ(a.Min(), b.Min());
        EXPECT_EQ(a.Max(), b.Max());
        EXPECT_EQ(a.Sum(), b.Sum());
        EXPECT_EQ(a.Pixels(), b.Pixels());
    };
    auto expectSameHistogram = [](const LxHistogram& a, const LxHistogram& b) {
        ASSERT_EQ(a.GetLevelCount(), b.GetLevelCount());
        for (int i = 0; i < a.GetLevelCount(); ++i)
        {
            ASSERT_EQ(a.GetLevel(i), b.GetLevel(i));
            ASSERT_EQ(a.GetValue(i), b.GetValue(i));
        }
    };
    expectSameStats(stats[0], stats[1]);
    expectSameStats(sliceStats[0], sliceStats[1]);
    expectSameHistogram(histograms[0], histograms[1]);
    expectSameHistogram(slices[0], slices[1]);
}

// A 16-bit RGB image shows its red, green and blue bars, not a grey of its red.
TEST_F(LxSliceRendererTest, SixteenBitColourImageShowsItsColours)
{
    const ProjectPtr project = OpenSeries(LxTestColourBars16(), "rgb");
    ASSERT_TRUE(project);
    // The 16 × 12 plane fills the window at zoom 1, with the window the image set starts with.
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(16, 12), false);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    const LxMemDC shown = Shown(*renderer);
    const LxColor bars[] = {LxColor(255, 0, 0), LxColor(0, 255, 0), LxColor(0, 0, 255)};
    for (int bar = 0; bar < 3; ++bar)
        for (int x = 0; x < 16; x += 5)
            EXPECT_EQ(shown.GetPixel(x, 4 * bar + 1), bars[bar]) << "bar " << bar << ", x " << x;
}

// Rescale Slope −1 and Intercept 4095 turn stored 0 … 4080 (16·x) into 4095 … 15:
// at the min–max window (2055/4080) the picture falls from white to black, grey
// 255·(4095 − 16x − 15)/4080 = 255 − x, as DCMTK shows it; the slice's
// histogram counts every pixel, its lowest level holding the highest stored value.
TEST_F(LxSliceRendererTest, NegativeSlopeShowsTheFallingRamp)
{
    LxTestSeries series = LxTestMonochromeRamp("MONOCHROME2");
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_Modality, "CR").Set(DCM_RescaleSlope, "-1").Set(DCM_RescaleIntercept, "4095");
    };
    const Paths paths = LxWriteTestSeries(m_folder / "negative", series);
    const ProjectPtr project = Open(paths);
    ASSERT_TRUE(project);
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(256, 4), false);
    renderer->GetViewParams().SetWL(2055);
    renderer->GetViewParams().SetWW(4080);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));

    const LxMemDC shown = Shown(*renderer);
    const std::vector<int> dcmtk = DcmtkGreys(paths[0], m_folder / "negative.pgm");
    ASSERT_EQ(dcmtk.size(), 256u * 4u) << "dcm2pnm (Debian package dcmtk) gave no picture";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
        {
            ASSERT_EQ(Grey(shown, x, y), 255 - x) << x << "," << y;
            ASSERT_EQ(Grey(shown, x, y), dcmtk[std::size_t(y) * 256 + std::size_t(x)]) << x << "," << y;
        }

    LxHistogram histogram;
    ASSERT_TRUE(renderer->GetHistogram(0, histogram));
    ASSERT_EQ(histogram.GetLevelCount(), 2048);
    EXPECT_EQ(histogram.GetLevel(0), 15.0);
    std::uint64_t total = 0;
    for (int i = 0; i < histogram.GetLevelCount(); ++i)
        total += histogram.GetValue(i);
    EXPECT_EQ(total, 256u * 4u);
    EXPECT_EQ(histogram.GetValue(0), 4u);    // 15: stored 4080, one column
    EXPECT_EQ(histogram.GetValue(2047), 4u); // 4095: stored 0
}

// A single image whose file gives a window (a CR at 2048/4096) opens at it, not
// at its stored range (2040/4080), as volumes do.
TEST_F(LxSliceRendererTest, SingleImageOpensAtTheWindowOfItsFile)
{
    const ProjectPtr project = OpenSeries(LxTestMonochromeRamp("MONOCHROME2"));
    ASSERT_TRUE(project);
    ASSERT_FALSE(project->GetImage(0)->IsVolume());
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(256, 4), false);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(renderer->GetViewParams().GetWL(), 2048.0);
    EXPECT_EQ(renderer->GetViewParams().GetWW(), 4096.0);
    // 255·(16x − 0)/4096 truncated: x = 100 gives 99.6.
    EXPECT_EQ(Grey(Shown(*renderer), 100, 0), 99);
}

// An image set without a window takes the image's range only once every slice
// is in its statistics: until then the picture takes the shown slice's own
// range and the set keeps nothing, so the window never depends on how far the
// caching has come. Slice z holds 1000·(z + 1) + 10·y + x (4 × 3 × 3 pixels).
TEST_F(LxSliceRendererTest, WindowWaitsForTheImagesWholeStatistics)
{
    const auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 3, 1), Lxuint16Type);
    instance->HoldSlice(2, 0);
    struct Release
    {
        LxFakeDriverInstance& instance;
        ~Release() { instance.ReleaseAll(); }
    } release{*instance};
    const boost::intrusive_ptr<LxImageHandler> image = LxImageHandlerTestAccess::Make(instance);
    const ProjectPtr project = LxProject::New();
    project->LoadProject(LxProject::Handlers{image}, LxPathText(AppData()).wc_str());
    ASSERT_EQ(project->GetVolumeCount(), 1);
    ASSERT_TRUE(instance->WaitForRead(2, 0));
    ASSERT_FALSE(image->IsHistogramReady(0));

    // 99 % of a range about its middle, as the project takes it.
    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(64, 48), false);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(renderer->GetViewParams().GetWL(), 1011.5); // slice 0: 1000 … 1023
    EXPECT_DOUBLE_EQ(renderer->GetViewParams().GetWW(), 0.99 * 23);
    EXPECT_FALSE(project->GetVolumeViewParams(0)->IsValid());

    instance->ReleaseSlice(2, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return image->IsHistogramReady(0); }));
    renderer->SetSlice(Location(project, 1));
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(renderer->GetViewParams().GetWL(), 2011.5); // the image: 1000 … 3023
    EXPECT_DOUBLE_EQ(renderer->GetViewParams().GetWW(), 0.99 * 2023);
    EXPECT_EQ(project->GetVolumeViewParams(0)->GetWL(), 2011.5);
    EXPECT_DOUBLE_EQ(project->GetVolumeViewParams(0)->GetWW(), 0.99 * 2023);

    // A window set from outside is never replaced.
    renderer->GetViewParams().SetWL(500);
    renderer->GetViewParams().SetWW(50);
    renderer->SetSlice(Location(project, 2));
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(renderer->GetViewParams().GetWL(), 500.0);
}

// A caller that gives each slice the image set's window (as an export does)
// hands over no window while the set has none: every slice then takes its own
// range, the second as the first, however far the caching has come.
TEST_F(LxSliceRendererTest, EverySliceTakesItsOwnRangeWhileTheSetHasNoWindow)
{
    const auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 3, 1), Lxuint16Type);
    instance->HoldSlice(2, 0);
    const boost::intrusive_ptr<LxImageHandler> image = LxImageHandlerTestAccess::Make(instance);
    // Goes before the image, whose end waits for the held slice.
    struct Release
    {
        LxFakeDriverInstance& instance;
        ~Release() { instance.ReleaseAll(); }
    } release{*instance};
    const ProjectPtr project = LxProject::New();
    project->LoadProject(LxProject::Handlers{image}, LxPathText(AppData()).wc_str());
    ASSERT_EQ(project->GetVolumeCount(), 1);
    ASSERT_TRUE(instance->WaitForRead(2, 0));

    auto renderer = MakeRenderer(project, Location(project, 0), LxSize(4, 3), false);
    const struct
    {
        int slice;
        double level; // the slice's own range: 1000·(z + 1) … 1000·(z + 1) + 23
    } cases[] = {{0, 1011.5}, {1, 2011.5}, {0, 1011.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slice);
        ASSERT_FALSE(project->GetVolumeViewParams(0)->IsValid());
        renderer->GetViewParams() = *project->GetVolumeViewParams(0);
        renderer->SetSlice(Location(project, c.slice));
        ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));
        EXPECT_EQ(renderer->GetFailure(), LxSliceRenderer::Failure::None);
        EXPECT_EQ(renderer->GetViewParams().GetWL(), c.level);
        EXPECT_DOUBLE_EQ(renderer->GetViewParams().GetWW(), 0.99 * 23);
    }
}

// A plane one pixel wide is far thinner than a window pixel at fit (1 × 200 in a
// 16 × 16 window, zoom 0.08): it still shows as one column of pixels.
TEST_F(LxSliceRendererTest, PlaneThinnerThanAPixelStillShows)
{
    LxTestSeries series;
    series.slices = 1;
    series.format.columns = 1;
    series.format.rows = 200;
    series.pixels = [](int, int, int, int) { return 2000L; };
    const ProjectPtr project = OpenSeries(series);
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project, 0, LxSize(16, 16));
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    const LxMemDC shown = Shown(*renderer);
    for (int y = 0; y < 16; ++y)
    {
        EXPECT_EQ(shown.GetPixel(7, y), LxRenderer::kBackground) << y;
        EXPECT_EQ(Grey(shown, 8, y), BlockGrey(2000)) << y;
        EXPECT_EQ(shown.GetPixel(9, y), LxRenderer::kBackground) << y;
    }
}

// A view pans by moving the region of interest and copying the picture again
// without a pass: where it moves past the picture's margins it shows the
// background, never what its surface held before.
TEST_F(LxSliceRendererTest, PanPastThePictureShowsTheBackground)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project); // no margins: the picture is the window and a pixel
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    renderer->SetROI(LxROIT<double>(-8, -8, 16, 16)); // half a window up and to the left
    LxMemDC shown;
    ASSERT_TRUE(shown.Create(64, 64));
    shown.FillSolidRect(LxRect(0, 0, 64, 64), LxColor(255, 0, 0));
    renderer->Draw(&shown);
    EXPECT_EQ(RedPixels(shown), 0);
    EXPECT_EQ(shown.GetPixel(10, 10), LxRenderer::kBackground);
    EXPECT_EQ(Grey(shown, 32 + 7, 32 + 7), BlockGrey(BlockValue(0, 0, 0)));
}

// The picture's surface is kept from pass to pass without being cleared: where
// a pass zoomed out no longer draws, the view and the picture show the
// background, never the plane the pass before drew there.
TEST_F(LxSliceRendererTest, WhereAPassNoLongerDrawsTheBackgroundShows)
{
    const ProjectPtr project = OpenSeries(Blocks());
    ASSERT_TRUE(project);
    auto renderer = BlockRenderer(project); // the plane fills the window
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(Grey(Shown(*renderer), 2, 2), 0);

    renderer->SetROI(LxROIT<double>(-16, -16, 48, 48)); // a third of the window across
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    const LxMemDC shown = Shown(*renderer);
    EXPECT_EQ(shown.GetPixel(2, 2), LxRenderer::kBackground);
    EXPECT_EQ(shown.GetPixel(60, 60), LxRenderer::kBackground);
    EXPECT_NE(shown.GetPixel(35, 35), LxRenderer::kBackground); // the plane, smaller
    std::lock_guard lock(renderer->GetDCMutex());
    EXPECT_EQ(renderer->GetDC().GetPixel(2, 2), LxRenderer::kBackground);
}

// A pass that fails leaves no picture and says why, so that the slice shown
// before never stands for the one asked for: an undecodable slice between two
// good ones, an image whose values no look-up turns into colours, a picture
// past the surface's limits. A windowing pass afterwards shows nothing
// either, and the next good pass draws again.
TEST_F(LxSliceRendererTest, FailedPassLeavesNoPictureAndSaysWhy)
{
    LxTestSeries blocks = Blocks();
    blocks.slices = 3;
    const ProjectPtr damaged = OpenSeries(LxTestWithUndecodableSlice(blocks, 1), "damaged");
    const ProjectPtr refused = TwoChannelBytes(L"/refused/two channels.dcm");
    ASSERT_TRUE(damaged);
    ASSERT_EQ(damaged->GetVolumeSliceCount(0), 3);

    struct Case
    {
        const char* name;
        std::function<void(LxSliceRenderer&)> change;
        LxSliceRenderer::Failure failure;
    };
    const Case cases[] = {
        {"undecodable slice", [&](LxSliceRenderer& r) { r.SetSlice(Location(damaged, 1)); },
         LxSliceRenderer::Failure::Decode},
        {"refused look-up",
         [&](LxSliceRenderer& r) {
             r.SetProject(refused);
             r.SetSlice(Location(refused, 0));
         },
         LxSliceRenderer::Failure::LookUp},
        {"picture past the limits", [&](LxSliceRenderer& r) { r.SetWndSize(LxSize(20000, 20000)); },
         LxSliceRenderer::Failure::Size},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto renderer = BlockRenderer(damaged);
        ASSERT_TRUE(renderer->Update(false, nullptr, 0));
        ASSERT_TRUE(renderer->IsValid());
        EXPECT_EQ(renderer->GetFailure(), LxSliceRenderer::Failure::None);

        c.change(*renderer);
        LxRecordingCallBack callBack;
        ASSERT_TRUE(renderer->Update(true, &callBack, UPDATE_DATA));
        ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 1; }));
        renderer->CancelUpdating();
        EXPECT_FALSE(callBack.Calls()[0].success);
        EXPECT_EQ(renderer->GetFailure(), c.failure);
        EXPECT_FALSE(renderer->IsValid());
        {
            std::lock_guard lock(renderer->GetDCMutex());
            EXPECT_FALSE(renderer->GetDC().IsOk());
        }
        EXPECT_FALSE(renderer->Update(false, nullptr, UPDATE_WINDOWING));
        EXPECT_FALSE(renderer->IsValid());
    }

    // Of the undecodable slice nothing is left to measure; the good slice after it draws again.
    auto renderer = BlockRenderer(damaged);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    renderer->SetSlice(Location(damaged, 1));
    EXPECT_FALSE(renderer->Update(false, nullptr, UPDATE_SLICE));
    LxRasterStats stats;
    EXPECT_FALSE(renderer->GetStatistics(0, stats));
    EXPECT_EQ(renderer->GetSliceSize(), LxTuple2D<int>(0, 0));
    renderer->SetSlice(Location(damaged, 2));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_SLICE));
    EXPECT_EQ(renderer->GetFailure(), LxSliceRenderer::Failure::None);
    ExpectBlocks(*renderer, 2);
}

// A look-up that cannot be applied is logged once for each image, with its
// file and why, however often passes come back to the image: a new window, a
// new window size, another slice, another image and back.
TEST_F(LxSliceRendererTest, RefusedLookUpIsLoggedOnceForEachImage)
{
    const ProjectPtr first = TwoChannelBytes(L"/refused/first.dcm");
    const ProjectPtr second = TwoChannelBytes(L"/refused/second.dcm");
    LxCapturedLog log;
    auto renderer = MakeRenderer(first, Location(first, 0), LxSize(64, 48), false);
    const auto show = [&](const ProjectPtr& project, int slice) {
        renderer->SetProject(project);
        renderer->SetSlice(Location(project, slice));
    };
    const auto window = [&](double level, double width) {
        renderer->GetViewParams().SetWL(level);
        renderer->GetViewParams().SetWW(width);
    };
    const struct
    {
        const char* name;
        std::function<void()> change;
        unsigned long flags;
    } passes[] = {
        {"first pass", [] {}, 0},
        {"new window", [&] { window(100, 50); }, UPDATE_WINDOWING},
        {"new window size", [&] { renderer->SetWndSize(LxSize(80, 60)); }, UPDATE_WND_SIZE},
        {"another slice", [&] { show(first, 1); }, UPDATE_SLICE},
        {"another image", [&] { show(second, 0); }, UPDATE_DATA},
        {"the first image again", [&] { show(first, 0); }, UPDATE_DATA},
        {"its window again", [&] { window(120, 60); }, UPDATE_WINDOWING},
        {"the second image again", [&] { show(second, 1); }, UPDATE_DATA},
    };
    for (const auto& pass : passes)
    {
        SCOPED_TRACE(pass.name);
        pass.change();
        EXPECT_FALSE(renderer->Update(false, nullptr, pass.flags));
        EXPECT_EQ(renderer->GetFailure(), LxSliceRenderer::Failure::LookUp);
        EXPECT_FALSE(renderer->IsValid());
    }
    const wxString why = L"2 channels of 8 bit, unsigned values cannot be looked up";
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L""), 2);
    for (const wchar_t* file : {L"/refused/first.dcm", L"/refused/second.dcm"})
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, LxFormat(L"Cannot show the pixel values of \"%s\": %s", file,
                                                            why.wc_str())),
                  1)
            << file;
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 0);
}
