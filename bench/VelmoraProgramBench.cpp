// The program opening a folder from its command line, to its first painted slice.
//
// For the synthetic CT series of LxSlideBench (300 slices of 512 x 512 pixels,
// 12 bits stored), uncompressed and JPEG 2000 lossless, it measures in the same run:
//   (s) bin/Velmora without arguments: from starting the process until its
//       window shows its empty slice view (the view's background grey at the centre);
//   (a) LxSlideBench's time to slice 0: the data master opens the files and
//       slice 0 is read, in this process;
//   (p) bin/Velmora <folder>: from starting the process until its window shows
//       slice 0 painted (on the centre row: black air, and the body's grey levels at
//       the columns where the series puts soft tissue, lung and heart).
// The target, for the uncompressed series: p at most 0.8 x (1.5 x a + s). Each time is
// the median of several runs with the files in the page cache; each program run
// has a scratch user of its own (no patient index, no options), and is ended by
// SIGTERM before the next starts.
//
// It also measures the program's peak resident memory (VmHWM of
// /proc/<pid>/status) once the slice cache of the uncompressed series is
// complete (its log says "Stop slide initialization thread"), beside the
// series' pixel bytes (300 x 512 x 512 x 2 = 157,286,400): target at most 2 x.
//
// And for a folder of 2,000 single-slice files of 128 x 128 pixels: the program
// opening it to its first painted slice (p) beside its bare start (s), DCMTK
// reading every header on one thread (h) and loading one file with its pixels
// (o); target p at most 1.3 x (s + h + o).
//
// Usage: VelmoraProgramBench [folder] [runs]. Needs a display: run it under
// xvfb-run. The series are those of LxSlideBench in the same folder (default:
// the temporary folder's velmora-slide-bench), written there the first time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include "LxBenchCtSeries.h"
#include "LxDataLibrary.h"
#include "LxFileTools.h"
#include "LxOptions.h"
#include "LxTestCodecs.h"
#include "LxTestProgram.h"
#include "LxTestProgramWindow.h"
#include "LxTestSeries.h"

namespace
{
using namespace LxBenchCt;

/// Only against a broken build: a run that takes longer counts as failed.
constexpr auto kLimit = std::chrono::seconds(120);
/// The empty slice view's grey (LxRenderView::kBackground).
constexpr LxTestRgb kBackground{64, 64, 64};

bool IsBlack(const LxTestRgb& rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](unsigned char c) { return c <= 15; });
}

/// The empty view: the background grey at the window's centre.
bool ShowsEmptyView(LxTestProgramWindow& window)
{
    LxTestRgb centre{};
    return window.Find() && window.Pixel(window.Width() / 2, window.Height() / 2, centre) && centre == kBackground;
}

bool IsGrey(const LxTestRgb& rgb)
{
    return std::abs(int(rgb[0]) - int(rgb[1])) <= 2 && std::abs(int(rgb[1]) - int(rgb[2])) <= 2;
}

/// Slice 0 painted: on the centre row, the air on either side of the body is
/// black, the body between spans the width the series gives it at that row,
/// and its soft tissue, lungs and heart have their grey levels in any window
/// (a window still black, or the empty view, fails). Image columns are found
/// from the air: the two outermost black runs that mirror each other are
/// image columns 0 to 35 and 477 to 511 (StoredValue: a body 440 wide).
bool ShowsSlice(LxTestProgramWindow& window)
{
    std::vector<LxTestRgb> row;
    if (!window.Find() || !window.Row(window.Height() / 2, row) || row.empty())
        return false;
    const int middle = int(row.size()) / 2;
    if (row[std::size_t(middle)] == kBackground)
        return false;
    struct Run
    {
        int first;
        int last;
    };
    std::vector<Run> runs;
    for (int x = 0; x < int(row.size()); ++x)
        if (IsBlack(row[std::size_t(x)]))
        {
            if (!runs.empty() && runs.back().last == x - 1)
                runs.back().last = x;
            else
                runs.push_back({x, x});
        }
    const auto grey = [&](double imageX, const Run& left, double scale) {
        const int x = left.first + int(std::lround((imageX + 0.5) * scale));
        const LxTestRgb& rgb = row[std::size_t(std::clamp(x, 0, int(row.size()) - 1))];
        return IsGrey(rgb) ? int(rgb[0]) : -1;
    };
    for (const Run& left : runs)
        for (const Run& right : runs)
        {
            if (left.last >= middle || right.first <= middle)
                continue;
            const int width = right.last - left.first + 1;
            const double scale = width / double(kSize);
            const int leftAir = left.last - left.first + 1;
            const int rightAir = right.last - right.first + 1;
            const double body = (right.first - left.last - 1) / double(width);
            // Rows near the centre of the body: 440 of 512 columns, a little less off the middle.
            if (width < 64 || std::abs(leftAir - rightAir) > 2 + width / 50 || body < 0.80 || body > 0.88)
                continue;
            const int tissue = grey(85, left, scale);  // 35 HU, between skin and lung
            const int lung = grey(160, left, scale);   // -820 HU
            const int heart = grey(262, left, scale);  // 45 HU
            if (tissue > 15 && tissue != kBackground[0] && lung >= 0 && lung < tissue && heart >= 0 &&
                std::abs(heart - tissue) <= 24)
                return true;
        }
    return false;
}

