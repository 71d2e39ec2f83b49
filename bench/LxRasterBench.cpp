// Statistics, histogram and 16-bit to 8-bit windowing of one CT-like slice, by the
// raster library and by DCMTK's DicomImage on the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include "LxChannelRaster.h"
#include "LxLookUp.h"
#include "LxRasterStats.h"

namespace
{
// The window both libraries apply. The raster conversion turns it into the borders 1064 − 0.5 −
// 199.5 = 864 and 1064 − 0.5 + 199.5 = 1263, and DicomImage::setWindow takes the same centre and
// width directly.
constexpr double kCenter = 1064.0;
constexpr double kWidth = 400.0;
// The histogram below spans 0 to 4096 in this many bins, which covers every value Slice can store.
constexpr int kBins = 2048;

// 12-bit values in 16-bit words: smooth structures plus deterministic noise.
std::vector<std::uint16_t> Slice(int n)
{
    // Row-major, with pixel (x, y) at y * n + x, the layout View's strides describe.
    std::vector<std::uint16_t> px(std::size_t(n) * std::size_t(n));
    // A fixed seed gives every benchmark and every run the same pixels, so the raster library and
    // DCMTK measure identical data.
    std::uint32_t seed = 12345;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // A linear congruential step; unsigned arithmetic wraps it modulo 2^32.
            seed = seed * 1664525u + 1013904223u;
            // The top 8 bits give 0 to 255, shifted here to −128 to 127.
            const double noise = double(seed >> 24) - 128.0;
            // The values span 1024 ± 900 plus noise, so about −4 to 2051; the clamp lifts the low
            // end to 0 and keeps every value within 12 bits.
            const double v = 1024.0 + 900.0 * std::sin(x / 37.0) * std::cos(y / 53.0) + noise;
            px[std::size_t(y) * std::size_t(n) + std::size_t(x)] = std::uint16_t(std::clamp(v, 0.0, 4095.0));
        }
    return px;
}

LxChannelRaster View(std::vector<std::uint16_t>& px, int n)
{
    // The strides are 1 along x, n along y and n * n per plane, matching Slice's layout for one
    // plane of one frame.
    return LxChannelRaster(px.data(), LxTuple4D<int>(n, n, 1, 1), LxTuple4D<int>(1, n, n * n, n * n), Lxuint16Type);
}

DcmDataset Dataset(const std::vector<std::uint16_t>& px, int n)
{
    DcmDataset ds;
    ds.putAndInsertUint16(DCM_Rows, Uint16(n));
    ds.putAndInsertUint16(DCM_Columns, Uint16(n));
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    // Twelve stored bits with high bit 11 and an unsigned representation match Slice's 0 to 4095
    // range.
    ds.putAndInsertUint16(DCM_BitsStored, 12);
    ds.putAndInsertUint16(DCM_HighBit, 11);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
    return ds;
}

// Items are pixels: at n = 512, each iteration counts 262,144.
void Pixels(benchmark::State& state, int n) { state.SetItemsProcessed(state.iterations() * std::int64_t(n) * n); }

void BM_ComputeStatistics_Uint16(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<std::uint16_t> px = Slice(n);
    const LxChannelRaster raster = View(px, n);
    for (auto _ : state)
    {
        LxRasterStats stats;
        raster.ComputeStatistics(stats);
        benchmark::DoNotOptimize(stats);
    }
    Pixels(state, n);
}

// DCMTK measures a slice while it loads it: the minimum and maximum come with the image.
void BM_DicomImage_LoadMinMax_Uint16(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<std::uint16_t> px = Slice(n);
    DcmDataset ds = Dataset(px, n);
    for (auto _ : state)
    {
        DicomImage image(&ds, EXS_LittleEndianExplicit);
        double min = 0, max = 0;
        image.getMinMaxValues(min, max);
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    Pixels(state, n);
}

void BM_ComputeHistogram_Uint16(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<std::uint16_t> px = Slice(n);
    const LxChannelRaster raster = View(px, n);
    std::vector<std::uint64_t> counts(kBins);
    for (auto _ : state)
    {
        // The counts are zeroed before each pass, so every iteration starts from empty bins.
        std::fill(counts.begin(), counts.end(), 0);
        raster.ComputeHistogram(0.0, 4096.0, kBins, counts.data());
        benchmark::DoNotOptimize(counts.data());
    }
    Pixels(state, n);
}

// DCMTK's histogram pass: one count per stored value, then the window from its ends.
void BM_DicomImage_HistogramWindow_Uint16(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<std::uint16_t> px = Slice(n);
    DcmDataset ds = Dataset(px, n);
    // The image is built once outside the loop, so only the histogram window is timed, not the
    // load.
    DicomImage image(&ds, EXS_LittleEndianExplicit);
    for (auto _ : state)
    {
        // DCMTK's threshold argument: 0.05 of the pixels are left out at the histogram's ends
        // before the window is set.
        const int ok = image.setHistogramWindow(0.05);
        benchmark::DoNotOptimize(ok);
    }
    Pixels(state, n);
}

void BM_ConvertRaster_Uint16ToUint8(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<std::uint16_t> px = Slice(n);
    const LxChannelRaster source = View(px, n);
    std::vector<std::uint8_t> out(std::size_t(n) * std::size_t(n));
    // An 8-bit target with the same geometry and strides as the source.
    LxChannelRaster target(out.data(), LxTuple4D<int>(n, n, 1, 1), LxTuple4D<int>(1, n, n * n, n * n), Lxuint8Type);
    // The window's borders as DICOM defines them: c − 0.5 ± (w − 1) / 2.
    const double levels[] = {kCenter - 0.5 - (kWidth - 1) / 2, kCenter - 0.5 + (kWidth - 1) / 2};
    // The look-up maps the lower border to 0 and the upper border to 255.
    const double values[] = {0.0, 255.0};
    for (auto _ : state)
    {
        // The look-up is built inside the loop, so its setup is timed along with the conversion.
        const LxLookUp window(2, levels, values);
        LxChannelRaster::ConvertRaster(source, target, window);
        benchmark::DoNotOptimize(out.data());
    }
    Pixels(state, n);
}

void BM_DicomImage_WindowOutput8_Uint16(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<std::uint16_t> px = Slice(n);
    DcmDataset ds = Dataset(px, n);
    DicomImage image(&ds, EXS_LittleEndianExplicit);
    for (auto _ : state)
    {
        // The window is set again on every iteration, so each call to getOutputData(8) renders
        // 8-bit output under it.
        image.setWindow(kCenter, kWidth);
        const void* out = image.getOutputData(8);
        benchmark::DoNotOptimize(out);
    }
    Pixels(state, n);
}
} // namespace

// Each benchmark runs on square slices with sides of 256, 512 and 1024.
BENCHMARK(BM_ComputeStatistics_Uint16)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DicomImage_LoadMinMax_Uint16)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeHistogram_Uint16)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DicomImage_HistogramWindow_Uint16)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertRaster_Uint16ToUint8)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DicomImage_WindowOutput8_Uint16)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
