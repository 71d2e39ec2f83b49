// A window and a colour scheme applied to a 16-bit slice into 24-bit RGB, beside DCMTK's
// DicomImage windowing the same slice to 8-bit grey: thumbnail sizes and a CT slice.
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
constexpr double kCenter = 2000;
constexpr double kWidth = 2000;

/// A 12-bit slice of side × side with structure in both directions, so no path sees a flat image.
std::vector<std::uint16_t> Slice(int side)
{
    std::vector<std::uint16_t> px(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            px[static_cast<size_t>(y) * side + x] = static_cast<std::uint16_t>((x * 7 + y * 13 + (x * y) % 97) % 4096);
    return px;
}

/// Makes `cache` the grey 16-bit slice again (the conversion works in place).
bool LoadSlice(LxImageCache& cache, const std::vector<std::uint16_t>& px, int side)
{
    cache.GetFormat().SetDataType(Lxuint16Type);
    cache.GetFormat().SetChannelFormat(LxPlanarChannels);
    cache.GetFormat().SetChannelCount(1);
    cache.SetDimensionPX(LxTuple4D<int>(side, side, 1, 1));
    if (!cache.Allocate() || cache.GetBufferSize() != px.size() * 2)
        return false;
    std::memcpy(cache.GetRawDataPtr(), px.data(), px.size() * 2);
    return true;
}

void BM_LxLUTConverter_WindowScheme16uToRgb(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<std::uint16_t> px = Slice(side);
    const boost::intrusive_ptr<LxImageCache> cache = LxImageCache::New();
    const LxRegionTemplate<LxTuple2D<double>> window(LxTuple2D<double>(kCenter - kWidth / 2, 0),
                                                     LxTuple2D<double>(kCenter + kWidth / 2, 255));
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool loaded = LoadSlice(*cache, px, side);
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
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_DcmtkDicomImage_Window16uToGrey8(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<std::uint16_t> px = Slice(side);
    DcmDataset ds;
    ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(side));
    ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(side));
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
    state.SetItemsProcessed(state.iterations() * side * side);
}
} // namespace

// 64 and 128: thumbnails, looked up pixel by pixel; 256 (an MR slice) and 512 (a CT
// slice) through the map.
BENCHMARK(BM_LxLUTConverter_WindowScheme16uToRgb)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DcmtkDicomImage_Window16uToGrey8)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
