#include "LxThumbRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LxImageDimension.h"
#include "LxRenderTestSupport.h"
#include "LxStructTestSupport.h"
#include "LxTestLog.h"
#include "LxTestProgress.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"

namespace
{
constexpr LxColor kWhite{255, 255, 255};
/// The margins of a renderer that is not told otherwise.
constexpr int kMargin = 10;
constexpr int kSpacing = 2;
constexpr int kCaption = 18;

/// A renderer whose caption height the test chooses instead of measuring it.
class TestThumbRenderer : public LxThumbRenderer
{
public:
    using LxThumbRenderer::SetCaptionHeight;
};

std::unique_ptr<TestThumbRenderer> MakeRenderer(const boost::intrusive_ptr<LxProject>& project, LxSize window,
                                                int caption = kCaption)
{
    auto renderer = std::make_unique<TestThumbRenderer>();
    if (caption > 0)
        renderer->SetCaptionHeight(caption);
    renderer->SetProject(project);
    renderer->SetWndSize(window);
    return renderer;
}

/// What a view scrolled to strip row `y` shows.
LxMemDC Shown(LxThumbRenderer& renderer, int y)
{
    const LxSize window = renderer.GetWndSize();
    LxMemDC dc;
    EXPECT_TRUE(dc.Create(window.cx, window.cy));
    renderer.DrawROI(&dc, 0, y);
    return dc;
}

/// A caption as the strip should print it: white thin "Arial" centred on the
/// background in a band `width` × `height`.
LxMemDC CaptionBand(const wxString& text, int width, int height)
{
    LxMemDC band;
    EXPECT_TRUE(band.Create(width, height));
    band.FillRect(LxRect(0, 0, width, height), LxBrush(LxRenderer::kBackground));
    LxFont font;
    font.face = L"Arial";
    font.weight = 100;
    font.height = -12;
    band.SelectFont(font);
    band.SetTextColor(kWhite);
    band.SetBkMode(LxBkMode::Transparent);
    LxRect rect(0, 0, width, height);
    band.DrawText(text, rect, LX_DT_CENTER | LX_DT_VCENTER | LX_DT_SINGLELINE);
    return band;
}

/// The caption band of the thumbnail `width` × `height` whose slot starts at
/// `top` (strip rows) equals `expected`, seen from a view scrolled to `top`.
::testing::AssertionResult HasCaption(LxThumbRenderer& renderer, int top, int width, int height,
                                      const wxString& expected)
{
    const LxMemDC shown = Shown(renderer, top);
    const LxMemDC band = CaptionBand(expected, width, kCaption);
    int ink = 0;
    for (int y = 0; y < kCaption; ++y)
        for (int x = 0; x < width; ++x)
        {
            const LxColor want = band.GetPixel(x, y);
            ink += want == LxRenderer::kBackground ? 0 : 1;
            if (shown.GetPixel(kMargin + x, kSpacing + height + y) != want)
                return ::testing::AssertionFailure() << "caption pixel " << x << "," << y << " differs";
        }
    if (ink == 0)
        return ::testing::AssertionFailure() << "the reference caption is empty";
    return ::testing::AssertionSuccess();
}

/// Every image item of an image set of one slice at z = 0, 16 × 16 pixels.
LxTestSeries Small(int slices)
{
    LxTestSeries series;
    series.slices = slices;
    series.format.columns = 16;
    series.format.rows = 16;
    return series;
}

/// Records the callbacks and cancels the pass at its first thumbnail.
class CancellingCallBack : public LxRecordingCallBack
{
public:
    LxRenderer* renderer = nullptr;

    void OnUpdateFinished(bool success, unsigned long flags) override
    {
        LxRecordingCallBack::OnUpdateFinished(success, flags);
        if (Count() == 1)
            renderer->CancelUpdating(); // on the pass thread: only asks
    }
};

/// Keeps the log's trace level for the test's duration.
class TraceLevel
{
public:
    explicit TraceLevel(int level) : m_old(LxLog::Instance()->GetTraceLevel()) { LxLog::Instance()->SetTraceLevel(level); }
    ~TraceLevel() { LxLog::Instance()->SetTraceLevel(m_old); }

private:
    int m_old;
};
} // namespace

