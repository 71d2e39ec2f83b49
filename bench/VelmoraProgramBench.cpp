// The program opening a folder from its command line, to its first painted slice.
//
// For the synthetic CT series of LxSlideBench (300 slices of 512 x 512 pixels,
// 12 bits stored), uncompressed and JPEG 2000 lossless, it measures in the same run:
//   (s) bin/Velmora without arguments: from starting the process until its
//       window shows its empty slice view (the view's background grey at the centre);
//   (a) LxSlideBench's time to slice 0: the data master opens the files and
//       slice 0 is read, in this process;
//   (p) bin/Velmora <folder>: from starting the process until its window shows
//       slice 0 (the image's black beside a centre that is no longer the background).
// The target, for the uncompressed series: p at most 1.5 x a + s. Each time is
// the median of several runs with the files in the page cache; each program run
// has a scratch user of its own (no patient index, no options), and is ended by
// SIGTERM before the next starts.
//
// It also measures the program's peak resident memory (VmHWM of
// /proc/<pid>/status) once the slice cache of the uncompressed series is
// complete (its log says "Stop slide initialization thread"), beside the
// series' pixel bytes (300 x 512 x 512 x 2 = 157,286,400): target at most 2 x.
//
// Usage: VelmoraProgramBench [folder] [runs]. Needs a display: run it under
// xvfb-run. The series are those of LxSlideBench in the same folder (default:
// the temporary folder's velmora-slide-bench), written there the first time.
#include <algorithm>
#include <chrono>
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

#include "LxBenchCtSeries.h"
#include "LxDataLibrary.h"
#include "LxFileTools.h"
#include "LxOptions.h"
#include "LxTestCodecs.h"
#include "LxTestProgram.h"
#include "LxTestProgramWindow.h"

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

/// A slice: the centre is no longer the background, and the centre row
/// crosses the air around the body, black in any window.
bool ShowsSlice(LxTestProgramWindow& window)
{
    std::vector<LxTestRgb> row;
    if (!window.Find() || !window.Row(window.Height() / 2, row))
        return false;
    return row[row.size() / 2] != kBackground && std::any_of(row.begin(), row.end(), IsBlack);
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
    std::printf("\ntarget: p/target at most 1 for the uncompressed series\n\n");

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
    return failed ? 1 : 0;
}
