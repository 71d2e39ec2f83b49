#pragma once
#include <cstddef>
#include <vector>

#include "LxLUTDefinitionBase.h"

/// N values of T: the channel values of a key point.
template <class T, int N>
struct LxTuple
{
    static constexpr int kChannels = N;
    T v[N]{};

    constexpr T& operator[](int i) { return v[i]; }
    constexpr const T& operator[](int i) const { return v[i]; }
    constexpr bool operator==(const LxTuple&) const = default;
};

/// A colour of three doubles, normally between 0 and 1.
struct LxColor_RGB
{
    static constexpr int kChannels = 3;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;

    constexpr LxColor_RGB() = default;
    constexpr LxColor_RGB(double r, double g, double b) : red(r), green(g), blue(b) {}
    constexpr double& operator[](int i) { return i == 0 ? red : i == 1 ? green : blue; }
    constexpr const double& operator[](int i) const { return i == 0 ? red : i == 1 ? green : blue; }
    constexpr bool operator==(const LxColor_RGB&) const = default;
};

/// A definition whose key points carry a value of type V (LxTuple<double, 1>,
/// LxTuple<double, 2>, LxColor_RGB or LxTuple<double, 4>). The points stay in the order
/// they were added or inserted; nothing sorts them, so callers add keys in ascending
/// order. The channel count comes from V, the alpha index from the kind.
/// A value; not thread-safe.
template <class K, class V>
class LxLUTDefinitionTyped : public LxLUTDefinitionBase
{
public:
    struct KeyPoint
    {
        K key{};
        V value{};
    };

    explicit LxLUTDefinitionTyped(LxLUTType::LxLUTTypeEnum kind)
        : LxLUTDefinitionBase(kind), m_alphaIndex(static_cast<unsigned>(LxLUTType::GetAlphaIndex(kind)))
    {
    }
    LxLUTDefinitionTyped(const LxLUTDefinitionTyped&) = default;
    LxLUTDefinitionTyped& operator=(const LxLUTDefinitionTyped&) = default;

    unsigned GetAlphaIndex() const override { return m_alphaIndex; }
    unsigned GetChannelsCount() const override { return V::kChannels; }
    unsigned GetKeysCount() const override { return static_cast<unsigned>(m_points.size()); }

    unsigned AddKey(double key) override { return AddStep(key, V{}); }

    unsigned InsertKeyAt(unsigned index, double key) override
    {
        if (index >= m_points.size())
            return AddKey(key);
        m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(index), KeyPoint{static_cast<K>(key), V{}});
        ExtendRegion(key, V{});
        return index;
    }

    double GetKey(unsigned index) const override
    {
        return index < m_points.size() ? static_cast<double>(m_points[index].key) : 0.0;
    }

    double DeleteKey(unsigned index) override
    {
        if (index >= m_points.size())
            return 0.0;
        m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(index));
        return 1.0;
    }

    double GetValue(unsigned index, unsigned channel) const override
    {
        if (index >= m_points.size() || channel >= GetChannelsCount())
            return 0.0;
        return m_points[index].value[static_cast<int>(channel)];
    }

    bool SetValue(unsigned index, unsigned channel, double value) override
    {
        if (index >= m_points.size() || channel >= GetChannelsCount())
            return false;
        KeyPoint& point = m_points[index];
        point.value[static_cast<int>(channel)] = value;
        ExtendRegion(static_cast<double>(point.key), point.value);
        return true;
    }

    wxString GetAsString() const override { return wxString(); }
    bool SetAsString(wxString&) override { return false; }

    /// Removes every point; region, kind and alpha index stay.
    void Clear() { m_points.clear(); }
    /// Appends (key, value) and returns its index: how definitions are filled.
    unsigned AddStep(double key, V value)
    {
        m_points.push_back(KeyPoint{static_cast<K>(key), value});
        ExtendRegion(key, value);
        return static_cast<unsigned>(m_points.size() - 1);
    }

protected:
    /// Widens the region to the key and to every channel of the value, alpha included.
    void ExtendRegion(double key, const V& value)
    {
        for (int c = 0; c < V::kChannels; ++c)
            ExtendRegionWith(key, value[c]);
    }

private:
    unsigned m_alphaIndex;
    std::vector<KeyPoint> m_points;
};
