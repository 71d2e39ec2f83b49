// A window and a colour scheme applied to a CT-sized 16-bit slice into 24-bit RGB, beside
// DCMTK's DicomImage windowing the same slice to 8-bit grey.
#include "LxColorScheme.h"
#include "LxImageCache.h"
#include "LxLUTConverter.h"
#include "LxLUTPosition.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kSide = 512;
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;

/// A 12-bit slice with structure in both directions, so no path sees a flat image.
const std::vector<std::uint16_t>& Slice()
{
    static const std::vector<std::uint16_t> slice = [] {
        std::vector<std::uint16_t> px(static_cast<size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                px[static_cast<size_t>(y) * kSide + x] =
                    static_cast<std::uint16_t>((x * 7 + y * 13 + (x * y) % 97) % 4096);
        return px;
    }();
    return slice;
}

/// Makes `cache` the grey 16-bit slice again (the conversion works in place).
bool LoadSlice(LxImageCache& cache)
{
    const std::vector<std::uint16_t>& px = Slice();
    cache.GetFormat().SetDataType(Lxuint16Type);
    cache.GetFormat().SetChannelFormat(LxPlanarChannels);
    cache.GetFormat().SetChannelCount(1);
    cache.SetDimensionPX(LxTuple4D<int>(kSide, kSide, 1, 1));
    if (!cache.Allocate() || cache.GetBufferSize() != px.size() * 2)
        return false;
    std::memcpy(cache.GetRawDataPtr(), px.data(), px.size() * 2);
    return true;
}

void BM_LxLUTConverter_WindowScheme16uToRgb512(benchmark::State& state)
{
    const boost::intrusive_ptr<LxImageCache> cache = LxImageCache::New();
    const LxRegionTemplate<LxTuple2D<double>> window(LxTuple2D<double>(kCenter - kWidth / 2, 0),
                                                     LxTuple2D<double>(kCenter + kWidth / 2, 255));
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool loaded = LoadSlice(*cache);
        state.ResumeTiming();
        // What a render pass does: the scheme's ramp, placed on the window, applied.
        LxLUTDefinitionTyped<double, LxColor_RGB> definition(LxLUTType::LxLUTRGB);
        LxColorScheme(LxColorSchemeHotIron).FillLUT(definition);
        LxLUTPosition<unsigned short, unsigned char> position(&definition, window);
        const auto converter = LxLUTConverter::New();
        converter->SetLUT(&position);
        if (!loaded || !position.Render() || !cache->ConvertData(converter.get()))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(cache->GetRawDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_DcmtkDicomImage_Window16uToGrey8_512(benchmark::State& state)
{
    const std::vector<std::uint16_t>& px = Slice();
    DcmDataset ds;
    ds.putAndInsertUint16(DCM_Rows, kSide);
    ds.putAndInsertUint16(DCM_Columns, kSide);
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
    DicomImage image(&ds, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal)
    {
        state.SkipWithError("DicomImage refused the slice");
        return;
    }
    for (auto _ : state)
    {
        image.setWindow(kCenter, kWidth);
        const void* out = image.getOutputData(8);
        if (!out)
            state.SkipWithError("getOutputData failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
} // namespace

BENCHMARK(BM_LxLUTConverter_WindowScheme16uToRgb512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DcmtkDicomImage_Window16uToGrey8_512)->Unit(benchmark::kMicrosecond);
