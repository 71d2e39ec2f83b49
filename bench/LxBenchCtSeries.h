/*
 * MakeSeries fills a folder through LxWriteTestSeries, taking each pixel from StoredValue and each
 * syntax from Formats. A marker file lets later runs reuse the files, and SeriesFiles lists them
 * in name order. Warm then loads them into memory. Open and ReadSlice are the operations under
 * measurement, and Ms and Median turn the timings into milliseconds and a median.
 */
#pragma once
// The synthetic CT series that the opening benchmarks share (LxSlideBench,
// VelmoraProgramBench): 300 slices of 512 x 512 pixels, 12 bits stored, in the
// transfer syntaxes measured, written once into a folder and reused; and the
// data master opening it and reading one slice.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <wx/string.h>

#include "LxDataMaster.h"
#include "LxImageCache.h"
#include "LxImageHandler.h"
#include "LxStatistics.h"
#include "LxTestCodecs.h"
#include "LxTestSeries.h"

namespace LxBenchCt
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// kSize is the full picture side; MakeCtFiles samples this picture at smaller sizes, so those
// sides must divide 512.
constexpr int kSize = 512;
constexpr int kSlices = 300;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy so that the caller's order is kept. For an even count it picks the upper of the two
// middle values, and an empty list gives 0.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Tests whether a point lies inside an axis-aligned ellipse centred at (cx, cy) with radii rx and
// ry; points on the boundary count as inside.
inline bool Inside(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

/// A chest-like slice in Hounsfield units with scanner-like noise.
inline long StoredValue(int slice, int x, int y)
{
    const double c = kSize / 2.0;
    // The lung scale grows from about 0.6 at the first slice to 1.0 at the middle slice, where
    // (149.5 + 0.5) / 300 gives sin(pi/2), and falls again toward the last slice.
    const double lungScale = 0.6 + 0.4 * std::sin(3.14159 * (slice + 0.5) / kSlices);
    int hu = 35;
    // The first region that matches wins, so the order of these tests matters. Outside the outer
    // ellipse the value is -1000, a disc at c + 110 gets 300 in its core and 900 in its ring, and
    // the band between the two body ellipses gets -90.
    if (!Inside(x, y, c, c, 220, 170))
        hu = -1000;
    else if (Inside(x, y, c, c + 110, 28, 28))
        hu = Inside(x, y, c, c + 110, 14, 14) ? 300 : 900;
    else if (Inside(x, y, c - 96, c - 10, 64 * lungScale, 100 * lungScale) ||
             Inside(x, y, c + 96, c - 10, 64 * lungScale, 100 * lungScale))
        hu = -820;
    else if (Inside(x, y, c + 20, c - 20, 44, 40))
        hu = 45;
    else if (!Inside(x, y, c, c, 208, 158))
        hu = -90;
    // Deterministic noise of about ±12 HU.
    std::uint32_t h = std::uint32_t(slice) * 73856093u ^ std::uint32_t(x) * 19349663u ^ std::uint32_t(y) * 83492791u;
    // Shifts and a multiply mix the bits of the combined coordinates, so that neighbouring pixels
    // get unrelated noise while every run gives the same values.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // h % 25 spans 0..24, so the noise ranges over -12..12.
    const int noise = int(h % 25u) - 12;
    // The +1024 offset is undone by the rescale intercept of -1024 set below, and the clamp keeps
    // the value within 12 bits. For example, -1000 HU with noise 0 is stored as 24.
    return std::clamp(hu + 1024 + noise, 0, 4095);
}

struct Format
{
    const char* name;
    E_TransferSyntax syntax;
};

inline const std::vector<Format>& Formats()
{
    static const std::vector<Format> formats = {
        {"uncompressed", EXS_LittleEndianExplicit},
        {"rle", EXS_RLELossless},
        {"jpeg-lossless", EXS_JPEGProcess14SV1},
        {"jpeg2000-lossless", EXS_JPEG2000LosslessOnly},
    };
    return formats;
}

inline std::vector<fs::path> SeriesFiles(const fs::path& folder)
{
    // Only regular files whose names start with "CT" are kept (rfind at position 0 is a prefix
    // test), and sorting gives a stable slice order.
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("CT", 0) == 0)
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

/// `slices` CT files of `side` x `side` pixels (the chest drawn at that size)
/// in `syntax`, written once into `folder` and then reused.
inline std::vector<fs::path> MakeCtFiles(const fs::path& folder, const char* what, int slices, int side,
                                         double spacing, E_TransferSyntax syntax)
{
    // The marker is written only after every file is written, so an interrupted run leaves no
    // marker and the folder is wiped and rewritten next time.
    const fs::path done = folder / "complete";
    if (fs::exists(done))
        return SeriesFiles(folder);
    std::printf("writing %d %s files into %s\n", slices, what, folder.c_str());
    std::fflush(stdout);
    fs::remove_all(folder);
    LxTestSeries series;
    series.slices = slices;
    series.format.columns = side;
    series.format.rows = side;
    series.format.bitsAllocated = 16;
    series.format.bitsStored = 12;
    series.pixelSpacing = {spacing, spacing};
    series.sliceSpacing = 1.0;
    series.fileNamePrefix = "CT";
    // Downsized series sample every step-th full-size pixel, so the same chest is drawn at every
    // size; side 256 gives step 2.
    const int step = kSize / side;
    series.pixels = [step](int frame, int x, int y, int) { return StoredValue(frame, x * step, y * step); };
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_RescaleIntercept, "-1024").Set(DCM_RescaleSlope, "1");
    };
    // options keeps only a pointer to these parameters, so they must stay alive until
    // LxWriteTestSeries returns. The uncompressed and RLE syntaxes leave the parameter unset.
    const DJ_RPLossless jpegLossless;
    LxTestJp2Parameter jp2Lossless;
    LxTestSaveOptions options;
    options.syntax = syntax;
    if (syntax == EXS_JPEGProcess14SV1)
        options.parameter = &jpegLossless;
    else if (syntax == EXS_JPEG2000LosslessOnly)
        options.parameter = &jp2Lossless;
    const auto files = LxWriteTestSeries(folder, series, options);
    std::ofstream(done) << "ok\n";
    return files;
}

inline std::vector<fs::path> MakeSeries(const fs::path& folder, const Format& format)
{
    // Full-size series use 0.7 for both pixel spacings, next to the 1.0 slice spacing set in
    // MakeCtFiles.
    return MakeCtFiles(folder, format.name, kSlices, kSize, 0.7, format.syntax);
}

/// Reads every file once so that all runs find them in the page cache.
inline void Warm(const std::vector<fs::path>& files)
{
    std::vector<char> buffer(1 << 20);
    for (const auto& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        // The data is thrown away; the loop ends when a read falls short at the end of the file.
        while (in.read(buffer.data(), std::streamsize(buffer.size())))
        {
        }
    }
}

using Handlers = std::vector<boost::intrusive_ptr<LxImageHandler>>;

inline bool Open(const std::vector<fs::path>& files, Handlers& handlers)
{
    std::vector<wxString> paths;
    for (const auto& file : files)
        paths.push_back(wxString::FromUTF8(file.string()));
    // Success means the data master's result equals exactly 1.
    return LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr) == 1;
}

inline bool ReadSlice(const LxImageHandler& handler, int z)
{
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    // Reads plane z at the origin of the XY orientation. The cache and statistics it produces are
    // dropped, so only the read itself is measured.
    return handler.ReadPlane(XY, LxTuple4D<int>(0, 0, z, 0), cache, statistics, nullptr, nullptr, false);
}
} // namespace LxBenchCt
