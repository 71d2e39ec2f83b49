// A slice rendered the way a slice view asks for it: a 512 × 512 16-bit CT slice into
// a 1024 × 1024 view with a window, the "Hot Iron" colour scheme, cubic zoom and two
// annotations (a distance and an arrow), on the calling thread. Beside it, on the same
// file in the same run, DCMTK's DicomImage scaling the slice bicubically to 1024 × 1024
// and windowing it to 8-bit grey (DCMTK has no colour scheme for grey images).
//
// BM_LxSliceRenderer_NewSlice: every render shows the other of two slices (the plane
// is read from the slice cache, scaled, looked up and drawn); BM_LxSliceRenderer_Window:
// a new window on the same slice (look-up and drawing only).
//
// A thumbnail strip of 300 such slices (200 × 200 thumbnails with outlines and
// captions) as a user sees it: the renderer draws the thumbnails near the rows an
// 800-pixel view shows, on its pass thread, while this thread copies the shown part
// as a view repaints; then the view scrolls to the end of the strip and the renderer
// draws the thumbnails near there (BM_LxThumbRenderer_Strip300: "thumbnails" drawn
// per iteration, "max_ui_wait_ms" the longest single copy, that is the longest the UI
// thread waits for the DC mutex). Beside it, DCMTK's DicomImage scaling the same
// decoded slices to 200 × 200 and windowing each to its own range
// (BM_DcmtkDicomImage_Thumbnails300); compare the time per thumbnail (items).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxAnnotations.h"
#include "LxBenchScene.h"
#include "LxProject.h"
#include "LxSliceLoc.h"
#include "LxSliceRenderer.h"
#include "LxThumbRenderer.h"

namespace
{
constexpr int kView = 1024;
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;
constexpr int kStripItems = 300;
constexpr int kThumb = 200;
/// The strip view: 200-pixel thumbnails between the 10-pixel margins.
constexpr int kStripWidth = kThumb + 20;
constexpr int kStripView = 800;

LxBenchScene& TheScene()
{
    static LxBenchScene scene(2, "render");
    return scene;
}

LxBenchScene& TheStrip()
{
    static LxBenchScene scene(kStripItems, "thumbs");
    return scene;
}

/// A renderer of slice 0 in the view, with the window, the scheme and two annotations,
/// after its first pass.
std::unique_ptr<LxSliceRenderer> ReadyRenderer(benchmark::State& state)
{
    LxBenchScene& scene = TheScene();
    if (!scene.Project())
    {
        state.SkipWithError("the series did not open");
        return nullptr;
    }
    auto renderer = std::make_unique<LxSliceRenderer>();
    renderer->SetProject(scene.Project());
    renderer->SetWndSize(LxSize(kView, kView));
    renderer->SetSlice(scene.Location(0));
    renderer->GetViewParams().SetWL(kCenter);
    renderer->GetViewParams().SetWW(kWidth);
    renderer->GetViewParams().SetColorScheme(LxColorScheme(LxColorSchemeHotIron));
    if (!renderer->Update(false, nullptr, UPDATE_SLICE))
    {
        state.SkipWithError("the first pass failed");
        return nullptr;
    }
    LxTuple4D<double> a, b, c;
    renderer->SliceToWorld(LxTuple2D<double>(100, 100), a);
    renderer->SliceToWorld(LxTuple2D<double>(400, 300), b);
    renderer->SliceToWorld(LxTuple2D<double>(256, 450), c);
    const auto distance = LxAnnDistance::New();
    distance->SetData(a, b);
    const auto arrow = LxAnnArrow::New();
    arrow->SetData(c, b);
    LxAnnotations annotations;
    annotations.push_back(distance);
    annotations.push_back(arrow);
    renderer->SetAnnotations(annotations);
    return renderer;
}

void BM_LxSliceRenderer_NewSlice(benchmark::State& state)
{
    const std::unique_ptr<LxSliceRenderer> renderer = ReadyRenderer(state);
    if (!renderer)
        return;
    int slice = 0;
    for (auto _ : state)
    {
        slice = 1 - slice;
        renderer->SetSlice(TheScene().Location(slice));
        if (!renderer->Update(false, nullptr, UPDATE_SLICE))
            state.SkipWithError("a pass failed");
        benchmark::DoNotOptimize(renderer->GetDC().GetBits());
    }
    state.SetItemsProcessed(state.iterations() * kView * kView);
}

void BM_LxSliceRenderer_Window(benchmark::State& state)
{
    const std::unique_ptr<LxSliceRenderer> renderer = ReadyRenderer(state);
    if (!renderer)
        return;
    double level = kCenter;
    for (auto _ : state)
    {
        level = level == kCenter ? kCenter + 100 : kCenter;
        renderer->GetViewParams().SetWL(level);
        if (!renderer->Update(false, nullptr, UPDATE_WINDOWING))
            state.SkipWithError("a pass failed");
        benchmark::DoNotOptimize(renderer->GetDC().GetBits());
    }
    state.SetItemsProcessed(state.iterations() * kView * kView);
}

void BM_DcmtkDicomImage_ScaleAndWindow(benchmark::State& state)
{
    if (!TheScene().Project())
    {
        state.SkipWithError("the series did not open");
        return;
    }
    DicomImage image(TheScene().File(0).c_str());
    if (image.getStatus() != EIS_Normal)
    {
        state.SkipWithError("DicomImage refused the slice");
        return;
    }
    for (auto _ : state)
    {
        // 4: bicubic magnification.
        const std::unique_ptr<DicomImage> scaled(image.createScaledImage(static_cast<unsigned long>(kView), static_cast<unsigned long>(kView), 4, 0));
        if (!scaled)
        {
            state.SkipWithError("createScaledImage failed");
            break;
        }
        scaled->setWindow(kCenter, kWidth);
        const void* out = scaled->getOutputData(8);
        if (out == nullptr)
            state.SkipWithError("getOutputData failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kView * kView);
}
/// Counts the thumbnails and the end of an asynchronous strip pass, and wakes the
/// thread that repaints as a view would after each of them.
class PassEnd : public LxRenderCallBack
{
public:
    void OnUpdateFinished(bool success, unsigned long) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_failed = m_failed || !success;
            ++m_calls;
        }
        m_changed.notify_all();
    }
    /// Waits for a call after the first `seen` ones; the calls so far. The pass's last
    /// call comes just before it ends, with nothing after it to wake this thread: a
    /// short wait keeps that gap out of the measured time.
    int WaitBeyond(int seen)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::microseconds(100), [&] { return m_calls > seen; });
        return m_calls;
    }
    int Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool Failed()
    {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
    bool m_failed = false;
};

