#pragma once
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "LxCriticalSection.h"
#include "LxHistogram.h"
#include "LxObject.h"
#include "LxRasterStats.h"

/// What is known about the values of one channel: a statistics record and a histogram.
/// Safe in multi-thread use: every operation holds the channel's own lock for its whole
/// duration; only Copy holds two channels' locks, taken together.
class LxChannelStatistics : public LxObject
{
    LX_DECLARE_OBJECT(LxChannelStatistics)

public:
    int GetChannelIndex() const;
    void SetChannelIndex(int index);

    /// When statistics are present, copies them into out (initialised); returns whether
    /// they are present (out untouched when not).
    bool GetStats(LxRasterStats& out) const;
    /// Stores the five moments of stats and marks the statistics present.
    void SetStats(const LxRasterStats& stats);
    /// Merges stats into the record (the first merge takes it) and marks the statistics present.
    void AddStats(const LxRasterStats& stats);

    /// When the histogram has a bin, copies it into out and returns true.
    bool GetHistogram(LxHistogram& out) const;
    void SetHistogram(const LxHistogram& histogram);
    /// Replaces the histogram when both vectors have the same length; otherwise keeps it.
    void SetHistogram(const std::vector<double>& edges, const std::vector<std::uint64_t>& counts);
    bool IsHistogramReady() const;

    /// Takes other's statistics record (its initialised flag included), whether it has
    /// statistics, and its channel index; not its histogram. Null does nothing.
    void Copy(boost::intrusive_ptr<const LxChannelStatistics> other);

protected:
    LxChannelStatistics() = default;

private:
    int m_channelIndex = -1;
    mutable LxCriticalSection m_lock;
    LxRasterStats m_stats;
    LxHistogram m_histogram;
    bool m_hasStats = false;
};
