/*
 * Holds one channel's index, raster statistics and histogram behind a single mutex, so each value
 * is read and written whole across threads. Statistics count as present only after SetStats or
 * AddStats, and a histogram only once it has at least one level. The getters copy out under the
 * lock and report whether there was anything to copy.
 */
#include "LxChannelStatistics.h"

#include <mutex>

int LxChannelStatistics::GetChannelIndex() const
{
    std::lock_guard lock(m_lock);
    return m_channelIndex;
}

void LxChannelStatistics::SetChannelIndex(int index)
{
    std::lock_guard lock(m_lock);
    m_channelIndex = index;
}

// `out` is left untouched when no statistics have been set.
bool LxChannelStatistics::GetStats(LxRasterStats& out) const
{
    std::lock_guard lock(m_lock);
    if (m_hasStats)
        out.Set(m_stats.Pixels(), m_stats.Min(), m_stats.Max(), m_stats.Sum(), m_stats.SumQ());
    return m_hasStats;
}

void LxChannelStatistics::SetStats(const LxRasterStats& stats)
{
    std::lock_guard lock(m_lock);
    m_stats.Set(stats.Pixels(), stats.Min(), stats.Max(), stats.Sum(), stats.SumQ());
    m_hasStats = true;
}

void LxChannelStatistics::AddStats(const LxRasterStats& stats)
{
    std::lock_guard lock(m_lock);
    // Merges into the held statistics instead of replacing them.
    m_stats.Add(stats);
    m_hasStats = true;
}

bool LxChannelStatistics::GetHistogram(LxHistogram& out) const
{
    std::lock_guard lock(m_lock);
    if (m_histogram.GetLevelCount() < 1)
        return false;
    out = m_histogram;
    return true;
}

void LxChannelStatistics::SetHistogram(const LxHistogram& histogram)
{
    std::lock_guard lock(m_lock);
    m_histogram = histogram;
}

void LxChannelStatistics::SetHistogram(const std::vector<double>& edges, const std::vector<std::uint64_t>& counts)
{
    std::lock_guard lock(m_lock);
    m_histogram.Assign(edges, counts);
}

bool LxChannelStatistics::IsHistogramReady() const
{
    std::lock_guard lock(m_lock);
    return m_histogram.GetLevelCount() > 0;
}

void LxChannelStatistics::Copy(boost::intrusive_ptr<const LxChannelStatistics> other)
{
    if (!other)
        return;
    {
        // Both at once, so two copies in opposite directions cannot deadlock.
        std::scoped_lock both(m_lock, other->m_lock);
        m_stats.Copy(other->m_stats);
        m_hasStats = other->m_hasStats;
    }
    // The index is read through the getter after the pair lock is released, so each lock is taken
    // on its own.
    const int index = other->GetChannelIndex();
    std::lock_guard lock(m_lock);
    m_channelIndex = index;
}
