// A slice rendered the way a slice view asks for it: a 512 × 512 16-bit CT slice into
// a 1024 × 1024 view with a window, the "Hot Iron" colour scheme, cubic zoom and two
// annotations (a distance and an arrow), on the calling thread. Beside it, on the same
// file in the same run, DCMTK's DicomImage scaling the slice bicubically to 1024 × 1024
// and windowing it to 8-bit grey (DCMTK has no colour scheme for grey images).
//
// BM_LxSliceRenderer_NewSlice: every render shows the other of two slices (the plane
// is read from the slice cache, scaled, looked up and drawn); BM_LxSliceRenderer_Window:
// a new window on the same slice (look-up and drawing only).
#include <cstdint>
#include <filesystem>
#include <memory>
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

namespace
{
namespace fs = std::filesystem;

constexpr int kSide = 512;
constexpr int kView = 1024;
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;

/// A 12-bit CT-like slice with structure in both directions; slice s shifted by 50·s.
long Pixel(int slice, int x, int y)
{
    return (x * 7 + y * 13 + (x * y) % 97 + 50 * slice) % 4096;
}

/// Two slices written once into a scratch folder and opened as a project.
class Scene
{
public:
    Scene() : m_folder(fs::temp_directory_path() / ("velmora-render-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_folder);
        LxDataInitialize();
        LxOptions::Instance()->SetTempDir(wxString::FromUTF8(m_folder.string()));
        LxTestSeries series;
        series.slices = 2;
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
    static Scene scene;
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
} // namespace

BENCHMARK(BM_LxSliceRenderer_NewSlice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxSliceRenderer_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkDicomImage_ScaleAndWindow)->Unit(benchmark::kMillisecond);
