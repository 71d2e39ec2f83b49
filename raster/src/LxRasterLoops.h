#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "LxChannelRaster.h"

// Element walks over channel rasters: t outermost, then z, y, and x innermost.
// The per-row kernel is a template argument, so every element costs a typed
// read and no indirect call. Rows whose x stride is 1 get their own instance
// of the kernel, which the compiler can vectorise.
namespace LxRasterLoops
{
using Unit = std::integral_constant<std::ptrdiff_t, 1>;

/// dims.x × dims.y × dims.z × dims.t in 64 bits; 0 when an extent is not positive.
inline std::int64_t ElementCount(const LxChannelRaster& raster)
{
    const LxTuple4D<int>& d = raster.Dims();
    if (d.x <= 0 || d.y <= 0 || d.z <= 0 || d.t <= 0)
        return 0;
    return std::int64_t(d.x) * d.y * d.z * d.t;
}

/// Calls rowKernel(T* row, step, count) for every row of the raster; step is
/// Unit for dense rows and the x stride otherwise.
template <class T, class RowKernel>
void ForEachRow(const LxChannelRaster& raster, RowKernel&& rowKernel)
{
    const LxTuple4D<int>& dims = raster.Dims();
    const LxTuple4D<int>& strides = raster.Strides();
    if (dims.x <= 0 || dims.y <= 0 || dims.z <= 0 || dims.t <= 0)
        return;
    T* const first = reinterpret_cast<T*>(raster.GetFirstPixel());
    const std::ptrdiff_t sx = strides.x, sy = strides.y, sz = strides.z, st = strides.t;
    const std::ptrdiff_t count = dims.x;
    for (std::ptrdiff_t t = 0; t < dims.t; ++t)
        for (std::ptrdiff_t z = 0; z < dims.z; ++z)
            for (std::ptrdiff_t y = 0; y < dims.y; ++y)
            {
                T* row = first + t * st + z * sz + y * sy;
                if (sx == 1)
                    rowKernel(row, Unit{}, count);
                else
                    rowKernel(row, sx, count);
            }
}

/// The same walk over two rasters of equal dims, each stepping by its own strides:
/// rowKernel(const S* source, sourceStep, D* destination, destinationStep, count).
template <class S, class D, class RowKernel>
void ForEachRowPair(const LxChannelRaster& source, const LxChannelRaster& destination, RowKernel&& rowKernel)
{
    const LxTuple4D<int>& dims = source.Dims();
    if (dims.x <= 0 || dims.y <= 0 || dims.z <= 0 || dims.t <= 0)
        return;
    const LxTuple4D<int>& ss = source.Strides();
    const LxTuple4D<int>& ds = destination.Strides();
    const S* const sourceFirst = reinterpret_cast<const S*>(source.GetFirstPixel());
    D* const destinationFirst = reinterpret_cast<D*>(destination.GetFirstPixel());
    const std::ptrdiff_t count = dims.x;
    const bool dense = ss.x == 1 && ds.x == 1;
    for (std::ptrdiff_t t = 0; t < dims.t; ++t)
        for (std::ptrdiff_t z = 0; z < dims.z; ++z)
            for (std::ptrdiff_t y = 0; y < dims.y; ++y)
            {
                const S* s = sourceFirst + t * ss.t + z * ss.z + y * ss.y;
                D* d = destinationFirst + t * ds.t + z * ds.z + y * ds.y;
                if (dense)
                    rowKernel(s, Unit{}, d, Unit{}, count);
                else
                    rowKernel(s, std::ptrdiff_t(ss.x), d, std::ptrdiff_t(ds.x), count);
            }
}

/// Calls f(element&) for every element.
template <class T, class F>
void ForEachPixel(const LxChannelRaster& raster, F&& f)
{
    ForEachRow<T>(raster, [&f](T* row, auto step, std::ptrdiff_t count) {
        for (std::ptrdiff_t i = 0; i < count; ++i)
            f(row[i * step]);
    });
}
} // namespace LxRasterLoops

namespace LxRasterLoops
{
template <class T>
struct TypeTag
{
    using type = T;
};

/// Calls f(TypeTag<element type>) for element types 1 to 9 (9 read as signed 64-bit);
/// returns otherwise for any other type.
template <class R, class F>
R WithElementType(LxTypesEnum type, R otherwise, F&& f)
{
    switch (type)
    {
    case Lxint8Type: return f(TypeTag<std::int8_t>{});
    case Lxuint8Type: return f(TypeTag<std::uint8_t>{});
    case Lxint16Type: return f(TypeTag<std::int16_t>{});
    case Lxuint16Type: return f(TypeTag<std::uint16_t>{});
    case Lxint32Type: return f(TypeTag<std::int32_t>{});
    case Lxuint32Type: return f(TypeTag<std::uint32_t>{});
    case LxfloatType: return f(TypeTag<float>{});
    case LxdoubleType: return f(TypeTag<double>{});
    case Lxint64Type: return f(TypeTag<std::int64_t>{});
    default: return otherwise;
    }
}
} // namespace LxRasterLoops