class LxThumbRendererTest : public LxProjectTestBase
{
protected:
    ProjectPtr OpenSeries(const std::vector<LxTestSeries>& series)
    {
        return Open(Join(LxWriteTestSeriesInOrder(m_folder / "series", series)));
    }
    /// A renderer in a 220 × 240 window on a project of the series; null when it did not open.
    std::unique_ptr<TestThumbRenderer> StripOf(const LxTestSeries& series)
    {
        const ProjectPtr project = OpenSeries({series});
        return project ? MakeRenderer(project, LxSize(220, 240)) : nullptr;
    }
};

// A 220-pixel window leaves 200 pixels for the thumbnails: a 512 × 512 item
// takes 18 + 2 + 200 rows, a 512 × 256 one 18 + 2 + 100.
TEST_F(LxThumbRendererTest, LaysOutSlotsAndFindsTheItemUnderAPoint)
{
    LxTestSeries square = Small(1);
    square.format.columns = square.format.rows = 512;
    LxTestSeries wide = square;
    wide.format.rows = 256;
    const ProjectPtr project = OpenSeries({square, wide});
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageItemCount(), 2);
    auto renderer = MakeRenderer(project, LxSize(220, 300));
    EXPECT_TRUE(renderer->IsVertical());
    EXPECT_EQ(renderer->GetSlice(LxPoint(0, 100)), -1);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));

    ASSERT_EQ(renderer->GetSliceCount(), 2);
    EXPECT_EQ(renderer->GetSlicePos(0), 0);
    EXPECT_EQ(renderer->GetSlicePos(1), 220);
    EXPECT_EQ(renderer->GetSlicePos(2), -1);
    EXPECT_EQ(renderer->GetSlicePos(-1), -1);
    EXPECT_EQ(renderer->GetStripHeight(), 340);
    EXPECT_EQ(renderer->GetViewLocation().GetDimensionPX(), LxTuple4D<int>(220, 340, 1, 1));

    const struct
    {
        int y;
        int item;
    } cases[] = {{0, -1}, {1, 0}, {220, 0}, {221, 1}, {339, 1}, {340, -1}, {400, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(renderer->GetSlice(LxPoint(50, c.y)), c.item) << "y " << c.y;

    // Unless told, the caption is as high as "Frame:1000 (100)" in its font, plus 4.
    auto measuring = MakeRenderer(project, LxSize(220, 300), 0);
    ASSERT_TRUE(measuring->Update(false, nullptr, UPDATE_DATA));
    LxMemDC surface;
    LxFont font;
    font.face = L"Arial";
    font.weight = 100;
    font.height = -12;
    surface.SelectFont(font);
    EXPECT_EQ(measuring->GetSlicePos(1), surface.GetTextExtent(L"Frame:1000 (100)").cy + 4 + kSpacing + 200);
}

TEST_F(LxThumbRendererTest, DrawsEachThumbnailOutlinedAndCaptioned)
{
    struct Case
    {
        const char* name;
        std::vector<int> sets; // slices of each image set
        std::vector<const wchar_t*> captions;
    };
    const Case cases[] = {
        {"one image set", {3}, {L"Frame:1", L"Frame:2", L"Frame:3"}},
        {"two image sets", {2, 2}, {L"Frame:1 (1)", L"Frame:2 (1)", L"Frame:1 (2)", L"Frame:2 (2)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<LxTestSeries> series;
        for (int slices : c.sets)
            series.push_back(Small(slices));
        const ProjectPtr project = Open(Join(LxWriteTestSeriesInOrder(m_folder / c.name, series)));
        ASSERT_TRUE(project);
        ASSERT_EQ(project->GetVolumeCount(), int(c.sets.size()));
        ASSERT_EQ(project->GetImageItemCount(), int(c.captions.size()));
        auto renderer = MakeRenderer(project, LxSize(220, 240));
        ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
        ASSERT_TRUE(renderer->IsValid());
        for (int item = 0; item < int(c.captions.size()); ++item)
        {
            SCOPED_TRACE(item);
            const int top = renderer->GetSlicePos(item);
            ASSERT_EQ(top, item * 220);
            EXPECT_TRUE(HasCaption(*renderer, top, 200, 200, c.captions[std::size_t(item)]));
            const LxMemDC shown = Shown(*renderer, top);
            // The outline's corners, the picture inside, the margins and the gap.
            EXPECT_EQ(shown.GetPixel(kMargin, kSpacing), kWhite);
            EXPECT_EQ(shown.GetPixel(kMargin + 199, kSpacing + 199), kWhite);
            EXPECT_NE(shown.GetPixel(kMargin + 100, kSpacing + 100), LxRenderer::kBackground);
            EXPECT_EQ(shown.GetPixel(kMargin - 1, kSpacing + 100), LxRenderer::kBackground);
            EXPECT_EQ(shown.GetPixel(kMargin + 200, kSpacing + 100), LxRenderer::kBackground);
            EXPECT_EQ(shown.GetPixel(kMargin + 100, 0), LxRenderer::kBackground);
        }
        // A wrong caption would show.
        EXPECT_FALSE(HasCaption(*renderer, 0, 200, 200, L"Frame:9"));
    }
}

TEST_F(LxThumbRendererTest, ProgressRunsFromTheLayoutToTheLastItem)
{
    auto renderer = StripOf(Small(4));
    ASSERT_TRUE(renderer);
    LxRecordedProgress progress;
    renderer->SetProgress(&progress);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    const std::vector<wxString> expected = {L"init 100 Create thumbnails -1",
                                            L"current 7 3",
                                            L"current 7 6",
                                            L"current 7 6",
                                            L"current 7 29",
                                            L"current 7 53",
                                            L"current 7 76",
                                            L"stop 7"};
    EXPECT_EQ(progress.calls, expected);
}

// The view repaints as the thumbnails arrive: one callback after each, on
// the pass thread, and one when the pass ends.
TEST_F(LxThumbRendererTest, CallsBackForEachThumbnailAndAtTheEnd)
{
    auto renderer = StripOf(Small(3));
    ASSERT_TRUE(renderer);
    LxRecordingCallBack callBack;
    ASSERT_TRUE(renderer->Update(true, &callBack, UPDATE_DATA));
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 4 && !renderer->IsUpdating(); }));
    for (const LxRecordingCallBack::Call& call : callBack.Calls())
    {
        EXPECT_TRUE(call.success);
        EXPECT_EQ(call.flags, UPDATE_DATA | UPDATE_WND_SIZE);
        EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    // A synchronous pass calls nobody back.
    ASSERT_TRUE(renderer->Update(false, &callBack, UPDATE_DATA));
    EXPECT_EQ(callBack.Count(), 4u);
}

// A cancel ends the pass after the current thumbnail, quietly; the next pass
// does the whole work again.
TEST_F(LxThumbRendererTest, CancelStopsQuietlyAndTheNextPassDrawsEverything)
{
    auto renderer = StripOf(Small(4));
    ASSERT_TRUE(renderer);
    LxRecordedProgress progress;
    renderer->SetProgress(&progress);
    TraceLevel level(3);
    LxCapturedLog log;
    CancellingCallBack callBack;
    callBack.renderer = renderer.get();
    ASSERT_TRUE(renderer->Update(true, &callBack, UPDATE_DATA));
    ASSERT_TRUE(LxWaitUntil([&] { return callBack.Count() == 2 && !renderer->IsUpdating(); }));
    renderer->CancelUpdating();

    const std::vector<LxRecordingCallBack::Call> calls = callBack.Calls();
    EXPECT_TRUE(calls[0].success);
    EXPECT_FALSE(calls[1].success);
    EXPECT_EQ(log.Count(LxLogger::LOG_TRACE, L"UpdateThumbs error"), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_TRACE, L"UpdateThumbs stopped"), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 0);
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), L"stop 7");
    EXPECT_EQ(progress.calls[progress.calls.size() - 2], L"current 7 6");

    renderer->SetProgress(nullptr);
    LxRecordingCallBack next;
    ASSERT_TRUE(renderer->Update(true, &next, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return next.Count() == 5 && !renderer->IsUpdating(); }));
    for (const LxRecordingCallBack::Call& call : next.Calls())
        EXPECT_TRUE(call.success);
    EXPECT_EQ(next.Calls().back().flags & UPDATE_DATA, UPDATE_DATA);
    EXPECT_EQ(renderer->GetSliceCount(), 4);
}