/// The items the strip drew in the last run of BM_LxThumbRenderer_Strip300,
/// for DCMTK to scale the same ones.
std::vector<int>& DrawnItems()
{
    static std::vector<int> items;
    return items;
}

/// One pass of the strip for the rows shown at `top`, copied as a view repaints
/// while it fills; the thumbnails drawn, -1 when the pass failed.
int DrawShownPart(LxThumbRenderer& renderer, LxMemDC& view, int top, unsigned long flags, double& longestWait)
{
    renderer.SetViewTop(top);
    PassEnd end;
    if (!renderer.Update(true, &end, flags))
        return -1;
    int seen = 0;
    while (renderer.IsUpdating())
    {
        seen = end.WaitBeyond(seen);
        const auto start = std::chrono::steady_clock::now();
        renderer.DrawROI(&view, 0, top);
        const std::chrono::duration<double, std::milli> wait = std::chrono::steady_clock::now() - start;
        longestWait = std::max(longestWait, wait.count());
    }
    const int calls = end.Calls();
    // Every thumbnail drawn calls back, and the pass once more at its end.
    return end.Failed() ? -1 : calls - 1;
}

/// The items whose slots reach into the tiles a pass draws for the rows shown
/// at `top`: the tiles that hold the rows shown and one view's height above and below.
std::vector<int> ItemsNear(const LxThumbRenderer& renderer, int top)
{
    const int strip = renderer.GetStripHeight();
    const int rows = LxThumbRenderer::kTileRows;
    const int begin = std::max(0, top - kStripView) / rows * rows;
    const int end = (std::min(strip, top + 2 * kStripView) - 1) / rows * rows + rows;
    std::vector<int> items;
    for (int i = 0; i < renderer.GetSliceCount(); ++i)
    {
        const int slotTop = renderer.GetSlicePos(i);
        const int slotEnd = i + 1 < renderer.GetSliceCount() ? renderer.GetSlicePos(i + 1) : strip;
        if (slotEnd > begin && slotTop < end)
            items.push_back(i);
    }
    return items;
}

