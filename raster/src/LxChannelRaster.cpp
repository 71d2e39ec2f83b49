#include "LxChannelRaster.h"

#include <algorithm>
#include <cstring>
#include <vector>


#include "LxRasterLoops.h"
#include "LxSums16.h"
#include "LxRasterStats.h"

using namespace LxRasterLoops;

namespace
{
/// Sums of the run `v` of n unsigned 16-bit values, `bias` as for VectorSums16.
void RunSums16(const std::uint16_t* v, std::ptrdiff_t n, std::uint16_t bias, LxSums16::Sums16& out)
{
    std::ptrdiff_t i = 0;
#if defined(LX_AVX2_SUMS)
    if (LxSums16::HasAvx2())
        i = LxSums16::avx2::Sums(v, n, bias, out);
    else
#endif
#if defined(LX_VECTOR_SUMS)
        i = LxSums16::sse2::VectorSums16<LxSums16::sse2::Ops>(v, n, bias, out);
#endif
    for (; i < n; ++i)
    {
        const std::uint16_t u = std::uint16_t(v[i] ^ bias);
        out.min = std::min(out.min, u);
        out.max = std::max(out.max, u);
        out.sum += u;
        out.sumQ += std::uint64_t(std::uint32_t(u) * std::uint32_t(u));
    }
}

/// Statistics of 16-bit integers on dense rows; false when a row is strided.
template <class T>
bool DenseStatistics16(const LxChannelRaster& raster, std::int64_t n, LxRasterStats& stats)
{
    if (raster.Strides().x != 1)
        return false;
    constexpr std::uint16_t bias = std::is_signed_v<T> ? 0x8000 : 0;
    // Back from u = v + 32768 for signed data, exactly per row:
    // Σv = Σu − c·k and Σv² = Σu² − 2c·Σu + c²·k.
    constexpr __int128 c = std::is_signed_v<T> ? 32768 : 0;
    std::uint16_t min = 0xFFFF, max = 0;
    double sum = 0.0, sumQ = 0.0;
    ForEachRow<const T>(raster, [&](const T* row, auto, std::ptrdiff_t count) {
        LxSums16::Sums16 rowSums;
        RunSums16(reinterpret_cast<const std::uint16_t*>(row), count, bias, rowSums);
        min = std::min(min, rowSums.min);
        max = std::max(max, rowSums.max);
        const __int128 k = count;
        const __int128 s1 = rowSums.sum;
        sum += double(s1 - c * k);
        sumQ += double(__int128(rowSums.sumQ) - 2 * c * s1 + c * c * k);
    });
    stats.Add(n, double(min) - double(c), double(max) - double(c), sum, sumQ);
    return true;
}

template <class T>
bool StatisticsTyped(const LxChannelRaster& raster, LxRasterStats& stats)
{
    const std::int64_t n = ElementCount(raster);
    if (n <= 0)
        return false;
    if constexpr (std::is_integral_v<T> && sizeof(T) == 2)
        if (DenseStatistics16<T>(raster, n, stats))
            return true;
    T min = *reinterpret_cast<const T*>(raster.GetFirstPixel());
    T max = min;
    double sum = 0.0;
    double sumQ = 0.0;
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2)
    {
        // Exact integer sums per row: v·v fits 32 bits, a row's sum 64 bits.
        using Square = std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t>;
        using Total = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
        ForEachRow<const T>(raster, [&](const T* row, auto step, std::ptrdiff_t count) {
            T rowMin = min, rowMax = max;
            std::int64_t rowSum = 0;
            Total rowSumQ = 0;
            for (std::ptrdiff_t i = 0; i < count; ++i)
            {
                const T v = row[i * step];
                rowMin = v < rowMin ? v : rowMin;
                rowMax = v > rowMax ? v : rowMax;
                rowSum += v;
                rowSumQ += Square(v) * Square(v);
            }
            min = rowMin;
            max = rowMax;
            sum += double(rowSum);
            sumQ += double(rowSumQ);
        });
    }
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 4)
    {
        ForEachRow<const T>(raster, [&](const T* row, auto step, std::ptrdiff_t count) {
            T rowMin = min, rowMax = max;
            std::int64_t rowSum = 0;
            double rowSumQ = 0.0;
            for (std::ptrdiff_t i = 0; i < count; ++i)
            {
                const T v = row[i * step];
                rowMin = v < rowMin ? v : rowMin;
                rowMax = v > rowMax ? v : rowMax;
                rowSum += v;
                rowSumQ += double(v) * double(v);
            }
            min = rowMin;
            max = rowMax;
            sum += double(rowSum);
            sumQ += rowSumQ;
        });
    }
    else
    {
        // Floating point and 64-bit elements: a NaN replaces the extreme it meets and is
        // replaced by the next value, so the first element decides nothing on its own.
        ForEachRow<const T>(raster, [&](const T* row, auto step, std::ptrdiff_t count) {
            T rowMin = min, rowMax = max;
            double rowSum = 0.0, rowSumQ = 0.0;
            for (std::ptrdiff_t i = 0; i < count; ++i)
            {
                const T v = row[i * step];
                rowMin = v > rowMin ? rowMin : v;
                rowMax = v < rowMax ? rowMax : v;
                const double d = double(v);
                rowSum += d;
                rowSumQ += d * d;
            }
            min = rowMin;
            max = rowMax;
            sum += rowSum;
            sumQ += rowSumQ;
        });
    }
    stats.Add(n, double(min), double(max), sum, sumQ);
    return true;
}