TEST_F(LxThumbRendererTest, ErrorIsReportedAndEndsThePass)
{
    auto renderer = StripOf(Small(2));
    ASSERT_TRUE(renderer);
    LxFailingProgress progress;
    renderer->SetProgress(&progress);
    TraceLevel level(3);
    LxCapturedLog log;
    EXPECT_FALSE(renderer->Update(false, nullptr, UPDATE_DATA));
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"progress lost"), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_TRACE, L"UpdateThumbs error"), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_TRACE, L"UpdateThumbs stopped"), 1);
    EXPECT_FALSE(renderer->IsValid());
}

TEST_F(LxThumbRendererTest, WindowNarrowerThanTheMarginsDrawsNoThumbnail)
{
    const ProjectPtr project = OpenSeries({Small(2)});
    ASSERT_TRUE(project);
    for (int width : {15, 20})
    {
        SCOPED_TRACE(width);
        auto renderer = MakeRenderer(project, LxSize(width, 40));
        LxCapturedLog log;
        EXPECT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
        EXPECT_EQ(renderer->GetSliceCount(), 0);
        EXPECT_EQ(renderer->GetStripHeight(), 0);
        EXPECT_EQ(renderer->GetSlice(LxPoint(5, 5)), -1);
        const LxMemDC shown = Shown(*renderer, 0);
        for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(shown.GetPixel(x, y), LxRenderer::kBackground) << x << "," << y;
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 0);

        // Wide enough again, the strip is laid out anew.
        renderer->SetWndSize(LxSize(220, 240));
        ASSERT_TRUE(renderer->Update(false, nullptr, 0));
        EXPECT_EQ(renderer->GetSliceCount(), 2);
    }
}

