/*
 * Accumulates the count, min, max, sum and sum of squares of raster values. A record stays
 * uninitialised until the first Set or Add, so merging can tell an empty record from one that
 * holds zeros.
 */
#include "LxRasterStats.h"

#include <algorithm>
#include <cmath>
#include <utility>

LxRasterStats::LxRasterStats(std::int64_t count, double min, double max, double sum, double sumQ)
{
    Set(count, min, max, sum, sumQ);
}

void LxRasterStats::Init() { *this = LxRasterStats(); }

void LxRasterStats::Set(std::int64_t count, double min, double max, double sum, double sumQ)
{
    m_count = count;
    m_min = min;
    m_max = max;
    m_sum = sum;
    m_sumQ = sumQ;
    m_initialised = true;
}

void LxRasterStats::Add(std::int64_t count, double min, double max, double sum, double sumQ)
{
    // The first values taken replace the defaults outright instead of being compared against them.
    if (!m_initialised)
    {
        Set(count, min, max, sum, sumQ);
        return;
    }
    m_min = std::min(m_min, min);
    m_max = std::max(m_max, max);
    m_count += count;
    m_sum += sum;
    m_sumQ += sumQ;
}

void LxRasterStats::Add(const LxRasterStats& other)
{
    // An empty record holds no values; its zeros must not become a minimum or maximum.
    if (other.m_initialised)
        Add(other.m_count, other.m_min, other.m_max, other.m_sum, other.m_sumQ);
}

LxRasterStats& LxRasterStats::operator+=(const LxRasterStats& other)
{
    Add(other);
    return *this;
}

double LxRasterStats::Mean() const { return m_count == 0 ? 0.0 : m_sum / double(m_count); }

double LxRasterStats::StdDev() const
{
    if (m_count == 0)
        return 0.0;
    const double n = double(m_count);
    const double mean = m_sum / n;
    // Expands the sum of squared deviations into the stored sums and divides by n, giving the
    // population variance. For 1, 2, 3, 4: (30 − 50 + 25) / 4 = 1.25.
    const double variance = (m_sumQ - 2.0 * mean * m_sum + n * mean * mean) / n;
    // A constant set leaves a rounding residue that may fall below zero.
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

// Maps every value x to a·x + b. The sums follow from Σ(a·x + b) and Σ(a·x + b)², the count stays,
// and a negative a turns the minimum into the maximum.
void LxRasterStats::ApplySlopeAndIntercept(double a, double b)
{
    const double n = double(m_count);
    const double s1 = m_sum;
    const double s2 = m_sumQ;
    m_min = a * m_min + b;
    m_max = a * m_max + b;
    if (a < 0.0)
        std::swap(m_min, m_max);
    m_sumQ = a * a * s2 + 2.0 * a * b * s1 + n * b * b;
    m_sum = a * s1 + n * b;
}
