#include "LxChannelRaster.h"

#include <algorithm>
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

/// Fills the table of a look-up over the source values k − offset, k = 0 … size − 1, each
/// entry equal to Store(Convert(k − offset)). With ascending levels the constant ends are
/// filled at once and the inner entries walk the segments in step, instead of searching
/// them for each entry.
class TableFiller : public LxLookUp
{
public:
    explicit TableFiller(const LxLookUp& lookUp) : LxLookUp(lookUp) {}

    template <class D>
    void Fill(D* table, int size, int offset) const
    {
        bool ascending = true;
        for (int i = 0; i < m_segments && ascending; ++i)
            ascending = m_levels[i] <= m_levels[i + 1];
        if (!ascending)
        {
            for (int k = 0; k < size; ++k)
                table[k] = Store<D>(Convert(double(k - offset)));
            return;
        }
        // Flat segments at either end belong to the constant ends: a window's ramp is
        // often framed by keys at the type's extremes.
        int low = 0, high = m_segments;
        while (low < high && m_values[low + 1] == m_values[0])
            ++low;
        while (high > low && m_values[high - 1] == m_values[m_segments])
            --high;
        // Entries below kInner read v ≤ the first x that climbs; from kUpper on, v ≥ the last one.
        const double first = m_levels[low], last = m_levels[high];
        const int kInner = Clamp(std::floor(first) + 1.0 + offset, 0, size);
        // v at a flat top's first x still takes the climbing segment below it, as Convert does.
        const double upper = high < m_segments ? std::floor(last) + 1.0 : std::ceil(last);
        const int kUpper = Clamp(upper + offset, kInner, size);
        std::fill(table, table + kInner, Store<D>(m_values[0]));
        int i = low;
        for (int k = kInner; k < kUpper; ++k)
        {
            const double v = double(k - offset);
            while (v > m_levels[i + 1])
                ++i;
            table[k] = Store<D>(m_values[i] + (v - m_levels[i]) * m_slopes[std::size_t(i)]);
        }
        std::fill(table + kUpper, table + size, Store<D>(m_values[m_segments]));
    }

private:
    static int Clamp(double k, int low, int high) { return k <= low ? low : k >= high ? high : int(k); }
};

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
        TableFiller(lookUp).Fill(table.get(), size, offset);
        const D* const entry = table.get() + offset;
        ForEachRowPair<S, D>(source, destination,
                             [entry](const S* s, auto sourceStep, D* d, auto destinationStep, std::ptrdiff_t count) {
                                 // Four reads before four writes: a byte destination may alias
                                 // anything, which would otherwise order every read after the
                                 // previous write.
                                 std::ptrdiff_t i = 0;
                                 for (; i + 4 <= count; i += 4)
                                 {
                                     const D a = entry[s[i * sourceStep]];
                                     const D b = entry[s[(i + 1) * sourceStep]];
                                     const D c = entry[s[(i + 2) * sourceStep]];
                                     const D e = entry[s[(i + 3) * sourceStep]];
                                     d[i * destinationStep] = a;
                                     d[(i + 1) * destinationStep] = b;
                                     d[(i + 2) * destinationStep] = c;
                                     d[(i + 3) * destinationStep] = e;
                                 }
                                 for (; i < count; ++i)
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
