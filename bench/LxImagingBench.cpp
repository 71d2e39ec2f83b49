// The imaging primitives on a CT-sized slice, beside DCMTK's own scaling of the same data.
#include "LxImaging.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kSide = 512;
// Twice kSide, which is why the resize below uses scale factors of 2.0 on both axes.
constexpr int kScaled = 1024;

/// A 12-bit slice with structure in both directions, so no path sees a flat image.
const std::vector<uint16_t>& Slice()
{
    // Built on the first call only and shared by every benchmark in this file.
    static const std::vector<uint16_t> slice = [] {
        std::vector<uint16_t> px(static_cast<size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                px[static_cast<size_t>(y) * kSide + x] = static_cast<uint16_t>((x * 7 + y * 13 + (x * y) % 97) % 4096);
        return px;
    }();
    return slice;
}

/// The same slice as a monochrome DICOM data set, read by DicomImage.
std::unique_ptr<DicomImage> DcmtkImage(DcmDataset& ds)
{
    const std::vector<uint16_t>& px = Slice();
    ds.putAndInsertUint16(DCM_Rows, kSide);
    ds.putAndInsertUint16(DCM_Columns, kSide);
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    // Declared as full 16-bit data with high bit 15, although the values use only 12 bits.
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // The count is in 16-bit words: 512 × 512 = 262144.
    ds.putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
    auto image = std::make_unique<DicomImage>(&ds, EXS_LittleEndianExplicit);
    // Null on any status other than EIS_Normal; both callers then skip.
    return image->getStatus() == EIS_Normal ? std::move(image) : nullptr;
}

void BM_LxResize16u_cubic512To1024(benchmark::State& state)
{
    const std::vector<uint16_t>& src = Slice();
    std::vector<uint16_t> dst(static_cast<size_t>(kScaled) * kScaled);
    for (auto _ : state)
    {
        // Row strides are in bytes: 512 × 2 = 1024 for the source and 1024 × 2 = 2048 for the
        // target. The source rectangle is the whole slice.
        const bool ok = LxResize16u(src.data(), LxSize(kSide, kSide), kSide * 2, LxRect(0, 0, kSide, kSide),
                                    dst.data(), kScaled * 2, LxSize(kScaled, kScaled), 2.0, 2.0,
                                    LxInterpolation::Cubic);
        if (!ok)
            state.SkipWithError("resize failed");
        benchmark::DoNotOptimize(dst.data());
    }
    // Counts output pixels, 1024 × 1024 = 1048576 per iteration.
    state.SetItemsProcessed(state.iterations() * kScaled * kScaled);
}

void BM_DcmtkCreateScaledImage_cubic512To1024(benchmark::State& state)
{
    DcmDataset ds;
    const std::unique_ptr<DicomImage> image = DcmtkImage(ds);
    if (!image)
    {
        state.SkipWithError("DicomImage refused the slice");
        return;
    }
    for (auto _ : state)
    {
        // 4: DCMTK's bicubic magnification.
        std::unique_ptr<DicomImage> scaled(image->createScaledImage(static_cast<unsigned long>(kScaled),
                                                                    static_cast<unsigned long>(kScaled), 4));
        if (!scaled)
            state.SkipWithError("createScaledImage failed");
        benchmark::DoNotOptimize(scaled.get());
    }
    state.SetItemsProcessed(state.iterations() * kScaled * kScaled);
}

void BM_LxLookUpLinear16u_window512(benchmark::State& state)
{
    // A window 1000 … 3000 onto 0 … 255 with the end keys the renderers use.
    const int32_t levels[] = {-65536, 1000, 3000, 65536};
    // The keys pair up with the values: 1000 → 0 and 3000 → 255, flat beyond them out to ±65536.
    // Pixel 2000 falls halfway, at 127.5 before any rounding.
    const int32_t values[] = {0, 0, 255, 255};
    const std::vector<uint16_t>& src = Slice();
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state)
    {
        // The results (0 … 255) go into 16-bit words with a 1024-byte stride. The 4 is the number
        // of key pairs.
        if (!LxLookUpLinear16u(src.data(), kSide * 2, dst.data(), kSide * 2, LxSize(kSide, kSide), values, levels, 4))
            state.SkipWithError("look-up failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_DcmtkWindowOutput8_window512(benchmark::State& state)
{
    // DCMTK's nearest equivalent of the look-up: a linear VOI window rendered to 8 bits.
    DcmDataset ds;
    const std::unique_ptr<DicomImage> image = DcmtkImage(ds);
    if (!image)
    {
        state.SkipWithError("DicomImage refused the slice");
        return;
    }
    // Centre 2000 and width 2000, roughly the same 1000 … 3000 range as the look-up. It is set
    // once, outside the timed loop.
    image->setWindow(2000, 2000);
    std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide);
    for (auto _ : state)
    {
        // Renders into the caller's buffer of 512 × 512 bytes at 8 bits per pixel, so no output
        // buffer is allocated inside the loop.
        if (!image->getOutputData(out.data(), out.size(), 8))
            state.SkipWithError("getOutputData failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
} // namespace

// Unlike the export and codec benchmarks, these use the library's default CPU time rather than
// real time.
BENCHMARK(BM_LxResize16u_cubic512To1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DcmtkCreateScaledImage_cubic512To1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LxLookUpLinear16u_window512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DcmtkWindowOutput8_window512)->Unit(benchmark::kMicrosecond);
