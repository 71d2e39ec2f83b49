#include "LxLUTConverter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "LxImageCache.h"
#include "LxImaging.h"
#include "LxLUTPositionBase.h"

namespace
{
/// A rendered key or value as the whole number the look-up takes; the integer
/// positions hold whole numbers already, the double position is rounded.
std::int32_t ToWhole(double v)
{
    if (!(v == v))
        return 0;
    if (v <= double(INT32_MIN))
        return INT32_MIN;
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    return static_cast<std::int32_t>(std::floor(v + 0.5));
}

/// The position's rendered table as whole numbers, one values array per channel.
struct WholeTable
{
    std::vector<std::int32_t> levels;
    std::vector<std::vector<std::int32_t>> values;

    int Count() const { return static_cast<int>(levels.size()); }

    bool Read(const LxLUTPositionBase* position)
    {
        if (!position || !position->IsRendered())
            return false;
        const unsigned count = position->GetKeysCount();
        const auto* keys = static_cast<const double*>(position->GetKeys());
        if (count < 2 || !keys)
            return false;
        levels.resize(count);
        for (unsigned k = 0; k < count; ++k)
            levels[k] = ToWhole(keys[k]);
        values.resize(position->GetChannelsCount());
        for (unsigned c = 0; c < values.size(); ++c)
        {
            const auto* channel = static_cast<const double*>(position->GetChannelValues(c));
            if (!channel)
                return false;
            values[c].resize(count);
            for (unsigned k = 0; k < count; ++k)
                values[c][k] = ToWhole(channel[k]);
        }
        return true;
    }
};

/// The plane size and the byte count of one 8-bit plane; false when a row of `pitch`
/// bytes per pixel does not fit an int step.
bool PlaneOf(const LxImageProperties& properties, int pitch, LxSize& size, size_t& pixels)
{
    const LxTuple4D<int>& d = properties.GetDimensionPX();
    if (d.x <= 0 || d.y <= 0 || std::int64_t(d.x) * pitch * 2 > INT_MAX)
        return false;
    size = LxSize(d.x, d.y);
    pixels = static_cast<size_t>(d.x) * static_cast<size_t>(d.y);
    return true;
}

bool IsSigned16(const LxImageProperties& properties)
{
    return properties.GetFormat().GetDataType() == Lxint16Type;
}

/// One 16-bit plane through the look-up of `values`, saturated into 8 bits.
bool LookUp16To8(const void* source, bool isSigned, LxSize size, const WholeTable& table,
                 const std::vector<std::int32_t>& values, std::vector<std::uint16_t>& scratch16, std::uint8_t* target)
{
    const int step16 = size.cx * 2;
    if (isSigned)
    {
        auto* scratch = reinterpret_cast<std::int16_t*>(scratch16.data());
        return LxLookUpLinear16s(static_cast<const std::int16_t*>(source), step16, scratch, step16, size,
                                 values.data(), table.levels.data(), table.Count()) &&
               LxConvert16sTo8u(scratch, step16, target, size.cx, size);
    }
    return LxLookUpLinear16u(static_cast<const std::uint16_t*>(source), step16, scratch16.data(), step16, size,
                             values.data(), table.levels.data(), table.Count()) &&
           LxConvert16uTo8u(scratch16.data(), step16, target, size.cx, size);
}

bool LookUpRow(const std::uint16_t* ramp, std::uint16_t* looked, std::uint8_t* bytes, int n, const WholeTable& table,
               const std::vector<std::int32_t>& values)
{
    const LxSize size(n, 1);
    return LxLookUpLinear16u(ramp, n * 2, looked, n * 2, size, values.data(), table.levels.data(), table.Count()) &&
           LxConvert16uTo8u(looked, n * 2, bytes, n, size);
}
bool LookUpRow(const std::int16_t* ramp, std::int16_t* looked, std::uint8_t* bytes, int n, const WholeTable& table,
               const std::vector<std::int32_t>& values)
{
    const LxSize size(n, 1);
    return LxLookUpLinear16s(ramp, n * 2, looked, n * 2, size, values.data(), table.levels.data(), table.Count()) &&
           LxConvert16sTo8u(looked, n * 2, bytes, n, size);
}

/// The source values [lo, hi] over which the look-up varies: below lo it gives what it
/// gives at lo, above hi what it gives at hi. A rendered position repeats its first and
/// last values at end keys outside the 16-bit range, so [lo, hi] is about its window.
template <class T> void TableRange(const WholeTable& table, int& lo, int& hi)
{
    constexpr int lowest = std::numeric_limits<T>::min();
    constexpr int highest = std::numeric_limits<T>::max();
    const int last = table.Count() - 1;
    bool flatBelow = table.levels[0] <= lowest;
    bool flatAbove = table.levels[last] > highest;
    for (const std::vector<std::int32_t>& v : table.values)
    {
        flatBelow = flatBelow && v[0] == v[1];
        flatAbove = flatAbove && v[last - 1] == v[last];
    }
    // One value under the first inner key still lies in the flat first segment (a key
    // that ties with the next one starts the next segment).
    lo = flatBelow ? std::clamp<std::int64_t>(std::int64_t(table.levels[1]) - 1, lowest, highest) : lowest;
    hi = flatAbove ? std::clamp<std::int64_t>(table.levels[last - 1], lowest, highest) : highest;
    if (lo > hi)
    {
        lo = lowest;
        hi = highest;
    }
}

/// Entry s − lo of each channel's table is that channel's look-up at s, saturated to 8
/// bits: the platform look-up run once over a ramp of the values lo … hi, so that each
/// pixel then costs one table read instead of a look-up and a saturation per channel.
template <class T>
bool ByteTables(int lo, int hi, const WholeTable& table, std::initializer_list<unsigned> channels,
                std::vector<std::uint8_t>& bytes)
{
    const int n = hi - lo + 1;
    std::vector<T> ramp(static_cast<size_t>(n));
    std::vector<T> looked(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<T>(lo + i);
    bytes.resize(static_cast<size_t>(n) * channels.size());
    std::uint8_t* row = bytes.data();
    for (unsigned c : channels)
    {
        if (!LookUpRow(ramp.data(), looked.data(), row, n, table, table.values[c]))
            return false;
        row += n;
    }
    return true;
}

/// Sets the entries of the 16-bit patterns of the values a … b (none when b < a); the
/// patterns of negative values follow those of the positive ones.
template <class U> void FillPatterns(U* map, int a, int b, U value)
{
    if (b < a)
        return;
    const auto fill = [&](int first, int last) {
        if (first <= last)
        {
            U* from = map + static_cast<std::uint16_t>(first);
            std::fill(from, from + (last - first + 1), value);
        }
    };
    fill(a, std::min(b, -1));
    fill(std::max(a, 0), b);
}

/// Writes `n` pixels of interleaved RGB from the packed colour (red in the low byte)
/// that colourOf(i) answers for pixel i.
template <class ColourOf>
void PackRgb(size_t n, ColourOf colourOf, std::uint8_t* __restrict rgb)
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        // Four pixels as three 32-bit stores: the store port, not the table, sets the pace.
        for (; i + 4 <= n; i += 4)
        {
            const std::uint32_t a = colourOf(i), b = colourOf(i + 1), c = colourOf(i + 2), d = colourOf(i + 3);
            const std::uint32_t w0 = a | b << 24, w1 = b >> 8 | c << 16, w2 = c >> 16 | d << 8;
            std::memcpy(rgb + 3 * i, &w0, 4);
            std::memcpy(rgb + 3 * i + 4, &w1, 4);
            std::memcpy(rgb + 3 * i + 8, &w2, 4);
        }
    }
    for (; i < n; ++i)
    {
        const std::uint32_t c = colourOf(i);
        rgb[3 * i] = static_cast<std::uint8_t>(c);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(c >> 16);
    }
}