// A flat plane gets window width 1 and shows its one grey, not an empty slot.
TEST_F(LxThumbRendererTest, UniformItemIsDrawn)
{
    LxTestSeries flat = Small(1);
    flat.pixels = [](int, int, int, int) { return 500L; };
    auto renderer = StripOf(flat);
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    const LxMemDC shown = Shown(*renderer, 0);
    // Window 499.5 to 500.5: 500 sits in the middle of the grey ramp.
    EXPECT_NEAR(Grey(shown, kMargin + 100, kSpacing + 100), 127, 1);
    EXPECT_EQ(shown.GetPixel(kMargin, kSpacing), kWhite);
}

// The items of a time series are read at their own time frames: frame 0
// rises from left to right, frame 1 falls.
TEST_F(LxThumbRendererTest, TimeFramesShowTheirOwnPictures)
{
    LxTestSeries series = Small(1);
    series.pixels = [](int frame, int x, int, int) { return 1000L + 100L * (frame == 0 ? x : 15 - x); };
    const ProjectPtr project = Open(LxWriteTestVolume(m_folder / "frames", series, LxTestAxial(), {0.0, 100.0}));
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageItemCount(), 2);
    auto renderer = MakeRenderer(project, LxSize(220, 240));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    for (int item = 0; item < 2; ++item)
    {
        int frame = -1;
        ASSERT_EQ(project->GetImageIndexByItemIndex(item, nullptr, &frame), 0);
        const LxMemDC shown = Shown(*renderer, renderer->GetSlicePos(item));
        const int left = Grey(shown, kMargin + 20, kSpacing + 100);
        const int right = Grey(shown, kMargin + 180, kSpacing + 100);
        SCOPED_TRACE(frame);
        if (frame == 0)
            EXPECT_LT(left + 100, right);
        else
            EXPECT_GT(left, right + 100);
    }
}