/// floor((v − min) / width) clamped to the bins. Clamped in double before the conversion,
/// so NaN and huge values stay defined; truncation equals floor once the value is at least 0.
struct BinFormula
{
    double min;
    double scale; // 1 / width
    double top;   // bins − 1

    std::int32_t operator()(double v) const
    {
        double f = (v - min) * scale;
        f = f >= 0.0 ? f : 0.0;
        f = f < top ? f : top;
        return std::int32_t(f);
    }
};

// Bins are computed a block at a time (a loop the compiler vectorises) and counted into
// several interleaved 32-bit sub-histograms, so neighbours falling into the same bin do
// not wait for each other's increment. Sub-counts are added into counts before they
// could overflow, and when the counter goes.
class HistogramCounter
{
public:
    static constexpr int kWays = 4;
    static constexpr std::ptrdiff_t kBlock = 256;

    HistogramCounter(int bins, std::uint64_t* counts)
        : m_bins(bins), m_counts(counts), m_ways(std::size_t(kWays) * std::size_t(bins), 0)
    {
    }
    ~HistogramCounter() { Flush(); }

    /// Counts a row; binOf(element) gives each element's bin.
    template <class T, class Step, class BinOf>
    void Row(const T* row, Step step, std::ptrdiff_t count, BinOf binOf)
    {
        std::int32_t bin[kBlock];
        for (std::ptrdiff_t done = 0; done < count; done += kBlock)
        {
            const std::ptrdiff_t n = std::min(kBlock, count - done);
            const T* p = row + done * step;
            for (std::ptrdiff_t i = 0; i < n; ++i)
                bin[i] = binOf(p[i * step]);
            if (m_pending + std::uint64_t(n) > kFlushAt)
                Flush();
            m_pending += std::uint64_t(n);
            std::uint32_t* const ways = m_ways.data();
            const std::size_t bins = std::size_t(m_bins);
            std::ptrdiff_t i = 0;
            for (; i + kWays <= n; i += kWays)
            {
                ++ways[std::size_t(bin[i])];
                ++ways[bins + std::size_t(bin[i + 1])];
                ++ways[2 * bins + std::size_t(bin[i + 2])];
                ++ways[3 * bins + std::size_t(bin[i + 3])];
            }
            for (; i < n; ++i)
                ++ways[std::size_t(bin[i])];
        }
    }

private:
    static constexpr std::uint64_t kFlushAt = 0xFFFFFFFFull;

    void Flush()
    {
        const std::size_t bins = std::size_t(m_bins);
        for (std::size_t b = 0; b < bins; ++b)
        {
            std::uint64_t sum = 0;
            for (std::size_t w = 0; w < std::size_t(kWays); ++w)
            {
                sum += m_ways[w * bins + b];
                m_ways[w * bins + b] = 0;
            }
            m_counts[b] += sum;
        }
        m_pending = 0;
    }

    int m_bins;
    std::uint64_t* m_counts;
    std::vector<std::uint32_t> m_ways;
    std::uint64_t m_pending = 0;
};

// 8- and 16-bit elements of a large raster: each value present is counted (two
// interleaved tables, so equal neighbours do not wait for each other's increment), then
// each value's count moves into its bin, so the bin formula runs once per value. Each
// table receives at most half the elements, so its 32-bit counts cannot overflow.
template <class T>
void HistogramByValue(const LxChannelRaster& raster, const BinFormula& binOf, std::uint64_t* counts)
{
    constexpr std::size_t size = std::size_t(1) << (8 * sizeof(T));
    constexpr int offset = std::is_signed_v<T> ? int(size / 2) : 0;
    std::vector<std::uint32_t> tables(2 * size, 0);
    std::uint32_t* const even = tables.data() + offset;
    std::uint32_t* const odd = even + size;
    ForEachRow<const T>(raster, [&](const T* row, auto step, std::ptrdiff_t count) {
        std::ptrdiff_t i = 0;
        for (; i + 2 <= count; i += 2)
        {
            ++even[row[i * step]];
            ++odd[row[(i + 1) * step]];
        }
        if (i < count)
            ++even[row[i * step]];
    });
    // Most values of a slice never occur: runs of absent values are skipped a block at a time.
    constexpr std::size_t run = size < 16 ? size : 16;
    for (std::size_t first = 0; first < size; first += run)
    {
        std::uint32_t any = 0;
        for (std::size_t k = first; k < first + run; ++k)
            any |= tables[k] | tables[size + k];
        if (any == 0)
            continue;
        for (std::size_t k = first; k < first + run; ++k)
        {
            const std::uint64_t n = std::uint64_t(tables[k]) + tables[size + k];
            if (n != 0)
                counts[binOf(double(int(k) - offset))] += n;
        }
    }
}