void CopyChannel(const std::uint16_t* __restrict bits, size_t n, const std::uint8_t* __restrict map,
                 std::uint8_t* __restrict rgb)
{
    for (size_t i = 0; i < n; ++i)
        rgb[3 * i] = map[bits[i]];
}

/// Entries of the map of every 16-bit element pattern.
constexpr size_t kMapEntries = 65536;
/// Pictures with more pixels than this go through the map; smaller ones (thumbnails)
/// are looked up pixel by pixel, which costs less than building it (measured: the map
/// pays off from about half as many pixels as it has entries).
constexpr size_t kMapMinPixels = kMapEntries / 2;

/// The least and the greatest of the elements of a plane of 16-bit elements.
template <class T>
bool MinMax(const T* elements, LxSize size, int& least, int& most)
{
    T a = 0, b = 0;
    bool ok = false;
    if constexpr (std::is_signed_v<T>)
        ok = LxMinMax16s(elements, size.cx * 2, size, a, b);
    else
        ok = LxMinMax16u(elements, size.cx * 2, size, a, b);
    least = a;
    most = b;
    return ok;
}

/// Interleaved 8-bit RGB from one 16-bit plane per channel, or from one plane shared by
/// all three, each pixel looked up in tables over only the values the picture holds.
template <class T>
bool LookUpToRgb(const T* source, LxSize size, bool planePerChannel, const WholeTable& table, std::uint8_t* rgb)
{
    int least = 0, most = 0;
    if (!MinMax(source, LxSize(size.cx, size.cy * (planePerChannel ? 3 : 1)), least, most))
        return false;
    const size_t pixels = size_t(size.cx) * size_t(size.cy);
    std::vector<std::uint8_t> bytes;
    if (!ByteTables<T>(least, most, table, {0, 1, 2}, bytes))
        return false;
    const size_t n = bytes.size() / 3;
    // Every element lies in [least, most], so each is an index once least is taken off.
    // The lambdas copy what they read: stores through `rgb` may alias anything else.
    if (planePerChannel)
    {
        const std::uint8_t* red = bytes.data();
        const T* r = source;
        PackRgb(
            pixels,
            [red, r, n, pixels, least](size_t i) {
                return std::uint32_t(red[int(r[i]) - least]) |
                       std::uint32_t(red[n + size_t(int(r[pixels + i]) - least)]) << 8 |
                       std::uint32_t(red[2 * n + size_t(int(r[2 * pixels + i]) - least)]) << 16;
            },
            rgb);
        return true;
    }
    std::vector<std::uint32_t> colours(n);
    for (size_t k = 0; k < n; ++k)
        colours[k] = std::uint32_t(bytes[k]) | std::uint32_t(bytes[n + k]) << 8 | std::uint32_t(bytes[2 * n + k]) << 16;
    const std::uint32_t* colour = colours.data();
    PackRgb(pixels, [colour, source, least](size_t i) { return colour[int(source[i]) - least]; }, rgb);
    return true;
}

