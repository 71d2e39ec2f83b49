#include "LxChannelRaster.h"

#include <cstring>
#include <limits>

#include "LxRasterLoops.h"
#include "LxRasterStats.h"

using namespace LxRasterLoops;

namespace
{
template <class T>
bool StatisticsTyped(const LxChannelRaster& raster, LxRasterStats& stats)
{
    const std::int64_t n = raster.GetElementCount();
    if (n <= 0)
        return false;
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

template <class T>
bool HistogramTyped(const LxChannelRaster& raster, double min, double scale, int bins, std::uint64_t* counts)
{
    const double top = double(bins - 1);
    ForEachRow<const T>(raster, [&](const T* row, auto step, std::ptrdiff_t count) {
        for (std::ptrdiff_t i = 0; i < count; ++i)
        {
            // Clamped in double before the conversion, so NaN and huge values stay defined:
            // truncation equals floor once the value is known to be at least 0.
            const double f = (double(row[i * step]) - min) * scale;
            const int bin = !(f >= 0.0) ? 0 : f >= top ? bins - 1 : int(f);
            ++counts[bin];
        }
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

std::int64_t LxChannelRaster::GetElementCount() const
{
    if (m_dims.x <= 0 || m_dims.y <= 0 || m_dims.z <= 0 || m_dims.t <= 0)
        return 0;
    return std::int64_t(m_dims.x) * m_dims.y * m_dims.z * m_dims.t;
}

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
    const double scale = 1.0 / width;
    return WithElementType(m_type, false, [&](auto tag) {
        return HistogramTyped<typename decltype(tag)::type>(*this, min, scale, bins, counts);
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
