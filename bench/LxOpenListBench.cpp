// The DICOM lists of the Open dialogs filling themselves from a folder of 1,000 CT files
// (128 × 128, 16-bit) in ten series, timed until every row is in and the fill thread has
// ended: the file list (1,000 rows, merged every 500 ms) and the series list (ten rows,
// merged on each posted refresh). Each reports longest_merge_ms, the longest the UI thread
// spent in one event while the list filled, which is the longest merge of the queue into
// the rows. Beside them, on the same files in the same run, DCMTK reading each file's
// header alone (up to the pixel data) on one thread: BM_Dcmtk_ReadHeaders1000.
// BM_LxSerieParser_OpenDir1000 is the series parser taking the same folder, as the
// Open Directory command does before the project sorts the files.
//
// Needs a display: run under xvfb-run.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "LxDataLibrary.h"
#include "LxFileListCtrl.h"
#include "LxSerieListCtrl.h"
#include "LxSerieParser.h"
#include "LxTestDicom.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kFiles = 1000;
constexpr int kSeries = 10;
constexpr int kSide = 128;

fs::path FolderPath()
{
    return fs::temp_directory_path() / ("velmora-openlist-bench-" + std::to_string(getpid()));
}

/// The folder of 1,000 files, written once for the whole run.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        const fs::path path = FolderPath();
        LxTestPixelFormat format;
        format.columns = kSide;
        format.rows = kSide;
        for (int i = 0; i < kFiles; ++i)
        {
            const int series = i % kSeries;
            LxTestDicom file;
            file.Set(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9." + std::to_string(series + 1));
            file.Set(DCM_PatientName, "Bench^Patient" + std::to_string(series));
            file.Set(DCM_StudyDescription, "Head");
            file.Set(DCM_SeriesDate, "20240116");
            file.Set(DCM_InstanceNumber, std::to_string(i / kSeries + 1));
            file.SetPixels(format);
            char name[16];
            std::snprintf(name, sizeof name, "IM%05d", i);
            file.Save(path / name);
        }
        return path;
    }();
    return folder;
}

/// Fills the list from the folder and pumps until it shows `rows` rows and its fill has
/// ended; the longest single event handled meanwhile, in milliseconds.
double FillAndPump(LxOpenDlgList& list, int rows)
{
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    const auto timed = [&](auto&& step) {
        const auto start = Clock::now();
        step();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    list.Fill(Folder().wstring().c_str());
    const auto end = Clock::now() + std::chrono::seconds(120);
    while ((list.IsBusy() || list.GetItemCount() != rows) && Clock::now() < end)
    {
        while (loop.Pending())
            timed([&] { loop.Dispatch(); });
        timed([] { wxTheApp->ProcessPendingEvents(); });
        wxMilliSleep(1);
    }
    return longest;
}

template <class List>
void FillBench(benchmark::State& state, int rows)
{
    Folder();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(700, 400));
    frame->Show();
    auto* list = new List;
    list->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(680, 380));
    double longest = 0;
    for (auto _ : state)
    {
        longest = std::max(longest, FillAndPump(*list, rows));
        if (list->GetItemCount() != rows)
            state.SkipWithError("the list did not fill");
    }
    state.counters["longest_merge_ms"] = longest;
    state.SetItemsProcessed(state.iterations() * kFiles);
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

void BM_LxFileListCtrl_Fill1000(benchmark::State& state)
{
    FillBench<LxFileListCtrl>(state, kFiles);
}
BENCHMARK(BM_LxFileListCtrl_Fill1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LxSerieListCtrl_Fill1000(benchmark::State& state)
{
    FillBench<LxSerieListCtrl>(state, kSeries);
}
BENCHMARK(BM_LxSerieListCtrl_Fill1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LxSerieParser_OpenDir1000(benchmark::State& state)
{
    Folder();
    for (auto _ : state)
    {
        // No window to show progress on.
        const std::unique_ptr<LxSerieParser> parser = LxSerieParser::OpenDir(Folder().wstring().c_str(), nullptr);
        if (!parser || parser->GetFileCount() != kFiles)
            state.SkipWithError("the folder did not open");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LxSerieParser_OpenDir1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Dcmtk_ReadHeaders1000(benchmark::State& state)
{
    Folder();
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(Folder()))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (auto _ : state)
        for (const std::string& path : paths)
        {
            DcmFileFormat file;
            const OFCondition status = file.loadFileUntilTag(path.c_str(), EXS_Unknown, EGL_noChange,
                                                             DCM_MaxReadLength, ERM_autoDetect, DCM_PixelData);
            OFString uid;
            file.getDataset()->findAndGetOFString(DCM_SeriesInstanceUID, uid);
            benchmark::DoNotOptimize(status.good());
            benchmark::DoNotOptimize(uid.c_str());
        }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_Dcmtk_ReadHeaders1000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    LxDataInitialize();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(FolderPath(), ignored);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