void BM_LxThumbRenderer_Strip300(benchmark::State& state)
{
    LxBenchScene& scene = TheStrip();
    if (!scene.Project())
    {
        state.SkipWithError("the series did not open");
        return;
    }
    // The first pass lays the strip out and fills the slice cache; the measured ones read from it.
    {
        LxThumbRenderer first;
        first.SetProject(scene.Project());
        first.SetWndSize(LxSize(kStripWidth, kStripView));
        if (!first.Update(false, nullptr, UPDATE_DATA) || first.GetSliceCount() != kStripItems)
        {
            state.SkipWithError("the first pass failed");
            return;
        }
        for (int top = 0; top < first.GetStripHeight(); top += kStripView)
        {
            first.SetViewTop(top);
            first.Update(false, nullptr, 0);
        }
    }
    LxThumbRenderer renderer;
    renderer.SetProject(scene.Project());
    renderer.SetWndSize(LxSize(kStripWidth, kStripView));
    LxMemDC view;
    view.Create(kStripWidth, kStripView);
    double longestWait = 0;
    long thumbnails = 0;
    for (auto _ : state)
    {
        // The strip of a series just opened: the rows at the top, then a scroll to the end.
        const int atTop = DrawShownPart(renderer, view, 0, UPDATE_DATA, longestWait);
        const int bottom = std::max(0, renderer.GetStripHeight() - kStripView);
        const int atEnd = DrawShownPart(renderer, view, bottom, 0, longestWait);
        state.PauseTiming();
        if (atTop <= 0 || atEnd <= 0 || renderer.NeedsDrawing())
        {
            state.SkipWithError("a thumbnail failed");
            break;
        }
        thumbnails += atTop + atEnd;
        // What the strip drew: the items near the top and near the end, each once.
        std::vector<int> items = ItemsNear(renderer, 0);
        for (const int item : ItemsNear(renderer, bottom))
            if (std::find(items.begin(), items.end(), item) == items.end())
                items.push_back(item);
        DrawnItems() = items;
        state.ResumeTiming();
    }
    state.counters["max_ui_wait_ms"] = longestWait;
    state.counters["thumbnails"] = benchmark::Counter(double(thumbnails), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(thumbnails);
}

void BM_DcmtkDicomImage_Thumbnails300(benchmark::State& state)
{
    LxBenchScene& scene = TheStrip();
    if (!scene.Project())
    {
        state.SkipWithError("the series did not open");
        return;
    }
    std::vector<int> items = DrawnItems();
    if (items.empty())
        for (int i = 0; i < scene.Slices(); ++i)
            items.push_back(i);
    // Decoded once, as the slice cache holds the strip's slices decoded.
    std::vector<std::unique_ptr<DicomImage>> images;
    for (const int i : items)
    {
        images.push_back(std::make_unique<DicomImage>(scene.File(i).c_str()));
        if (images.back()->getStatus() != EIS_Normal)
        {
            state.SkipWithError("DicomImage refused a slice");
            return;
        }
    }
    for (auto _ : state)
    {
        for (const std::unique_ptr<DicomImage>& image : images)
        {
            // 1: the pbmplus algorithm, which also reduces.
            const std::unique_ptr<DicomImage> scaled(image->createScaledImage(
                static_cast<unsigned long>(kThumb), static_cast<unsigned long>(kThumb), 1, 0));
            if (!scaled)
            {
                state.SkipWithError("createScaledImage failed");
                return;
            }
            scaled->setMinMaxWindow();
            const void* out = scaled->getOutputData(8);
            if (out == nullptr)
                state.SkipWithError("getOutputData failed");
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["thumbnails"] = double(images.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(images.size()));
}
} // namespace

BENCHMARK(BM_LxSliceRenderer_NewSlice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxSliceRenderer_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkDicomImage_ScaleAndWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxThumbRenderer_Strip300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DcmtkDicomImage_Thumbnails300)->Unit(benchmark::kMillisecond);
