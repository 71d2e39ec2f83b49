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
// captions), filled on the renderer's pass thread while this thread copies the visible
// part of the strip as a view repaints: BM_LxThumbRenderer_Strip300 reports the longest
// single copy (max_ui_wait_ms, the longest the UI thread waits for the DC mutex) beside
// the fill time. Beside it, DCMTK's DicomImage scaling each of the 300 decoded slices to
// 200 × 200 and windowing it to its own range (BM_DcmtkDicomImage_Thumbnails300).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include "LxAnnArrow.h"
#include "LxAnnDistance.h"
#include "LxAnnotations.h"
#include "LxDataLibrary.h"
#include "LxOptions.h"
#include "LxProject.h"
#include "LxSliceLoc.h"
#include "LxSliceRenderer.h"
#include "LxTestSeries.h"
#include "LxThumbRenderer.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kSide = 512;
constexpr int kView = 1024;
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;
constexpr int kStripItems = 300;
constexpr int kThumb = 200;
/// The strip view: 200-pixel thumbnails between the 10-pixel margins.
constexpr int kStripWidth = kThumb + 20;
constexpr int kStripView = 800;

/// A 12-bit CT-like slice with structure in both directions; slice s shifted by 50·s.
long Pixel(int slice, int x, int y)
{
    return (x * 7 + y * 13 + (x * y) % 97 + 50 * slice) % 4096;
}

/// Slices written once into a scratch folder and opened as a project.
class Scene
{
public:
    Scene(int slices, const std::string& name)
        : m_folder(fs::temp_directory_path() / ("velmora-" + name + "-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_folder);
        LxDataInitialize();
        LxOptions::Instance()->SetTempDir(wxString::FromUTF8(m_folder.string()));
        LxTestSeries series;
        series.slices = slices;
        series.format.columns = kSide;
        series.format.rows = kSide;
        series.format.bitsStored = 12;
        series.pixels = [](int frame, int x, int y, int) { return Pixel(frame, x, y); };
        m_paths = LxWriteTestSeries(m_folder / "ct", series);
        std::vector<wxString> paths;
        for (const fs::path& path : m_paths)
            paths.push_back(wxString::FromUTF8(path.string()));
        m_project = LxProject::New();
        if (!m_project->LoadProject(paths, LxOpenFiles, wxString::FromUTF8(m_folder.string()).wc_str(), nullptr))
            m_project.reset();
    }
    ~Scene()
    {
        m_project.reset();
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    const boost::intrusive_ptr<LxProject>& Project() const { return m_project; }
    const fs::path& File(int slice) const { return m_paths[std::size_t(slice)]; }
    int Slices() const { return static_cast<int>(m_paths.size()); }

    LxSliceLoc Location(int slice) const
    {
        LxSliceLoc loc;
        m_project->GetSliceLoc(m_project->GetImage(0), XY, slice, 0, loc);
        return loc;
    }

private:
    fs::path m_folder;
    std::vector<fs::path> m_paths;
    boost::intrusive_ptr<LxProject> m_project;
};

Scene& TheScene()
{
    static Scene scene(2, "render");
    return scene;
}

Scene& TheStrip()
{
    static Scene scene(kStripItems, "thumbs");
    return scene;
}

/// A renderer of slice 0 in the view, with the window, the scheme and two annotations,
/// after its first pass.
std::unique_ptr<LxSliceRenderer> ReadyRenderer(benchmark::State& state)
{
    Scene& scene = TheScene();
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
    /// Waits for a call after the first `seen` ones; the calls so far.
    int WaitBeyond(int seen)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_calls > seen; });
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

void BM_LxThumbRenderer_Strip300(benchmark::State& state)
{
    Scene& scene = TheStrip();
    if (!scene.Project())
    {
        state.SkipWithError("the series did not open");
        return;
    }
    LxThumbRenderer renderer;
    renderer.SetProject(scene.Project());
    renderer.SetWndSize(LxSize(kStripWidth, kStripView));
    // The first pass fills the slice cache; the measured ones read from it.
    if (!renderer.Update(false, nullptr, UPDATE_DATA) || renderer.GetSliceCount() != kStripItems)
    {
        state.SkipWithError("the first pass failed");
        return;
    }
    LxMemDC view;
    view.Create(kStripWidth, kStripView);
    const int scroll = std::max(0, renderer.GetStripHeight() - kStripView) / 2;
    double longestWait = 0;
    for (auto _ : state)
    {
        PassEnd end;
        if (!renderer.Update(true, &end, UPDATE_DATA))
        {
            state.SkipWithError("the pass did not start");
            break;
        }
        // A view repainting as the thumbnails arrive.
        int seen = 0;
        while (renderer.IsUpdating())
        {
            seen = end.WaitBeyond(seen);
            const auto start = std::chrono::steady_clock::now();
            renderer.DrawROI(&view, 0, scroll);
            const std::chrono::duration<double, std::milli> wait = std::chrono::steady_clock::now() - start;
            longestWait = std::max(longestWait, wait.count());
        }
        renderer.CancelUpdating(); // joins the finished pass
        if (end.Failed() || end.WaitBeyond(kStripItems) != kStripItems + 1)
            state.SkipWithError("a thumbnail failed");
    }
    state.counters["max_ui_wait_ms"] = longestWait;
    state.SetItemsProcessed(state.iterations() * kStripItems);
}

void BM_DcmtkDicomImage_Thumbnails300(benchmark::State& state)
{
    Scene& scene = TheStrip();
    if (!scene.Project())
    {
        state.SkipWithError("the series did not open");
        return;
    }
    // Decoded once, as the slice cache holds the strip's slices decoded.
    std::vector<std::unique_ptr<DicomImage>> images;
    for (int i = 0; i < scene.Slices(); ++i)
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
    state.SetItemsProcessed(state.iterations() * kStripItems);
}
} // namespace

BENCHMARK(BM_LxSliceRenderer_NewSlice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxSliceRenderer_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkDicomImage_ScaleAndWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxThumbRenderer_Strip300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DcmtkDicomImage_Thumbnails300)->Unit(benchmark::kMillisecond);
