/*
 * Keeps a histogram as ascending level edges with one count per level, where each level runs up to
 * the next edge and the last level is open above. GetValue and CountFrom read counts over any
 * interval by sharing each level's count in proportion to the overlapped width. Rescale uses both
 * to move counts onto new edges, and AddRange adds a range's count into the existing levels. The
 * edge and count vectors stay the same length, because Assign refuses pairs that differ.
 */
#include "LxHistogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// count × share, truncated; share is within [0, 1], so the result never exceeds count.
std::uint64_t Share(std::uint64_t count, double share)
{
    // Negative and NaN shares fail this test and give 0.
    if (!(share > 0.0))
        return 0;
    if (share >= 1.0)
        return count;
    return static_cast<std::uint64_t>(double(count) * share);
}
} // namespace

// A count of zero or less leaves both vectors empty.
LxHistogram::LxHistogram(int n)
{
    if (n > 0)
    {
        m_levels.assign(std::size_t(n), 0.0);
        m_values.assign(std::size_t(n), 0);
    }
}

LxHistogram::LxHistogram(std::vector<double> levels) : m_levels(std::move(levels)), m_values(m_levels.size(), 0) {}

LxHistogram::LxHistogram(std::vector<double> levels, std::vector<std::uint64_t> values)
{
    Assign(std::move(levels), std::move(values));
}

// Vectors of different lengths are ignored and the current contents stay; when called from the
// constructor, that leaves an empty histogram.
void LxHistogram::Assign(std::vector<double> levels, std::vector<std::uint64_t> values)
{
    if (levels.size() != values.size())
        return;
    m_levels = std::move(levels);
    m_values = std::move(values);
}

double LxHistogram::GetLevel(int i) const { return Has(i) ? m_levels[std::size_t(i)] : 0.0; }

std::uint64_t LxHistogram::GetValue(int i) const { return Has(i) ? m_values[std::size_t(i)] : 0; }

void LxHistogram::SetValue(int i, std::uint64_t v)
{
    if (Has(i))
        m_values[std::size_t(i)] = v;
}

void LxHistogram::AddValue(int i, std::uint64_t v)
{
    if (Has(i))
        m_values[std::size_t(i)] += v;
}

LxHistogram::Range LxHistogram::GetRange(int i) const
{
    if (!Has(i))
        return Range();
    // The last level has no upper edge, so its range gets high 0.0 and the last flag.
    const bool last = i == GetLevelCount() - 1;
    Range range(m_levels[std::size_t(i)], last ? 0.0 : m_levels[std::size_t(i) + 1], 0, last);
    range.Value() = m_values[std::size_t(i)];
    return range;
}

// Example: edges {0, 10, 20} with counts {100, 50, 7} and the interval [5, 15) take 50 from the
// first level and 25 from the second, then stop at edge 20, giving 75. The early break relies on
// ascending edges.
std::uint64_t LxHistogram::GetValue(double low, double high) const
{
    std::uint64_t sum = 0;
    const std::size_t n = m_levels.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const double lower = m_levels[i];
        if (lower >= high)
            break;
        if (i + 1 == n)
        {
            // Open above, with no width to share by: its values count where its
            // edge lies, so intervals past the edge never count them again.
            if (lower >= low)
                sum += m_values[i];
            break;
        }
        const double upper = m_levels[i + 1];
        const double width = upper - lower;
        // Levels ending below low add nothing, and neither do zero-width or descending ones.
        if (low > upper || !(width > 0.0))
            continue;
        sum += Share(m_values[i], (std::min(upper, high) - std::max(low, lower)) / width);
    }
    return sum;
}

// With the example edges, CountFrom(15) skips the first level, takes half of 50 and all 7 of the
// open level, giving 32.
std::uint64_t LxHistogram::CountFrom(double low) const
{
    std::uint64_t sum = 0;
    const std::size_t n = m_levels.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const double lower = m_levels[i];
        if (i + 1 == n)
        {
            // Open above: whatever reaches below low was counted by the interval holding it.
            if (lower >= low)
                sum += m_values[i];
            break;
        }
        const double upper = m_levels[i + 1];
        const double width = upper - lower;
        if (low > upper || !(width > 0.0))
            continue;
        sum += Share(m_values[i], (upper - std::max(low, lower)) / width);
    }
    return sum;
}

// Rescaling the example onto {0, 15} gives 100 + 25 = 125 and 32, which keeps the total of 157
// apart from truncation. Fewer than two edges leave every count zero.
LxHistogram LxHistogram::Rescale(const std::vector<double>& levels) const
{
    LxHistogram result(levels);
    const std::size_t n = levels.size();
    if (n < 2)
        return result;
    for (std::size_t i = 0; i + 1 < n; ++i)
        result.m_values[i] = GetValue(levels[i], levels[i + 1]);
    result.m_values[n - 1] = CountFrom(levels[n - 1]);
    return result;
}

// Returns the last level it added to, or start when nothing matched, so the search for the next
// range can begin there. A negative start searches from 0.
int LxHistogram::AddRange(const Range& range, int start)
{
    const int n = GetLevelCount();
    if (n == 0)
        return start;
    int first = -1;
    int last = -1;
    for (int i = std::max(start, 0); i < n; ++i)
    {
        const double lower = m_levels[std::size_t(i)];
        // A level matches when its lower edge lies at or below the range's low, within 0.001, and,
        // for a closed range, below its high. A last range takes every level from its first match
        // to the end.
        const bool match = range.Last() ? lower < range.Low() + 0.001
                                        : lower <= range.Low() + 0.001 && lower < range.High();
        if (match)
        {
            if (first < 0)
                first = i;
            last = i;
            if (range.Last())
            {
                last = n - 1;
                break;
            }
        }
    }
    if (first < 0)
    {
        // A range that no level matches goes whole into the last level.
        m_values[std::size_t(n) - 1] += range.Value();
        return start;
    }
    if (first == last)
    {
        m_values[std::size_t(first)] += range.Value();
        return last;
    }
    // Widths run from the larger of the level edge and the range's low up to the next edge, so
    // levels below low get zero or less and receive nothing. The open last level borrows the
    // clipped width of the first match. Example: range [10, 20) over edges {0, 10, 20} matches
    // levels 0 and 1 with widths 0 and 10, so level 1 receives it all.
    auto widthOf = [&](int i) {
        const double lower = std::max(m_levels[std::size_t(i)], range.Low());
        if (i + 1 < n)
            return m_levels[std::size_t(i) + 1] - lower;
        const double firstLower = std::max(m_levels[std::size_t(first)], range.Low());
        return m_levels[std::size_t(first) + 1] - firstLower;
    };
    double total = 0.0;
    for (int i = first; i <= last; ++i)
        total += std::max(widthOf(i), 0.0);
    if (!(total > 0.0))
        return last;
    for (int i = first; i <= last; ++i)
    {
        const double width = widthOf(i);
        // Each part is truncated, so the parts may add up to less than the range's value.
        if (width > 0.0)
            m_values[std::size_t(i)] += Share(range.Value(), width / total);
    }
    return last;
}