/// The same through a map: each channel's look-up becomes a table over all 65536
/// element patterns, so that each pixel costs a table read.
template <class T>
bool MapToRgb(const T* source, size_t pixels, bool planePerChannel, const WholeTable& table, std::uint8_t* rgb)
{
    constexpr int lowest = std::numeric_limits<T>::min();
    constexpr int highest = std::numeric_limits<T>::max();
    int lo = 0, hi = 0;
    TableRange<T>(table, lo, hi);
    std::vector<std::uint8_t> bytes;
    if (!ByteTables<T>(lo, hi, table, {0, 1, 2}, bytes))
        return false;
    const size_t n = bytes.size() / 3;
    // Outside [lo, hi] the look-up keeps its value at the nearer end.
    auto byteAt = [&](unsigned channel, int v) -> std::uint32_t {
        return bytes[n * channel + size_t(std::clamp(v, lo, hi) - lo)];
    };
    auto colourAt = [&](int v) { return byteAt(0, v) | byteAt(1, v) << 8 | byteAt(2, v) << 16; };
    const auto* bits = reinterpret_cast<const std::uint16_t*>(source);
    if (planePerChannel)
    {
        std::unique_ptr<std::uint8_t[]> map(new std::uint8_t[kMapEntries]);
        for (unsigned c = 0; c < 3; ++c)
        {
            FillPatterns(map.get(), lowest, lo - 1, static_cast<std::uint8_t>(byteAt(c, lo)));
            for (int v = lo; v <= hi; ++v)
                map[static_cast<std::uint16_t>(v)] = static_cast<std::uint8_t>(byteAt(c, v));
            FillPatterns(map.get(), hi + 1, highest, static_cast<std::uint8_t>(byteAt(c, hi)));
            CopyChannel(bits + pixels * c, pixels, map.get(), rgb + c);
        }
        return true;
    }
    std::unique_ptr<std::uint32_t[]> map(new std::uint32_t[kMapEntries]);
    FillPatterns(map.get(), lowest, lo - 1, colourAt(lo));
    for (int v = lo; v <= hi; ++v)
        map[static_cast<std::uint16_t>(v)] = colourAt(v);
    FillPatterns(map.get(), hi + 1, highest, colourAt(hi));
    const std::uint32_t* colours = map.get();
    PackRgb(pixels, [bits, colours](size_t i) { return colours[bits[i]]; }, rgb);
    return true;
}

