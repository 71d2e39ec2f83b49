#pragma once
#include "LxChannelRaster.h"

/// The view of a whole multi-channel image: the fifth dimension is the channel.
class LxImageRaster : public LxRaster<LxTuple5D<int>>
{
public:
    using Base = LxRaster<LxTuple5D<int>>;

    LxImageRaster() = default;
    LxImageRaster(void* data, const LxTuple5D<int>& dims, const LxTuple5D<int>& strides, LxTypesEnum type)
        : Base(data, dims, strides, type)
    {
    }
    explicit LxImageRaster(const Base& view) : Base(view) {}
    LxImageRaster(const LxImageRaster&) = default;
    LxImageRaster& operator=(const LxImageRaster&) = default;
    virtual ~LxImageRaster();

    LxImageRaster GetSubImage(const LxTuple5D<int>& origin, const LxTuple5D<int>& extent) const
    {
        return LxImageRaster(Base::GetSubImage(origin, extent));
    }

    int GetChannelCount() const { return m_dims.channel; }
    /// True when a producer marked the raster pixel-interleaved (channel stride = channel count > 1).
    bool Interleaved() const { return m_dims.channel > 1 && m_strides.channel == m_dims.channel; }
    /// The view of channel c; c is not checked against the channel count.
    LxChannelRaster GetChannel(int c) const;

    /// Copies every channel; false when any dim or a channel's element type differs,
    /// or when there are no channels. Stops at the first failing channel.
    static bool CopyRaster(const LxImageRaster& source, LxImageRaster& destination);
};
