// Every image of a project exported as a 24-bit Windows bitmap: a series of 300
// 12-bit CT-like slices of 512 × 512 written by the export thread (each slice
// rendered at its own size with a window, then captured and written), beside
// DCMTK's dcm2pnm writing the same slices with the same window as 24-bit BMP
// (+obt) in the same run.
//
// BM_LxExportThread_Series300: one export of the whole series, metadata corners
// hidden (dcm2pnm prints none); BM_LxExportThread_Series300_Corners: the same
// with the standard corners printed. BM_Dcm2pnm_Series300: dcm2pnm run once per
// file, one process after the other, as it converts one file per run; its time
// therefore includes starting a process and loading the data dictionary for
// each slice. The target: the export takes at most 1.5 × dcm2pnm's time.
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include "LxBenchScene.h"
#include "LxExportThread.h"
#include "LxProject.h"
#include "LxTestDocument.h"
#include "ViewParams.h"
#include "ViewSettings.h"

extern char** environ;

namespace
{
constexpr int kSlices = 300;
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;
constexpr std::uint32_t kRunLimitMs = 30u * 60u * 1000u;

LxBenchScene& TheScene()
{
    static LxBenchScene scene(kSlices, "export");
    return scene;
}

std::filesystem::path OutFolder(const char* name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora-export-bench-" + std::to_string(::getpid())) / name;
    std::filesystem::create_directories(folder);
    return folder;
}

/// Exports the scene's project into `name` once per iteration.
void RunExport(benchmark::State& state, bool corners)
{
    LxBenchScene& scene = TheScene();
    if (!scene.Project() || scene.Project()->GetImageItemCount() != kSlices)
    {
        state.SkipWithError("the series did not open");
        return;
    }
    ViewParams* params = scene.Project()->GetVolumeViewParams(0);
    params->SetWL(kCenter);
    params->SetWW(kWidth);
    LxTestDocument document;
    document.SetProject(scene.Project());
    document.GetViewSettings().SetShowMetadata(corners);
    if (corners)
        document.MetadataConfig().CreateStandard();
    const std::filesystem::path out = OutFolder(corners ? "corners" : "bare");
    LxExportThread thread;
    thread.SetDocument(&document);
    thread.SetFolder(wxString::FromUTF8(out.string()));
    // Untimed: the slices reach the slice cache, as they have long before a user exports.
    if (!thread.Start() || !thread.Wait(kRunLimitMs))
    {
        state.SkipWithError("the export did not run");
        return;
    }
    for (auto _ : state)
    {
        if (!thread.Start() || !thread.Wait(kRunLimitMs))
        {
            state.SkipWithError("the export did not run");
            break;
        }
    }
    if (std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()) != kSlices)
        state.SkipWithError("not every slice was written");
    std::filesystem::remove_all(out);
    state.SetItemsProcessed(state.iterations() * kSlices);
}

void BM_LxExportThread_Series300(benchmark::State& state)
{
    RunExport(state, false);
}

void BM_LxExportThread_Series300_Corners(benchmark::State& state)
{
    RunExport(state, true);
}

/// Runs dcm2pnm on one file; true when it succeeded.
bool Dcm2pnm(const std::filesystem::path& in, const std::filesystem::path& out)
{
    const std::string center = std::to_string(static_cast<int>(kCenter));
    const std::string width = std::to_string(static_cast<int>(kWidth));
    std::vector<std::string> args = {"dcm2pnm", "+obt", "+Ww", center, width, in.string(), out.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dcm2pnm", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Dcm2pnm_Series300(benchmark::State& state)
{
    LxBenchScene& scene = TheScene();
    if (scene.Slices() != kSlices)
    {
        state.SkipWithError("the series was not written");
        return;
    }
    const std::filesystem::path out = OutFolder("dcm2pnm");
    for (auto _ : state)
        for (int i = 0; i < scene.Slices(); ++i)
            if (!Dcm2pnm(scene.File(i), out / (scene.File(i).filename().string() + ".bmp")))
            {
                state.SkipWithError("dcm2pnm failed");
                return;
            }
    std::filesystem::remove_all(out);
    state.SetItemsProcessed(state.iterations() * kSlices);
}
} // namespace

BENCHMARK(BM_LxExportThread_Series300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LxExportThread_Series300_Corners)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Dcm2pnm_Series300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(OutFolder("").parent_path(), error);
    return 0;
}