template <class T>
bool ConvertToRgb(const T* source, LxSize size, bool planePerChannel, const WholeTable& table, std::uint8_t* rgb)
{
    const size_t pixels = size_t(size.cx) * size_t(size.cy);
    if (pixels > kMapMinPixels)
        return MapToRgb(source, pixels, planePerChannel, table, rgb);
    return LookUpToRgb(source, size, planePerChannel, table, rgb);
}
} // namespace

LxLUTConverter::LxLUTConverter() : m_targetFormat(Lxuint8Type, LxInterleavedChannels, 3) {}

bool LxLUTConverter::IsSrcFormatSupported(const LxImageFormat* format) const
{
    if (!format)
        return false;
    const int channels = format->GetChannelCount();
    const LxTypesEnum type = format->GetDataType();
    return (channels == 1 || channels == 3 || channels == 4) && type >= Lxint8Type && type <= Lxuint16Type;
}

LxImageFormat LxLUTConverter::GetTrgFormat(const LxImageFormat*) const { return m_targetFormat; }

bool LxLUTConverter::Apply(LxImageCache& cache) const
{
    LxImageFormat& format = cache.GetFormat();
    if (!IsSrcFormatSupported(&format))
        return false;
    const int channels = format.GetChannelCount();
    const LxTypesEnum type = format.GetDataType();
    const bool planar = format.GetChannelFormat() == LxPlanarChannels;
    const bool is16 = type == Lxint16Type || type == Lxuint16Type;
    const unsigned lutChannels = m_position ? m_position->GetChannelsCount() : 0;

    if (channels == 3 && type == Lxuint8Type && format.GetChannelFormat() == LxInterleavedChannels)
        return true;
    if (!planar || !m_position)
        return false;

    using Step = bool (LxLUTConverter::*)(const LxImageProperties&, const void*, void*) const;
    Step step = nullptr;
    int resultChannels = 3;
    LxChannelFormatEnum resultLayout = LxInterleavedChannels;
    if (is16 && (channels == 1 || channels == 3) && lutChannels == 3)
        step = &LxLUTConverter::Convert_16G_8RGB;
    else if (is16 && channels == 1 && lutChannels == 1)
    {
        step = &LxLUTConverter::Convert_16G_8G;
        resultChannels = 1;
        resultLayout = LxPlanarChannels;
    }
    else if (!is16 && (channels == 3 || channels == 4) && lutChannels == 3)
        step = &LxLUTConverter::Convert_8RGB_8RGB;
    else if (type == Lxuint8Type && channels == 1 && lutChannels == 3)
        step = &LxLUTConverter::Convert_8G_8RGB;
    if (!step)
        return false;

    // Only single planes, and only when the memory holds what the format describes.
    const LxTuple4D<int>& d = cache.GetDimensionPX();
    if (d.x <= 0 || d.y <= 0 || d.z != 1 || d.t != 1 || !cache.IsValid())
        return false;
    const std::int64_t pixels = std::int64_t(d.x) * d.y;
    if (cache.GetBufferSize() < static_cast<std::uint64_t>(pixels) * channels * format.GetVoxelSize() ||
        pixels * resultChannels > LxImageCache::kMaxElements)
        return false;

    // Every byte is written by the step.
    const size_t scratchBytes = static_cast<size_t>(pixels) * resultChannels;
    const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[scratchBytes]);
    if (!(this->*step)(cache, cache.GetRawDataPtr(), scratch.get()))
        return false;

    const LxImageFormat before = format;
    format.SetChannelCount(resultChannels);
    format.SetChannelFormat(resultLayout);
    format.SetDataType(Lxuint8Type);
    try
    {
        cache.Allocate();
    }
    catch (...)
    {
        cache.GetFormat() = before;
        throw;
    }
    if (!cache.IsValid() || cache.GetBufferSize() < scratchBytes)
    {
        cache.GetFormat() = before;
        return false;
    }
    std::memcpy(cache.GetRawDataPtr(), scratch.get(), scratchBytes);
    return true;
}

