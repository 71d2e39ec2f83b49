#pragma once
#include <cstdint>
#include <vector>

/// Bins given by their ascending lower edges, with 64-bit counts. The last bin
/// has no upper edge of its own: it is open above. A plain value; not thread-safe.
class LxHistogram
{
public:
    /// One bin as a value: its edges, its count and whether it is the last bin.
    class Range
    {
    public:
        Range() = default;
        Range(double low, double high, std::uint32_t value, bool last)
            : m_low(low), m_high(high), m_value(value), m_last(last)
        {
        }
        Range(const Range&) = default;
        Range& operator=(const Range&) = default;
        void Copy(const Range& other) { *this = other; }

        double Low() const { return m_low; }
        double& Low() { return m_low; }
        double High() const { return m_high; }
        double& High() { return m_high; }
        std::uint64_t Value() const { return m_value; }
        std::uint64_t& Value() { return m_value; }
        bool Last() const { return m_last; }
        bool& Last() { return m_last; }

    private:
        double m_low = 0.0;
        double m_high = 0.0;
        std::uint64_t m_value = 0;
        bool m_last = false;
    };

    LxHistogram() = default;
    /// n bins, every edge and count 0; no bins for n <= 0.
    explicit LxHistogram(int n);
    explicit LxHistogram(std::vector<double> levels);
    /// As Assign: no bins unless both vectors have the same length.
    LxHistogram(std::vector<double> levels, std::vector<std::uint64_t> values);
    LxHistogram(const LxHistogram&) = default;
    LxHistogram& operator=(const LxHistogram&) = default;
    void Copy(const LxHistogram& other) { *this = other; }

    /// Replaces edges and counts when both have the same length; otherwise changes nothing.
    void Assign(std::vector<double> levels, std::vector<std::uint64_t> values);

    int GetLevelCount() const { return static_cast<int>(m_levels.size()); }
    int GetRangeCount() const { return GetLevelCount(); }
    /// Lower edge of bin i; 0 outside the bins.
    double GetLevel(int i) const;
    /// Count of bin i; 0 outside the bins.
    std::uint64_t GetValue(int i) const;
    /// Ignored outside the bins.
    void SetValue(int i, std::uint64_t v);
    void AddValue(int i, std::uint64_t v);
    /// Bin i as a Range (the last bin has high 0 and last true); zeros outside.
    Range GetRange(int i) const;

    /// Overlap-weighted count of [low, high): each bin adds its count times the share of
    /// its width inside the interval, truncated. The open last bin counts whole in the
    /// interval that holds its edge, and in no other.
    std::uint64_t GetValue(double low, double high) const;
    /// A histogram on the given edges: bin i counts [levels[i], levels[i+1]) of this one,
    /// the last bin everything from its edge upwards.
    LxHistogram Rescale(const std::vector<double>& levels) const;
    /// Adds a range's count into the bins matching it from bin start on; returns the
    /// last matching bin, or start when none matches (the count then goes to the last bin).
    int AddRange(const Range& range, int start);

private:
    bool Has(int i) const { return i >= 0 && i < GetLevelCount(); }
    std::uint64_t CountFrom(double low) const;

    std::vector<double> m_levels;
    std::vector<std::uint64_t> m_values;
};
