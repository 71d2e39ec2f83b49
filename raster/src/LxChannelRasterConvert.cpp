#include "LxChannelRaster.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "LxLookUp.h"
#include "LxRasterLoops.h"

using namespace LxRasterLoops;

namespace
{
/// A looked-up value stored into D: integers are truncated toward zero and saturated to
/// D's range (NaN gives 0), so no out-of-range conversion happens.
template <class D>
inline D Store(double r)
{
    if constexpr (std::is_floating_point_v<D>)
    {
        return static_cast<D>(r);
    }
    else
    {
        constexpr double lowest = double(std::numeric_limits<D>::lowest());
        constexpr double highest = double(std::numeric_limits<D>::max());
        if (!(r > lowest))
            return r == r ? std::numeric_limits<D>::lowest() : D(0);
        if (r >= highest)
            return std::numeric_limits<D>::max();
        return static_cast<D>(r);
    }
}

template <class S>
constexpr bool kTableSource = std::is_integral_v<S> && sizeof(S) <= 2;

template <class D, class S>
bool ConvertTyped(const LxChannelRaster& source, LxChannelRaster& destination, const LxLookUp& lookUp)
{
    if constexpr (kTableSource<S>)
    {
        // Every possible source value is looked up once; an element then costs one read.
        constexpr int size = 1 << (8 * sizeof(S));
        constexpr int offset = std::is_signed_v<S> ? size / 2 : 0;
        std::unique_ptr<D[]> table(new (std::nothrow) D[size]);
        if (!table)
            return false;
        for (int k = 0; k < size; ++k)
            table[k] = Store<D>(lookUp.Convert(double(k - offset)));
        const D* const entry = table.get() + offset;
        ForEachRowPair<S, D>(source, destination,
                             [entry](const S* s, auto sourceStep, D* d, auto destinationStep, std::ptrdiff_t count) {
                                 for (std::ptrdiff_t i = 0; i < count; ++i)
                                     d[i * destinationStep] = entry[s[i * sourceStep]];
                             });
    }
    else
    {
        ForEachRowPair<S, D>(source, destination,
                             [&lookUp](const S* s, auto sourceStep, D* d, auto destinationStep, std::ptrdiff_t count) {
                                 for (std::ptrdiff_t i = 0; i < count; ++i)
                                     d[i * destinationStep] = Store<D>(lookUp.Convert(double(s[i * sourceStep])));
                             });
    }
    return true;
}

// Element types 1 to 8; 64-bit integers have no conversion.
template <class R, class F>
R WithConvertibleType(LxTypesEnum type, R otherwise, F&& f)
{
    return type == Lxint64Type ? otherwise : WithElementType(type, otherwise, std::forward<F>(f));
}
} // namespace

bool LxChannelRaster::ConvertRaster(const LxChannelRaster& source, LxChannelRaster& destination,
                                    const LxLookUp& lookUp)
{
    return WithConvertibleType(destination.DataType(), false, [&](auto destinationTag) {
        return WithConvertibleType(source.DataType(), false, [&](auto sourceTag) {
            if (!(source.Dims() == destination.Dims()) || !lookUp.Check())
                return false;
            using D = typename decltype(destinationTag)::type;
            using S = typename decltype(sourceTag)::type;
            return ConvertTyped<D, S>(source, destination, lookUp);
        });
    });
}