template <class T>
bool HistogramTyped(const LxChannelRaster& raster, const BinFormula& binOf, int bins, std::uint64_t* counts)
{
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2)
    {
        const std::int64_t n = ElementCount(raster);
        if (n >= (std::int64_t(1) << (8 * sizeof(T))) / 4 && n < (std::int64_t(1) << 32))
        {
            HistogramByValue<T>(raster, binOf, counts);
            return true;
        }
    }
    HistogramCounter counter(bins, counts);
    ForEachRow<const T>(raster, [&](const T* row, auto step, std::ptrdiff_t count) {
        counter.Row(row, step, count, [&binOf](T v) { return binOf(double(v)); });
    });
    return true;
}

// Adding half the range in the element's own width is flipping its top bit.
template <class T>
void FlipTopBit(LxChannelRaster& raster)
{
    constexpr T top = T(T(1) << (sizeof(T) * 8 - 1));
    ForEachPixel<T>(raster, [](T& e) { e ^= top; });
}

template <class T>
bool CopyTyped(const LxChannelRaster& source, LxChannelRaster& destination)
{
    if (!(source.Dims() == destination.Dims()))
        return false;
    ForEachRowPair<T, T>(source, destination,
                         [](const T* s, auto sourceStep, T* d, auto destinationStep, std::ptrdiff_t count) {
                             if constexpr (std::is_same_v<decltype(sourceStep), Unit>)
                                 std::memmove(d, s, std::size_t(count) * sizeof(T));
                             else
                                 for (std::ptrdiff_t i = 0; i < count; ++i)
                                     d[i * destinationStep] = s[i * sourceStep];
                         });
    return true;
}
} // namespace

LxChannelRaster::~LxChannelRaster() = default;

bool LxChannelRaster::ComputeStatistics(LxRasterStats& stats) const
{
    return WithElementType(m_type, false, [&](auto tag) {
        return StatisticsTyped<typename decltype(tag)::type>(*this, stats);
    });
}

bool LxChannelRaster::ComputeHistogram(double min, double max, int bins, std::uint64_t* counts) const
{
    if (counts == nullptr || bins <= 0)
        return false;
    const double width = (max - min) / bins;
    if (!(width > 0.0))
        return false;
    const BinFormula binOf{min, 1.0 / width, double(bins - 1)};
    return WithElementType(m_type, false, [&](auto tag) {
        return HistogramTyped<typename decltype(tag)::type>(*this, binOf, bins, counts);
    });
}

double LxChannelRaster::ConvertToUnsigned()
{
    switch (m_type)
    {
    case Lxint8Type: FlipTopBit<std::uint8_t>(*this); return 128.0;
    case Lxint16Type: FlipTopBit<std::uint16_t>(*this); return 32768.0;
    case Lxint32Type: FlipTopBit<std::uint32_t>(*this); return 2147483648.0;
    default: return 0.0;
    }
}

double LxChannelRaster::ConvertToSigned()
{
    switch (m_type)
    {
    case Lxuint8Type: FlipTopBit<std::uint8_t>(*this); return -128.0;
    case Lxuint16Type: FlipTopBit<std::uint16_t>(*this); return -32768.0;
    case Lxuint32Type: FlipTopBit<std::uint32_t>(*this); return -2147483648.0;
    default: return 0.0;
    }
}

bool LxChannelRaster::CopyRaster(const LxChannelRaster& source, LxChannelRaster& destination)
{
    if (source.DataType() != destination.DataType())
        return false;
    switch (source.DataType())
    {
    case Lxint8Type:
    case Lxuint8Type: return CopyTyped<std::uint8_t>(source, destination);
    case Lxint16Type:
    case Lxuint16Type: return CopyTyped<std::uint16_t>(source, destination);
    case Lxint32Type:
    case Lxuint32Type:
    case LxfloatType: return CopyTyped<std::uint32_t>(source, destination);
    case LxdoubleType:
    case Lxint64Type: return CopyTyped<std::uint64_t>(source, destination);
    default: return false;
    }
}
