#pragma once
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "LxChannelStatistics.h"
#include "LxObject.h"

/// Statistics and histograms of every channel of an image: entry c for channel c.
/// Not locked: it is filled once (SetChannelCount) and afterwards only its entries are
/// read; each entry guards itself. Defined in this header, so every library that uses
/// it compiles its members.
class LxStatistics : public LxObject
{
    LX_DECLARE_OBJECT(LxStatistics)

public:
    /// 0 empties the set; n > 0 makes n new, empty channels (indices −1); n < 0 changes nothing.
    void SetChannelCount(int n)
    {
        if (n < 0)
            return;
        m_channels.clear();
        for (int c = 0; c < n; ++c)
            m_channels.push_back(LxChannelStatistics::New());
    }

    /// Entry c; null outside the set.
    boost::intrusive_ptr<LxChannelStatistics> GetChannel(int c) const
    {
        return c >= 0 && static_cast<std::size_t>(c) < m_channels.size() ? m_channels[static_cast<std::size_t>(c)]
                                                                         : nullptr;
    }

    bool GetStats(int c, LxRasterStats& out) const
    {
        const boost::intrusive_ptr<LxChannelStatistics> channel = GetChannel(c);
        return channel && channel->GetStats(out);
    }
    bool GetHistogram(int c, LxHistogram& out) const
    {
        const boost::intrusive_ptr<LxChannelStatistics> channel = GetChannel(c);
        return channel && channel->GetHistogram(out);
    }
    bool IsHistogramReady(int c) const
    {
        const boost::intrusive_ptr<LxChannelStatistics> channel = GetChannel(c);
        return channel && channel->IsHistogramReady();
    }

protected:
    LxStatistics() = default;

private:
    std::vector<boost::intrusive_ptr<LxChannelStatistics>> m_channels;
};