// 300 slots of 220 rows are far more than one surface holds: the last
// thumbnail, and one across a tile's edge, are drawn where they belong when
// the rows shown reach them.
TEST_F(LxThumbRendererTest, LongStripDrawsItsLastThumbnailRight)
{
    constexpr int kItems = 300;
    LxTestSeries series = Small(1);
    series.format.columns = series.format.rows = 8;
    series.format.frames = kItems;
    // Dark left half, bright right half; frames differ on the right.
    series.pixels = [](int frame, int x, int, int) { return x < 4 ? 0L : 1000L + frame; };
    const ProjectPtr project = OpenSeries({series});
    ASSERT_TRUE(project);
    ASSERT_EQ(project->GetImageItemCount(), kItems);
    auto renderer = MakeRenderer(project, LxSize(220, 300));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    ASSERT_EQ(renderer->GetSliceCount(), kItems);
    ASSERT_EQ(renderer->GetStripHeight(), kItems * 220);
    ASSERT_GT(renderer->GetStripHeight(), 32767);

    const int last = renderer->GetSlicePos(kItems - 1);
    ASSERT_EQ(last, (kItems - 1) * 220);
    renderer->SetViewTop(last);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_TRUE(HasCaption(*renderer, last, 200, 200, L"Frame:300"));
    EXPECT_TRUE(HasCaption(*renderer, renderer->GetSlicePos(kItems - 2), 200, 200, L"Frame:299"));
    const LxMemDC shown = Shown(*renderer, last);
    EXPECT_EQ(Grey(shown, kMargin + 40, kSpacing + 100), 0);
    EXPECT_EQ(Grey(shown, kMargin + 160, kSpacing + 100), 255);
    EXPECT_EQ(shown.GetPixel(kMargin + 199, kSpacing + 199), kWhite);
    // Past the strip's end the background shows.
    EXPECT_EQ(shown.GetPixel(kMargin + 100, 220 + 10), LxRenderer::kBackground);

    // A strip row shows the same from every scroll offset, across tile edges too.
    const int edge = LxThumbRenderer::kTileRows;
    const int item = renderer->GetSlice(LxPoint(0, edge));
    const int thumbTop = renderer->GetSlicePos(item) + kSpacing;
    ASSERT_LT(thumbTop + 20, edge);
    ASSERT_GT(thumbTop + 180, edge);
    renderer->SetViewTop(edge - 150);
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    const LxMemDC above = Shown(*renderer, edge - 150);
    const LxMemDC below = Shown(*renderer, edge - 10);
    for (int row = edge - 8; row < edge + 8; ++row)
        for (int x = 0; x < 220; x += 7)
            ASSERT_EQ(above.GetPixel(x, row - (edge - 150)), below.GetPixel(x, row - (edge - 10))) << x << "," << row;
    // Its window spans what the slices cached so far hold: bright, not the last grey.
    EXPECT_EQ(Grey(above, kMargin + 40, 150), 0);
    EXPECT_GT(Grey(above, kMargin + 160, 150), 100);
}

