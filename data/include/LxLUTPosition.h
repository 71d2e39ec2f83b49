#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "LxLUTDefinitionBase.h"
#include "LxLUTPositionBase.h"
#include "LxLUTRendered.h"
#include "LxRegionTemplate.h"

namespace LxLUTPositionDetail
{
template <class T> constexpr LxTypesEnum TypeOf()
{
    if constexpr (std::is_same_v<T, signed char>)
        return Lxint8Type;
    else if constexpr (std::is_same_v<T, unsigned char>)
        return Lxuint8Type;
    else if constexpr (std::is_same_v<T, short>)
        return Lxint16Type;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return Lxuint16Type;
    else if constexpr (std::is_same_v<T, int>)
        return Lxint32Type;
    else
    {
        static_assert(std::is_same_v<T, double>, "look-up positions take 8-, 16-, 32-bit integers or double");
        return LxdoubleType;
    }
}

/// Truncated toward zero to a 32-bit integer, then only T's low bits count. Goes through
/// a 64-bit integer so that large, infinite and NaN inputs have a defined result
/// (saturated, and 0 for NaN) before the bits are taken.
template <class T> double Quantise(double v)
{
    if constexpr (std::is_floating_point_v<T>)
        return v;
    else
    {
        std::int64_t whole = 0;
        if (v >= 9223372036854775807.0)
            whole = INT64_MAX;
        else if (v <= -9223372036854775808.0)
            whole = INT64_MIN;
        else if (v == v)
            whole = static_cast<std::int64_t>(v);
        const auto low32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
        return static_cast<double>(static_cast<T>(low32));
    }
}

/// 0 for u ≤ 0 and NaN, 1 for u ≥ 1.
inline double Clamp01(double u) { return u > 0.0 ? (u < 1.0 ? u : 1.0) : 0.0; }
} // namespace LxLUTPositionDetail

/// A definition placed on a window: its keys map onto source values [first.x, second.x]
/// and its channel values onto target values [first.y, second.y]. Rendering quantises
/// keys to Src and values to Trg (whole numbers kept as doubles; double is not
/// quantised) and adds end keys −65536 and 65536 that carry the first and last point's
/// values, so a look-up covers every 8- and 16-bit source value.
/// The definition is not owned and must outlive the position's use; the rendered table
/// is owned. Not copyable. Not thread-safe.
template <class Src, class Trg>
class LxLUTPosition : public LxLUTPositionBase
{
public:
    /// End keys outside every 8- and 16-bit source range.
    static constexpr double kLowestKey = -65536.0;
    static constexpr double kHighestKey = 65536.0;

    LxLUTPosition(LxLUTDefinitionBase* definition, const LxRegionTemplate<LxTuple2D<double>>& window)
        : m_window(window), m_definition(definition)
    {
    }

    /// Releases the rendered table.
    void Free() { m_rendered.reset(); }
    /// The table, or null when not rendered.
    LxLUTRendered<double, double>* GetRendered() const { return m_rendered.get(); }

    bool IsRendered() const override { return m_rendered != nullptr; }

    bool Render() override
    {
        using namespace LxLUTPositionDetail;
        m_rendered.reset();
        if (!m_definition)
            return false;
        const unsigned n = m_definition->GetKeysCount();
        const unsigned channels = m_definition->GetChannelsCount();
        auto table = std::make_unique<LxLUTRendered<double, double>>(n + 2, channels);
        if (!table->Allocate())
            return false;
        const auto& r = m_definition->LUTRegion();
        const auto& w = m_window;
        table->SetKeyValue(0, kLowestKey);
        table->SetKeyValue(n + 1, kHighestKey);
        for (unsigned i = 0; i < n; ++i)
        {
            const double u = Clamp01((m_definition->GetKey(i) - r.first.x) / (r.second.x - r.first.x));
            table->SetKeyValue(i + 1, Quantise<Src>(w.first.x + u * (w.second.x - w.first.x)));
            for (unsigned c = 0; c < channels; ++c)
            {
                const double v = Clamp01((m_definition->GetValue(i, c) - r.first.y) / (r.second.y - r.first.y));
                const double t = Quantise<Trg>(w.first.y + v * (w.second.y - w.first.y));
                table->SetChannelValue(i + 1, c, t);
                if (i == 0)
                    table->SetChannelValue(0, c, t);
                if (i + 1 == n)
                    table->SetChannelValue(n + 1, c, t);
            }
        }
        m_rendered = std::move(table);
        return true;
    }

    unsigned GetChannelsCount() const override { return m_definition ? m_definition->GetChannelsCount() : 0; }
    unsigned GetAlphaIndex() const override { return m_definition ? m_definition->GetAlphaIndex() : 0; }
    unsigned GetKeysCount() const override { return m_rendered ? m_rendered->GetKeysCount() : 0; }
    LxTypesEnum GetSrcType() const override { return LxLUTPositionDetail::TypeOf<Src>(); }
    LxTypesEnum GetTrgType() const override { return LxLUTPositionDetail::TypeOf<Trg>(); }
    const void* GetKeys() const override { return m_rendered ? m_rendered->GetKeys() : nullptr; }
    const void* GetChannelValues(unsigned channel) const override
    {
        return m_rendered ? m_rendered->GetChannelValues(channel) : nullptr;
    }

private:
    LxRegionTemplate<LxTuple2D<double>> m_window;
    LxLUTDefinitionBase* m_definition;
    std::unique_ptr<LxLUTRendered<double, double>> m_rendered;
};