/// Ends the program by SIGTERM, as the system does, and removes its scratch user.
void EndProgram(LxTestProgram& program, const fs::path& scratch)
{
    program.Signal(SIGTERM);
    if (!program.WaitExit(std::chrono::duration_cast<std::chrono::milliseconds>(kLimit)))
        std::fprintf(stderr, "the program did not end after SIGTERM:\n%s\n", program.Output().c_str());
    fs::remove_all(scratch);
}

/// Starts the program with the arguments in a new scratch user and waits
/// until `shown` holds for its window; the time in ms, -1 when it failed.
double TimeProgram(const fs::path& scratch, const std::vector<std::string>& arguments,
                   const std::function<bool(LxTestProgramWindow&)>& shown)
{
    fs::remove_all(scratch);
    const LxTestScratchUser user(scratch);
    LxTestProgram program(LxProgramBesideTest("Velmora"), user);
    const auto start = Clock::now();
    if (!program.Start(arguments))
        return -1.0;
    LxTestProgramWindow window(program.Pid());
    double ms = -1.0;
    while (window.IsOpen() && Clock::now() - start < kLimit && program.IsRunning())
    {
        if (shown(window))
        {
            ms = Ms(Clock::now() - start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EndProgram(program, scratch);
    return ms;
}

/// The process's peak resident memory in bytes; -1 when it cannot be read.
double PeakResidentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) * 1024.0;
    return -1.0;
}

/// Starts bin/Velmora <folder> in a new scratch user and reads its peak
/// resident memory once the slice cache is complete; -1 when it failed.
double PeakAfterCaching(const fs::path& scratch, const fs::path& folder)
{
    fs::remove_all(scratch);
    const LxTestScratchUser user(scratch);
    LxTestProgram program(LxProgramBesideTest("Velmora"), user);
    double peak = -1.0;
    if (program.Start({folder.string()}) &&
        program.WaitForLine(user.LogFile(), std::regex("Stop slide initialization thread"),
                            std::chrono::duration_cast<std::chrono::milliseconds>(kLimit)))
        peak = PeakResidentBytes(program.Pid());
    EndProgram(program, scratch);
    return peak;
}

/// LxSlideBench's (a): the data master opens the files, then slice 0 is read.
/// The caching thread ends before the next run starts.
double TimeSliceZero(const std::vector<fs::path>& files)
{
    Handlers handlers;
    const auto start = Clock::now();
    if (!Open(files, handlers) || !ReadSlice(*handlers[0], 0))
        return -1.0;
    const double ms = Ms(Clock::now() - start);
    while (!handlers[0]->IsHistogramReady(0))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return ms;
}

constexpr int kManyFiles = 2000;
constexpr int kManySide = 128;

/// 2,000 single-slice files of 128 x 128 pixels, the series' slices drawn at a
/// quarter of their size, written once into `folder`.
std::vector<fs::path> MakeManyFiles(const fs::path& folder)
{
    return MakeCtFiles(folder, "single-slice", kManyFiles, kManySide, 2.8, EXS_LittleEndianExplicit);
}

/// DCMTK reading every file's header (up to the pixel data) on one thread.
double TimeHeaders(const std::vector<fs::path>& files)
{
    const auto start = Clock::now();
    for (const fs::path& file : files)
    {
        DcmFileFormat format;
        if (format.loadFileUntilTag(file.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect,
                                    DCM_PixelData)
                .bad())
            return -1.0;
    }
    return Ms(Clock::now() - start);
}

/// DCMTK loading one file with its pixels.
double TimeOneSlice(const fs::path& file)
{
    const auto start = Clock::now();
    DcmFileFormat format;
    if (format.loadFile(file.c_str()).bad() || format.loadAllDataIntoMemory().bad())
        return -1.0;
    const Uint16* pixels = nullptr;
    if (format.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels).bad() || pixels == nullptr)
        return -1.0;
    return Ms(Clock::now() - start);
}