bool LxLUTConverter::Convert_16G_8G(const LxImageProperties& properties, const void* source, void* target) const
{
    WholeTable table;
    LxSize size;
    size_t pixels = 0;
    if (!table.Read(m_position) || table.values.empty() || !PlaneOf(properties, 2, size, pixels))
        return false;
    std::vector<std::uint16_t> scratch16(pixels);
    return LookUp16To8(source, IsSigned16(properties), size, table, table.values[0], scratch16,
                       static_cast<std::uint8_t*>(target));
}

bool LxLUTConverter::Convert_8G_8RGB(const LxImageProperties& properties, const void* source, void* target) const
{
    WholeTable table;
    LxSize size;
    size_t pixels = 0;
    if (!table.Read(m_position) || table.values.size() != 3 || !PlaneOf(properties, 3, size, pixels))
        return false;
    std::vector<std::uint8_t> scratch8(pixels);
    for (int c = 0; c < 3; ++c)
        if (!LxLookUpLinear8u(static_cast<const std::uint8_t*>(source), size.cx, scratch8.data(), size.cx, size,
                              table.values[c].data(), table.levels.data(), table.Count()) ||
            !LxCopyToChannel8uC3(scratch8.data(), size.cx, static_cast<std::uint8_t*>(target), size.cx * 3, size, c))
            return false;
    return true;
}

bool LxLUTConverter::Convert_16G_8RGB(const LxImageProperties& properties, const void* source, void* target) const
{
    WholeTable table;
    LxSize size;
    size_t pixels = 0;
    if (!table.Read(m_position) || table.values.size() != 3 || !PlaneOf(properties, 3, size, pixels))
        return false;
    auto* rgb = static_cast<std::uint8_t*>(target);
    if (IsSigned16(properties))
        return ConvertToRgb(static_cast<const std::int16_t*>(source), size,
                            properties.GetFormat().GetChannelCount() == 3, table, rgb);
    return ConvertToRgb(static_cast<const std::uint16_t*>(source), size,
                        properties.GetFormat().GetChannelCount() == 3, table, rgb);
}

bool LxLUTConverter::Convert_8RGB_8RGB(const LxImageProperties& properties, const void* source, void* target) const
{
    LxSize size;
    size_t pixels = 0;
    if (!m_position || m_position->GetChannelsCount() != 3 || !PlaneOf(properties, 3, size, pixels))
        return false;
    for (int c = 0; c < 3; ++c)
        if (!LxCopyToChannel8uC3(static_cast<const std::uint8_t*>(source) + pixels * c, size.cx,
                                 static_cast<std::uint8_t*>(target), size.cx * 3, size, c))
            return false;
    return true;
}
