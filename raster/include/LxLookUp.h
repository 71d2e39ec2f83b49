#pragma once
#include <vector>

/// A piecewise-linear transfer function over n points with ascending x: linear
/// between neighbours, the first y below the first x, the last y above the last x.
/// The point arrays belong to the caller, who keeps them alive and unchanged while
/// the look-up (or any copy of it, which shares them) is in use.
class LxLookUp
{
public:
    LxLookUp(int count, const double* levels, const double* values);
    LxLookUp(const LxLookUp&) = default;
    LxLookUp& operator=(const LxLookUp&) = default;
    ~LxLookUp() = default;

    int Levels() const { return m_count; }
    /// levels[i]; 0 outside 0 … count − 1.
    double Level(int i) const { return i >= 0 && i < m_count ? m_levels[i] : 0.0; }
    /// values[i]; 0 outside 0 … count − 1.
    double Value(int i) const { return i >= 0 && i < m_count ? m_values[i] : 0.0; }
    /// True when there are at least two points and their slopes are ready; Find and
    /// Convert must not be called otherwise.
    bool Check() const;

    double Convert(double v) const
    {
        const int i = Find(v);
        if (i < 0)
            return m_values[0];
        if (i >= m_count)
            return m_values[m_segments];
        return m_values[i] + (v - m_levels[i]) * m_slopes[std::size_t(i)];
    }

protected:
    void Init();
    /// Segment of v: −1 at or below the first x (or when no segment holds v), count at or
    /// above the last x, else the first i with levels[i] ≤ v ≤ levels[i+1].
    int Find(double v) const
    {
        if (v <= m_levels[0])
            return -1;
        if (v >= m_levels[m_segments])
            return m_count;
        for (int i = 0; i < m_segments; ++i)
            if (m_levels[i] <= v && v <= m_levels[i + 1])
                return i;
        return -1;
    }

    int m_count = 0;
    const double* m_levels = nullptr;
    const double* m_values = nullptr;
    std::vector<double> m_slopes;
    int m_segments = 0;
};
