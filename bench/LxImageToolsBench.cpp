// The image tools' per-plane work in the render path: the warp of a turned view, the
// working copy of the scaled slice and the sign shift of every plane read.
#include "LxImageCache.h"
#include "LxImageTools.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
/// A 12-bit slice of side × side with structure in both directions.
boost::intrusive_ptr<LxImageCache> Slice(int side, LxTypesEnum type = Lxuint16Type)
{
    boost::intrusive_ptr<LxImageCache> cache = LxImageCache::New();
    cache->GetFormat().SetDataType(type);
    cache->GetFormat().SetChannelCount(1);
    cache->SetResolutionMM(LxTuple4D<double>(0.5, 0.5, 1, 1));
    cache->SetOrientation(LxImageOrientation(LxTuple4D<double>(1, 0, 0, 0), LxTuple4D<double>(0, 1, 0, 0)));
    cache->SetDimensionPX(LxTuple4D<int>(side, side, 1, 1));
    cache->Allocate();
    // The buffer is filled as uint16_t even for Lxint16Type; every value is at most 4095, so the
    // same bits read as int16 give the same non-negative numbers.
    auto* px = static_cast<uint16_t*>(cache->GetRawDataPtr());
    // Values are (7x + 13y + (xy mod 97)) mod 4096, so 0 … 4095. For example, (1, 1) gives 7 + 13
    // + 1 = 21.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            px[static_cast<size_t>(y) * side + x] = static_cast<uint16_t>((x * 7 + y * 13 + (x * y) % 97) % 4096);
    return cache;
}

void BM_ApplyTransformations_quarterTurn16u(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const boost::intrusive_ptr<const LxImageCache> source = Slice(side);
    // A quarter turn plus a shift: x' = side − y, y' = x, with the third row left as the identity.
    // For side 512 the pixel at (10, 20) lands at (492, 10), so the turned slice stays in the
    // positive quadrant instead of at negative x.
    LxMatrix<3> turn = LxMatrix<3>::Identity();
    turn(0, 0) = 0;
    turn(0, 1) = -1;
    turn(0, 2) = side;
    turn(1, 0) = 1;
    turn(1, 1) = 0;
    // Starts empty and is passed to every call, so a pass may reuse the target left by the one
    // before.
    boost::intrusive_ptr<LxImageCache> target;
    for (auto _ : state)
    {
        if (!LxImageTools::ApplyTransformations(source, turn, target))
            state.SkipWithError("warp failed");
        benchmark::DoNotOptimize(target->GetRawDataPtr());
    }
    // Counts pixels of the turned slice per pass: side 512 gives 262144 per iteration.
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_CopyTo_sameGeometry16u(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const boost::intrusive_ptr<LxImageCache> source = Slice(side);
    boost::intrusive_ptr<LxImageCache> target = LxImageCache::New();
    // The target gets the source's properties and its own buffer before timing, so the loop times
    // only the pixel copy between equal geometries.
    target->CopyPropertiesFrom(*source);
    target->Allocate();
    for (auto _ : state)
    {
        if (!source->CopyTo(target))
            state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(target->GetRawDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_ConvertToUnsigned_int16(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    // A signed 16-bit slice whose values are still 0 … 4095.
    boost::intrusive_ptr<LxImageCache> cache = Slice(side, Lxint16Type);
    for (auto _ : state)
    {
        // Shift back and forth so that every pass does the same work.
        LxImageTools::ConvertToUnsigned(cache, true);
        LxImageTools::ConvertToSigned(cache, true);
        benchmark::DoNotOptimize(cache->GetRawDataPtr());
    }
    // Two passes over every pixel per iteration, so 2 × 512 × 512 = 524288 items at side 512.
    state.SetItemsProcessed(state.iterations() * 2 * side * side);
}
} // namespace

// Each Arg is the slice side, read back through state.range(0).
BENCHMARK(BM_ApplyTransformations_quarterTurn16u)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyTo_sameGeometry16u)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertToUnsigned_int16)->Arg(512)->Unit(benchmark::kMicrosecond);
