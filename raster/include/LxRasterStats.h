#pragma once
#include <cstdint>

/// Moments of a set of values: minimum, maximum, count, sum and sum of squares.
/// A plain value; not thread-safe (LxChannelStatistics guards its own copy).
class LxRasterStats
{
public:
    LxRasterStats() = default;
    LxRasterStats(std::int64_t count, double min, double max, double sum, double sumQ);
    LxRasterStats(const LxRasterStats&) = default;
    LxRasterStats& operator=(const LxRasterStats&) = default;
    ~LxRasterStats() = default;

    /// Every moment 0, not initialised.
    void Init();
    /// Stores the five moments and marks the record initialised.
    void Set(std::int64_t count, double min, double max, double sum, double sumQ);
    /// Merges another set: the first merge into an uninitialised record takes it whole.
    void Add(std::int64_t count, double min, double max, double sum, double sumQ);
    /// Merges another record; one that is not initialised holds no values and changes nothing.
    void Add(const LxRasterStats& other);
    LxRasterStats& operator+=(const LxRasterStats& other);
    /// Copies the moments and the initialised flag.
    void Copy(const LxRasterStats& other) { *this = other; }

    double Min() const { return m_min; }
    double Max() const { return m_max; }
    double Sum() const { return m_sum; }
    double SumQ() const { return m_sumQ; }
    std::int64_t Pixels() const { return m_count; }
    bool IsInitialised() const { return m_initialised; }

    /// sum / count; 0 for an empty record.
    double Mean() const;
    /// Population standard deviation; 0 for an empty record.
    double StdDev() const;
    /// count > 0.
    bool IsValid() const { return m_count > 0; }

    /// Re-expresses the moments for the values a·v + b; a negative a exchanges
    /// minimum and maximum.
    void ApplySlopeAndIntercept(double a, double b);

private:
    double m_min = 0.0;
    double m_max = 0.0;
    std::int64_t m_count = 0;
    double m_sum = 0.0;
    double m_sumQ = 0.0;
    bool m_initialised = false;
};