// However long the strip, only the tiles near the rows shown are held, and
// what comes into view is drawn then: every slot shows its thumbnail when
// the view reaches it.
TEST_F(LxThumbRendererTest, HoldsOnlyTheStripNearTheRowsShown)
{
    constexpr int kItems = 300;
    LxTestSeries series = Small(1);
    series.format.columns = series.format.rows = 8;
    series.format.frames = kItems;
    series.pixels = [](int, int x, int, int) { return x < 4 ? 0L : 1000L; };
    const ProjectPtr project = OpenSeries({series});
    ASSERT_TRUE(project);
    auto renderer = MakeRenderer(project, LxSize(220, 300));
    EXPECT_FALSE(renderer->NeedsDrawing()); // nothing is laid out before the first pass
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    const int strip = renderer->GetStripHeight();
    ASSERT_EQ(strip, kItems * 220);
    // The rows shown and a window's height above and below lie in at most two
    // tiles; one more on either side may stay.
    const int bound = 4 * LxThumbRenderer::kTileRows;
    ASSERT_LT(bound, strip / 4);

    for (int item = 0; item < kItems; ++item)
    {
        SCOPED_TRACE(item);
        const int top = renderer->GetSlicePos(item);
        renderer->SetViewTop(top);
        if (renderer->NeedsDrawing())
        {
            ASSERT_TRUE(renderer->Update(false, nullptr, 0));
        }
        ASSERT_FALSE(renderer->NeedsDrawing());
        ASSERT_LE(renderer->GetHeldRows(), bound);
        const LxMemDC shown = Shown(*renderer, top);
        ASSERT_EQ(shown.GetPixel(kMargin, kSpacing), kWhite);
        ASSERT_EQ(Grey(shown, kMargin + 40, kSpacing + 100), 0);
        ASSERT_EQ(Grey(shown, kMargin + 160, kSpacing + 100), 255);
    }
    // Back at the top, the first thumbnail is drawn again.
    renderer->SetViewTop(0);
    ASSERT_TRUE(renderer->NeedsDrawing());
    ASSERT_TRUE(renderer->Update(false, nullptr, 0));
    EXPECT_EQ(Shown(*renderer, 0).GetPixel(kMargin, kSpacing), kWhite);
    EXPECT_LE(renderer->GetHeldRows(), bound);
}

// An item far higher than wide gets a slot of at most four times the
// column's width: its thumbnail that high, narrower, in the middle of the
// column, its caption under it as for any other.
TEST_F(LxThumbRendererTest, ATallItemGetsANarrowThumbnailOfBoundedHeight)
{
    struct Case
    {
        const char* name;
        int columns;
        int rows;
        int width; // of the thumbnail, in a column of 200
    };
    const Case cases[] = {
        {"1 x 65535", 1, 65535, 1},
        {"16 x 256", 16, 256, 50}, // 800 rows high: 16 * 800 / 256
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestSeries series = Small(1);
        series.format.columns = c.columns;
        series.format.rows = c.rows;
        series.pixels = [](int, int, int y, int) { return y % 2 == 0 ? 0L : 1000L; };
        const ProjectPtr project = Open(LxWriteTestSeries(m_folder / c.name, series));
        ASSERT_TRUE(project);
        auto renderer = MakeRenderer(project, LxSize(220, 300));
        ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
        EXPECT_EQ(renderer->GetStripHeight(), kCaption + kSpacing + 800);
        EXPECT_LE(renderer->GetHeldRows(), LxThumbRenderer::kTileRows);
        const int left = kMargin + (200 - c.width) / 2;
        // The outline's top-left corner, the background beside the thumbnail,
        // and the thumbnail down to its last row.
        const LxMemDC shown = Shown(*renderer, 0);
        EXPECT_EQ(shown.GetPixel(left, kSpacing), kWhite);
        EXPECT_EQ(shown.GetPixel(left - 1, kSpacing + 100), LxRenderer::kBackground);
        EXPECT_EQ(shown.GetPixel(left + c.width, kSpacing + 100), LxRenderer::kBackground);
        for (const int row : {400, 799})
            EXPECT_NE(Shown(*renderer, row - 100).GetPixel(left + c.width / 2, kSpacing + 100), LxRenderer::kBackground)
                << row;
        EXPECT_TRUE(HasCaption(*renderer, 600, 200, 200, L"Frame:1"));
    }
}