/// The program opening 2,000 files to its first painted slice, beside the bare
/// start, DCMTK reading all headers and one slice's decode.
bool MeasureManyFiles(const fs::path& root, const fs::path& scratch, int runs)
{
    const std::vector<fs::path> files = MakeManyFiles(root / "many-files");
    Warm(files);
    std::vector<double> start;
    std::vector<double> headers;
    std::vector<double> one;
    std::vector<double> program;
    for (int r = 0; r < runs; ++r)
    {
        start.push_back(TimeProgram(scratch, {}, ShowsEmptyView));
        headers.push_back(TimeHeaders(files));
        one.push_back(TimeOneSlice(files.front()));
        program.push_back(TimeProgram(scratch, {(root / "many-files").string()}, ShowsSlice));
    }
    for (const auto* times : {&start, &headers, &one, &program})
        if (std::any_of(times->begin(), times->end(), [](double t) { return t < 0; }))
        {
            std::printf("%d files: a run failed\n", kManyFiles);
            return false;
        }
    const double s = Median(start);
    const double h = Median(headers);
    const double o = Median(one);
    const double p = Median(program);
    std::printf("\n%-18s %10s %10s %10s %10s %12s %8s\n", "files", "start s", "headers h", "slice o", "program p",
                "s + h + o", "p/sum");
    std::printf("%-18d %10.1f %10.1f %10.1f %10.1f %12.1f %8.2f\n", kManyFiles, s, h, o, p, s + h + o,
                p / (s + h + o));
    std::printf("\ntarget: p/sum at most 1.3 (the program opening %d files of %d x %d to its first painted slice)\n",
                kManyFiles, kManySide, kManySide);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "velmora-slide-bench";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "VelmoraProgramBench needs a display: run it under xvfb-run\n");
        return 2;
    }
    LxDataInitialize();
    LxTestRegisterEncoders();
    LxOptions::Instance()->SetTempDir(LxFileTools::GetTempDir());
    const fs::path scratch = fs::temp_directory_path() / ("velmora-program-bench-" + std::to_string(::getpid()));

    std::printf("%d runs each, medians in ms; program: %s\n\n", runs, LxProgramBesideTest("Velmora").c_str());
    std::printf("%-18s %10s %10s %10s %12s %8s\n", "series", "start s", "slice 0 a", "program p", "1.5a + s", "p/target");
    bool failed = false;
    for (const Format& format : Formats())
    {
        if (format.syntax != EXS_LittleEndianExplicit && format.syntax != EXS_JPEG2000LosslessOnly)
            continue;
        const fs::path folder = root / format.name;
        const std::vector<fs::path> files = MakeSeries(folder, format);
        Warm(files);
        std::vector<double> start;
        std::vector<double> sliceZero;
        std::vector<double> program;
        for (int r = 0; r < runs; ++r)
        {
            start.push_back(TimeProgram(scratch, {}, ShowsEmptyView));
            sliceZero.push_back(TimeSliceZero(files));
            program.push_back(TimeProgram(scratch, {folder.string()}, ShowsSlice));
        }
        const auto anyFailed = [](const std::vector<double>& times) {
            return std::any_of(times.begin(), times.end(), [](double t) { return t < 0; });
        };
        if (anyFailed(start) || anyFailed(sliceZero) || anyFailed(program))
        {
            std::printf("%-18s a run failed\n", format.name);
            failed = true;
            continue;
        }
        const double s = Median(start);
        const double a = Median(sliceZero);
        const double p = Median(program);
        const double target = 1.5 * a + s;
        std::printf("%-18s %10.1f %10.1f %10.1f %12.1f %8.2f\n", format.name, s, a, p, target, p / target);
        std::fflush(stdout);
    }
    std::printf("\ntarget: p/target at most 0.8 for the uncompressed series\n\n");

    // The peak resident memory once the uncompressed series is cached.
    const Format* uncompressed = nullptr;
    for (const Format& format : Formats())
        if (format.syntax == EXS_LittleEndianExplicit)
            uncompressed = &format;
    if (uncompressed != nullptr)
    {
        const double pixels = 300.0 * 512 * 512 * 2;
        std::vector<double> peaks;
        for (int r = 0; r < runs; ++r)
            peaks.push_back(PeakAfterCaching(scratch, root / uncompressed->name));
        if (std::any_of(peaks.begin(), peaks.end(), [](double p) { return p < 0; }))
        {
            std::printf("peak memory: a run failed\n");
            failed = true;
        }
        else
        {
            const double peak = Median(peaks);
            std::printf("%-18s %14s %14s %8s\n", "series", "VmHWM MB", "pixels MB", "ratio");
            std::printf("%-18s %14.1f %14.1f %8.2f\n", uncompressed->name, peak / 1048576.0, pixels / 1048576.0,
                        peak / pixels);
            std::printf("\ntarget: VmHWM at most 2 x the pixel bytes once the slice cache is complete\n");
        }
    }
    if (!MeasureManyFiles(root, scratch, runs))
        failed = true;
    return failed ? 1 : 0;
}