// The same stored ramp as MONOCHROME1 shows the exact reverse greys of MONOCHROME2.
TEST_F(LxThumbRendererTest, MonochromeOneThumbnailIsReversed)
{
    std::vector<LxMemDC> shown;
    for (const char* photometric : {"MONOCHROME1", "MONOCHROME2"})
    {
        const ProjectPtr project = Open(LxWriteTestSeries(m_folder / photometric, LxTestMonochromeRamp(photometric)));
        ASSERT_TRUE(project);
        // 512 pixels for the 256 × 4 ramp: a thumbnail of 512 × 8.
        auto renderer = MakeRenderer(project, LxSize(532, 60));
        ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
        shown.push_back(Shown(*renderer, 0));
    }
    EXPECT_GT(Grey(shown[0], kMargin + 1, kSpacing + 4), 200);
    EXPECT_LT(Grey(shown[1], kMargin + 1, kSpacing + 4), 55);
    for (int y = kSpacing + 1; y < kSpacing + 7; ++y)
        for (int x = kMargin + 1; x < kMargin + 511; ++x)
            ASSERT_EQ(Grey(shown[0], x, y), 255 - Grey(shown[1], x, y)) << x << "," << y;
}

// The thumbnail of a 16-bit RGB image shows its red, green and blue bars.
TEST_F(LxThumbRendererTest, SixteenBitColourThumbnailShowsItsColours)
{
    const ProjectPtr project = Open(LxWriteTestSeries(m_folder / "rgb", LxTestColourBars16()));
    ASSERT_TRUE(project);
    // 160 pixels for the 16 × 12 image: a thumbnail of 160 × 120, each bar 40 rows.
    auto renderer = MakeRenderer(project, LxSize(180, 160));
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    const LxMemDC shown = Shown(*renderer, 0);
    const LxColor bars[] = {LxColor(255, 0, 0), LxColor(0, 255, 0), LxColor(0, 0, 255)};
    for (int bar = 0; bar < 3; ++bar)
        for (int x = kMargin + 10; x < kMargin + 160; x += 50)
            EXPECT_EQ(shown.GetPixel(x, kSpacing + 40 * bar + 20), bars[bar]) << "bar " << bar << ", x " << x;
}

TEST_F(LxThumbRendererTest, ResetEmptiesTheStrip)
{
    auto renderer = StripOf(Small(2));
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_DATA));
    ASSERT_TRUE(renderer->IsValid());
    ASSERT_TRUE(renderer->Update(false, nullptr, UPDATE_RESET));
    EXPECT_FALSE(renderer->IsValid());
    EXPECT_EQ(renderer->GetSliceCount(), 0);
    EXPECT_EQ(renderer->GetSlice(LxPoint(0, 100)), -1);
    EXPECT_EQ(Shown(*renderer, 0).GetPixel(kMargin + 100, kSpacing + 100), LxRenderer::kBackground);
}

// The view copies the strip and asks for items while a pass fills it.
TEST_F(LxThumbRendererTest, ViewReadsTheStripWhileAPassFillsIt)
{
    auto renderer = StripOf(Small(12));
    ASSERT_TRUE(renderer);
    LxRecordingCallBack callBack;
    for (int pass = 0; pass < 3; ++pass)
    {
        const std::size_t before = callBack.Count();
        ASSERT_TRUE(renderer->Update(true, &callBack, UPDATE_DATA));
        int reads = 0;
        while (callBack.Count() < before + 13 || reads < 10)
        {
            // The pass may change the count between the reads: the item fits one of them.
            const int countBefore = renderer->GetSliceCount();
            const int item = renderer->GetSlice(LxPoint(0, 300));
            const int count = std::max(countBefore, renderer->GetSliceCount());
            EXPECT_TRUE(item == -1 || (item >= 0 && item < count));
            EXPECT_GE(renderer->GetStripHeight(), 0);
            const LxMemDC shown = Shown(*renderer, 200);
            ++reads;
            ASSERT_TRUE(reads < 100000);
        }
    }
    renderer->CancelUpdating();
    EXPECT_EQ(renderer->GetSliceCount(), 12);
}
